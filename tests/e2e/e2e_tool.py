#!/usr/bin/env python3
"""Linux-side helpers of the end-to-end tests: reading shortcut files,
screenshots and the Wine prefix's registry, and making test inputs.

Every subcommand prints its findings on stdout; a failed check prints what
was found on stderr and exits with status 1.
"""

import os
import random
import re
import struct
import sys
import time


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


# --- shortcut files -----------------------------------------------------------

LINK_HAS_ID_LIST = 0x01
LINK_HAS_LINK_INFO = 0x02
LINK_STRING_FLAGS = (0x04, 0x08, 0x10, 0x20, 0x40)  # name, relative path, work dir, args, icon
LINK_IS_UNICODE = 0x80


def read_link(path):
    """Target and working directory of a shell link. Wine counts the
    terminating NUL in the string lengths, so trailing NULs are dropped."""
    data = open(path, 'rb').read()
    if len(data) < 0x4C or struct.unpack_from('<I', data, 0)[0] != 0x4C:
        fail(f'{path}: not a shell link')
    flags = struct.unpack_from('<I', data, 0x14)[0]
    pos = 0x4C
    if flags & LINK_HAS_ID_LIST:
        pos += 2 + struct.unpack_from('<H', data, pos)[0]
    target = ''
    if flags & LINK_HAS_LINK_INFO:
        info_size, header_size, info_flags = struct.unpack_from('<III', data, pos)
        base_offset, = struct.unpack_from('<I', data, pos + 16)
        suffix_offset, = struct.unpack_from('<I', data, pos + 24)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            target = c_string(data, pos + base_offset)
            target += c_string(data, pos + suffix_offset)
        pos += info_size
    strings = {}
    for flag in LINK_STRING_FLAGS:
        if not flags & flag:
            continue
        count, = struct.unpack_from('<H', data, pos)
        pos += 2
        if flags & LINK_IS_UNICODE:
            text = data[pos:pos + 2 * count].decode('utf-16-le')
            pos += 2 * count
        else:
            text = data[pos:pos + count].decode('cp1252')
            pos += count
        strings[flag] = text.rstrip('\0')
    return target, strings.get(0x10, ''), strings.get(0x20, '')


def c_string(data, pos):
    end = data.index(b'\0', pos)
    return data[pos:end].decode('cp1252')


def cmd_lnk(args):
    target, workdir, arguments = read_link(args[0])
    print(f'target={target}')
    print(f'workdir={workdir}')
    print(f'arguments={arguments}')


# --- screenshots --------------------------------------------------------------

class Bitmap:
    """A 24-bit uncompressed BMP as the driver writes it."""

    def __init__(self, path):
        data = open(path, 'rb').read()
        if data[:2] != b'BM':
            fail(f'{path}: not a BMP file')
        offset, = struct.unpack_from('<I', data, 10)
        self.width, height, _, bits, compression = struct.unpack_from('<iiHHI', data, 18)
        if bits != 24 or compression != 0:
            fail(f'{path}: {bits}-bit, compression {compression}; want 24-bit plain')
        self.bottom_up = height > 0
        self.height = abs(height)
        self.stride = (self.width * 3 + 3) & ~3
        self.data = data
        self.offset = offset

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            fail(f'pixel {x},{y} lies outside the {self.width}x{self.height} screen')
        row = self.height - 1 - y if self.bottom_up else y
        pos = self.offset + row * self.stride + x * 3
        b, g, r = self.data[pos:pos + 3]
        return r, g, b


def hex_colour(rgb):
    return '%02X%02X%02X' % rgb


def parse_colour(text):
    text = text.lstrip('#')
    if not re.fullmatch(r'[0-9A-Fa-f]{6}', text):
        fail(f'bad colour {text!r}: want RRGGBB')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def cmd_pixel(args):
    bitmap = Bitmap(args[0])
    print(hex_colour(bitmap.pixel(int(args[1]), int(args[2]))))


def cmd_colours(args):
    """Colours in a rectangle (right and bottom excluded), most frequent first."""
    bitmap = Bitmap(args[0])
    left, top, right, bottom = (int(v) for v in args[1:5])
    counts = {}
    for y in range(top, bottom):
        for x in range(left, right):
            colour = bitmap.pixel(x, y)
            counts[colour] = counts.get(colour, 0) + 1
    for colour, count in sorted(counts.items(), key=lambda item: -item[1]):
        print(hex_colour(colour), count)


def gradient_rows(top, bottom, height):
    """The colour of every backdrop row, computed independently of the
    installer: one step toward the bottom colour every height//steps rows."""
    current = list(top)
    steps = max(abs(a - b) for a, b in zip(top, bottom))
    if steps == 0:
        return [tuple(top)] * height
    per_step = height // steps
    rows = []
    count = 0
    for _ in range(height):
        rows.append(tuple(current))
        count += 1
        if count >= per_step:
            count = 0
            for channel in range(3):
                if current[channel] < bottom[channel]:
                    current[channel] += 1
                elif current[channel] > bottom[channel]:
                    current[channel] -= 1
    return rows


def cmd_gradient(args):
    """Checks the backdrop's rows at the given columns from FIRST_ROW to
    LAST_ROW (inclusive) against the gradient from TOP to BOTTOM."""
    bitmap = Bitmap(args[0])
    top, bottom = parse_colour(args[1]), parse_colour(args[2])
    first, last = int(args[3]), int(args[4])
    columns = [int(v) for v in args[5:]]
    rows = gradient_rows(top, bottom, bitmap.height)
    wrong = []
    for y in range(first, last + 1):
        for x in columns:
            seen = bitmap.pixel(x, y)
            if seen != rows[y]:
                wrong.append(f'{x},{y}: {hex_colour(seen)} want {hex_colour(rows[y])}')
    if wrong:
        fail(f'{len(wrong)} pixels off the gradient, first: ' + '; '.join(wrong[:5]))
    print(f'rows {first}-{last} at columns {columns} follow the gradient')


def cmd_find_run(args):
    """Longest horizontal run of COLOUR on row Y between X0 and X1: prints its
    first and last x."""
    bitmap = Bitmap(args[0])
    colour = parse_colour(args[1])
    y, x0, x1 = int(args[2]), int(args[3]), int(args[4])
    best = None
    start = None
    for x in range(x0, x1 + 2):
        inside = x <= x1 and bitmap.pixel(x, y) == colour
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if best is None or x - start > best[1] - best[0] + 1:
                best = (start, x - 1)
            start = None
    if best is None:
        fail(f'no {hex_colour(colour)} on row {y} between {x0} and {x1}')
    print(best[0], best[1])


def cmd_bar(args):
    """Checks a painted progress bar: in every row of LEFT..RIGHT-1 x
    TOP..BOTTOM-1, outside the text's columns, red runs from LEFT up to one
    fill edge and white from there on. Prints the red width (the fill)."""
    bitmap = Bitmap(args[0])
    left, top, right, bottom, text_left, text_right = (int(v) for v in args[1:7])
    red, white = (255, 0, 0), (255, 255, 255)
    fills = set()
    for y in range(top, bottom):
        fill = None
        for x in range(left, right):
            if text_left <= x < text_right:
                continue
            colour = bitmap.pixel(x, y)
            if colour == red:
                if fill is not None:
                    fail(f'red at {x},{y} right of white from {left + fill}')
            elif colour == white:
                if fill is None:
                    fill = x - left
            else:
                fail(f'{hex_colour(colour)} at {x},{y} inside the bar')
        fills.add(right - left if fill is None else fill)
    if len(fills) != 1:
        fail(f'rows of the bar end their red part at different places: {sorted(fills)}')
    print(fills.pop())


# --- Wine prefix --------------------------------------------------------------

def registry_value(prefix, key, name):
    text = open(os.path.join(prefix, 'user.reg'), encoding='utf-8', errors='replace').read()
    wanted = '[' + key.replace('\\', '\\\\') + ']'
    section = None
    for line in text.splitlines():
        if line.startswith('['):
            section = line.split(']')[0] + ']'
            continue
        if section is not None and section.lower() == wanted.lower():
            match = re.match(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"', line)
            if match and match.group(1).lower() == name.lower():
                return re.sub(r'\\(.)', r'\1', match.group(2))
    return None


def unix_path(prefix, windows_path):
    drive, rest = windows_path[:2].lower(), windows_path[2:]
    return os.path.join(prefix, 'dosdevices', drive) + rest.replace('\\', '/')


def cmd_programs(args):
    """The Start-menu Programs folder of the prefix, as a Unix path."""
    prefix = args[0]
    value = registry_value(prefix,
                           'Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders',
                           'Programs')
    if not value:
        fail(f'{prefix}: no Programs shell folder in user.reg')
    print(unix_path(prefix, value))


# --- inputs -------------------------------------------------------------------

def cmd_random(args):
    """SIZE bytes from a fixed seed."""
    path, size, seed = args[0], int(args[1]), int(args[2])
    generator = random.Random(seed)
    with open(path, 'wb') as out:
        remaining = size
        while remaining:
            piece = min(remaining, 1 << 20)
            out.write(generator.randbytes(piece))
            remaining -= piece


WORDS = ('setup install disk volume file folder program window dialog cancel extract '
         'stream buffer table entry offset size date shortcut backdrop gradient title footer '
         'the a of to and in is it for on with as by at from this that').split()


def cmd_corpus(args):
    """Writes COUNT files of SIZE bytes into DIR from a fixed seed: by turns
    text, fixed-width records and random bytes, the way a program package
    mixes documents, data and compressed or executable parts."""
    directory, count, size, seed = args[0], int(args[1]), int(args[2]), int(args[3])
    generator = random.Random(seed)
    os.makedirs(directory, exist_ok=True)
    for index in range(count):
        kind = index % 3
        out = bytearray()
        if kind == 0:
            while len(out) < size:
                line = ' '.join(generator.choice(WORDS) for _ in range(generator.randint(4, 14)))
                out += line.capitalize().encode() + b'.\r\n'
        elif kind == 1:
            number = 0
            while len(out) < size:
                number += generator.randint(1, 9)
                out += struct.pack('<IIH', number, generator.randint(0, 999), index)
                out += b'%-10s' % generator.choice(WORDS).encode()
        else:
            out += generator.randbytes(size)
        kinds = ('TXT', 'DAT', 'BIN')
        with open(os.path.join(directory, f'FILE{index:02d}.{kinds[kind]}'), 'wb') as f:
            f.write(bytes(out[:size]))


def cmd_feed(args):
    """Serves the file SOURCE through the named pipe FIFO at the pace that
    CONTROL (another named pipe) dictates: each line there is a number of
    bytes to pass on next, "rest", or "trickle COUNT MS [SIZE]" (COUNT pieces
    of SIZE bytes, one by default, MS milliseconds apart). The reader can so be held at a chosen point of
    its input, or kept just alive there. Ends quietly when the reader goes
    away."""
    source, fifo, control = args
    with open(control, 'rb') as commands, open(source, 'rb') as data:
        with open(fifo, 'wb', buffering=0) as out:
            for line in commands:
                words = line.split()
                if words[:1] == [b'trickle']:
                    size = int(words[3]) if len(words) > 3 else 1
                    pieces = [(size, int(words[2]) / 1000)] * int(words[1])
                elif words == [b'rest']:
                    pieces = [(-1, 0)]
                else:
                    pieces = [(int(words[0]), 0)]
                for count, pause in pieces:
                    chunk = data.read(count)
                    try:
                        out.write(chunk)
                    except BrokenPipeError:
                        return
                    if not chunk:
                        return
                    time.sleep(pause)


def cmd_trailer(args):
    """Sets the last four bytes of a package to OFFSET (little-endian)."""
    path, offset = args[0], int(args[1], 0)
    with open(path, 'r+b') as package:
        package.seek(-4, os.SEEK_END)
        package.write(struct.pack('<I', offset))


def cmd_language_texts(args):
    """Prints the built-in texts of a language, with NAME for "{name}": one
    KEY<tab>TEXT line per text slot and removal text, as the packer takes
    them from resources/languages/TAG.toml."""
    import tomllib
    tag, name = args[0], args[1]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    with open(os.path.join(root, 'resources', 'languages', tag + '.toml'), 'rb') as source:
        language = tomllib.load(source)
    for table in ('texts', 'uninstall'):
        for key, text in language[table].items():
            print(f'{key}\t{text.replace("{name}", name)}')


def cmd_drop_languages(args):
    """Makes a package look like one of a packer without the language record:
    its footer's magic is blanked, so no reader finds it. The bytes stay where
    they are, in the gap before the block that every reader steps over, and
    so does the file's date, which the installed files take."""
    path = args[0]
    times = os.stat(path)
    with open(path, 'rb') as package:
        data = package.read()
    at = data.rfind(b'ORVLANGS')
    if at < 0:
        fail(f'{path}: no language record')
    with open(path, 'r+b') as package:
        package.seek(at)
        package.write(b'\0' * 8)
    os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))


COMMANDS = {
    'lnk': (cmd_lnk, 1, 'FILE.LNK'),
    'pixel': (cmd_pixel, 3, 'FILE.bmp X Y'),
    'colours': (cmd_colours, 5, 'FILE.bmp LEFT TOP RIGHT BOTTOM'),
    'gradient': (cmd_gradient, 6, 'FILE.bmp TOP BOTTOM FIRST_ROW LAST_ROW X...'),
    'find-run': (cmd_find_run, 5, 'FILE.bmp RRGGBB Y X0 X1'),
    'bar': (cmd_bar, 7, 'FILE.bmp LEFT TOP RIGHT BOTTOM TEXT_LEFT TEXT_RIGHT'),
    'programs': (cmd_programs, 1, 'WINEPREFIX'),
    'random': (cmd_random, 3, 'FILE SIZE SEED'),
    'corpus': (cmd_corpus, 4, 'DIR COUNT SIZE SEED'),
    'feed': (cmd_feed, 3, 'SOURCE FIFO CONTROL'),
    'trailer': (cmd_trailer, 2, 'PACKAGE OFFSET'),
    'language-texts': (cmd_language_texts, 2, 'TAG NAME'),
    'drop-languages': (cmd_drop_languages, 1, 'PACKAGE'),
}


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail('usage: e2e_tool.py ' + ' | '.join(f'{name} {usage}'
                                                for name, (_, _, usage) in COMMANDS.items()))
    function, least, usage = COMMANDS[sys.argv[1]]
    args = sys.argv[2:]
    if len(args) < least:
        fail(f'usage: e2e_tool.py {sys.argv[1]} {usage}')
    function(args)


if __name__ == '__main__':
    main()
