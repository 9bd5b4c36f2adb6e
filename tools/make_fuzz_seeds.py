#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/): real
receipts, small pictures, settings files and print requests. The files are
committed; run this again only to change the seeds. Python's standard library
only: the PNG and BMP files are assembled here byte by byte."""
import base64
import json
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
GOLDEN = ROOT / "tests" / "receipt" / "golden"


def png(width, height, color_type, rows, palette=None, trns=None, bit_depth=8):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    if trns:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bmp(width, height):
    row = b"".join(bytes([0, 0, 0]) if (x + y) % 2 else bytes([255, 255, 255]) for y in [0] for x in range(width))
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def jpeg_with_empty_scans(extra):
    """A 16 x 16 gray baseline JPEG of zero bits, then `extra` empty scans."""
    out = b"\xff\xd8" + b"\xff\xdb\x00\x43\x00" + b"\x01" * 64
    out += bytes.fromhex("FFC0000B080010001001011100")
    out += b"\xff\xc4\x00\x14\x00\x01" + b"\x00" * 16
    out += b"\xff\xc4\x00\x14\x10\x01" + b"\x00" * 16
    scan = bytes.fromhex("FFDA000801010000 3F00".replace(" ", ""))
    return out + scan + b"\x00" * 4 + scan * extra + b"\xff\xd9"


def write(folder, name, data):
    path = CORPUS / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())


def main():
    gray = png(8, 2, 0, [bytes(range(0, 256, 32)), bytes(range(255, 0, -32))])
    rgba = png(5, 3, 6, [bytes([0, 0, 0, 255, 255, 255, 255, 0, 10, 20, 30, 128, 0, 0, 0, 0, 200, 100, 50, 255])] * 3)
    indexed = png(4, 4, 3, [bytes([0, 1, 1, 0])] * 4, palette=b"\x00\x00\x00\xff\xff\xff", trns=b"\xff\x00")
    wide = png(400, 2, 0, [bytes([0, 255] * 200)] * 2)  # scaled down to 384
    rgba16 = png(2, 2, 6, [bytes([0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0])] * 2, bit_depth=16)
    pictures = {"gray.png": gray, "rgba.png": rgba, "indexed.png": indexed, "wide.png": wide, "check.bmp": bmp(6, 4)}
    # First byte: odd keeps 384 dots; (byte >> 1) % 3 picks bytes, Base64 or data URL.
    for i, (name, data) in enumerate(sorted(pictures.items())):
        write("raster_logo", name, bytes([1 + 2 * i]) + data)
    # A 16-bit picture, and JPEGs within and past the bound on scans.
    for name, data in (("rgba16.png", rgba16), ("gray.jpg", jpeg_with_empty_scans(0)),
                       ("many_scans.jpg", jpeg_with_empty_scans(40))):
        write("raster_logo", name, b"\x01" + data)

    # First byte: receipt type (byte % 6) and width ((byte // 6) % 2).
    for name, first in (("standard", "6"), ("hotel", "3"), ("mixed", ":"), ("sections", "0")):
        write("receipt", name + ".json", first + (GOLDEN / (name + ".json")).read_text())
    logo = base64.b64encode(gray).decode()
    every_section = {"sections": [
        {"type": "header", "text": "Le Relais\nAbidjan"}, {"type": "text", "text": "Café crème", "align": "right"},
        {"type": "separator", "char": "="}, {"type": "keyvalue", "rows": [{"key": "Table", "value": 4}]},
        {"type": "table", "columns": [{"label": "Qté", "width": 4, "format": "integer"},
                                      {"label": "Prix", "width": 9, "align": "right", "format": "price"}],
         "rows": [[2, 3500.5], ["3", "1 200"]]},
        {"type": "logo", "image": logo}, {"type": "feed", "lines": 2}, {"type": "cut"}]}
    write("receipt", "every_section.json", "6" + json.dumps(every_section, ensure_ascii=False))

    write("settings", "defaults.json", json.dumps({
        "default_printer_id": None, "default_printer_name": None, "default_printer_width": "58mm",
        "autostart": True, "port": 5789, "default_encoding": "ascii", "currency": "FCFA",
        "allowed_origins": []}, indent=4))
    write("settings", "edited.json", json.dumps({
        "default_printer_id": 2, "default_printer_name": "Caisse Été", "port": 80, "default_encoding": "cp1252",
        "force_ascii_for_all": False, "host": "127.0.0.1", "api_key": "clé", "currency_decimals": "2"},
        indent=4, ensure_ascii=False))
    write("settings", "not_an_object.json", "[1, 2, 3]")
    write("settings", "broken.json", '{"port": 6000,')

    # First byte: '0' /print, '1' /network/print, '2' /bluetooth/print.
    receipt = json.loads((GOLDEN / "standard.json").read_text())
    write("print_routes", "print_receipt.json", "0" + json.dumps({"printer_id": 0, "data": receipt}))
    write("print_routes", "print_raw.json", "0" + json.dumps({"type": "raw", "text": "Table 4 → payée"}))
    write("print_routes", "print_sections.json",
          "0" + json.dumps({"printer_id": 2, "printer_width": "80mm", "data": every_section}))
    write("print_routes", "print_invalid.json",
          "0" + json.dumps({"data": {"sections": [{"type": "table"}, 5, {"type": "pdf"}]}}))
    # Bodies that ask for a message or a log line per element.
    write("print_routes", "print_many_bad_items.json", "0" + json.dumps({"data": {"items": [{}] * 60}}))
    write("print_routes", "print_many_bad_feeds.json",
          "0" + json.dumps({"printer_id": 0, "data": {"sections": [{"type": "feed", "lines": "x"}] * 60}}))
    write("print_routes", "print_long_type.json", "0" + json.dumps({"type": "t" * 500}))
    write("print_routes", "print_many_logos.json",
          "0" + json.dumps({"printer_id": 0, "data": {"sections": [{"type": "logo", "image": logo}] * 20}}))
    write("print_routes", "network_receipt.json", "1" + json.dumps({"ip": "192.0.2.1", "data": receipt}))
    write("print_routes", "bluetooth_com.json", "2" + json.dumps({"connection": "COM", "port": "COM5",
                                                                  "data": receipt}))
    write("print_routes", "bluetooth_socket.json", "2" + json.dumps({"connection": "socket",
                                                                     "address": "00:11:22:33:44:55",
                                                                     "type": "raw", "text": "Test"}))

    # What a client sends on one connection, read by the HTTP server: well-formed
    # requests in each framing, then the ambiguous framings it must refuse.
    body = json.dumps({"type": "raw", "text": "Test"})
    head = "POST /print HTTP/1.1\r\nHost: 127.0.0.1:5789\r\nContent-Type: application/json\r\n"
    write("http_reader", "get_twice.txt",
          "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\nGET / HTTP/1.1\r\nHost: localhost\r\n\r\n")
    write("http_reader", "post_length.txt", head + "Content-Length: %d\r\n\r\n%s" % (len(body), body))
    write("http_reader", "post_chunked.txt",
          head + "Transfer-Encoding: chunked\r\n\r\n%x\r\n%s\r\n0\r\n\r\n" % (len(body), body))
    write("http_reader", "static_ranges.txt",
          "GET /static/index.html HTTP/1.1\r\nHost: localhost\r\nRange: bytes=0-9,20-29,40-\r\n\r\n")
    write("http_reader", "two_lengths.txt", head + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!")
    write("http_reader", "length_and_chunked.txt",
          head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
    write("http_reader", "gzip_chunked.txt",
          head + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
    write("http_reader", "bad_chunk.txt", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX0\r\n\r\n")
    write("http_reader", "hex_prefix_chunk.txt",
          head + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n")
    write("http_reader", "space_before_colon.txt", "GET / HTTP/1.1\r\nHost : localhost\r\n\r\n")
    write("http_reader", "bare_lf.txt", "GET / HTTP/1.1\nHost: localhost\n\n")


if __name__ == "__main__":
    main()
