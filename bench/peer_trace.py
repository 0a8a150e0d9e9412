#!/usr/bin/env python3
"""Where an installation's time goes, from the traces of
`bench/peer_bench.sh --trace DIR` (strace -ff -ttt -T -yy of every process).

Takes the process that read the volume DISK1.CMP and splits its run into
phases by what it did:
  start    until the volume is opened (loading, dialogs, the staging name)
  hash     the volume read whole to check it against the integrity record
  decode   from the first read of the stream to the last write of the
           staging file
  split    from there until the staging file is deleted
  end      the rest (questions, exit)
and counts, per phase, the system calls by what they touched: the volume,
the staging file (*.$$$), installed files, folders of the target, the Wine
server (requests on its pipe, replies, signal masks around each call), the
X server, other. Each count comes with the time spent inside those calls
(strace's -T, which strace itself inflates) and each phase with its wall
time.

usage: peer_trace.py TRACE-FILE-PREFIX TARGET-DIR-NAME
  e.g. peer_trace.py /tmp/trace/setup-1 setup
"""

import collections
import glob
import re
import sys

LINE = re.compile(r'^(\d+\.\d+) (\w+)\((.*)\) += (.*?)(?: <(\d+\.\d+)>)?$')
FD = re.compile(r'^(\d+)<([^>]*)>')


def kind_of(call, args, target):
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
    if fd and ('X11' in touched or 'UNIX-STREAM' in touched and '@' not in touched and call in
               ('writev', 'recvmsg', 'poll', 'ppoll', 'sendmsg')):
        return 'socket (server fds, X)'
    if f'/bench/{target}/' in args[:600] or args[:600].rstrip('"').endswith(f'/bench/{target}'):
        if call in ('mkdir', 'mkdirat', 'getdents64', 'statx', 'newfstatat', 'openat', 'fstatfs',
                    'fchdir', 'getxattr', 'fgetxattr', 'lgetxattr', 'access') and not (
                        call == 'openat' and 'O_DIRECTORY' not in args and 'O_CREAT' in args):
            return 'target folders and names'
        return 'installed files'
    return 'other'


def main():
    prefix, target = sys.argv[1], sys.argv[2]
    files = [f for f in glob.glob(prefix + '.*') if 'DISK1.CMP' in open(f, errors='replace').read()]
    if not files:
        sys.exit(f'peer_trace: no trace under {prefix}.* read DISK1.CMP')
    rows = []
    for line in open(files[0], errors='replace'):
        match = LINE.match(line.rstrip('\n'))
        if match:
            stamp, call, args, _, took = match.groups()
            rows.append((float(stamp), call, args, float(took or 0)))
    # Phase boundaries.
    first_volume = next(i for i, r in enumerate(rows) if 'DISK1.CMP' in r[2])
    stream_reads = [i for i, r in enumerate(rows)
                    if r[1] == 'read' and 'DISK1.CMP' in r[2][:200] and not r[2].endswith(', 1048576')]
    staging_writes = [i for i, r in enumerate(rows) if r[1] in ('write', 'pwrite64') and '.$$$' in r[2][:200]]
    deletes = [i for i, r in enumerate(rows) if r[1] in ('unlink', 'unlinkat') and '.$$$' in r[2]]
    bounds = [('start', 0), ('hash', first_volume), ('decode', stream_reads[0]),
              ('split', staging_writes[-1] + 1), ('end', deletes[-1] + 1 if deletes else len(rows))]
    print(f'trace {files[0]}: {len(rows)} system calls')
    for n, (phase, begin) in enumerate(bounds):
        end = bounds[n + 1][1] if n + 1 < len(bounds) else len(rows)
        part = rows[begin:end]
        if not part:
            continue
        wall = (rows[end][0] if end < len(rows) else part[-1][0]) - part[0][0]
        inside = sum(r[3] for r in part)
        print(f'\n{phase}: {wall:.2f} s wall, {len(part)} calls, {inside:.2f} s inside them')
        groups = collections.defaultdict(lambda: [0, 0.0])
        for _, call, args, took in part:
            key = (kind_of(call, args, target), call)
            groups[key][0] += 1
            groups[key][1] += took
        for (kind, call), (count, took) in sorted(groups.items(), key=lambda g: -g[1][0])[:14]:
            print(f'  {kind:30} {call:16} {count:8} {took:8.3f} s')


if __name__ == '__main__':
    main()
