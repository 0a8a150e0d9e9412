#!/usr/bin/env bash
# A package whose trailer points past the end of the file, or so far that
# the seek fails, cannot be loaded: the system message box says so over the
# backdrop, which is plain black without the block's colours and texts, and
# the installer ends with 0 once the message is closed.
source "$(dirname "$0")/../lib.sh"
e2e_begin damaged_block

PKG_FILES=("$E2E_SOURCE_DIR/../../examples/hello/README.TXT||README.TXT")
make_package
size=$(stat -c %s "$PKG_DIR/SETUP.EXE")
for trailer in $((size + 100)) 0x80000000; do
    log "trailer $trailer"
    "${E2E_TOOL[@]}" trailer "$PKG_DIR/SETUP.EXE" "$trailer"
    start_setup "$PKG_DIR"
    box=(-i 0xffff Setup)
    wait_for 30000 "message box" "${box[@]}"
    check_eq "$(control_text "${box[@]}" 0xffff)" \
        "Unable to access setup data, SETUP.EXE may be corrupted." "message"
    drv wait -c OrvantaSetup Installation 0 >/dev/null || fail "no backdrop behind the message"
    # Nothing was read, so the backdrop has no colours, title or footer yet.
    shot=$(shot "message-$trailer")
    for area in "0 0 1024 250" "0 520 1024 768"; do
        # shellcheck disable=SC2086
        check_eq "$("${E2E_TOOL[@]}" colours "$shot" $area | cut -d' ' -f1 | tr '\n' ' ')" \
            "000000 " "colours of the backdrop in $area"
    done
    drv gone -i 104 "${TEXT[dialogCaption]}" 0 || fail "MAIN opened for a damaged package"
    drv key "${box[@]}" RETURN || fail "cannot press Enter in the message box"
    wait_setup 30
    check_eq "$SETUP_STATUS" 0 "exit code"
done
