#!/usr/bin/env bash
# A package with [uninstall]: the installation leaves UNINSTALL.EXE (a copy of
# SETUP.EXE), UNINSTALL.LOG and the entry under HKCU's Uninstall key; the
# entry's UninstallString asks, removes everything and says so; its quiet
# form keeps an edited and an added file, names them and ends with 1. A
# cancelled installation and a package without the table leave neither.
source "$(dirname "$0")/../lib.sh"
e2e_begin uninstall

fresh_install_dir
folder="Orvanta Uninstall"
programs=$(programs_folder)
rm -rf "$programs/$folder"
TEXT[defaultFolder]=$folder
name="Orvanta E2E 1.0"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvantaE2E'
"$E2E_WINE" reg delete "$key" /f >/dev/null 2>&1 || true
PKG_MAIN="HELLO.EXE"
PKG_UNINSTALL=('id = "OrvantaE2E"' "displayName = \"$name\"" 'publisher = "Example Ltd"'
    'version = "1.0.0"')
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/BLOB.BIN" 50000 3
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_SOURCE_DIR/../../examples/hello/README.TXT||README.TXT"
    "$E2E_WORK/src/BLOB.BIN|data\\deep|BLOB.BIN"
)
make_package
caption=${TEXT[dialogCaption]}
uninstaller_win="$install_win\\UNINSTALL.EXE"

# A cancelled installation registers nothing and leaves no uninstaller.
start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog" -i 104 "$caption"
drv press -i 104 "$caption" 2
message_selector cancel_question "${TEXT[cancelQuestion]}"
wait_for 10000 "cancel question" "${cancel_question[@]}"
drv press "${cancel_question[@]}" 1
wait_setup 60
[ ! -e "$install_dir/UNINSTALL.EXE" ] || fail "an uninstaller after MAIN's Cancel"
check_eq "$(reg_value "$key" DisplayName)" "" "entry after MAIN's Cancel"

# From GROUP on: program folder yes, run question no, status 0.
finish_with_folder() { # WHAT
    wait_for 120000 "GROUP dialog" -i 102 "$caption"
    drv press -i 102 "$caption" 1
    wait_for 30000 "run question" -i 101 -t "${TEXT[runQuestion]}" -x 102 "$caption"
    drv press -i 101 -x 102 "$caption" 2
    wait_setup 60
    check_eq "$SETUP_STATUS" 0 "exit status of $1"
}

# Through the dialogs: program folder yes, run question no.
start_past_main "$PKG_DIR"
finish_with_folder "the installation"
check_installed "$install_dir"
cmp -s "$PKG_DIR/SETUP.EXE" "$install_dir/UNINSTALL.EXE" || fail "UNINSTALL.EXE is no copy of SETUP.EXE"
head -n1 "$install_dir/UNINSTALL.LOG" | grep -q '^Orvanta uninstall log 1' ||
    fail "UNINSTALL.LOG: $(cat "$install_dir/UNINSTALL.LOG")"
for line in $'folder\tdata' $'folder\tdata\\deep' $'file\tREADME.TXT' $'file\tdata\\deep\\BLOB.BIN' \
    $'menuFolder\tOrvanta Uninstall' $'shortcut\tOrvanta Uninstall\\HELLO.LNK'; do
    tr -d '\r' <"$install_dir/UNINSTALL.LOG" | grep -qF "$line" ||
        fail "UNINSTALL.LOG lacks \"$line\": $(cat "$install_dir/UNINSTALL.LOG")"
done

# Every value of the entry.
size_kib=$(($(cat "$install_dir/HELLO.EXE" "$install_dir/README.TXT" \
    "$install_dir/data/deep/BLOB.BIN" "$install_dir/UNINSTALL.EXE" | wc -c) + 1023))
size_kib=$((size_kib / 1024))
check_eq "$(reg_value "$key" DisplayName)" "REG_SZ $name" "DisplayName"
check_eq "$(reg_value "$key" UninstallString)" "REG_SZ \"$uninstaller_win\" /UNINSTALL" \
    "UninstallString"
check_eq "$(reg_value "$key" QuietUninstallString)" \
    "REG_SZ \"$uninstaller_win\" /UNINSTALL /S" "QuietUninstallString"
check_eq "$(reg_value "$key" InstallLocation)" "REG_SZ $install_win" "InstallLocation"
check_eq "$(reg_value "$key" DisplayIcon)" "REG_SZ $install_win\\HELLO.EXE" "DisplayIcon"
check_eq "$(reg_value "$key" DisplayVersion)" "REG_SZ 1.0.0" "DisplayVersion"
check_eq "$(reg_value "$key" Publisher)" "REG_SZ Example Ltd" "Publisher"
check_eq "$(reg_value "$key" EstimatedSize)" "REG_DWORD $(printf '0x%x' $size_kib)" "EstimatedSize"
install_date=$(reg_value "$key" InstallDate)
[[ $install_date =~ ^REG_SZ\ 20[0-9]{6}$ ]] || fail "InstallDate: $install_date"
check_eq "$(reg_value "$key" NoModify)" "REG_DWORD 0x1" "NoModify"
check_eq "$(reg_value "$key" NoRepair)" "REG_DWORD 0x1" "NoRepair"

# UninstallString: the question, Yes, the message that it is done.
start_program "$uninstaller_win" /UNINSTALL
question=(-i 0xffff -t "Do you want to remove this program" "$name")
wait_for 30000 "the removal's question" "${question[@]}"
drv press "${question[@]}" 6 || fail "cannot answer Yes"
done_box=(-i 0xffff -t "The program was removed." "$name")
wait_for 60000 "the removal's done message" "${done_box[@]}"
drv key "${done_box[@]}" RETURN || fail "cannot close the done message"
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit status of UninstallString"
[ ! -e "$install_dir" ] || fail "left after the removal: $(cd "$install_dir" && find .)"
[ ! -e "$programs/$folder" ] || fail "the program folder stayed"
[ -d "$base" ] || fail "the removal took the folder above the installation folder"
check_eq "$(reg_value "$key" DisplayName)" "" "entry after the removal"
# The running uninstaller's file waits in a folder of its own in the
# temporary folder, which RunOnce removes at the next logon.
parked=$(find "$WINEPREFIX/drive_c/users" -path '*Temp/OrvantaUninstall-*/UNINSTALL.EXE' | head -n1)
[ -n "$parked" ] || fail "the uninstaller's file is not in the temporary folder"
parked_folder=$(basename "$(dirname "$parked")")
run_once=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce' "$parked_folder")
[[ $run_once == *"rd /s /q "*"$parked_folder"* ]] || fail "RunOnce: $run_once"

# No: nothing is removed, status 3.
run_silent "$PKG_DIR" 120 /S
start_program "$uninstaller_win" /UNINSTALL
wait_for 30000 "the removal's question" "${question[@]}"
drv press "${question[@]}" 7 || fail "cannot answer No"
wait_setup 60
check_eq "$SETUP_STATUS" 3 "exit status after No"
check_installed "$install_dir"
check_eq "$(reg_value "$key" DisplayName)" "REG_SZ $name" "entry after No"

# A log with an entry that leads outside removes nothing and says why.
cp "$install_dir/UNINSTALL.LOG" "$E2E_WORK/UNINSTALL.LOG"
printf 'file\t..\\outside.txt\t5\t00000000\r\n' >>"$install_dir/UNINSTALL.LOG"
printf 'x\r\n' >"$base/outside.txt"
refused_log_win="$base_win\\refused.log"
start_program "$uninstaller_win" /UNINSTALL /S "/LOG=$refused_log_win"
wait_setup 60
check_eq "$SETUP_STATUS" 2 "exit status of a log that leads outside"
[ -f "$base/outside.txt" ] || fail "a log entry outside the folder removed outside.txt"
check_installed "$install_dir"
check_eq "$(reg_value "$key" DisplayName)" "REG_SZ $name" "entry after a refused log"
grep -qF 'nothing removed: ' "$(unixpath "$refused_log_win")" &&
    grep -qF '..\outside.txt' "$(unixpath "$refused_log_win")" ||
    fail "the refusal does not say why: $(cat "$(unixpath "$refused_log_win")")"
cp "$E2E_WORK/UNINSTALL.LOG" "$install_dir/UNINSTALL.LOG"
rm -f "$base/outside.txt"

# QuietUninstallString with an edited file and one of the user's own.
printf 'my note\r\n' >>"$install_dir/README.TXT"
printf 'mine\r\n' >"$install_dir/data/deep/MINE.TXT"
log_win="$base_win\\removal.log"
start_program "$uninstaller_win" /UNINSTALL /S "/LOG=$log_win"
wait_setup 60
check_eq "$SETUP_STATUS" 1 "exit status of QuietUninstallString with kept files"
left=$(cd "$install_dir" && find . | sort | tr '\n' ' ')
check_eq "$left" ". ./README.TXT ./data ./data/deep ./data/deep/MINE.TXT " "what the removal kept"
for line in "kept $install_win\\README.TXT (changed since it was installed)" \
    "kept $install_win\\data\\deep\\MINE.TXT (not installed by this program)"; do
    grep -qF "$line" "$(unixpath "$log_win")" ||
        fail "the removal's log lacks \"$line\": $(cat "$(unixpath "$log_win")")"
done
check_eq "$(reg_value "$key" DisplayName)" "" "entry after the quiet removal"
[ ! -e "$programs/$folder" ] || fail "the program folder stayed after the quiet removal"

# An upgrade: version 1 in a folder of the user's choice, then version 2 of
# the same id with one file more and one fewer. MAIN offers the first
# folder, the entry is version 2's, and one removal takes both away.
rm -rf "$base"
other_win="$base_win\\Elsewhere"
other=$(unixpath "$other_win")
run_silent "$PKG_DIR" 120 /S "/D=$other_win"
check_eq "$SETUP_STATUS" 0 "exit status of version 1"
printf 'new in version 2\r\n' >"$E2E_WORK/src/NEW.TXT"
PKG_UNINSTALL=('id = "OrvantaE2E"' 'displayName = "Orvanta E2E 2.0"' 'version = "2.0.0"')
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_WORK/src/BLOB.BIN|data\\deep|BLOB.BIN"
    "$E2E_WORK/src/NEW.TXT|data|NEW.TXT"
)
make_package
start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog" -i 104 "$caption"
check_eq "$(control_text -i 104 "$caption" 104)" "$other_win" "MAIN field of an upgrade"
drv key -i 104 "$caption" RETURN || fail "cannot press Enter in MAIN"
finish_with_folder "version 2"
check_installed "$other"
[ -f "$other/README.TXT" ] || fail "version 1's README.TXT is gone"
[ ! -e "$install_dir" ] || fail "version 2 went to the package's folder"
check_eq "$(reg_value "$key" DisplayVersion)" "REG_SZ 2.0.0" "DisplayVersion after the upgrade"
check_eq "$(reg_value "$key" DisplayName)" "REG_SZ Orvanta E2E 2.0" "DisplayName after the upgrade"
check_eq "$(reg_value "$key" Publisher)" "" "Publisher after an upgrade without one"
start_program "$other_win\\UNINSTALL.EXE" /UNINSTALL /S
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit status of removing both versions"
[ ! -e "$other" ] || fail "left after removing both versions: $(cd "$other" && find .)"
check_eq "$(reg_value "$key" DisplayName)" "" "entry after removing both versions"
[ ! -e "$programs/$folder" ] || fail "the program folder stayed after removing both versions"

# orvanta install makes the same uninstaller and entry, unless --no-uninstall.
tool_win="$base_win\\Tool"
tool=$(unixpath "$tool_win")
"$E2E_WINE" "$E2E_ORVANTA_EXE" install "$(winpath "$PKG_DIR/SETUP.EXE")" -d "$tool_win" \
    --no-group >"$E2E_WORK/install.out" 2>&1 || fail "orvanta install: $(cat "$E2E_WORK/install.out")"
cmp -s "$PKG_DIR/SETUP.EXE" "$tool/UNINSTALL.EXE" || fail "orvanta install: no copy of SETUP.EXE"
check_eq "$(reg_value "$key" InstallLocation)" "REG_SZ $tool_win" "InstallLocation of orvanta install"
# orvanta uninstall ID -q runs the entry's uninstaller and ends with its status.
status=0
"$E2E_WINE" "$E2E_ORVANTA_EXE" uninstall OrvantaE2E -q >"$E2E_WORK/uninstall.out" 2>&1 || status=$?
check_eq "$status" 0 "exit status of orvanta uninstall OrvantaE2E -q"
[ ! -e "$tool" ] || fail "left after removing what orvanta install made: $(cd "$tool" && find .)"
"$E2E_WINE" "$E2E_ORVANTA_EXE" install "$(winpath "$PKG_DIR/SETUP.EXE")" -d "$tool_win" \
    --no-group --no-uninstall >"$E2E_WORK/install.out" 2>&1 ||
    fail "orvanta install --no-uninstall: $(cat "$E2E_WORK/install.out")"
[ ! -e "$tool/UNINSTALL.EXE" ] && [ ! -e "$tool/UNINSTALL.LOG" ] ||
    fail "orvanta install --no-uninstall made an uninstaller"
check_eq "$(reg_value "$key" DisplayName)" "" "entry after orvanta install --no-uninstall"

# Without [uninstall] the installation is what it always was.
rm -rf "$base"
PKG_UNINSTALL=()
make_package
run_silent "$PKG_DIR" 120 /S
check_eq "$SETUP_STATUS" 0 "exit status without [uninstall]"
check_installed "$install_dir"
[ ! -e "$install_dir/UNINSTALL.EXE" ] && [ ! -e "$install_dir/UNINSTALL.LOG" ] ||
    fail "an uninstaller for a package without [uninstall]"
check_eq "$(reg_value "$key" DisplayName)" "" "entry for a package without [uninstall]"
rm -rf "$programs/$folder"
