#!/usr/bin/env bash
# A file of the package that another program holds open: the extraction
# stops at it, and the installer ends with the terminated message instead of
# the run question. The held file keeps its content, the file written before
# it is whole, and the staging file is gone.
source "$(dirname "$0")/../lib.sh"
e2e_begin target_in_use

fresh_install_dir
mkdir -p "$install_dir"
printf 'an older HELLO.EXE\r\n' >"$install_dir/HELLO.EXE"
cp "$install_dir/HELLO.EXE" "$E2E_WORK/held.before"
TEXT[defaultFolder]=""
PKG_MAIN="HELLO.EXE"
# Block order; the installer handles the last row first, so README.TXT is
# written before HELLO.EXE is reached.
readme="$E2E_SOURCE_DIR/../../examples/hello/README.TXT"
PKG_FILES=("$E2E_HELLO||HELLO.EXE" "$readme||README.TXT")
make_package

# cmd keeps its redirection open while ping waits; nothing is written to it.
"$E2E_WINE" cmd /c "ping -n 300 127.0.0.1 >nul 2>>$install_win\\HELLO.EXE" \
    >"$E2E_WORK/holder.log" 2>&1 &
E2E_BACKGROUND+=($!)
sleep 3

start_past_main "$PKG_DIR"

message_selector terminated "${TEXT[terminated]}"
message_selector run_question "${TEXT[runQuestion]} HELLO.EXE?"
wait_for 60000 "terminated message" "${terminated[@]}"
drv gone "${run_question[@]}" 0 || fail "the run question came up after a failed extraction"
drv gone -i 101 "${TEXT[progressCaption]}" 0 || fail "PROGRESS still open"
check_message terminated "terminated message" "${TEXT[terminated]}" "${TEXT[ok]}"
shot terminated >/dev/null

cmp -s "$E2E_WORK/held.before" "$install_dir/HELLO.EXE" || fail "the held HELLO.EXE was changed"
cmp -s "$readme" "$install_dir/README.TXT" || fail "README.TXT is not whole"
check_no_staging "$install_dir"
check_eq "$(find "$install_dir" -type f | wc -l)" 2 "files in the installation directory"

drv key "${terminated[@]}" RETURN || fail "cannot press Enter in the terminated message"
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"
