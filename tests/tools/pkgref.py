#!/usr/bin/env python3
"""A second, independent reader and writer of Orvanta Setup packages.

Written from the description of the setup data block alone, so that tests
can check the C++ packer and reader against it:

  SETUP.EXE = any stub bytes, the block, and a u32 trailer: the block's offset.
  block     = u32 gradientTop, gradientBottom, titleColor, totalSize,
              volumeCount (low 8 bits count); string mainProgram;
              17 strings (text slots 0..16); rows up to the trailer.
  row       = string subdir, string name, u32 offset, u32 size, flag overwrite.
  string    = length byte n, then n bytes of Windows-1252 text; the value
              stops at the first zero byte among them.
  flag      = one byte, true only when it is 1.
  u32       = little-endian.

The volumes DISK1.CMP .. DISKn.CMP beside SETUP.EXE together hold one
compressed stream, cut anywhere.

  pkgref.py write PACKAGE.json OUTDIR   make a package from a JSON description
  pkgref.py read SETUP.EXE              print the package's block as JSON
"""

import json
import os
import struct
import sys

SLOTS = [
    "title", "footer", "defaultDirectory", "defaultFolder", "ok", "cancel", "yes", "no",
    "directoryPrompt", "folderQuestion", "runQuestion", "diskPrompt", "wrongDisk",
    "terminated", "cancelQuestion", "dialogCaption", "progressCaption",
]


def to_ansi(text):
    # Bytes that Windows-1252 leaves undefined stand for the C1 control of that value.
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode("cp1252")
        except UnicodeEncodeError:
            if 0x80 <= ord(ch) <= 0x9F:
                out.append(ord(ch))
            else:
                raise
    return bytes(out)


def from_ansi(data):
    chars = []
    for b in data:
        try:
            chars.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            chars.append(chr(b))
    return "".join(chars)


def color_ref(text):
    # "#RRGGBB" -> 0x00BBGGRR
    rgb = int(text[1:], 16)
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)


def color_text(ref):
    return "#%02X%02X%02X" % (ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF)


def string_bytes(value):
    raw = value if isinstance(value, bytes) else to_ansi(value)
    if len(raw) > 255:
        raise ValueError("string over 255 bytes")
    return bytes([len(raw)]) + raw


def build_block(package):
    block = struct.pack(
        "<5I",
        color_ref(package.get("gradientTop", "#0000FF")),
        color_ref(package.get("gradientBottom", "#000000")),
        color_ref(package.get("titleColor", "#FFFFFF")),
        package["totalSize"],
        package["volumeCount"],
    )
    block += string_bytes(package.get("mainProgram", ""))
    texts = package.get("texts", {})
    for slot in SLOTS:
        block += string_bytes(texts.get(slot, ""))
    for row in package.get("files", []):
        block += string_bytes(row.get("subdir", ""))
        block += string_bytes(row["name"])
        block += struct.pack("<II", row["offset"], row["size"])
        block += bytes([row.get("overwriteByte", 1 if row.get("overwrite", True) else 0)])
    return block


def minimal_pe(sections=2):
    """A small Windows program (PE32, i386) to use as a stub: DOS header,
    PE header with 16 data directories, and `sections` sections of 0x200
    bytes from offset 0x200 on; nothing after them."""
    headers = bytearray(0x200)
    headers[0:2] = b"MZ"
    struct.pack_into("<I", headers, 0x3C, 0x40)
    headers[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", headers, 0x44, 0x14C, sections, 0, 0, 0, 224, 0x0102)
    struct.pack_into("<H", headers, 0x58, 0x10B)
    struct.pack_into("<I", headers, 0x58 + 92, 16)
    for i in range(sections):
        at = 0x58 + 224 + 40 * i
        headers[at:at + 8] = b".s%d" % i + b"\0" * (8 - len(b".s%d" % i))
        struct.pack_into("<II", headers, at + 16, 0x200, 0x200 * (i + 1))
    return bytes(headers) + bytes((i * 7 + 1) & 0xFF for i in range(0x200 * sections))


def write_package(package, outdir):
    os.makedirs(outdir, exist_ok=True)
    with open(package["stub"], "rb") as f:
        stub = f.read()
    stream = b""
    for part in package.get("streamFiles", []):
        with open(part, "rb") as f:
            stream += f.read()
    volume_size = package.get("volumeSize") or max(len(stream), 1)
    volumes = [stream[i:i + volume_size] for i in range(0, len(stream), volume_size)] or [b""]
    package = dict(package)
    package.setdefault("volumeCount", len(volumes))
    with open(os.path.join(outdir, "SETUP.EXE"), "wb") as f:
        f.write(stub + build_block(package) + struct.pack("<I", len(stub)))
    for number, data in enumerate(volumes, 1):
        with open(os.path.join(outdir, "DISK%d.CMP" % number), "wb") as f:
            f.write(data)


class Reader:
    def __init__(self, data, pos, end):
        self.data, self.pos, self.end = data, pos, end

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("the block runs past the end of the file")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def string(self):
        raw = self.take(self.take(1)[0])
        return from_ansi(raw.split(b"\0", 1)[0])

    def flag(self):
        return self.take(1)[0] == 1


def read_package(path):
    with open(path, "rb") as f:
        data = f.read()
    end = len(data) - 4
    offset = struct.unpack("<I", data[end:])[0]
    r = Reader(data, offset, end)
    header = [r.u32() for _ in range(5)]
    result = {
        "gradientTop": color_text(header[0]),
        "gradientBottom": color_text(header[1]),
        "titleColor": color_text(header[2]),
        "totalSize": header[3],
        "volumeCount": header[4] & 0xFF,
        "mainProgram": r.string(),
        "texts": {slot: r.string() for slot in SLOTS},
        "files": [],
    }
    while r.pos < end:
        row = {"subdir": r.string(), "name": r.string(), "offset": r.u32(), "size": r.u32(),
               "overwrite": r.flag()}
        result["files"].append(row)
    return result


def main(argv):
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], encoding="utf-8") as f:
            write_package(json.load(f), argv[3])
        return 0
    if len(argv) == 3 and argv[1] == "read":
        json.dump(read_package(argv[2]), sys.stdout, indent=2, ensure_ascii=False)
        sys.stdout.write("\n")
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
