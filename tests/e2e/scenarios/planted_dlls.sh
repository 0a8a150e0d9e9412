#!/usr/bin/env bash
# DLLs planted beside SETUP.EXE, as a web page can leave them in a Downloads
# folder: copies of a marker DLL (marker_dll.cpp: loaded, it creates
# "<its path>.loaded") under the names of system DLLs that programs are known
# to pick up from their own folder, every name that tests/tools/allowed_dlls.txt
# lets the programs import (other than KnownDLLs) or load, and every DLL of
# their import tables that the list does not name. WINEDLLOVERRIDES makes
# Wine prefer a DLL found by the search path to its own, as Windows does for
# every DLL outside its KnownDLLs. A whole installation (dialogs, progress,
# program folder, run question) and an `orvanta.exe install` run from that
# folder take none of them.
#
# Left out, because no program can pass with them under Wine:
# - the KnownDLLs we import (kernel32, user32, gdi32, advapi32, shell32,
#   ole32, msvcrt): Wine 8 has no KnownDLLs, and with the override takes each
#   from the program's folder to resolve the import table, before any code of
#   the program runs (measured with orvanta.exe --version: a planted
#   kernel32.dll stops the start, msvcrt.dll aborts it, the others load).
#   Windows maps them from its system folder whatever the search order; the
#   import-table test (win.pe_imports) holds the programs to that list.
# - version.dll and uxtheme.dll: Wine's own user32 imports version.dll and
#   loads uxtheme.dll at start, from the program's folder; Windows' user32
#   does neither. uxtheme.dll is covered by the search path that the programs
#   narrow first, and both by win.pe_imports.
source "$(dirname "$0")/../lib.sh"
e2e_begin planted_dlls

[ -n "${E2E_MARKER_DLL:-}" ] && [ -f "$E2E_MARKER_DLL" ] || fail "E2E_MARKER_DLL is not built"
[ -n "${E2E_ORVANTA_EXE:-}" ] || fail "E2E_ORVANTA_EXE is not set"
pe_check=("$E2E_PYTHON" "$E2E_SOURCE_DIR/../tools/pe_check.py")

fresh_install_dir
folder="Orvanta Planted"
programs=$(programs_folder)
rm -rf "${programs:?}/$folder"
TEXT[defaultFolder]=$folder
PKG_MAIN="hello.exe"
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_SOURCE_DIR/../../examples/hello/README.TXT||README.TXT"
)
make_package
cp "$E2E_ORVANTA_EXE" "$PKG_DIR/orvanta.exe"

# The names: DLLs that Windows programs have been caught loading from their
# folder, the list's non-KnownDLL imports and run-time loads, and any import
# that the list does not name.
names=(dwmapi.dll cryptbase.dll bcrypt.dll profapi.dll userenv.dll propsys.dll textshaping.dll)
allowed=$E2E_SOURCE_DIR/../tools/allowed_dlls.txt
known=$("${pe_check[@]}" names "$allowed" known)
for name in $("${pe_check[@]}" names "$allowed" import load) \
    $("${pe_check[@]}" dlls "$PKG_DIR/SETUP.EXE" "$PKG_DIR/orvanta.exe"); do
    name=$(tr 'A-Z' 'a-z' <<<"$name")
    grep -qxF "$name" <<<"$known" || names+=("$name")
done
mapfile -t names < <(printf '%s\n' "${names[@]}" | sort -u | grep -vx -e version.dll -e uxtheme.dll)
for name in "${names[@]}"; do
    cp "$E2E_MARKER_DLL" "$PKG_DIR/$name"
done
overrides="$WINEDLLOVERRIDES;$(IFS=,; echo "${names[*]%.dll}")=n,b"
log "planted: ${names[*]}"

markers() { find "$PKG_DIR" -maxdepth 1 -name '*.loaded' -printf '%f ' 2>/dev/null || true; }
check_no_markers() { # WHEN
    local found
    found=$(markers)
    [ -z "$found" ] || fail "$1: planted DLLs were loaded: $found"
}

# The marker DLL and the overrides work: under Wine, user32 imports
# version.dll, so any program that uses user32 takes one planted beside it.
mkdir -p "$E2E_WORK/probe"
cp "$E2E_ORVANTA_EXE" "$E2E_WORK/probe/orvanta.exe"
cp "$E2E_MARKER_DLL" "$E2E_WORK/probe/version.dll"
(cd "$E2E_WORK/probe" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;version=n,b" \
    "$E2E_WINE" orvanta.exe --version >/dev/null 2>&1) || true
[ -e "$E2E_WORK/probe/version.dll.loaded" ] ||
    fail "a planted version.dll left no marker: the marker DLL or the overrides do not work"

# wait_step TIMEOUT_MS WHAT SELECTOR...: wait_for, naming the markers when
# the step does not come (a planted DLL that was taken may crash the program).
wait_step() {
    local timeout=$1 what=$2
    shift 2
    drv wait "$@" "$timeout" >/dev/null ||
        fail "no $what within $((timeout / 1000)) s; planted DLLs loaded: $(markers)"
    log "$what"
}

# 1. The installer, every step.
(cd "$PKG_DIR" && WINEDLLOVERRIDES=$overrides exec "$E2E_WINE" SETUP.EXE) \
    >"$E2E_WORK/setup.log" 2>&1 &
E2E_SETUP_PID=$!
caption=${TEXT[dialogCaption]}
wait_step 30000 "MAIN dialog" -i 104 "$caption"
drv key -i 104 "$caption" RETURN || fail "cannot press Enter in MAIN"
wait_step 120000 "GROUP dialog" -i 102 "$caption"
drv press -i 102 "$caption" 1
wait_step 30000 "run question" -i 101 -t "${TEXT[runQuestion]}" -x 102 "$caption"
drv press -i 101 -x 102 "$caption" 1
wait_setup 30
check_eq "$SETUP_STATUS" 0 "SETUP.EXE exit code"
check_installed "$install_dir"
[ -d "$programs/$folder" ] || fail "no program folder"
for _ in $(seq 100); do
    [ -s "$install_dir/HELLO.RAN" ] && break
    sleep 0.1
done
[ -s "$install_dir/HELLO.RAN" ] || fail "the main program did not run"
check_no_markers "the installer"

# 2. orvanta.exe install from the same folder, started there.
cli_win="$base_win\\Cli"
status=0
(cd "$PKG_DIR" && WINEDLLOVERRIDES=$overrides exec "$E2E_WINE" orvanta.exe install SETUP.EXE \
    -d "$cli_win" --group "$folder Cli" --run) >"$E2E_WORK/install.out" 2>"$E2E_WORK/install.err" ||
    status=$?
check_eq "$status" 0 "orvanta.exe install: exit status ($(tr -d '\r' <"$E2E_WORK/install.err"))"
check_installed "$(unixpath "$cli_win")"
[ -d "$programs/$folder Cli" ] || fail "orvanta.exe install made no program folder"
check_no_markers "orvanta.exe install"
rm -rf "${programs:?}/$folder" "${programs:?}/$folder Cli"
