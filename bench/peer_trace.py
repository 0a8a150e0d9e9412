#!/usr/bin/env python3
"""Where an installation's time goes, from the traces of
`bench/peer_bench.sh --trace DIR` (strace -ff -ttt -T -yy of every process).

Takes the process that read the volume DISK1.CMP and splits its run into
phases by what it did:
  start    until the volume is opened (loading, dialogs, the staging name)
  hash     the volume read whole to check it against the integrity record
  decode   from the first read of the stream to the last write of the
           staging file
  split    from there until the staging file is closed for the last time
  end      the rest (questions, exit)
and counts, per phase, the system calls by what they touched: the volume,
the staging file (*.$$$), installed files, folders of the target, the Wine
server (requests on its pipe, replies, the socket that passes file
descriptors, signal masks around each call), the X server, other. Each count
comes with the time spent inside those calls (strace's -T, which strace
itself inflates) and each phase with its wall time.

With --summary, prints instead the figures of bench/README.md's table, one a
line: per phase its wall time, calls and Wine server requests, and the
counts of the volume's and the staging file's reads and writes, target
writes, directory scans, file dating, X traffic and the split's requests per
installed file (files written into the folder of the file before, and files
that needed a folder test or creation first).

usage: peer_trace.py [--summary] TRACE-FILE-PREFIX TARGET-DIR-NAME
  e.g. peer_trace.py /tmp/trace/setup-1 setup
"""

import collections
import glob
import re
import sys

LINE = re.compile(r'^(\d+\.\d+) (\w+)\((.*)\) += (.*?)(?: <(\d+\.\d+)>)?$')
FD = re.compile(r'^(\d+)<([^>]*)>')


def kind_of(call, args, target, server_sockets=()):
    fd = FD.match(args)
    touched = fd.group(2) if fd else args.split(',')[0] if args else ''
    if 'DISK1.CMP' in args[:400] or 'DISK' in touched and '.CMP' in touched:
        return 'volume'
    if '.$$$' in touched or '.$$$' in args[:400]:
        return 'staging'
    if call in ('rt_sigprocmask',):
        return 'server (signal mask)'
    if fd and touched.startswith('pipe:'):
        return 'server (request/reply pipe)'
    if fd and fd.group(1) in server_sockets:
        return 'server (file descriptors)'
    if fd and ('X11' in touched or 'UNIX-STREAM' in touched and '@' not in touched and call in
               ('writev', 'recvmsg', 'poll', 'ppoll', 'sendmsg', 'read', 'recvfrom')):
        return 'X server'
    if f'/bench/{target}/' in args[:600] or args[:600].rstrip('"').endswith(f'/bench/{target}'):
        if call in ('mkdir', 'mkdirat', 'getdents64', 'statx', 'newfstatat', 'openat', 'fstatfs',
                    'fchdir', 'getxattr', 'fgetxattr', 'lgetxattr', 'access') and not (
                        call == 'openat' and 'O_DIRECTORY' not in args and 'O_CREAT' in args):
            return 'target folders and names'
        return 'installed files'
    return 'other'


def split_per_file(part, target):
    """Server requests of each file written in the split, as (requests, file)
    groups ending at the file's close."""
    groups, requests = [], 0
    for _, call, args, _ in part:
        fd = FD.match(args)
        if not fd:
            continue
        if fd.group(2).startswith('pipe:') and call in ('write', 'writev'):
            requests += 1
        elif call == 'close' and f'/bench/{target}/' in fd.group(2) and '.$$$' not in fd.group(2):
            name = fd.group(2).rsplit('/', 1)[-1]
            if '.' in name:  # a file, not a folder
                groups.append(requests)
                requests = 0
    return groups


def summary(phases, target, server_sockets):
    def count(part, test):
        return sum(1 for row in part if test(*row[1:3]))

    def on(fd_test, calls):
        def test(call, args):
            fd = FD.match(args)
            return bool(fd) and call in calls and fd_test(fd.group(1), fd.group(2))
        return test
    request = on(lambda n, what: what.startswith('pipe:'), ('write', 'writev'))
    volume = lambda n, what: 'DISK' in what and '.CMP' in what
    staging = lambda n, what: '.$$$' in what
    installed = lambda n, what: f'/bench/{target}/' in what and '.$$$' not in what
    x_server = lambda n, what: 'UNIX-STREAM' in what and n not in server_sockets
    for phase, wall, part in phases:
        print(f'{phase}: wall {wall:.2f} s, calls {len(part)}, server requests {count(part, request)}')
        if phase == 'hash':
            print(f'  volume reads {count(part, on(volume, ("read",)))}')
        if phase in ('decode', 'split'):
            print(f'  volume reads {count(part, on(volume, ("read",)))}, '
                  f'staging reads {count(part, on(staging, ("read", "pread64")))}, '
                  f'staging writes {count(part, on(staging, ("write", "pwrite64")))}, '
                  f'target writes {count(part, on(installed, ("write",)))}')
            print(f'  X server: writes {count(part, on(x_server, ("writev", "sendmsg")))}, '
                  f'reads {count(part, on(x_server, ("recvmsg", "read", "recvfrom")))}; '
                  f'sched_yield {count(part, lambda c, a: c == "sched_yield")}, '
                  f'signal masks {count(part, lambda c, a: c == "rt_sigprocmask")}')
        if phase == 'split':
            print(f'  directory scans (getdents64) {count(part, lambda c, a: c == "getdents64")}, '
                  f'file dating (utimensat) {count(part, lambda c, a: c == "utimensat")}')
            groups = split_per_file(part, target)
            plain = [g for g in groups if g <= 3]
            folder = [g for g in groups if g > 3]
            print(f'  files {len(groups)}: {len(plain)} into the folder before, '
                  f'{sum(plain)} requests; {len(folder)} after a folder change, {sum(folder)} '
                  f'requests ({sum(groups) / max(len(groups), 1):.1f} a file)')


def main():
    args = sys.argv[1:]
    brief = args[:1] == ['--summary']
    if brief:
        args = args[1:]
    prefix, target = args[0], args[1]
    files = [f for f in glob.glob(prefix + '.*') if 'DISK1.CMP' in open(f, errors='replace').read()]
    if not files:
        sys.exit(f'peer_trace: no trace under {prefix}.* read DISK1.CMP')
    rows = []
    server_sockets = set()  # where the Wine server passes file descriptors
    for line in open(files[0], errors='replace'):
        match = LINE.match(line.rstrip('\n'))
        if match:
            stamp, call, call_args, _, took = match.groups()
            rows.append((float(stamp), call, call_args, float(took or 0)))
            fd = FD.match(call_args)
            if fd and call == 'recvmsg' and 'SCM_RIGHTS' in call_args:
                server_sockets.add(fd.group(1))
    # Phase boundaries.
    first_volume = next(i for i, r in enumerate(rows) if 'DISK1.CMP' in r[2])
    stream_reads = [i for i, r in enumerate(rows)
                    if r[1] == 'read' and 'DISK1.CMP' in r[2][:200] and not r[2].endswith(', 1048576')]
    staging_writes = [i for i, r in enumerate(rows) if r[1] in ('write', 'pwrite64') and '.$$$' in r[2][:200]]
    # Wine deletes the staging file in its server: the split ends when the
    # splitter closes it.
    closes = [i for i, r in enumerate(rows) if r[1] == 'close' and '.$$$' in r[2][:200]]
    bounds = [('start', 0), ('hash', first_volume), ('decode', stream_reads[0]),
              ('split', staging_writes[-1] + 1), ('end', closes[-1] + 1)]
    print(f'trace {files[0]}: {len(rows)} system calls')
    phases = []
    for n, (phase, begin) in enumerate(bounds):
        end = bounds[n + 1][1] if n + 1 < len(bounds) else len(rows)
        part = rows[begin:end]
        if part:
            wall = (rows[end][0] if end < len(rows) else part[-1][0]) - part[0][0]
            phases.append((phase, wall, part))
    if brief:
        summary(phases, target, server_sockets)
        return
    for phase, wall, part in phases:
        inside = sum(r[3] for r in part)
        print(f'\n{phase}: {wall:.2f} s wall, {len(part)} calls, {inside:.2f} s inside them')
        groups = collections.defaultdict(lambda: [0, 0.0])
        for _, call, args, took in part:
            key = (kind_of(call, args, target, server_sockets), call)
            groups[key][0] += 1
            groups[key][1] += took
        for (kind, call), (count, took) in sorted(groups.items(), key=lambda g: -g[1][0])[:14]:
            print(f'  {kind:30} {call:16} {count:8} {took:8.3f} s')


if __name__ == '__main__':
    main()
