#!/usr/bin/env bash
# A package in several languages speaks the user's: the set for Windows' UI
# language, read back as Unicode whatever the ANSI code page, and the block's
# own texts for a language it does not have; its uninstaller asks in the
# user's language too. A block in Windows-1252 shows
# its letters right on a Cyrillic Windows through the record, and wrongly,
# as it always did, without it. A folder name typed with a letter outside the
# system's code page is refused in MAIN, never made as a '?' folder.
source "$(dirname "$0")/../lib.sh"
e2e_begin languages

fresh_install_dir
name="Orvanta Sprachtest"
TEXT[title]=$name
TEXT[defaultFolder]=""
PKG_MAIN="hello.exe"
PKG_FILES=("$E2E_HELLO||HELLO.EXE")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvantaLanguages'
"$E2E_WINE" reg delete "$key" /f >/dev/null 2>&1 || true
PKG_UNINSTALL=('id = "OrvantaLanguages"')
PKG_LANGUAGES=(en de ru pl)
# Every set installs into the scenario's folder; the rest are the built-in
# texts of each language.
declare -A SET_TEXT
for tag in de ru pl; do
    while IFS=$'\t' read -r key text; do
        SET_TEXT[$tag.$key]=$text
    done < <("${E2E_TOOL[@]}" language-texts "$tag" "$name")
    SET_TEXT[$tag.defaultDirectory]=$install_win
    SET_TEXT[$tag.defaultFolder]=""
    PKG_SET_TEXTS+=("$tag|defaultDirectory|$install_win" "$tag|defaultFolder|")
done
make_package
languages_pkg=$E2E_WORK/languages-pkg
rm -rf "$languages_pkg"
mv "$PKG_DIR" "$languages_pkg"

# in_set TAG KEY: the text the installer should show for KEY in set TAG
# (en: the block's own).
in_set() {
    if [ "$1" = en ]; then
        printf '%s' "${TEXT[$2]}"
    else
        printf '%s' "${SET_TEXT[$1.$2]}"
    fi
}

# MAIN in the set's words: caption, prompt, field and buttons. Cancel asks in
# the set's words too; Yes ends the run without installing.
check_main_in() { # LOCALE TAG
    local locale=$1 tag=$2 caption main question
    caption=$(in_set "$tag" dialogCaption)
    main=(-i 104 "$caption")
    LC_ALL=$locale start_setup "$languages_pkg"
    wait_for 30000 "MAIN dialog ($locale)" "${main[@]}"
    check_eq "$(control_text "${main[@]}" 105)" "$(in_set "$tag" directoryPrompt)" "MAIN prompt ($locale)"
    check_eq "$(control_text "${main[@]}" 104)" "$install_win" "MAIN field ($locale)"
    check_eq "$(control_text "${main[@]}" 1)" "$(in_set "$tag" ok)" "MAIN first button ($locale)"
    check_eq "$(control_text "${main[@]}" 2)" "$(in_set "$tag" cancel)" "MAIN second button ($locale)"
    check_button_row "${main[@]}" -- 1 2
    shot "main-$tag-$locale" >/dev/null
    drv press "${main[@]}" 2
    question=(-i 101 -t "$(in_set "$tag" cancelQuestion)" -x 102 "$caption")
    wait_for 10000 "cancel question ($locale)" "${question[@]}"
    check_eq "$(control_text "${question[@]}" 1)" "$(in_set "$tag" yes)" "cancel question's Yes ($locale)"
    check_eq "$(control_text "${question[@]}" 2)" "$(in_set "$tag" no)" "cancel question's No ($locale)"
    drv press "${question[@]}" 1
    wait_setup 30
    check_eq "$SETUP_STATUS" 0 "exit code after Cancel ($locale)"
    [ ! -e "$install_dir" ] || fail "a cancelled run ($locale) made $install_dir"
}

check_main_in de_DE.UTF-8 de
check_main_in pl_PL.UTF-8 pl
# Korean is not in the package: the block's own texts.
check_main_in ko_KR.UTF-8 en

# Russian, the whole way: progress, run question, files.
caption=$(in_set ru dialogCaption)
LC_ALL=ru_RU.UTF-8 start_setup "$languages_pkg"
wait_for 30000 "MAIN dialog (Russian)" -i 104 "$caption"
check_eq "$(control_text -i 104 "$caption" 105)" "$(in_set ru directoryPrompt)" "MAIN prompt (Russian)"
shot main-ru >/dev/null
drv key -i 104 "$caption" RETURN || fail "cannot press Enter in MAIN"
run=(-i 101 -t "$(in_set ru runQuestion) HELLO.EXE?" -x 102 "$caption")
wait_for 60000 "run question (Russian)" "${run[@]}"
check_eq "$(control_text "${run[@]}" 101)" "$(in_set ru runQuestion) HELLO.EXE?" "run question (Russian)"
check_button_row "${run[@]}" -- 1 2
shot run-ru >/dev/null
drv press "${run[@]}" 2
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code (Russian)"
check_installed "$install_dir"
# The removal asks and answers in Russian too, captioned with the package's
# name.
LC_ALL=ru_RU.UTF-8 start_program "$install_win\\UNINSTALL.EXE" /UNINSTALL
question=(-i 0xffff -t "$(in_set ru question)" "$name")
wait_for 30000 "the removal's question (Russian)" "${question[@]}"
check_eq "$(control_text "${question[@]}" 0xffff)" "$(in_set ru question)" "the removal's question"
drv press "${question[@]}" 6 || fail "cannot answer Yes"
done_box=(-i 0xffff -t "$(in_set ru done)" "$name")
wait_for 60000 "the removal's done message (Russian)" "${done_box[@]}"
drv key "${done_box[@]}" RETURN || fail "cannot close the done message"
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit status of the removal (Russian)"
[ ! -e "$install_dir" ] || fail "left after the removal: $(cd "$install_dir" && find .)"
rm -rf "$base"

# A name typed with a letter that Windows-1252 lacks, on a German Windows:
# OK beeps and keeps MAIN open, nothing is made; a name it can hold goes on.
# (That name is plain ASCII: where a locale is not installed on the Linux
# side, as here, Wine makes no file name with other letters at all.)
caption=$(in_set de dialogCaption)
main=(-i 104 "$caption")
LC_ALL=de_DE.UTF-8 start_setup "$languages_pkg"
wait_for 30000 "MAIN dialog (German)" "${main[@]}"
typed="$base_win\\日本"
drv type "${main[@]}" 104 "$typed" || fail "cannot edit the directory"
drv press "${main[@]}" 1
sleep 1
setup_running || fail "SETUP.EXE ended after OK with $typed"
drv wait "${main[@]}" 0 >/dev/null || fail "MAIN closed after OK with $typed"
check_eq "$(control_text "${main[@]}" 104)" "$typed" "directory field after the refusal"
[ ! -e "$base" ] || fail "a folder was made for $typed: $(ls -A "$base")"
good="$base_win\\Plain"
drv type "${main[@]}" 104 "$good" || fail "cannot edit the directory"
run=(-i 101 -t "$(in_set de runQuestion) HELLO.EXE?" -x 102 "$caption")
drv press "${main[@]}" 1
wait_for 60000 "run question (German)" "${run[@]}"
drv press "${run[@]}" 2
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code (German)"
check_installed "$(unixpath "$good")"
check_eq "$(ls -A "$base")" "Plain" "folders made"
start_program "$good\\UNINSTALL.EXE" /UNINSTALL /S
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit status of the quiet removal"
rm -rf "$base"

# A German block alone, on a Russian Windows (code page 1251): through the
# record "ü" reads back as "ü"; without the record it is the byte 0xFC of
# code page 1251, "ь", as a stub that does not know the record shows it.
PKG_LANGUAGES=()
PKG_SET_TEXTS=()
PKG_UNINSTALL=()
PKG_LANGUAGE=de
TEXT[dialogCaption]="Installation für Zürich"
TEXT[directoryPrompt]="Wählen Sie das Verzeichnis für Zürich."
caption=${TEXT[dialogCaption]}
make_package
LC_ALL=ru_RU.UTF-8 start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog (German block, code page 1251)" -i 104 "$caption"
check_eq "$(control_text -i 104 "$caption" 105)" "${TEXT[directoryPrompt]}" "MAIN prompt (code page 1251)"
shot main-de-1251 >/dev/null
drv press -i 104 "$caption" 2
wait_for 10000 "cancel question (code page 1251)" -i 101 -x 102 "$caption"
drv press -i 101 -x 102 "$caption" 1
wait_setup 30

"${E2E_TOOL[@]}" drop-languages "$PKG_DIR/SETUP.EXE"
cyrillic_caption="Installation fьr Zьrich"
LC_ALL=ru_RU.UTF-8 start_setup "$PKG_DIR"
wait_for 30000 "MAIN dialog (no record, code page 1251)" -i 104 "$cyrillic_caption"
check_eq "$(control_text -i 104 "$cyrillic_caption" 105)" "Wдhlen Sie das Verzeichnis fьr Zьrich." \
    "MAIN prompt without the record (code page 1251)"
shot main-de-1251-no-record >/dev/null
drv press -i 104 "$cyrillic_caption" 2
wait_for 10000 "cancel question (no record)" -i 101 -x 102 "$cyrillic_caption"
drv press -i 101 -x 102 "$cyrillic_caption" 1
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code (no record)"
