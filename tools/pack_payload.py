#!/usr/bin/env python3
"""Appends a payload folder to a copy of the installer program.

    pack_payload.py PROGRAM PAYLOAD_DIR OUTPUT

Format (read back by src/installer/payload_archive.cpp): the program's bytes,
each file's bytes, an index (u32 name length, UTF-8 name, u64 offset, u64 size
per file), u32 file count, u64 index offset, u64 payload offset, the SHA-256
(raw) of everything from the payload offset up to the count, b"VLRPAY02".
Little-endian.
Only regular files directly in PAYLOAD_DIR are packed, sorted by name.
"""
import hashlib
import os
import struct
import sys


def main() -> int:
    program, folder, output = sys.argv[1:4]
    with open(program, "rb") as f:
        data = bytearray(f.read())
    payload_offset = len(data)
    entries = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            body = f.read()
        entries.append((name.encode("utf-8"), len(data), len(body)))
        data += body
    index_offset = len(data)
    for name, offset, size in entries:
        data += struct.pack("<I", len(name)) + name + struct.pack("<QQ", offset, size)
    data += struct.pack("<I", len(entries))
    digest = hashlib.sha256(bytes(data[payload_offset:])).digest()
    data += struct.pack("<QQ", index_offset, payload_offset) + digest + b"VLRPAY02"
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
