#!/usr/bin/env python3
"""Reads built Windows programs (PE files) and checks what keeps them safe to
run from a folder that anybody can write to.

  pe_check.py imports ALLOWED_LIST EXE...
      Every DLL in each program's import table (and delay-load table) is a
      `known` or `import` line of ALLOWED_LIST (tests/tools/allowed_dlls.txt).
  pe_check.py flags EXE...
      ASLR (DYNAMIC_BASE, with the base relocations present and not marked
      stripped), DEP (NX_COMPAT), HIGH_ENTROPY_VA for 64-bit programs,
      TERMINAL_SERVER_AWARE, no section both writable and executable, and the
      PE checksum equal to the file's.
  pe_check.py sources ALLOWED_LIST SOURCE_DIR
      No LoadLibrary call in our code outside platform/win32/system_library.cpp,
      and every name given to loadSystemLibrary is a `load` line of the list.
  pe_check.py names ALLOWED_LIST KIND...
      Prints the DLL names of those kinds (known, import, load), one a line.
  pe_check.py dlls EXE...
      Prints every DLL the programs import, one a line.

Reads the files itself, independent of the code that builds them.
"""

import os
import re
import struct
import sys

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
TERMINAL_SERVER_AWARE = 0x8000
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
PE32_PLUS = 0x20B
DIRECTORY_IMPORT = 1
DIRECTORY_BASERELOC = 5
DIRECTORY_DELAY_IMPORT = 13


class PeError(Exception):
    pass


class PeFile:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise PeError("no MZ header")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = self.pe + 4
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        self.optional = coff + 20
        self.magic = struct.unpack_from("<H", data, self.optional)[0]
        self.wide = self.magic == PE32_PLUS
        if self.magic not in (0x10B, PE32_PLUS):
            raise PeError("unknown optional header magic 0x%x" % self.magic)
        self.checksum_offset = self.optional + 64
        self.checksum = struct.unpack_from("<I", data, self.checksum_offset)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, self.optional + 70)[0]
        directories = self.optional + (112 if self.wide else 96)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(min(count, 16))]
        symbols, symbol_count = struct.unpack_from("<II", data, coff + 8)
        strings = symbols + 18 * symbol_count  # the string table of long section names
        self.sections = []
        table = self.optional + optional_size
        for i in range(sections):
            name, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
            name = name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/") and name[1:].isdigit() and symbols:
                start = strings + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("latin-1")
            self.sections.append((name, va, max(vsize, rsize), raw, rsize, flags))

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, va, size, raw, rsize, _ in self.sections:
            if va <= rva < va + size and rva - va < rsize:
                return raw + rva - va
        raise PeError("address 0x%x lies in no section" % rva)

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def imported_dlls(self):
        names = []
        rva, size = self.directory(DIRECTORY_IMPORT)
        if rva:
            at = self.offset(rva)
            while True:
                entry = struct.unpack_from("<IIIII", self.data, at)
                if entry == (0, 0, 0, 0, 0):
                    break
                names.append(self.string(entry[3]))
                at += 20
        rva, size = self.directory(DIRECTORY_DELAY_IMPORT)
        if rva:
            at = self.offset(rva)
            while True:
                entry = struct.unpack_from("<8I", self.data, at)
                if entry == (0,) * 8:
                    break
                names.append("%s (delay-loaded)" % self.string(entry[1]))
                at += 32
        return names


def pe_checksum(data, checksum_offset):
    """The PE checksum as Windows' CheckSumMappedFile computes it: the file's
    16-bit words summed with the carries folded in, the checksum field
    counted as 0, plus the file's length."""
    padded = data + (b"\0" if len(data) % 2 else b"")
    words = struct.unpack("<%dH" % (len(padded) // 2), padded)
    total = sum(words) - sum(struct.unpack_from("<HH", data, checksum_offset))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def read_list(path):
    """{kind: {lower-case name: reason}} from the allowed list."""
    entries = {"known": {}, "import": {}, "load": {}}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 3 or parts[0] not in entries:
                raise PeError("%s:%d: want 'known|import|load NAME REASON'" % (path, number))
            entries[parts[0]][parts[1].lower()] = parts[2]
    return entries


def check_imports(allowed_list, programs):
    entries = read_list(allowed_list)
    allowed = dict(entries["known"], **entries["import"])
    problems = []
    for program in programs:
        names = PeFile(program).imported_dlls()
        for name in names:
            if name.lower() not in allowed:
                problems.append("%s imports %s, which is no `known` or `import` line of %s" %
                                (program, name, allowed_list))
        print("%s imports: %s" % (program, " ".join(names)))
    return problems


def check_flags(programs):
    problems = []
    for program in programs:
        pe = PeFile(program)
        found = []

        def need(condition, what):
            if not condition:
                problems.append("%s: %s" % (program, what))
            else:
                found.append(what.split()[0])

        flags = pe.dll_characteristics
        need(flags & DYNAMIC_BASE, "DYNAMIC_BASE (ASLR) not set")
        reloc_rva, reloc_size = pe.directory(DIRECTORY_BASERELOC)
        need(reloc_rva != 0 and reloc_size > 8 and
             not pe.characteristics & IMAGE_FILE_RELOCS_STRIPPED,
             "relocations missing or marked stripped: the image cannot move")
        need(flags & NX_COMPAT, "NX_COMPAT (DEP) not set")
        if pe.wide:
            need(flags & HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA not set on a 64-bit image")
        need(flags & TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE not set")
        for name, _, _, _, _, section_flags in pe.sections:
            need(not (section_flags & SCN_MEM_WRITE and section_flags & SCN_MEM_EXECUTE),
                 "section %s is both writable and executable" % name)
        computed = pe_checksum(pe.data, pe.checksum_offset)
        need(pe.checksum == computed,
             "checksum field 0x%08x, the file's checksum 0x%08x" % (pe.checksum, computed))
        print("%s: %d-bit, DllCharacteristics 0x%04x, checksum 0x%08x, sections %s" %
              (program, 64 if pe.wide else 32, flags, pe.checksum,
               " ".join(s[0] for s in pe.sections)))
    return problems


LOAD_LIBRARY = re.compile(r"\bLoadLibrary(?:Ex)?[AW]?\s*\(")
LOAD_SYSTEM_LIBRARY = re.compile(r"\bloadSystemLibrary\s*\(\s*L\"([^\"]+)\"")
LOADER_FILE = os.path.join("platform", "win32", "system_library.cpp")
# What the checks look at: the code of the shipped programs.
SHIPPED_FOLDERS = ("app", "cli", "codec", "core", "extract", "format", "install", "pack",
                   "package", "platform", "shell", "ui")


def check_sources(allowed_list, source_dir):
    loads = read_list(allowed_list)["load"]
    problems = []
    seen = set()
    for folder in SHIPPED_FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                relative = os.path.relpath(path, source_dir)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if relative != LOADER_FILE and LOAD_LIBRARY.search(text):
                    problems.append("%s calls LoadLibrary; use loadSystemLibrary" % relative)
                for dll in LOAD_SYSTEM_LIBRARY.findall(text):
                    seen.add(dll.lower())
                    if dll.lower() not in loads:
                        problems.append("%s loads %s, which is not a `load` line of %s" %
                                        (relative, dll, allowed_list))
    print("loaded at run time: %s" % " ".join(sorted(seen)))
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if argv[1] == "imports":
            problems = check_imports(argv[2], argv[3:])
        elif argv[1] == "flags":
            problems = check_flags(argv[2:])
        elif argv[1] == "sources":
            problems = check_sources(argv[2], argv[3])
        elif argv[1] == "dlls":
            for program in argv[2:]:
                for name in PeFile(program).imported_dlls():
                    print(name.split()[0])
            return 0
        elif argv[1] == "names":
            entries = read_list(argv[2])
            for kind in argv[3:]:
                for name in entries[kind]:
                    print(name)
            return 0
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (OSError, PeError, struct.error) as error:
        print("pe_check: %s" % error, file=sys.stderr)
        return 1
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
