#!/usr/bin/env bash
# A package in German: every caption, label and message on screen comes
# from the package, in Windows-1252 (umlauts, sharp s, dash, ellipsis), and
# so do the directory and folder names the installer makes. The package is
# made to look like one without the language record, so the block's texts
# go to the screen as they are, through the A functions; the walk-through
# 'languages' shows the record's way.
source "$(dirname "$0")/../lib.sh"
e2e_begin german

fresh_install_dir 'Übung'
folder="Grüße Programme"
programs=$(programs_folder)
rm -rf "$programs/$folder"

TEXT=(
    [title]="Orvanta Testpaket – Grüße"
    [footer]="Ein Test für Umlaute: äöü ÄÖÜ ß"
    [defaultDirectory]=$install_win
    [defaultFolder]=$folder
    [ok]="Weiter"
    [cancel]="Abbrechen"
    [yes]="Ja, gern"
    [no]="Nein, danke – lieber nicht jetzt"
    [directoryPrompt]="Bitte geben Sie Laufwerk und Verzeichnis für dieses Programm an. Drücken Sie die Eingabetaste, um den Vorschlag zu übernehmen."
    [folderQuestion]="Möchten Sie eine Programmgruppe anlegen?"
    [runQuestion]="Möchten Sie jetzt starten:"
    [diskPrompt]="Bitte legen Sie Diskette Nr. "
    [wrongDisk]="Das ist nicht die richtige Diskette, versuchen Sie es noch einmal."
    [terminated]="Die Installation wurde abgebrochen."
    [cancelQuestion]="Möchten Sie die Installation wirklich abbrechen?"
    [dialogCaption]="Installation – Übung"
    [progressCaption]="Dateien werden entpackt …"
)
PKG_MAIN="hello.exe"
PKG_TOP="#003300"
PKG_BOTTOM="#66CC99"
PKG_TITLE_COLOR="#FFFF00"
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/DATEN.BIN" 60000 7
PKG_FILES=("$E2E_HELLO||HELLO.EXE" "$E2E_WORK/src/DATEN.BIN|Daten|DATEN.BIN")
PKG_VOLUME_SIZE=30000
make_package
"${E2E_TOOL[@]}" drop-languages "$PKG_DIR/SETUP.EXE"
mkdir -p "$E2E_WORK/away"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"

caption=${TEXT[dialogCaption]}
main=(-i 104 "$caption")
message_selector question "${TEXT[cancelQuestion]}"
message_selector prompt "${TEXT[diskPrompt]}2"
message_selector wrong "${TEXT[wrongDisk]}"
progress=(-i 101 "${TEXT[progressCaption]}")
group=(-i 102 "$caption")
message_selector run "${TEXT[runQuestion]}"

start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog" "${main[@]}"
check_eq "$(control_text "${main[@]}" 105)" "${TEXT[directoryPrompt]}" "MAIN prompt"
check_eq "$(control_text "${main[@]}" 104)" "$install_win" "MAIN directory field"
check_eq "$(control_text "${main[@]}" 1)" "${TEXT[ok]}" "MAIN first button"
check_eq "$(control_text "${main[@]}" 2)" "${TEXT[cancel]}" "MAIN second button"
main_shot=$(shot main)
"${E2E_TOOL[@]}" gradient "$main_shot" 003300 66CC99 0 767 5 1019 >/dev/null || fail "gradient"
# A yellow title has a black shadow; black is nowhere in this gradient.
title_colours=$("${E2E_TOOL[@]}" colours "$main_shot" 20 20 600 80)
grep -q '^FFFF00 ' <<<"$title_colours" || fail "no yellow title on the backdrop"
grep -q '^000000 ' <<<"$title_colours" || fail "no black title shadow on the backdrop"

drv press "${main[@]}" 2
wait_for 10000 "cancel question" "${question[@]}"
check_message question "cancel question" "${TEXT[cancelQuestion]}" "${TEXT[yes]}" "${TEXT[no]}"
# The No label is wider than the buttons' start width: both buttons take
# its width less 20.
check_button_row "${question[@]}" -- 1 2
drv press "${question[@]}" 2
wait_gone 10000 "cancel question" "${question[@]}"
drv key "${main[@]}" RETURN || fail "cannot press Enter in MAIN"

wait_for 60000 "disk prompt" "${prompt[@]}"
check_message prompt "disk prompt" "${TEXT[diskPrompt]}2" "${TEXT[ok]}" "${TEXT[cancel]}"
drv wait "${progress[@]}" 0 >/dev/null || fail "no PROGRESS dialog under the disk prompt"
check_eq "$(control_text "${progress[@]}" 2)" "${TEXT[cancel]}" "PROGRESS button"
drv press "${prompt[@]}" 1
wait_for 10000 "wrong-disk message" "${wrong[@]}"
check_eq "$(control_text "${wrong[@]}" 1)" "${TEXT[ok]}" "wrong-disk message's button"
drv press "${wrong[@]}" 1
wait_for 10000 "disk prompt again" "${prompt[@]}"
mv "$E2E_WORK/away/DISK2.CMP" "$PKG_DIR/"
drv press "${prompt[@]}" 1

wait_for 60000 "GROUP dialog" "${group[@]}"
check_eq "$(control_text "${group[@]}" 101)" "${TEXT[folderQuestion]}" "GROUP question"
check_eq "$(control_text "${group[@]}" 102)" "$folder" "GROUP folder field"
check_eq "$(control_text "${group[@]}" 1)" "${TEXT[yes]}" "GROUP first button"
check_eq "$(control_text "${group[@]}" 2)" "${TEXT[no]}" "GROUP second button"
check_button_row "${group[@]}" -- 1 2
shot group >/dev/null
drv press "${group[@]}" 1

wait_for 30000 "run question" "${run[@]}"
check_eq "$(control_text "${run[@]}" 101)" "${TEXT[runQuestion]} HELLO.EXE?" "run question"
drv press "${run[@]}" 2
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$install_dir"
[ ! -e "$install_dir/HELLO.RAN" ] || fail "the program ran although the answer was No"
check_eq "$(cd "$programs/$folder" && ls)" "HELLO.LNK" "shortcuts in $folder"
check_eq "$("${E2E_TOOL[@]}" lnk "$programs/$folder/HELLO.LNK" | head -n1)" \
    "target=$install_win\\HELLO.EXE" "HELLO.LNK target"

# Once more with disk 2 missing, the prompt refused: the terminated message.
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"
start_past_main "$PKG_DIR"
wait_for 60000 "disk prompt" "${prompt[@]}"
drv press "${prompt[@]}" 2
message_selector terminated "${TEXT[terminated]}"
wait_for 30000 "terminated message" "${terminated[@]}"
check_message terminated "terminated message" "${TEXT[terminated]}" "${TEXT[ok]}"
drv press "${terminated[@]}" 1
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code of the refused run"
