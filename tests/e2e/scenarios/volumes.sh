#!/usr/bin/env bash
# A package on three volumes whose second one is missing: the installer asks
# for disk 2, says so when OK is pressed while it is still missing, and goes
# on once it is back. A second run whose prompt is refused ends terminated.
source "$(dirname "$0")/../lib.sh"
e2e_begin volumes

fresh_install_dir
TEXT[defaultFolder]="" # no GROUP dialog
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART1.BIN" 40000 41
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART2.BIN" 30000 42
PKG_FILES=("$E2E_WORK/src/PART1.BIN||PART1.BIN" "$E2E_WORK/src/PART2.BIN|more|PART2.BIN")
PKG_VOLUME_SIZE=28000
make_package
[ -f "$PKG_DIR/DISK3.CMP" ] && [ ! -f "$PKG_DIR/DISK4.CMP" ] || fail "want three volumes"
mkdir -p "$E2E_WORK/away"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"

prompt_text="${TEXT[diskPrompt]}2"
message_selector prompt "$prompt_text"
message_selector wrong "${TEXT[wrongDisk]}"

start_past_main "$PKG_DIR"
wait_for 60000 "prompt for disk 2" "${prompt[@]}"
check_message prompt "disk prompt" "$prompt_text" "${TEXT[ok]}" "${TEXT[cancel]}"
check_button_row "${prompt[@]}" -- 1 2

# OK while the volume is still missing.
drv press "${prompt[@]}" 1
wait_for 10000 "wrong-disk message" "${wrong[@]}"
check_message wrong "wrong-disk message" "${TEXT[wrongDisk]}" "${TEXT[ok]}"
drv press "${wrong[@]}" 1
wait_gone 10000 "wrong-disk message" "${wrong[@]}"
wait_for 10000 "prompt for disk 2 again" "${prompt[@]}"

# The volume is back: OK goes on to the end.
mv "$E2E_WORK/away/DISK2.CMP" "$PKG_DIR/"
drv press "${prompt[@]}" 1
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$install_dir"
check_no_staging "$install_dir"

# Second run, disk 2 missing again, the prompt refused: terminated.
rm -rf "$base"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"
start_past_main "$PKG_DIR"
wait_for 60000 "prompt for disk 2" "${prompt[@]}"
drv press "${prompt[@]}" 2
message_selector terminated "${TEXT[terminated]}"
wait_for 30000 "terminated message" "${terminated[@]}"
check_no_staging "$install_dir"
[ ! -e "$install_dir/PART1.BIN" ] && [ ! -e "$install_dir/more" ] ||
    fail "files were installed from an extraction whose disk was refused"
drv press "${terminated[@]}" 1
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code of the refused run"
