#!/usr/bin/env python3
"""A TCP relay that makes a loopback file server as far away as an office
network or a VPN: every byte a client sends reaches the server a set delay
later (answers go back at once), so each request and its answer take that
much longer. The test rig puts it between smbnetfs and smbd
(PORLUNE_RIG_DELAY_MS=N bash tools/smb-rig.sh start).

  latency-proxy.py --listen ADDR:PORT --target ADDR:PORT --delay-ms N
  latency-proxy.py --self-test     relays to an echo server of its own and
                                   checks that the bytes come back whole and late
"""
import argparse
import asyncio
import os
import sys
import time


async def pump(reader, writer, delay_s):
    # Chunks are read as they come and written each at its own due time, in
    # order: a delay per chunk, not a queue that grows slower under load.
    queue = asyncio.Queue()

    async def read_side():
        try:
            while True:
                data = await reader.read(65536)
                await queue.put((time.monotonic() + delay_s, data))
                if not data:
                    return
        except (ConnectionError, asyncio.CancelledError):
            await queue.put((0, b""))

    async def write_side():
        try:
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
        except ConnectionError:
            return

    reading = asyncio.ensure_future(read_side())
    try:
        await write_side()
    finally:
        reading.cancel()


async def relay(client_reader, client_writer, target, delay_s):
    host, port = target
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
    except OSError:
        client_writer.close()
        return
    try:
        await asyncio.gather(pump(client_reader, server_writer, delay_s),
                             pump(server_reader, client_writer, 0.0))
    finally:
        for w in (server_writer, client_writer):
            w.close()


def address(text):
    host, _, port = text.rpartition(":")
    return host, int(port)


async def serve(listen, target, delay_ms, ready=None):
    server = await asyncio.start_server(
        lambda r, w: relay(r, w, target, delay_ms / 1000.0), listen[0], listen[1], reuse_address=True)
    if ready:
        ready.set_result(server.sockets[0].getsockname()[1])
    async with server:
        await server.serve_forever()


async def self_test():
    async def echo(reader, writer):
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
        writer.close()

    echo_server = await asyncio.start_server(echo, "127.0.0.1", 0)
    echo_port = echo_server.sockets[0].getsockname()[1]
    delay_ms = 30
    ready = asyncio.get_running_loop().create_future()
    relay_task = asyncio.ensure_future(serve(("127.0.0.1", 0), ("127.0.0.1", echo_port), delay_ms, ready))
    port = await ready
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    payload = os.urandom(300000)
    rounds = []
    for n in range(5):
        start = time.monotonic()
        chunk = payload[n * 60000:(n + 1) * 60000]
        writer.write(chunk)
        await writer.drain()
        got = await reader.readexactly(len(chunk))
        rounds.append((time.monotonic() - start) * 1000)
        if got != chunk:
            print("latency-proxy self-test: the bytes came back changed", file=sys.stderr)
            return 1
    writer.close()
    relay_task.cancel()
    echo_server.close()
    print("latency-proxy self-test: delay %d ms, round trips %s ms" % (delay_ms, ", ".join("%.1f" % r for r in rounds)))
    if min(rounds) < delay_ms:
        print("latency-proxy self-test: a round trip came back before the delay", file=sys.stderr)
        return 1
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--listen", type=address)
    p.add_argument("--target", type=address)
    p.add_argument("--delay-ms", type=float, default=0)
    p.add_argument("--self-test", action="store_true")
    a = p.parse_args()
    if a.self_test:
        return asyncio.run(self_test())
    if not a.listen or not a.target:
        p.error("--listen and --target are needed")
    try:
        asyncio.run(serve(a.listen, a.target, a.delay_ms))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
