#!/usr/bin/env bash
# A whole installation the way a user makes it: Enter takes the default
# directory, the files are extracted, Yes creates the program folder with a
# shortcut per program, Yes runs the main program.
source "$(dirname "$0")/../lib.sh"
e2e_begin full_install

fresh_install_dir
folder="Orvanta Full Install"
programs=$(programs_folder)
rm -rf "$programs/$folder"
TEXT[defaultFolder]=$folder
PKG_MAIN="hello.exe" # the run question shows it in capitals
PKG_TOP="#000000"
PKG_BOTTOM="#0000FF"
PKG_TITLE_COLOR="#FF0000"
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/BLOB.BIN" 300000 1
printf 'kept as it is\r\n' >"$E2E_WORK/src/notes.exe.bak"
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_SOURCE_DIR/../../examples/hello/README.TXT||README.TXT"
    "$E2E_WORK/src/BLOB.BIN|data|BLOB.BIN"
    "$E2E_HELLO|tools|Tool.Exe"
    "$E2E_WORK/src/notes.exe.bak|tools|notes.exe.bak"
)
make_package

start_setup "$PKG_DIR"
caption=${TEXT[dialogCaption]}
wait_for 30000 "MAIN dialog" -i 104 "$caption"
check_eq "$(control_text -i 104 "$caption" 105)" "${TEXT[directoryPrompt]}" "MAIN prompt"
check_eq "$(control_text -i 104 "$caption" 104)" "$install_win" "MAIN directory field"
check_eq "$(control_text -i 104 "$caption" 1)" "${TEXT[ok]}" "MAIN first button"
check_eq "$(control_text -i 104 "$caption" 2)" "${TEXT[cancel]}" "MAIN second button"
check_eq "$(drv focus -i 104 "$caption")" 1 "control with the focus in MAIN"
backdrop=$(drv list | grep -c ' OrvantaSetup 0 0 1024 768 Installation$' || true)
check_eq "$backdrop" 1 "full-screen backdrop windows"
check_button_row -i 104 "$caption" -- 1 2
main_shot=$(shot main)
# The backdrop, away from the title and footer: black to blue, one step of
# blue every 3 rows, pure blue in the last 3.
"${E2E_TOOL[@]}" gradient "$main_shot" 000000 0000FF 0 767 5 1019 >/dev/null || fail "gradient"
check_eq "$("${E2E_TOOL[@]}" pixel "$main_shot" 5 766)" 0000FF "bottom row colour"
# A red title has a white shadow.
title_colours=$("${E2E_TOOL[@]}" colours "$main_shot" 20 20 500 80)
grep -q '^FF0000 ' <<<"$title_colours" || fail "no red title on the backdrop"
grep -q '^FFFFFF ' <<<"$title_colours" || fail "no white title shadow on the backdrop"
grep -q '^FF0000 ' <<<"$("${E2E_TOOL[@]}" colours "$main_shot" 700 730 1015 759)" ||
    fail "no red footer in the bottom right corner"

# A real Enter key: the default button takes it.
drv key -i 104 "$caption" RETURN || fail "cannot press Enter in MAIN"

wait_for 120000 "GROUP dialog" -i 102 "$caption"
check_eq "$(control_text -i 102 "$caption" 101)" "${TEXT[folderQuestion]}" "GROUP question"
check_eq "$(control_text -i 102 "$caption" 102)" "$folder" "GROUP folder field"
check_eq "$(control_text -i 102 "$caption" 1)" "${TEXT[yes]}" "GROUP first button"
check_eq "$(control_text -i 102 "$caption" 2)" "${TEXT[no]}" "GROUP second button"
check_button_row -i 102 "$caption" -- 1 2
drv press -i 102 "$caption" 1

question="${TEXT[runQuestion]} HELLO.EXE?"
wait_for 30000 "run question" -i 101 -t "${TEXT[runQuestion]}" -x 102 "$caption"
check_eq "$(control_text -i 101 -x 102 "$caption" 101)" "$question" "run question"
check_eq "$(control_text -i 101 -x 102 "$caption" 1)" "${TEXT[yes]}" "run question's first button"
check_eq "$(control_text -i 101 -x 102 "$caption" 2)" "${TEXT[no]}" "run question's second button"
# The folder is made before the run question, the staging file removed after.
[ -d "$programs/$folder" ] || fail "no program folder when the run question comes"
staging=$(find "$install_dir" -maxdepth 1 -name '*.$$$' | wc -l)
check_eq "$staging" 1 "staging files while the run question is up"
check_button_row -i 101 -x 102 "$caption" -- 1 2
drv press -i 101 -x 102 "$caption" 1

wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"

for _ in $(seq 100); do
    [ -s "$install_dir/HELLO.RAN" ] && break
    sleep 0.1
done
[ -s "$install_dir/HELLO.RAN" ] || fail "the main program did not run in $install_win"
grep -q 'HELLO.EXE' "$install_dir/HELLO.RAN" || fail "HELLO.RAN: $(cat "$install_dir/HELLO.RAN")"

check_installed "$install_dir"
check_no_staging "$install_dir"

# One shortcut per program, named after it, pointing into its subdirectory.
shortcuts=$(cd "$programs/$folder" && ls | sort | tr '\n' ' ')
check_eq "$shortcuts" "HELLO.LNK Tool.LNK " "shortcuts in the program folder"
check_eq "$("${E2E_TOOL[@]}" lnk "$programs/$folder/HELLO.LNK" | head -n2 | tr '\n' ' ')" \
    "target=$install_win\\HELLO.EXE workdir=$install_win " "HELLO.LNK"
check_eq "$("${E2E_TOOL[@]}" lnk "$programs/$folder/Tool.LNK" | head -n2 | tr '\n' ' ')" \
    "target=$install_win\\tools\\Tool.Exe workdir=$install_win\\tools " "Tool.LNK"
