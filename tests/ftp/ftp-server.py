#!/usr/bin/python3
"""A loopback FTP server for the tests: host port user password folder [slow|drip].

Prints "ready" once it listens; ends when its standard input closes (so it
never outlives the test that started it) or when killed. "slow" makes files
trickle out, so a test can stop the server in the middle of one; "drip"
moves two bytes a second each way, fast enough never to look stalled.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    host, port, user, password, folder = sys.argv[1:6]
    pace = sys.argv[6] if len(sys.argv) > 6 else ""
    # Sessions and errors only; a run of 99 transfers would flood the test output.
    config_logging(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    if pace in ("slow", "drip"):
        dtp = ThrottledDTPHandler
        limit = 32 * 1024 if pace == "slow" else 2
        dtp.read_limit = limit   # uploads
        dtp.write_limit = limit  # downloads
        if pace == "drip":
            dtp.ac_in_buffer_size = 2
            dtp.ac_out_buffer_size = 2
        handler.dtp_handler = dtp
    server = FTPServer((host, int(port)), handler)
    print("ready", flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
