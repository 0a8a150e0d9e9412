#!/usr/bin/env bash
# The removal against a log it must not follow and a file it cannot delete.
# A hand-made entry whose way leads through a link to a folder outside the
# installation (Wine shows a Unix symbolic link to a folder as a reparse
# point, as Windows shows a junction) removes nothing at all, inside or
# outside, and the uninstaller says which level is the link. A file that
# another program holds open is named as in use and stays; everything else
# goes.
source "$(dirname "$0")/../lib.sh"
e2e_begin uninstall_guarded

fresh_install_dir
name="Orvanta Guarded 1.0"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvantaGuarded'
"$E2E_WINE" reg delete "$key" /f >/dev/null 2>&1 || true
PKG_MAIN="HELLO.EXE"
PKG_UNINSTALL=('id = "OrvantaGuarded"' "displayName = \"$name\"")
readme="$E2E_SOURCE_DIR/../../examples/hello/README.TXT"
PKG_FILES=("$E2E_HELLO||HELLO.EXE" "$readme||README.TXT" "$readme|data\\deep|NOTES.TXT")
make_package
run_silent "$PKG_DIR" 120 /S /NOGROUP
check_eq "$SETUP_STATUS" 0 "exit status of the installation"
check_installed "$install_dir"
uninstaller_win="$install_win\\UNINSTALL.EXE"
cp "$install_dir/UNINSTALL.LOG" "$E2E_WORK/UNINSTALL.LOG"

# A folder outside with a file whose size and CRC-32 the entry gives
# correctly, reached through a link inside the installation folder: only
# the link stands between the removal and the file.
outside="$base/Outside"
mkdir -p "$outside"
printf 'not the installation'"'"'s\r\n' >"$outside/VICTIM.TXT"
ln -s "$outside" "$install_dir/linked"
victim_size=$(stat -c %s "$outside/VICTIM.TXT")
victim_crc=$("$E2E_PYTHON" -c 'import sys, zlib
print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$outside/VICTIM.TXT")
printf 'file\tlinked\\VICTIM.TXT\t%s\t%s\r\nfolder\tlinked\r\n' "$victim_size" "$victim_crc" \
    >>"$install_dir/UNINSTALL.LOG"
refused_log_win="$base_win\\refused.log"
start_program "$uninstaller_win" /UNINSTALL /S "/LOG=$refused_log_win"
wait_setup 60
check_eq "$SETUP_STATUS" 2 "exit status of a log that leads through a link"
[ -f "$outside/VICTIM.TXT" ] || fail "the removal followed the link and deleted VICTIM.TXT"
[ -L "$install_dir/linked" ] || fail "the link itself was removed"
check_installed "$install_dir"
[ -f "$install_dir/UNINSTALL.EXE" ] && [ -f "$install_dir/UNINSTALL.LOG" ] ||
    fail "the uninstaller or its log went after a refusal"
check_eq "$(reg_value "$key" DisplayName)" "REG_SZ $name" "entry after a refused log"
grep -qF "nothing removed: $install_win\\linked is a link or junction" \
    "$(unixpath "$refused_log_win")" ||
    fail "the refusal does not name the link: $(cat "$(unixpath "$refused_log_win")")"
rm "$install_dir/linked"
cp "$E2E_WORK/UNINSTALL.LOG" "$install_dir/UNINSTALL.LOG"

# The same refusal through the dialogs: after Yes, a message that says why.
ln -s "$outside" "$install_dir/data/deep/linked"
printf 'file\tdata\\deep\\linked\\VICTIM.TXT\t%s\t%s\r\n' "$victim_size" "$victim_crc" \
    >>"$install_dir/UNINSTALL.LOG"
start_program "$uninstaller_win" /UNINSTALL
question=(-i 0xffff -t "Do you want to remove this program" "$name")
wait_for 30000 "the removal's question" "${question[@]}"
drv press "${question[@]}" 6 || fail "cannot answer Yes"
refusal=(-i 0xffff -t "is a link or junction" "$name")
wait_for 30000 "the refusal's message" "${refusal[@]}"
message=$(control_text "${refusal[@]}" 0xffff)
[[ $message == *"$install_win\\data\\deep\\linked is a link or junction"* ]] ||
    fail "the refusal's message: $message"
drv key "${refusal[@]}" RETURN || fail "cannot close the refusal's message"
wait_setup 60
check_eq "$SETUP_STATUS" 2 "exit status of the refusal through the dialogs"
[ -f "$outside/VICTIM.TXT" ] || fail "the removal followed the link and deleted VICTIM.TXT"
check_installed "$install_dir"
rm "$install_dir/data/deep/linked"
cp "$E2E_WORK/UNINSTALL.LOG" "$install_dir/UNINSTALL.LOG"

# A file in use: cmd keeps its redirection open while ping waits, and writes
# nothing to it, so README.TXT is unchanged and only the open handle keeps it.
"$E2E_WINE" cmd /c "ping -n 300 127.0.0.1 >nul 2>>$install_win\\README.TXT" \
    >"$E2E_WORK/holder.log" 2>&1 &
holder=$!
E2E_BACKGROUND+=("$holder")
sleep 3
log_win="$base_win\\removal.log"
start_program "$uninstaller_win" /UNINSTALL /S "/LOG=$log_win"
wait_setup 60
check_eq "$SETUP_STATUS" 1 "exit status with a file in use"
grep -qF "kept $install_win\\README.TXT (in use by another program)" "$(unixpath "$log_win")" ||
    fail "the file in use is not named: $(cat "$(unixpath "$log_win")")"
left=$(cd "$install_dir" && find . | sort | tr '\n' ' ')
check_eq "$left" ". ./README.TXT " "what the removal left with a file in use"
cmp -s "$readme" "$install_dir/README.TXT" || fail "the file in use was changed"
check_eq "$(reg_value "$key" DisplayName)" "" "entry after a removal that kept a file in use"
[ -f "$outside/VICTIM.TXT" ] || fail "VICTIM.TXT outside is gone"
kill "$holder" 2>/dev/null || true
