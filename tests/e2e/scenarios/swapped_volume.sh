#!/usr/bin/env bash
# A package whose DISK2.CMP was swapped for another package's volume of the
# same size: the integrity record shows it is not the right disk, so the
# installer says so and asks for disk 2; with the right file put in place,
# OK goes on to a complete installation.
source "$(dirname "$0")/../lib.sh"
e2e_begin swapped_volume

fresh_install_dir
TEXT[defaultFolder]="" # no GROUP dialog
mkdir -p "$E2E_WORK/src" "$E2E_WORK/other"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART1.BIN" 40000 51
"${E2E_TOOL[@]}" random "$E2E_WORK/src/PART2.BIN" 30000 52
PKG_VOLUME_SIZE=28000

# The other package: same volume size, other content.
"${E2E_TOOL[@]}" random "$E2E_WORK/other/OTHER.BIN" 70000 53
PKG_FILES=("$E2E_WORK/other/OTHER.BIN||OTHER.BIN")
make_package
[ -f "$PKG_DIR/DISK2.CMP" ] || fail "the other package has no DISK2.CMP"
cp "$PKG_DIR/DISK2.CMP" "$E2E_WORK/foreign.CMP"

PKG_FILES=("$E2E_WORK/src/PART1.BIN||PART1.BIN" "$E2E_WORK/src/PART2.BIN|more|PART2.BIN")
make_package
[ -f "$PKG_DIR/DISK3.CMP" ] || fail "want three volumes"
check_eq "$(stat -c %s "$E2E_WORK/foreign.CMP")" "$(stat -c %s "$PKG_DIR/DISK2.CMP")" \
    "size of the foreign volume"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/right.CMP"
cp "$E2E_WORK/foreign.CMP" "$PKG_DIR/DISK2.CMP"

prompt_text="${TEXT[diskPrompt]}2"
message_selector prompt "$prompt_text"
message_selector wrong "${TEXT[wrongDisk]}"

start_past_main "$PKG_DIR"
wait_for 60000 "wrong-disk message" "${wrong[@]}"
check_message wrong "wrong-disk message" "${TEXT[wrongDisk]}" "${TEXT[ok]}"
drv press "${wrong[@]}" 1
wait_gone 10000 "wrong-disk message" "${wrong[@]}"
wait_for 10000 "prompt for disk 2" "${prompt[@]}"
check_message prompt "disk prompt" "$prompt_text" "${TEXT[ok]}" "${TEXT[cancel]}"
[ ! -e "$install_dir/PART1.BIN" ] && [ ! -e "$install_dir/more" ] ||
    fail "files were installed before the right disk 2 came"

# The right volume in place: OK goes on to the end.
mv "$E2E_WORK/right.CMP" "$PKG_DIR/DISK2.CMP"
drv press "${prompt[@]}" 1
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$install_dir"
check_no_staging "$install_dir"
