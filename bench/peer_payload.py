#!/usr/bin/env python3
"""Writes the payload of bench/peer_bench.sh: from a fixed seed, files of
three kinds in nested folders, the mix of a program's distribution:

  text         documentation, logs, sources: words in lines (about 45 %)
  executables  code-like bytes: a skewed vocabulary of short byte strings
               with random 32-bit immediates and string tables between
               them, which compress about as well as real programs
               (about 35 %)
  compressed   random bytes, as incompressible as .cab, .zip or .png
               files (about 20 %)

usage: peer_payload.py DIR [--scale F] [--seed N]
  --scale F   F times the full payload's 4,300 files (about 100 MB); the
              folders stay the same
Prints the number of files, of folders and of bytes.
"""

import argparse
import math
import os
import random

WORDS = ('setup install disk volume file folder program window dialog cancel extract '
         'stream buffer table entry offset size date shortcut backdrop gradient title '
         'footer system driver printer network server client module library version '
         'update release manual chapter section figure example option default value '
         'the a of to and in is it for on with as by at from this that be are was or '
         'not can will you your when which each all any more than one two three').split()

FULL_COUNT = 4300


def text_bytes(generator, size):
    words = generator.choices(WORDS, k=size // 5 + 16)
    out = bytearray()
    start = 0
    while len(out) < size and start < len(words):
        count = generator.randint(5, 14)
        line = ' '.join(words[start:start + count])
        start += count
        out += line.capitalize().encode() + b'.\r\n'
    while len(out) < size:
        out += b'-\r\n'
    return bytes(out[:size])


def code_vocabulary(generator):
    # Opcode-like strings of 1 to 6 bytes; a few are very common.
    vocabulary = [generator.randbytes(generator.randint(1, 6)) for _ in range(400)]
    weights = [1.0 / (rank + 1) ** 1.1 for rank in range(len(vocabulary))]
    return vocabulary, weights


def code_bytes(generator, vocabulary, weights, size):
    out = bytearray(b'MZ\x90\x00' + bytes(60))
    tokens = generator.choices(vocabulary, weights, k=size // 3 + 16)
    position = 0
    while len(out) < size:
        piece = generator.randint(256, 4096)
        if generator.random() < 0.12:
            # a string table or resources
            out += text_bytes(generator, piece).replace(b'\r\n', b'\0')
            continue
        end = min(position + piece // 3, len(tokens))
        for token in tokens[position:end]:
            out += token
            if token[0] & 7 == 0:
                out += generator.getrandbits(32).to_bytes(4, 'little')
        position = end
        if position >= len(tokens):
            position = 0
    return bytes(out[:size])


def folders(generator):
    # Eight top folders, each with two levels below it: 8 + 8*5 + about 150.
    result = []
    for top in range(8):
        top_name = f'D{top}'
        result.append(top_name)
        for middle in range(5):
            middle_name = f'{top_name}\\S{middle}'
            result.append(middle_name)
            for low in range(generator.randint(2, 6)):
                result.append(f'{middle_name}\\L{low}')
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('directory')
    parser.add_argument('--scale', type=float, default=1.0)
    parser.add_argument('--seed', type=int, default=2026)
    args = parser.parse_args()

    generator = random.Random(args.seed)
    vocabulary, weights = code_vocabulary(generator)
    places = [''] + folders(generator)
    count = max(1, round(FULL_COUNT * args.scale))
    total = 0
    for index in range(count):
        # Sizes log-normal around 8 KB, from 64 bytes to 2 MB: mostly small
        # files and a few large ones, as in a real distribution.
        size = int(min(2 << 20, max(64, math.exp(generator.gauss(math.log(8000), 1.4)))))
        draw = generator.random()
        if draw < 0.45:
            kind, data = 'TXT', text_bytes(generator, size)
        elif draw < 0.80:
            kind = generator.choice(('EXE', 'DLL'))
            data = code_bytes(generator, vocabulary, weights, size)
        else:
            kind, data = generator.choice(('CAB', 'ZIP', 'PNG')), generator.randbytes(size)
        place = generator.choice(places)
        directory = os.path.join(args.directory, *place.split('\\')) if place else args.directory
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, f'F{index:04d}.{kind}'), 'wb') as out:
            out.write(data)
        total += size
    folder_count = sum(len(names) for _, names, _ in os.walk(args.directory))
    print(f'{count} files in {folder_count} folders, {total} bytes')


if __name__ == '__main__':
    main()
