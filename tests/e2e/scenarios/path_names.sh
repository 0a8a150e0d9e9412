#!/usr/bin/env bash
# Hand-made packages (rows the packer would refuse, rewritten with pkgref.py).
# Rows whose names carry a path install under their file-name part, and every
# shortcut points at the file that was written. A row whose folder level ends
# in a space (".. ", which Windows opens as "..") stops the installation at
# that row, and nothing is written outside the installation directory.
source "$(dirname "$0")/../lib.sh"
e2e_begin path_names

fresh_install_dir
folder="Orvanta Path Names"
programs=$(programs_folder)
rm -rf "$programs/$folder"
mkdir -p "$base"
TEXT[defaultFolder]=$folder
readme="$E2E_SOURCE_DIR/../../examples/hello/README.TXT"
# Block order; the installer handles the last row first.
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_HELLO|tools|TOOL.EXE"
    "$E2E_HELLO||OTHER.EXE"
    "$readme||README.TXT"
)
make_package

# rewrite_rows OUTDIR ROW=SUBDIR|NAME...: the package of PKG_DIR with those
# rows of its file table changed, same stub and stream.
rewrite_rows() {
    local outdir=$1
    shift
    "$E2E_PYTHON" - "$PKG_DIR" "$outdir" "$@" <<'PY'
import os, struct, sys
sys.path.insert(0, os.path.join(os.environ["E2E_TOOLS"]))
import pkgref
source, outdir, edits = sys.argv[1], sys.argv[2], sys.argv[3:]
setup = os.path.join(source, "SETUP.EXE")
package = pkgref.read_package(setup)
with open(setup, "rb") as f:
    data = f.read()
stub = os.path.join(outdir + ".stub")
with open(stub, "wb") as f:
    f.write(data[:struct.unpack("<I", data[-4:])[0]])
for edit in edits:
    row, value = edit.split("=", 1)
    subdir, name = value.split("|", 1)
    package["files"][int(row)].update(subdir=subdir, name=name)
package["stub"] = stub
package["streamFiles"] = [os.path.join(source, "DISK%d.CMP" % n)
                          for n in range(1, package["volumeCount"] + 1)]
pkgref.write_package(package, outdir)
PY
    touch -d "@$SETUP_EPOCH" "$outdir/SETUP.EXE"
}
export E2E_TOOLS="$E2E_SOURCE_DIR/../tools"
caption=${TEXT[dialogCaption]}

# --- names that carry a path --------------------------------------------------
rewrite_rows "$E2E_WORK/paths" '0=|bin\HELLO.EXE' '1=tools|sub\TOOL.EXE' '2=|a:OTHER.EXE'
"$E2E_PYTHON" "$E2E_TOOLS/pkgref.py" read "$E2E_WORK/paths/SETUP.EXE" >"$E2E_WORK/paths.json"
start_past_main "$E2E_WORK/paths"
wait_for 120000 "GROUP dialog" -i 102 "$caption"
drv press -i 102 "$caption" 1
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$install_dir"
check_no_staging "$install_dir"
check_eq "$(cd "$install_dir" && find . -type f | sort | tr '\n' ' ')" \
    "./HELLO.EXE ./OTHER.EXE ./README.TXT ./tools/TOOL.EXE " "files written"

shortcuts=$(cd "$programs/$folder" && find . -type f | sort | tr '\n' ' ')
check_eq "$shortcuts" "./HELLO.LNK ./OTHER.LNK ./TOOL.LNK " "shortcuts in the program folder"
for lnk in HELLO OTHER TOOL; do
    "${E2E_TOOL[@]}" lnk "$programs/$folder/$lnk.LNK" >"$E2E_WORK/$lnk.lnk.txt"
    target=$(sed -n 's/^target=//p' "$E2E_WORK/$lnk.lnk.txt")
    workdir=$(sed -n 's/^workdir=//p' "$E2E_WORK/$lnk.lnk.txt")
    [ -f "$(unixpath "$target")" ] || fail "$lnk.LNK points at $target, which does not exist"
    check_eq "${target%\\*}" "$workdir" "$lnk.LNK's working directory"
done
check_eq "$(sed -n 's/^target=//p' "$E2E_WORK/TOOL.lnk.txt")" "$install_win\\tools\\TOOL.EXE" \
    "TOOL.LNK's target"

# --- a level that Windows would open as ".." ----------------------------------
rm -rf "$install_dir"
# The first row handled is written; the next one names the folder ".. ".
rewrite_rows "$E2E_WORK/dots" '2=.. |EVIL.TXT' '0=|...\EVIL2.TXT'
before=$(cd "$base" && find . | sort)
start_past_main "$E2E_WORK/dots"
message_selector terminated "${TEXT[terminated]}"
wait_for 60000 "terminated message" "${terminated[@]}"
drv gone -i 102 "$caption" 0 || fail "the GROUP question came up after a refused row"
shot terminated >/dev/null
drv key "${terminated[@]}" RETURN || fail "cannot press Enter in the terminated message"
wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"
check_eq "$(cd "$base" && find . -path ./App -prune -o -print | sort)" "$before" \
    "what lies outside the installation directory"
[ -z "$(find "$base" "$programs" -iname 'EVIL*')" ] || fail "a refused row was written"
check_eq "$(cd "$install_dir" && find . -type f | sort | tr '\n' ' ')" "./README.TXT " \
    "files written before the refused row"
