#!/usr/bin/env bash
# SETUP.EXE with switches, as a deployment tool runs it: /S installs with no
# window into /D= (spaces and all), makes the program folder and ends with 0;
# /NOGROUP, /GROUP= and /RUN change the defaults; a bad switch ends with 2,
# /? shows the list of switches; the log says what happened.
source "$(dirname "$0")/../lib.sh"
e2e_begin unattended

fresh_install_dir
folder="Orvanta Unattended"
programs=$(programs_folder)
rm -rf "$programs/$folder" "$programs/Other"
TEXT[defaultFolder]=$folder
PKG_MAIN="HELLO.EXE"
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/BLOB.BIN" 60000 7
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_WORK/src/BLOB.BIN|data|BLOB.BIN"
)
make_package
log_win="$base_win\\setup one.log"
log_file=$(unixpath "$log_win")

# /S /D=: Wine joins the words with single blanks, so the folder reaches
# SETUP.EXE unquoted, spaces and all, as deployment tools pass it.
target_win="$base_win\\Some Folder\\App"
target=$(unixpath "$target_win")
mkdir -p "$base"
run_silent "$PKG_DIR" 120 /S "/LOG=$log_win" "/D=$base_win\\Some" "Folder\\App"
check_eq "$SETUP_STATUS" 0 "exit status of /S /D="
check_installed "$target"
check_no_staging "$target"
[ ! -e "$install_dir" ] || fail "/S installed into the package's default folder as well"
shortcuts=$(cd "$programs/$folder" && ls | tr '\n' ' ')
check_eq "$shortcuts" "HELLO.LNK " "shortcuts made by /S"
[ ! -e "$target/HELLO.RAN" ] || fail "/S without /RUN started the main program"
for line in "package \"${TEXT[title]}\"" "installation folder $target_win" \
    "volume DISK1.CMP opened in $(winpath "$PKG_DIR")\\ (length and SHA-256 match the record)" \
    "written $target_win\\data\\BLOB.BIN" "program folder " "shortcut " \
    "end: installed, exit status 0"; do
    grep -qF "$line" "$log_file" || fail "the log lacks \"$line\": $(cat "$log_file")"
done

# /NOGROUP, and the default log in the temporary folder.
rm -rf "$base" "$programs/$folder"
# The temporary folder of the prefix's user, wherever this Wine keeps it.
find "$WINEPREFIX/drive_c/users" -name OrvantaSetup.log -delete
run_silent "$PKG_DIR" 120 /s /nogroup
default_log=$(find "$WINEPREFIX/drive_c/users" -path '*Temp/OrvantaSetup.log' | head -n1)
[ -n "$default_log" ] || fail "no OrvantaSetup.log in the temporary folder"
check_eq "$SETUP_STATUS" 0 "exit status of /S /NOGROUP"
check_installed "$install_dir"
[ ! -e "$programs/$folder" ] || fail "/NOGROUP made the program folder"
grep -qF "no program folder: /NOGROUP" "$default_log" ||
    fail "$default_log: $(cat "$default_log")"

# /GROUP= names the folder; /RUN starts the main program.
rm -rf "$base"
run_silent "$PKG_DIR" 120 /S /GROUP=Other /RUN
check_eq "$SETUP_STATUS" 0 "exit status of /S /GROUP=Other /RUN"
check_installed "$install_dir"
[ -e "$programs/Other/HELLO.LNK" ] || fail "/GROUP=Other: no shortcut in Other"
[ ! -e "$programs/$folder" ] || fail "/GROUP=Other also made the package's folder"
for _ in $(seq 100); do
    [ -s "$install_dir/HELLO.RAN" ] && break
    sleep 0.1
done
[ -s "$install_dir/HELLO.RAN" ] || fail "/RUN did not start the main program"
rm -rf "$programs/Other"

# Without /S the switches answer in advance: MAIN shows the /D= folder,
# GROUP is not shown, the main program starts without the run question.
rm -rf "$base"
mkdir -p "$base"
start_setup "$PKG_DIR" /NOGROUP /RUN "/D=$target_win"
wait_for 30000 "MAIN dialog" -i 104 "${TEXT[dialogCaption]}"
check_eq "$(control_text -i 104 "${TEXT[dialogCaption]}" 104)" "$target_win" "MAIN field with /D="
drv key -i 104 "${TEXT[dialogCaption]}" RETURN || fail "cannot press Enter in MAIN"
wait_setup 120
check_eq "$SETUP_STATUS" 0 "exit status of an interactive run with switches"
check_installed "$target"
[ ! -e "$programs/$folder" ] || fail "/NOGROUP: a program folder was made"
for _ in $(seq 100); do
    [ -s "$target/HELLO.RAN" ] && break
    sleep 0.1
done
[ -s "$target/HELLO.RAN" ] || fail "/RUN without /S did not start the main program"

# A bad switch: status 2, and with /S no window at all.
rm -rf "$base"
run_silent "$PKG_DIR" 30 /S /quiet
check_eq "$SETUP_STATUS" 2 "exit status of an unknown switch with /S"
[ ! -e "$install_dir" ] || fail "a bad command line installed something"

# Without /S the bad switch is named in a box.
start_setup "$PKG_DIR" /X
box=(-i 0xffff -t "unknown switch /X" Setup)
wait_for 30000 "bad switch box" "${box[@]}"
drv key "${box[@]}" RETURN || fail "cannot close the bad switch box"
wait_setup 30
check_eq "$SETUP_STATUS" 2 "exit status of an unknown switch"

# /? lists the switches and statuses.
start_setup "$PKG_DIR" "/?"
box=(-i 0xffff -t "/NOGROUP" Setup)
wait_for 30000 "switch list" "${box[@]}"
control_text "${box[@]}" 0xffff | grep -q "4 damaged" || fail "the switch list lacks the statuses"
drv key "${box[@]}" RETURN || fail "cannot close the switch list"
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit status of /?"
[ ! -e "$install_dir" ] || fail "/? installed something"
