#!/usr/bin/env bash
# SETUP.EXE /S where it cannot install: a missing volume ends with 1 at once
# and the log names it and where it was looked for; a damaged volume of a
# package with an integrity record ends with 4 and leaves no file under a
# package's name; while an interactive run of the package waits in MAIN, a
# silent one ends with 1 and installs nothing, and the first goes on.
source "$(dirname "$0")/../lib.sh"
e2e_begin unattended_failures

fresh_install_dir
TEXT[defaultFolder]="" # no program folder
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART1.BIN" 40000 41
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART2.BIN" 30000 42
PKG_FILES=("$E2E_WORK/src/PART1.BIN||PART1.BIN" "$E2E_WORK/src/PART2.BIN|more|PART2.BIN")
PKG_VOLUME_SIZE=28000
make_package
[ -f "$PKG_DIR/DISK3.CMP" ] || fail "want three volumes"
log_win="C:\\e2e\\unattended_failures.log"
log_file=$(unixpath "$log_win")

# A missing volume: status 1 within seconds, the log names it.
mkdir -p "$E2E_WORK/away"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"
started=$(date +%s)
run_silent "$PKG_DIR" 60 /S "/LOG=$log_win"
check_eq "$SETUP_STATUS" 1 "exit status with DISK2.CMP missing"
[ $(($(date +%s) - started)) -le 30 ] || fail "the missing volume took more than 30 s"
grep -qF "volume DISK2.CMP not found in $(winpath "$PKG_DIR")\\" "$log_file" ||
    fail "the log does not name DISK2.CMP and where it looked: $(cat "$log_file")"
grep -qF "end: failed, exit status 1" "$log_file" || fail "the log lacks the outcome"
check_no_staging "$install_dir"
[ ! -e "$install_dir/PART1.BIN" ] || fail "a file was installed without its volume"
mv "$E2E_WORK/away/DISK2.CMP" "$PKG_DIR/"

# A damaged volume: same length, one byte changed; the record tells.
cp "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/DISK2.CMP"
printf '\xA5' | dd of="$PKG_DIR/DISK2.CMP" bs=1 seek=1000 conv=notrunc status=none
rm -rf "$base"
run_silent "$PKG_DIR" 60 /S "/LOG=$log_win"
check_eq "$SETUP_STATUS" 4 "exit status with DISK2.CMP damaged"
grep -qF "volume DISK2.CMP in $(winpath "$PKG_DIR")\\ differs from the package's record" \
    "$log_file" || fail "the log does not name the damaged volume: $(cat "$log_file")"
check_no_staging "$install_dir"
[ ! -e "$install_dir/PART1.BIN" ] && [ ! -e "$install_dir/more/PART2.BIN" ] ||
    fail "files were installed from a damaged volume"
cp "$E2E_WORK/away/DISK2.CMP" "$PKG_DIR/DISK2.CMP"

# One run at a time: an interactive run waits in MAIN.
rm -rf "$base"
start_setup "$PKG_DIR"
first_pid=$E2E_SETUP_PID
wait_for 30000 "MAIN dialog of the first run" -i 104 "${TEXT[dialogCaption]}"
(cd "$PKG_DIR" && exec "$E2E_WINE" SETUP.EXE /S "/LOG=$log_win") >"$E2E_WORK/second.log" 2>&1 &
second_pid=$!
E2E_BACKGROUND+=("$second_pid")
second_status=0
wait "$second_pid" || second_status=$?
check_eq "$second_status" 1 "exit status of a silent run while another one runs"
grep -qF "another installation of this package is running" "$log_file" ||
    fail "the log of the second run does not say why: $(cat "$log_file")"
[ ! -e "$install_dir" ] || fail "the second run installed something"
# The first one goes on as usual.
E2E_SETUP_PID=$first_pid
drv key -i 104 "${TEXT[dialogCaption]}" RETURN || fail "cannot press Enter in MAIN"
wait_setup 120
check_eq "$SETUP_STATUS" 0 "exit status of the first run"
check_installed "$install_dir"
check_no_staging "$install_dir"
