#!/usr/bin/env python3
"""CPU time, peak memory, answer size and log growth of single hostile requests.

Starts the service program (default build/src/service/Vellora) on a loopback
port with a data folder of its own, sends each request alone and reads the
process's CPU time (/proc/PID/stat) and peak resident memory (VmHWM, reset
through clear_refs before each request). Linux only; run as the owner of the
process (root for clear_refs on some kernels).

    bench/request_cost.py [PROGRAM] [--only NAME ...]
"""
import base64
import http.client
import io
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HZ = os.sysconf("SC_CLK_TCK")


def png_zero(width, height, bit_depth, colour_type, channels):
    """An all-zero PNG, compressed row by row (no picture-sized buffer here)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\0" * (1 + width * channels * bit_depth // 8)
    z = zlib.compressobj(9)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def jpeg_empty_scans(width, height, scans):
    """A gray baseline JPEG whose every block is zero (one Huffman code for
    each table), then scans - 1 empty scans: each one a full decoding pass
    for a decoder that does not count them."""
    out = b"\xff\xd8" + b"\xff\xdb\x00\x43\x00" + b"\x01" * 64
    out += b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", height, width) + b"\x01\x01\x11\x00"
    out += b"\xff\xc4\x00\x14\x00\x01" + b"\x00" * 16
    out += b"\xff\xc4\x00\x14\x10\x01" + b"\x00" * 16
    scan = bytes.fromhex("FFDA0008010100003F00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    return out + scan + b"\x00" * ((2 * blocks + 7) // 8) + scan * (scans - 1) + b"\xff\xd9"


def logo_body(images, width="80mm"):
    sections = [{"type": "logo", "image": base64.b64encode(i).decode()} for i in images]
    return {"type": "receipt", "printer_width": width, "data": {"sections": sections}}


def cases():
    max8 = png_zero(2896, 2896, 8, 6, 4)  # at the per-picture bound, RGBA
    yield "jpeg_5792_200_scans", "/preview", logo_body([jpeg_empty_scans(5792, 5792, 200)])
    yield "jpeg_2896_200_scans", "/preview", logo_body([jpeg_empty_scans(2896, 2896, 200)])
    yield "png16_rgba_5792", "/preview", logo_body([png_zero(5792, 5792, 16, 6, 8)])
    yield "png16_rgba_2048", "/preview", logo_body([png_zero(2048, 2048, 16, 6, 8)])
    yield "png8_rgba_2896", "/preview", logo_body([max8])
    count = 10_000_000 // (len(base64.b64encode(max8)) + 40)
    yield f"png8_rgba_2896_x{count}", "/preview", logo_body([max8] * count)
    yield "items_300k", "/print", {"type": "receipt", "printer_id": 0, "data": {"items": [{}] * 300_000}}
    yield "sections_300k_unknown", "/print", {"type": "receipt", "data": {"sections": [{"type": "x"}] * 300_000}}
    yield "feed_350k_bad", "/preview", {"type": "receipt", "data": {"sections": [{"type": "feed", "lines": "x"}] * 350_000}}
    yield "type_9_9MB", "/print", {"type": "t" * 9_900_000}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def log_bytes(folder):
    total = 0
    for root, _, files in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files if f.startswith("stampelo_"))
    return total


def main():
    args = [a for a in sys.argv[1:]]
    only = []
    if "--only" in args:
        i = args.index("--only")
        only = args[i + 1:]
        args = args[:i]
    program = os.path.abspath(args[0] if args else "build/src/service/Vellora")
    root = tempfile.mkdtemp(prefix="vellora-cost-")
    try:
        folder = os.path.join(root, "program")
        os.makedirs(folder)
        shutil.copy(program, folder)
        data = os.path.join(root, "programdata", "Vellora")
        os.makedirs(data)
        port = free_port()
        with open(os.path.join(data, "printer_config.json"), "w") as f:
            json.dump({"host": "127.0.0.1", "port": port}, f, indent=4)
        env = dict(os.environ, PROGRAMDATA=os.path.join(root, "programdata"), LOCALAPPDATA=os.path.join(root, "l"),
                   TEMP=os.path.join(root, "t"))
        proc = subprocess.Popen([os.path.join(folder, os.path.basename(program))], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                try:
                    c = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
                    c.request("GET", "/health")
                    if c.getresponse().status == 200:
                        break
                except OSError:
                    time.sleep(0.1)
            print(f"idle resident memory: {status_kb(proc.pid, 'VmRSS') / 1024:.1f} MB")
            print(f"{'case':28} {'body MB':>8} {'status':>6} {'answer B':>10} {'CPU s':>7} {'RSS before':>10} "
                  f"{'peak MB':>8} {'RSS after':>9} {'log +B':>10}")
            for name, path, body in cases():
                if only and name not in only:
                    continue
                payload = json.dumps(body, separators=(",", ":")).encode()
                with open(f"/proc/{proc.pid}/clear_refs", "w") as f:
                    f.write("5")
                cpu, logs, before = cpu_seconds(proc.pid), log_bytes(root), status_kb(proc.pid, "VmRSS")
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
                c.request("POST", path, payload, {"Content-Type": "application/json"})
                r = c.getresponse()
                answer = r.read()
                time.sleep(0.2)  # the log lines of the request are written
                print(f"{name:28} {len(payload) / 1e6:8.2f} {r.status:6} {len(answer):10} "
                      f"{cpu_seconds(proc.pid) - cpu:7.2f} {before / 1024:10.1f} {status_kb(proc.pid, 'VmHWM') / 1024:8.1f} "
                      f"{status_kb(proc.pid, 'VmRSS') / 1024:9.1f} {log_bytes(root) - logs:10}", flush=True)
        finally:
            proc.terminate()
            proc.wait()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
