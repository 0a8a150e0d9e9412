#!/usr/bin/env bash
# Cancel in MAIN asks first: No leaves MAIN as it was, Yes ends the
# installation quietly, without a directory, files or the terminated message.
source "$(dirname "$0")/../lib.sh"
e2e_begin main_cancel

fresh_install_dir
PKG_MAIN="HELLO.EXE"
PKG_FILES=("$E2E_HELLO||HELLO.EXE")
make_package

start_setup "$PKG_DIR"
caption=${TEXT[dialogCaption]}
message_selector question "${TEXT[cancelQuestion]}"
wait_for 30000 "MAIN dialog" -i 104 "$caption"
drv type -i 104 "$caption" 104 'C:\e2e\main_cancel\Edited' || fail "cannot edit the directory"

drv press -i 104 "$caption" 2
wait_for 10000 "cancel question" "${question[@]}"
check_message question "cancel question" "${TEXT[cancelQuestion]}" "${TEXT[yes]}" "${TEXT[no]}"
drv press "${question[@]}" 2
wait_gone 10000 "cancel question" "${question[@]}"
drv wait -i 104 "$caption" 0 >/dev/null || fail "MAIN closed after No"
check_eq "$(control_text -i 104 "$caption" 104)" 'C:\e2e\main_cancel\Edited' "directory after No"

# Escape counts as Cancel; Enter takes the question's default answer, Yes.
drv key -i 104 "$caption" ESCAPE || fail "cannot press Escape in MAIN"
wait_for 10000 "cancel question after Escape" "${question[@]}"
drv key "${question[@]}" RETURN || fail "cannot press Enter in the cancel question"

wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"
[ ! -e "$base" ] || fail "a directory was made after a cancel"
