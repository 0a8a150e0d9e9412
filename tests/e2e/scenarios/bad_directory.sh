#!/usr/bin/env bash
# OK with a directory that cannot be made keeps MAIN open with the text as
# it was; a corrected path goes on and is made level by level.
source "$(dirname "$0")/../lib.sh"
e2e_begin bad_directory

fresh_install_dir
mkdir -p "$base"
printf 'a file, not a directory\r\n' >"$base/plain"
TEXT[defaultFolder]=""
PKG_FILES=("$E2E_SOURCE_DIR/../../examples/hello/README.TXT||README.TXT")
make_package

caption=${TEXT[dialogCaption]}
start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog" -i 104 "$caption"
for refused in 'Q:\Missing\App' 'C:\e2e\bad_directory\plain\App'; do
    drv type -i 104 "$caption" 104 "$refused" || fail "cannot edit the directory"
    drv press -i 104 "$caption" 1
    # The press is posted; give the dialog time to handle it.
    sleep 1
    setup_running || fail "SETUP.EXE ended after OK with $refused"
    drv wait -i 104 "$caption" 0 >/dev/null || fail "MAIN closed after OK with $refused"
    drv gone -i 101 "${TEXT[progressCaption]}" 0 || fail "extraction began into $refused"
    check_eq "$(control_text -i 104 "$caption" 104)" "$refused" "directory field after a refusal"
done
[ -f "$base/plain" ] || fail "the file in the way was touched"

good='C:\e2e\bad_directory\Made\In\Two'
drv type -i 104 "$caption" 104 "$good" || fail "cannot edit the directory"
drv press -i 104 "$caption" 1
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$(unixpath "$good")"
