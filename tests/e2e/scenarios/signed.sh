#!/usr/bin/env bash
# A package whose SETUP.EXE was signed after packing (osslsigncode, with a
# throw-away certificate): the signature verifies, and the installer still
# finds its setup data behind the signature's certificate table and installs
# every file.
# Skipped (status 77) when osslsigncode or openssl is missing.
for tool in osslsigncode openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/install-deps.sh)"; exit 77; }
done
source "$(dirname "$0")/../lib.sh"
e2e_begin signed

fresh_install_dir
TEXT[defaultFolder]="" # no GROUP dialog
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/DATA.BIN" 50000 7
PKG_FILES=(
    "$E2E_HELLO||HELLO.EXE"
    "$E2E_WORK/src/DATA.BIN|data|DATA.BIN"
)
PKG_VOLUME_SIZE=30000
make_package
[ -f "$PKG_DIR/DISK2.CMP" ] || fail "want two volumes or more"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvanta E2E Signer" \
    -addext extendedKeyUsage=codeSigning -keyout "$E2E_WORK/test.key" \
    -out "$E2E_WORK/test.crt" >"$E2E_WORK/openssl.log" 2>&1 || fail "openssl req"
unsigned_size=$(stat -c %s "$PKG_DIR/SETUP.EXE")
check_eq "$((unsigned_size % 8))" 0 "unsigned SETUP.EXE length modulo 8"
osslsigncode sign -certs "$E2E_WORK/test.crt" -key "$E2E_WORK/test.key" -n "Orvanta E2E" \
    -h sha256 -in "$PKG_DIR/SETUP.EXE" -out "$E2E_WORK/SETUP.signed" >"$E2E_WORK/sign.log" 2>&1 ||
    { cat "$E2E_WORK/sign.log" >&2; fail "osslsigncode sign"; }
mv "$E2E_WORK/SETUP.signed" "$PKG_DIR/SETUP.EXE"
touch -d "@$SETUP_EPOCH" "$PKG_DIR/SETUP.EXE"
osslsigncode verify -CAfile "$E2E_WORK/test.crt" -in "$PKG_DIR/SETUP.EXE" \
    >"$E2E_WORK/verify.log" 2>&1 || { cat "$E2E_WORK/verify.log" >&2; fail "osslsigncode verify"; }
[ "$(stat -c %s "$PKG_DIR/SETUP.EXE")" -gt "$unsigned_size" ] || fail "nothing was signed"

start_past_main "$PKG_DIR"
wait_setup 120
check_eq "$SETUP_STATUS" 0 "exit code"
check_installed "$install_dir"
check_no_staging "$install_dir"

# With [uninstall]: the installed UNINSTALL.EXE is a copy of the signed
# SETUP.EXE and carries the same valid signature; it still removes.
rm -rf "$base"
PKG_UNINSTALL=('id = "OrvantaSigned"')
make_package
osslsigncode sign -certs "$E2E_WORK/test.crt" -key "$E2E_WORK/test.key" -n "Orvanta E2E" \
    -h sha256 -in "$PKG_DIR/SETUP.EXE" -out "$E2E_WORK/SETUP.signed" >"$E2E_WORK/sign.log" 2>&1 ||
    { cat "$E2E_WORK/sign.log" >&2; fail "osslsigncode sign (with [uninstall])"; }
mv "$E2E_WORK/SETUP.signed" "$PKG_DIR/SETUP.EXE"
run_silent "$PKG_DIR" 120 /S
check_eq "$SETUP_STATUS" 0 "exit code of the signed package with [uninstall]"
osslsigncode verify -CAfile "$E2E_WORK/test.crt" -in "$install_dir/UNINSTALL.EXE" \
    >"$E2E_WORK/verify.log" 2>&1 ||
    { cat "$E2E_WORK/verify.log" >&2; fail "osslsigncode verify of the installed UNINSTALL.EXE"; }
start_program "$install_win\\UNINSTALL.EXE" /UNINSTALL /S
wait_setup 60
check_eq "$SETUP_STATUS" 0 "exit status of the signed uninstaller"
[ ! -e "$install_dir" ] || fail "left after the signed uninstaller: $(cd "$install_dir" && find .)"
