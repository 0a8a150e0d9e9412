#!/usr/bin/env python3
"""Writes the PE checksum into a built Windows program: GNU ld leaves the
field 0. Run after the last step that changes the file (stripping); a signer
sets it again for the signed file.

usage: pe_checksum.py EXE...
"""

import struct
import sys


def main(paths):
    for path in paths:
        with open(path, "r+b") as f:
            data = f.read()
            if data[:2] != b"MZ" or len(data) < 0x40:
                sys.exit("pe_checksum: %s: not a Windows program" % path)
            pe = struct.unpack_from("<I", data, 0x3C)[0]
            if data[pe:pe + 4] != b"PE\0\0":
                sys.exit("pe_checksum: %s: no PE header" % path)
            # The optional header follows the 20-byte COFF header; the
            # checksum is at 64 in it, at both widths.
            field = pe + 4 + 20 + 64
            # The 16-bit words with the carries folded back in, the field
            # counted as 0, plus the length (CheckSumMappedFile's sum).
            zeroed = data[:field] + b"\0\0\0\0" + data[field + 4:]
            if len(zeroed) % 2:
                zeroed += b"\0"
            total = sum(struct.unpack("<%dH" % (len(zeroed) // 2), zeroed))
            while total > 0xFFFF:
                total = (total & 0xFFFF) + (total >> 16)
            f.seek(field)
            f.write(struct.pack("<I", total + len(data)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
