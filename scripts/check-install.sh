#!/bin/bash
# Checks the installable tool end to end:
#   - builds the release preset and the installer stubs (windows; windows64 when that tree exists),
#   - installs into a scratch prefix and checks the layout,
#   - renders the man page with `man -l` and checks that it names every command and option,
#   - loads the bash completion and completes a few words,
#   - packs examples/hello with the installed orvanta and no --stub, then lists and tests it,
#   - makes the Debian package with `cpack -G DEB`, unpacks it with `dpkg-deb -x` into a scratch
#     folder and does the same with the unpacked tool.
# Prints "check-install: PASS" or "check-install: FAIL: <what>" and exits non-zero on failure.
# Usage: scripts/check-install.sh [-j JOBS]
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=2
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then
    jobs=$2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
log=$scratch/log

fail() {
    echo "check-install: FAIL: $*"
    if [ -s "$log" ]; then
        echo "--- last output:"
        tail -n 30 "$log"
    fi
    exit 1
}
step() { echo "== $*"; }
run() { "$@" >"$log" 2>&1 || fail "$* (exit $?)"; }

cd "$root" || fail "cannot enter $root"

step "build: release, and the installer stub of the windows preset"
run cmake --preset release
run cmake --build --preset release -j "$jobs"
run cmake --preset windows
run cmake --build --preset windows -j "$jobs" --target setup hello
expect_x64=no
if [ -f build/windows64/CMakeCache.txt ]; then
    run cmake --build --preset windows64 -j "$jobs" --target setup
    expect_x64=yes
fi
hello=$root/build/windows/examples/HELLO.EXE
[ -f "$hello" ] || fail "$hello was not built"

step "install into a scratch prefix"
prefix=$scratch/prefix
run cmake --install build/release --prefix "$prefix"
for file in bin/orvanta share/orvanta/setup.exe share/man/man1/orvanta.1 \
    share/doc/orvanta/packages.md share/bash-completion/completions/orvanta; do
    [ -f "$prefix/$file" ] || fail "the install has no $file"
done
[ -x "$prefix/bin/orvanta" ] || fail "bin/orvanta is not executable"
cmp -s "$prefix/share/orvanta/setup.exe" build/windows/app/setup.exe ||
    fail "share/orvanta/setup.exe is not the 32-bit stub of build/windows"
if [ $expect_x64 = yes ]; then
    cmp -s "$prefix/share/orvanta/setup-x64.exe" build/windows64/app/setup.exe ||
        fail "share/orvanta/setup-x64.exe is not the 64-bit stub of build/windows64"
else
    echo "   (no build/windows64 tree: setup-x64.exe not checked)"
fi

step "man page: man -l renders it, and it names every command and option"
page=$scratch/orvanta.txt
MANWIDTH=100 man -l "$prefix/share/man/man1/orvanta.1" >"$page" 2>"$scratch/man.err" ||
    fail "man -l failed: $(cat "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || fail "man -l warned: $(cat "$scratch/man.err")"
grep -q 'share/doc/orvanta/packages.md' "$page" || fail "the man page does not point to packages.md"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section" "$page" || fail "the man page has no $section section"
done
for status in 0 1 2 3 4; do
    grep -Eq "^ +$status( |\$)" "$page" || fail "the man page does not explain exit status $status"
done
# Every option the tool's own help lists, command by command.
tool=$prefix/bin/orvanta
for command in "" pack list test extract install "lzhuf encode" "lzhuf decode"; do
    # shellcheck disable=SC2086  # the command words split on purpose
    help=$("$tool" $command --help 2>&1) || fail "orvanta $command --help failed"
    for option in $(grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' <<<"$help" | tr -d ' ,' | sort -u); do
        grep -qe "$option" "$page" || fail "the man page does not mention '$option' of 'orvanta $command'"
    done
    [ -z "$command" ] || grep -q "${command##* }" "$page" || fail "the man page does not mention '$command'"
done

step "bash completion"
completion=$prefix/share/bash-completion/completions/orvanta
bash -n "$completion" || fail "the completion script does not parse"
completed=$(bash -c '
    # The two helpers of the bash-completion package that the script uses, reduced.
    _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
    _filedir() { COMPREPLY=(FILES); }
    source "$1"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _orvanta; echo "${COMPREPLY[*]}"; }
    complete_words orvanta pa
    complete_words orvanta pack --d
    complete_words orvanta lzhuf de
    complete_words orvanta extract -
    complete_words orvanta pack package.toml -o ""
    complete_words orvanta help l
' _ "$completion") || fail "the completion script failed"
expected="pack
--define --dry-run
decode
-d --directory -f --force -q --quiet -v --verbose --follow-links --help
FILES
list lzhuf"
[ "$completed" = "$expected" ] || fail "completions differ: got [$completed], expected [$expected]"

pack_and_test() { # TOOL OUTDIR
    run "$1" pack examples/hello/package.toml -o "$2" --define "HELLO_EXE=$hello"
    run "$1" list "$2/SETUP.EXE"
    grep -q 'HELLO.EXE' "$log" || fail "orvanta list of $2 shows no HELLO.EXE"
    run "$1" test "$2/SETUP.EXE"
    grep -q '^OK:' "$log" || fail "orvanta test of $2 did not say OK"
    local stub_size
    stub_size=$(stat -c %s build/windows/app/setup.exe)
    cmp -s -n "$stub_size" "$2/SETUP.EXE" build/windows/app/setup.exe ||
        fail "$2/SETUP.EXE does not start with the 32-bit stub"
}

step "installed orvanta packs examples/hello without --stub"
unset ORVANTA_STUB
pack_and_test "$tool" "$scratch/out-installed"

step "cpack -G DEB, dpkg-deb -x, and the unpacked tool packs without --stub"
rm -f build/release/orvanta_*.deb
(cd build/release && cpack -G DEB) >"$log" 2>&1 || fail "cpack -G DEB failed"
deb=$(ls build/release/orvanta_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no orvanta_*.deb"
run dpkg-deb --info "$deb"
grep -q "Package: orvanta" "$log" || fail "$deb has no Package: orvanta field"
unpacked=$scratch/deb
run dpkg-deb -x "$deb" "$unpacked"
for file in usr/bin/orvanta usr/share/orvanta/setup.exe usr/share/man/man1/orvanta.1 \
    usr/share/doc/orvanta/packages.md usr/share/bash-completion/completions/orvanta; do
    [ -f "$unpacked/$file" ] || fail "$deb has no /$file"
done
pack_and_test "$unpacked/usr/bin/orvanta" "$scratch/out-deb"

echo "check-install: PASS ($(basename "$deb"))"
