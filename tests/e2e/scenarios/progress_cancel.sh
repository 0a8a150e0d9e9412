#!/usr/bin/env bash
# Cancel during the extraction: No lets it go on, Yes stops it; the
# terminated message, one OK button, is the last thing shown, and the
# staging file is gone by then. On the way, the progress bar is checked in a
# screenshot: red from its left edge, white after, the percentage over it.
#
# The extraction is far too quick to be caught by chance, so the volume is a
# named pipe fed by e2e_tool.py: the installer reads the first 30% of the
# stream and then waits for more, with the bar standing still.
source "$(dirname "$0")/../lib.sh"
e2e_begin progress_cancel

fresh_install_dir
mkdir -p "$E2E_WORK/src"
"${E2E_TOOL[@]}" random "$E2E_WORK/src/BIG.BIN" 2000000 3
PKG_FILES=("$E2E_WORK/src/BIG.BIN||BIG.BIN")
# A volume with a record is read whole when it is opened, which would drain
# the pipe before any of it is decoded; this scenario is about Cancel.
PKG_PACK_OPTIONS=(--no-integrity)
make_package

volume=$E2E_WORK/DISK1.CMP
mv "$PKG_DIR/DISK1.CMP" "$volume"
mkfifo "$PKG_DIR/DISK1.CMP" "$E2E_WORK/feed"
"${E2E_TOOL[@]}" feed "$volume" "$PKG_DIR/DISK1.CMP" "$E2E_WORK/feed" &
E2E_BACKGROUND+=($!)
exec {feed}>"$E2E_WORK/feed"
printf '%s\n' $(($(stat -c %s "$volume") * 3 / 10)) >&"$feed"

staging_size() { find "$install_dir" -maxdepth 1 -name '*.$$$' -printf '%s\n' 2>/dev/null; }
# wait_still: waits until the staging file stops growing (the pipe is empty).
wait_still() {
    local last=-1 now
    for _ in $(seq 100); do
        now=$(staging_size)
        [ -n "$now" ] && [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.3
    done
    fail "the staging file does not stop growing"
}

caption=${TEXT[dialogCaption]}
progress=(-i 101 -i 2 -x 1 "${TEXT[progressCaption]}")
message_selector question "${TEXT[cancelQuestion]}"
start_past_main "$PKG_DIR"

wait_for 30000 "PROGRESS dialog" "${progress[@]}"
check_eq "$(control_text "${progress[@]}" 2)" "${TEXT[cancel]}" "PROGRESS button"
check_button_row "${progress[@]}" -- 2
progress_geometry "${progress[@]}"
log "bar $BAR_LEFT,$BAR_TOP to $BAR_RIGHT,$BAR_BOTTOM; percentage at $TEXT_X,$TEXT_Y"
wait_still
# Wine puts a window's drawing on the screen when its thread next looks for
# messages; a few small pieces keep the installer doing that while the bar
# stands nearly still. The installer looks at the clock once every 256
# compressed bytes, so a piece is that long: single bytes would not get it
# to look, and a decode that went by within one drain interval would leave
# the bar as it was first drawn.
printf 'trickle 12 100 256\n' >&"$feed"
sleep 1.5
shot=$(shot progress)
text_right=$((TEXT_X + 40))
fill=$("${E2E_TOOL[@]}" bar "$shot" "$BAR_LEFT" "$BAR_TOP" "$BAR_RIGHT" "$BAR_BOTTOM" \
    "$TEXT_X" "$text_right") || fail "the progress bar is not red and white as it should be"
bar_width=$((BAR_RIGHT - BAR_LEFT + 1))
log "bar filled $fill of $bar_width pixels with $(staging_size) bytes staged"
[ "$fill" -gt $((bar_width / 20)) ] && [ $((BAR_LEFT + fill)) -lt "$TEXT_X" ] ||
    fail "fill $fill of $bar_width: want a part done, ending left of the percentage"
ink=$("${E2E_TOOL[@]}" colours "$shot" "$TEXT_X" "$TEXT_Y" "$text_right" $((TEXT_Y + 16)) |
    awk '$1 == "000000" { print $2 }')
[ "${ink:-0}" -gt 10 ] || fail "no percentage written over the bar"

# Cancel, then No: the extraction goes on.
drv press "${progress[@]}" 2
printf '65536\n' >&"$feed"
wait_for 10000 "cancel question" "${question[@]}"
check_message question "cancel question" "${TEXT[cancelQuestion]}" "${TEXT[yes]}" "${TEXT[no]}"
drv press "${question[@]}" 2
wait_gone 10000 "cancel question" "${question[@]}"
wait_still
before=$(staging_size)
printf '262144\n' >&"$feed"
wait_still
after=$(staging_size)
[ "$after" -gt "$before" ] || fail "no extraction after No: staging file $before, then $after bytes"

# Cancel, then Yes: it stops, and the terminated message comes last.
drv press "${progress[@]}" 2
printf '65536\n' >&"$feed"
wait_for 10000 "cancel question" "${question[@]}"
drv press "${question[@]}" 1
message_selector terminated "${TEXT[terminated]}"
wait_for 30000 "terminated message" "${terminated[@]}"
drv gone "${progress[@]}" 0 || fail "PROGRESS still open under the terminated message"
drv gone -i 102 "$caption" 0 || fail "GROUP open after a cancelled extraction"
check_message terminated "terminated message" "${TEXT[terminated]}" "${TEXT[ok]}"
check_button_row "${terminated[@]}" -- 1
check_no_staging "$install_dir"
[ ! -e "$install_dir/BIG.BIN" ] || fail "a file was installed from a cancelled extraction"
exec {feed}>&-
drv key "${terminated[@]}" RETURN || fail "cannot press Enter in the terminated message"

wait_setup 30
check_eq "$SETUP_STATUS" 0 "exit code"
