#!/usr/bin/env bash
# orvanta.exe install: the installer's steps without a window. Files,
# dates and the overwrite rule as the installer leaves them, the program
# folder with a shortcut per program (the package's name, --group, none with
# --no-group or without a name in the package), the main program started
# only with --run, a missing volume an error naming it, bad command lines 2.
source "$(dirname "$0")/../lib.sh"
e2e_begin install_command

[ -n "${E2E_ORVANTA_EXE:-}" ] || fail "E2E_ORVANTA_EXE is not set"
base_win='C:\e2e\install_command'
rm -rf "$(unixpath "$base_win")"
programs=$(programs_folder)
folder="Orvanta Unattended"
other="Orvanta Other Name"
rm -rf "${programs:?}/$folder" "${programs:?}/$other"

# install ARGS...: orvanta.exe install under Wine; the status goes to
# INSTALL_STATUS, the output to install.out and install.err.
INSTALL_STATUS=""
install() {
    INSTALL_STATUS=0
    "$E2E_WINE" "$E2E_ORVANTA_EXE" install "$@" >"$E2E_WORK/install.out" \
        2>"$E2E_WORK/install.err" || INSTALL_STATUS=$?
    log "install $* -> $INSTALL_STATUS: $(tr -d '\r' <"$E2E_WORK/install.err" | head -n3)"
}
check_error() { # STATUS TEXT WHAT
    check_eq "$INSTALL_STATUS" "$1" "$3: exit status"
    grep -qF -- "$2" "$E2E_WORK/install.err" ||
        fail "$3: stderr lacks '$2': $(cat "$E2E_WORK/install.err")"
}
check_shortcuts() { # FOLDER INSTALL_WIN
    local dir=$programs/$1
    check_eq "$(cd "$dir" && ls | sort | tr '\n' ' ')" "HELLO.LNK Tool.LNK " "shortcuts in $1"
    check_eq "$("${E2E_TOOL[@]}" lnk "$dir/HELLO.LNK" | sed -n 1,2p | tr '\n' ' ')" \
        "target=$2\\HELLO.EXE workdir=$2 " "$1\\HELLO.LNK"
    check_eq "$("${E2E_TOOL[@]}" lnk "$dir/Tool.LNK" | sed -n 1,2p | tr '\n' ' ')" \
        "target=$2\\tools\\Tool.Exe workdir=$2\\tools " "$1\\Tool.LNK"
}
wait_for_file() { # PATH
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

TEXT[defaultDirectory]="$base_win\\Default\\App"
TEXT[defaultFolder]=$folder
PKG_MAIN="hello.exe"
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/BLOB.BIN" 200000 7
printf 'from the package\r\n' >"$E2E_WORK/src/KEEP.TXT"
printf 'new from the package\r\n' >"$E2E_WORK/src/NEW.TXT"
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_WORK/src/BLOB.BIN|data|BLOB.BIN"
    "$E2E_HELLO|tools|Tool.Exe"
    "$E2E_WORK/src/KEEP.TXT||KEEP.TXT|false"
    "$E2E_WORK/src/NEW.TXT||NEW.TXT|true"
)
PKG_VOLUME_SIZE=100000
make_package
[ -f "$PKG_DIR/DISK3.CMP" ] || fail "want at least three volumes"
setup_win=$(winpath "$PKG_DIR/SETUP.EXE")

# 1. Defaults: the package's directory (two missing levels) and folder name;
# nothing started without --run.
install "$setup_win"
check_eq "$INSTALL_STATUS" 0 "default install: exit status"
default_dir=$(unixpath "${TEXT[defaultDirectory]}")
check_installed "$default_dir"
check_no_staging "$default_dir"
grep -q 'App: 5 files installed from' "$E2E_WORK/install.out" ||
    fail "default install: output $(cat "$E2E_WORK/install.out")"
check_shortcuts "$folder" "${TEXT[defaultDirectory]}"

# 2. -d, --group and --run into a folder holding two of the package's
# files: the one whose row says not to overwrite stays as it was.
app_win="$base_win\\Given"
app_dir=$(unixpath "$app_win")
mkdir -p "$app_dir"
printf 'the user\x27s own\r\n' >"$app_dir/KEEP.TXT"
printf 'old\r\n' >"$app_dir/NEW.TXT"
touch -d @1000000000 "$app_dir/KEEP.TXT" "$app_dir/NEW.TXT"
install "$setup_win" -d "$app_win" --group "$other" --run
check_eq "$INSTALL_STATUS" 0 "install with --run: exit status"
check_eq "$(cat "$app_dir/KEEP.TXT")" $'the user\x27s own\r' "KEEP.TXT, not to be overwritten"
check_eq "$(stat -c %Y "$app_dir/KEEP.TXT")" 1000000000 "date of KEEP.TXT, not to be overwritten"
all_files=("${PKG_FILES[@]}")
PKG_FILES=("${all_files[@]:0:3}" "${all_files[4]}")
check_installed "$app_dir" # NEW.TXT replaced and dated
PKG_FILES=("${all_files[@]}")
check_no_staging "$app_dir"
check_shortcuts "$other" "$app_win"
wait_for_file "$app_dir/HELLO.RAN" || fail "--run did not start HELLO.EXE in $app_win"
grep -q 'HELLO.EXE' "$app_dir/HELLO.RAN" || fail "HELLO.RAN: $(cat "$app_dir/HELLO.RAN")"
[ ! -e "$default_dir/HELLO.RAN" ] || fail "the install without --run started the program"

# 3. --no-group: no folder.
rm -rf "${programs:?}/$folder"
install "$setup_win" -d "$base_win\\NoGroup"
check_eq "$INSTALL_STATUS" 0 "install again with a folder: exit status"
[ -d "$programs/$folder" ] || fail "no program folder without --no-group"
rm -rf "${programs:?}/$folder"
install "$setup_win" -d "$base_win\\NoGroup2" --no-group
check_eq "$INSTALL_STATUS" 0 "--no-group: exit status"
check_installed "$(unixpath "$base_win\\NoGroup2")"
[ ! -e "$programs/$folder" ] || fail "--no-group made the program folder"

# 4. Bad command lines and a package whose folder name leaves the Programs
# folder: nothing written.
install "$setup_win" -d "$base_win\\Bad" --group "$other" --no-group
check_error 2 "excludes" "--group with --no-group"
install "$setup_win" -d "$base_win\\Bad" --group '..\Escape'
check_error 2 "--group" "--group leaving the Programs folder"
[ ! -e "$(unixpath "$base_win\\Bad")" ] || fail "a refused command line created the folder"

# 5. A missing volume: an error naming it, no prompt, nothing written.
mkdir -p "$E2E_WORK/away"
mv "$PKG_DIR/DISK2.CMP" "$E2E_WORK/away/"
install "$setup_win" -d "$base_win\\Missing"
check_error 1 "DISK2.CMP" "missing volume"
[ ! -e "$(unixpath "$base_win\\Missing")" ] || fail "the folder was made although a volume is missing"
mv "$E2E_WORK/away/DISK2.CMP" "$PKG_DIR/"

# 6. A package without a folder name makes no folder; one whose name leaves
# the Programs folder is refused as unsafe.
before=$(cd "$programs" && ls | sort | tr '\n' '|')
TEXT[defaultFolder]=""
make_package
install "$(winpath "$PKG_DIR/SETUP.EXE")" -d "$base_win\\NoName"
check_eq "$INSTALL_STATUS" 0 "package without a folder name: exit status"
check_installed "$(unixpath "$base_win\\NoName")"
check_eq "$(cd "$programs" && ls | sort | tr '\n' '|')" "$before" "Programs folder contents"
# pack refuses such a name, so it is put into the block afterwards, as
# another packer could have written it (the record does not cover the block).
TEXT[defaultFolder]='xx\xx\Escape'
make_package
python3 -c 'import sys; p = sys.argv[1]; b = open(p, "rb").read()
open(p, "wb").write(b.replace(b"xx\\xx\\Escape", b"..\\..\\Escape", 1))' "$PKG_DIR/SETUP.EXE"
install "$(winpath "$PKG_DIR/SETUP.EXE")" -d "$base_win\\Unsafe"
check_error 4 "leaves the Start menu's Programs folder" "unsafe folder name"
[ ! -e "$(unixpath "$base_win\\Unsafe")" ] || fail "an unsafe package's folder was made"
