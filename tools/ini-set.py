#!/usr/bin/env python3
"""Sets settings in a settings file for the measuring scripts:
    tools/ini-set.py FILE NUMBER=VALUE [NUMBER=VALUE ...]
Each setting is a record of 128 bytes at its place: its number and the value's
length (two little-endian shorts), then the value in Shift-JIS."""
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
for arg in sys.argv[2:]:
    number, text = arg.split("=", 1)
    number = int(number)
    value = text.encode("shift_jis")
    rec = struct.pack("<hh", number, len(value)) + value
    if len(rec) > 128:
        sys.exit(f"setting {number}: value too long")
    data[(number - 1) * 128:number * 128] = rec + b"\0" * (128 - len(rec))
open(path, "wb").write(bytes(data))
