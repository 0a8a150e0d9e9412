# Shared steps of the end-to-end scenarios; sourced by each of them.
#
# A scenario runs the real installer under Wine on a virtual display of its
# own (1024x768, 24 bits), drives it with the driver program and checks what
# it left behind. Inputs, screenshots and logs stay in
# $E2E_ARTIFACTS/<scenario>/ for a look afterwards.
#
# Environment (the CMake test entries set it):
#   E2E_WINE       the Wine loader that runs this build's programs
#   E2E_SETUP      this build's installer stub (setup.exe)
#   E2E_DRIVER     this build's driver.exe
#   E2E_HELLO      this build's HELLO.EXE
#   E2E_ORVANTA    a Linux orvanta to pack with; empty: $ORVANTA_NATIVE_BIN, and
#                  when that is empty too, E2E_ORVANTA_EXE through Wine
#   E2E_ORVANTA_EXE this build's orvanta.exe
#   E2E_ARTIFACTS  where each scenario keeps its files
#   WINEPREFIX     an initialised prefix (scripts/wine-prefix.sh)

set -eEuo pipefail

E2E_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's python3 starts in a tenth of the time of a version manager's shim.
E2E_PYTHON=${PYTHON:-python3}
[ -z "${PYTHON:-}" ] && [ -x /usr/bin/python3 ] && E2E_PYTHON=/usr/bin/python3
E2E_TOOL=("$E2E_PYTHON" "$E2E_SOURCE_DIR/e2e_tool.py")

for variable in E2E_WINE E2E_SETUP E2E_DRIVER E2E_ARTIFACTS WINEPREFIX; do
    if [ -z "${!variable:-}" ]; then
        echo "e2e: $variable is not set; run the scenarios through ctest" >&2
        exit 2
    fi
done

export WINEDEBUG=-all
# No Mono or Gecko prompts, and no desktop entries on the host for the
# shortcuts the installer makes, and no debugger waiting on a program that
# crashes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Wine takes its ANSI code page from the locale; these tests expect 1252.
export LC_ALL=C.UTF-8
# Installed files are dated in local time; one fixed zone keeps the check exact.
export TZ=UTC
# A driver that has ended must not take the script down silently with it.
trap '' PIPE

E2E_NAME=""
E2E_WORK=""
E2E_XVFB_PID=""
E2E_SETUP_PID=""
E2E_BACKGROUND=() # helpers a scenario started; ended with it
E2E_STARTED=${EPOCHREALTIME/[.,]/}

# --- reporting ----------------------------------------------------------------

elapsed() { # seconds since the start, to a tenth
    local micro=$((${EPOCHREALTIME/[.,]/} - E2E_STARTED))
    printf '%d.%d' $((micro / 1000000)) $((micro / 100000 % 10))
}
log() { echo "[$E2E_NAME $(elapsed)s] $*"; }

E2E_FAILING=""
fail() {
    echo "FAIL [$E2E_NAME]: $*" >&2
    if [ -z "$E2E_FAILING" ] && [ -n "${DRIVER_PID:-}" ]; then
        E2E_FAILING=1
        drv shot "$(winpath "$E2E_WORK/failure.bmp")" >/dev/null 2>&1 || true
        echo "windows on screen:" >&2
        drv list >&2 2>/dev/null || true
        echo "screenshot: $E2E_WORK/failure.bmp" >&2
    fi
    exit 1
}

check_eq() { # ACTUAL EXPECTED WHAT
    if [ "$1" != "$2" ]; then
        fail "$3: got '$1', want '$2'"
    fi
}

# --- display, prefix and driver -----------------------------------------------

e2e_begin() { # NAME
    E2E_NAME=$1
    E2E_WORK=$E2E_ARTIFACTS/$E2E_NAME
    rm -rf "$E2E_WORK"
    mkdir -p "$E2E_WORK"
    trap e2e_end EXIT
    # A command that fails outside a check still says where.
    trap 'echo "FAIL [$E2E_NAME]: ${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed" >&2' ERR

    # A display of our own: fixed size and depth, nobody else's windows.
    local display_file=$E2E_WORK/display
    # A white root window: whatever the backdrop does not paint stands out.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -wr -nolisten tcp 3>"$display_file" \
        >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local tries=0
    while [ ! -s "$display_file" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 200 ] || ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
            cat "$E2E_WORK/xvfb.log" >&2
            fail "Xvfb did not start"
        fi
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$display_file")"

    # Windows of an earlier run would confuse the search by caption.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true

    coproc DRIVER {
        status=0
        WINEDEBUG=${E2E_DRIVER_DEBUG:--all} "$E2E_WINE" "$E2E_DRIVER" serve 2>"$E2E_WORK/driver.log" || status=$?
        echo "driver ended: status $status" >>"$E2E_WORK/driver.log"
    }
    # Copies of the coprocess's pipes: bash closes the originals in the
    # subshells of a pipeline.
    exec {DRV_IN}>&"${DRIVER[1]}" {DRV_OUT}<&"${DRIVER[0]}"
    # The first window call brings up Wine's desktop; done now, it does not
    # slow the installer's start.
    drv list >/dev/null
    log "display $DISPLAY, prefix $WINEPREFIX, artifacts $E2E_WORK"
}

e2e_end() {
    local status=$?
    trap - EXIT
    if [ -n "${DRIVER_PID:-}" ]; then
        printf 'quit\n' >&"$DRV_IN" 2>/dev/null || true
    fi
    if [ -n "$E2E_SETUP_PID" ] && kill -0 "$E2E_SETUP_PID" 2>/dev/null; then
        kill "$E2E_SETUP_PID" 2>/dev/null || true
    fi
    local pid
    for pid in "${E2E_BACKGROUND[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    if [ $status -eq 0 ]; then
        log "passed"
    fi
    exit $status
}

# drv COMMAND ARGS...: one driver request; its output on stdout, its status
# as the function's status.
drv() {
    local IFS=$'\t' line
    printf '%s\n' "$*" >&"$DRV_IN"
    while IFS= read -r line <&"$DRV_OUT"; do
        case $line in
        # The whole answer is read even when nobody wants the rest of it.
        "| "*) printf '%s\n' "${line#| }" 2>/dev/null || true ;;
        "= "*) return "${line#= }" ;;
        esac
    done
    fail "the driver ended"
}

# drv_values NAME COMMAND ARGS...: the driver's one-line answer, split into
# the array NAME. (Never `read < <(drv ...)`: a process substitution runs on
# in the background and would read the next answer's lines.)
drv_values() {
    local -n values_out=$1
    shift
    local answer
    answer=$(drv "$@") || fail "driver: $* failed"
    read -r -a values_out <<<"$answer"
}

winpath() { # UNIX-PATH: the same file seen from Wine
    local path=$1
    printf 'Z:%s' "${path//\//\\}"
}

# unixpath WINDOWS-PATH: a drive path of the prefix as a Unix path.
unixpath() {
    local path=$1 drive rest
    drive=$(printf '%s' "${path:0:2}" | tr 'A-Z' 'a-z')
    rest=${path:2}
    printf '%s%s' "$WINEPREFIX/dosdevices/$drive" "${rest//\\//}"
}

# --- dialogs ------------------------------------------------------------------

# The installer's dialogs share the dialog caption; their controls tell them
# apart: MAIN has edit 104, GROUP edit 102, the message dialog text 101 and no
# 102. PROGRESS has a caption of its own; a start-up failure is a system
# message box captioned "Setup", whose text is control 0xFFFF.

wait_for() { # TIMEOUT_MS WHAT SELECTOR...
    local timeout=$1 what=$2
    shift 2
    drv wait "$@" "$timeout" >/dev/null || fail "no $what within $((timeout / 1000)) s"
    log "$what"
}

wait_gone() { # TIMEOUT_MS WHAT SELECTOR...
    local timeout=$1 what=$2
    shift 2
    drv gone "$@" "$timeout" || fail "the $what stays on screen"
}

# message_selector NAME TEXT: sets the array NAME to the selector of the
# message dialog whose text holds TEXT.
message_selector() {
    local -n selector_out=$1
    selector_out=(-i 101 -t "$2" -x 102 "${TEXT[dialogCaption]}")
}

control_text() { # SELECTOR... ID
    drv text "$@" || fail "cannot read control ${*: -1} of ${*: -2:1}"
}

# check_message NAME WHAT TEXT FIRST [SECOND]: the message dialog that the
# selector array NAME finds shows TEXT, and its buttons the labels FIRST and
# SECOND; without SECOND, button 2 is hidden.
check_message() {
    local -n message_selector_in=$1
    local what=$2
    check_eq "$(control_text "${message_selector_in[@]}" 101)" "$3" "$what"
    check_eq "$(control_text "${message_selector_in[@]}" 1)" "$4" "$what's first button"
    if [ $# -ge 5 ]; then
        check_eq "$(control_text "${message_selector_in[@]}" 2)" "$5" "$what's second button"
    elif drv visible "${message_selector_in[@]}" 2; then
        fail "the $what shows a second button"
    fi
}

# shot NAME: saves the screen as NAME.bmp in the artifacts, once it has
# settled: a window shown a moment ago may still be waiting for its paint.
shot() {
    local file=$E2E_WORK/$1.bmp previous=$E2E_WORK/.$1.previous.bmp
    drv shot "$(winpath "$previous")" || fail "cannot take screenshot $1"
    for _ in $(seq 20); do
        sleep 0.2
        drv shot "$(winpath "$file")" || fail "cannot take screenshot $1"
        if cmp -s "$file" "$previous"; then
            rm -f "$previous"
            echo "$file"
            return
        fi
        mv "$file" "$previous"
    done
    fail "the screen keeps changing; screenshot $1"
}

# --- packages -----------------------------------------------------------------

# pack MANIFEST OUTDIR: makes a package with this build's stub; PKG_PACK_OPTIONS
# are passed on (--no-integrity, say).
PKG_PACK_OPTIONS=()
pack() {
    local manifest=$1 outdir=$2 packer=${E2E_ORVANTA:-${ORVANTA_NATIVE_BIN:-}}
    if [ -n "$packer" ]; then
        [ -x "$packer" ] || fail "the packer $packer is not there"
        "$packer" pack "$manifest" -o "$outdir" --stub "$E2E_SETUP" "${PKG_PACK_OPTIONS[@]}" \
            >"$E2E_WORK/pack.log" 2>&1 ||
            { cat "$E2E_WORK/pack.log" >&2; fail "orvanta pack failed"; }
    else
        "$E2E_WINE" "$E2E_ORVANTA_EXE" pack "$(winpath "$manifest")" -o "$(winpath "$outdir")" \
            --stub "$(winpath "$E2E_SETUP")" "${PKG_PACK_OPTIONS[@]}" >"$E2E_WORK/pack.log" 2>&1 ||
            { cat "$E2E_WORK/pack.log" >&2; fail "orvanta.exe pack failed"; }
    fi
}

# toml_string TEXT: TEXT as a TOML basic string.
toml_string() {
    local text=$1
    text=${text//\\/\\\\}
    text=${text//\"/\\\"}
    printf '"%s"' "$text"
}

# --- the installer ------------------------------------------------------------

start_setup() { # PKGDIR [ARGUMENT...]: Wine joins the arguments with blanks
    (cd "$1" && exec "$E2E_WINE" SETUP.EXE "${@:2}") >"$E2E_WORK/setup.log" 2>&1 &
    E2E_SETUP_PID=$!
    log "SETUP.EXE started"
}

# start_program WINDOWS-PATH [ARGUMENT...]: starts an installed program by
# its Windows path (as the registry names it); wait_setup waits for it.
start_program() {
    "$E2E_WINE" "$@" >"$E2E_WORK/program.log" 2>&1 &
    E2E_SETUP_PID=$!
    log "$1 started"
}

# reg_value KEY NAME: the value's type and data as `reg query` prints them
# ("REG_SZ text"); empty when there is no such value.
reg_value() {
    { "$E2E_WINE" reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
        sed -n "s/^ *$2 \{1,\}\(REG_[A-Z_]*\) \{1,\}\(.*\)\$/\1 \2/p"
}

# wait_setup TIMEOUT_S: waits for the installer to end; its exit code goes
# to SETUP_STATUS. (Not in a subshell: only this shell can wait for it.)
SETUP_STATUS=""
wait_setup() {
    local deadline=$(($(date +%s) + $1))
    while kill -0 "$E2E_SETUP_PID" 2>/dev/null; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            fail "SETUP.EXE is still running after $1 s"
        fi
        sleep 0.1
    done
    SETUP_STATUS=0
    wait "$E2E_SETUP_PID" || SETUP_STATUS=$?
    E2E_SETUP_PID=""
    log "SETUP.EXE ended with exit code $SETUP_STATUS"
}

# start_past_main PKGDIR: starts the installer and takes MAIN's directory
# with a real Enter key.
start_past_main() {
    start_setup "$1"
    wait_for 30000 "MAIN dialog" -i 104 "${TEXT[dialogCaption]}"
    drv key -i 104 "${TEXT[dialogCaption]}" RETURN || fail "cannot press Enter in MAIN"
}

# no_installer_window: fails when a window of the installer is on screen:
# the backdrop, a dialog with the package's caption, or a "Setup" box.
no_installer_window() {
    local windows
    windows=$(drv list) || fail "driver: list failed"
    if grep -E "OrvantaSetup|${TEXT[dialogCaption]}|${TEXT[progressCaption]}| Setup\$" \
        <<<"$windows"; then
        fail "a window of the installer is on screen"
    fi
}

# run_silent PKGDIR TIMEOUT_S ARGUMENT...: runs SETUP.EXE with the arguments
# and checks, while it runs, that it shows no window; SETUP_STATUS as
# wait_setup leaves it.
run_silent() {
    local dir=$1 timeout=$2
    shift 2
    start_setup "$dir" "$@"
    local deadline=$(($(date +%s) + timeout))
    while setup_running; do
        no_installer_window
        [ "$(date +%s)" -lt "$deadline" ] || fail "SETUP.EXE $* is still running after $timeout s"
        sleep 0.2
    done
    wait_setup 5
}

setup_running() { [ -n "$E2E_SETUP_PID" ] && kill -0 "$E2E_SETUP_PID" 2>/dev/null; }

# --- manifests ----------------------------------------------------------------

# The texts of a package, by manifest key. Scenarios change what they test.
# The caption differs from "Setup" so that the installer's own dialogs never
# match the system message box of a start-up failure.
declare -A TEXT=(
    [title]="Orvanta Test Package"
    [footer]="End-to-end test"
    [defaultDirectory]='C:\e2e\App'
    [defaultFolder]="Orvanta Test"
    [ok]="OK"
    [cancel]="Cancel"
    [yes]="Yes"
    [no]="No"
    [directoryPrompt]="Please enter the drive and directory where you would like this program to be installed. To accept the default drive and directory, simply press Enter."
    [folderQuestion]="Do you wish to create a program folder?"
    [runQuestion]="Do you want to run"
    [diskPrompt]="Please insert disk #"
    [wrongDisk]="That's not the correct disk, try again."
    [terminated]="The installation has terminated."
    [cancelQuestion]="Do you really want to cancel the installation?"
    [dialogCaption]="Orvanta Test Setup"
    [progressCaption]="Extracting Files..."
)
TEXT_KEYS=(title footer defaultDirectory defaultFolder ok cancel yes no directoryPrompt
    folderQuestion runQuestion diskPrompt wrongDisk terminated cancelQuestion dialogCaption
    progressCaption)

# fresh_install_dir [LEAF]: the scenario installs into C:\e2e\<scenario>\LEAF
# (App by default), the package's default directory; that folder's parent,
# base_win (base as a Unix path), is removed. Sets install_win, install_dir,
# base_win and base.
fresh_install_dir() {
    base_win="C:\\e2e\\$E2E_NAME"
    base=$(unixpath "$base_win")
    install_win="$base_win\\${1:-App}"
    install_dir=$(unixpath "$install_win")
    rm -rf "$base"
    TEXT[defaultDirectory]=$install_win
}

# Package settings read by write_manifest.
PKG_MAIN=""
PKG_VOLUME_SIZE=""
PKG_TOP="#000000"
PKG_BOTTOM="#0000FF"
PKG_TITLE_COLOR="#FFFF00"
# Lines of the manifest's [uninstall] table (key = value); none: no table.
PKG_UNINSTALL=()
# The block's language and more sets (manifest keys language and languages),
# and texts of those sets: "TAG|KEY|TEXT" each.
PKG_LANGUAGE=""
PKG_LANGUAGES=()
PKG_SET_TEXTS=()
# One entry per file, in block order: "SOURCE|SUBDIR|NAME", or
# "SOURCE|SUBDIR|NAME|OVERWRITE" with true or false for the row's flag.
PKG_FILES=()

write_manifest() { # OUT
    local entry source subdir name key tag text
    {
        printf 'name = %s\n' "$(toml_string "${TEXT[title]}")"
        if [ -n "$PKG_LANGUAGE" ]; then
            printf 'language = %s\n' "$(toml_string "$PKG_LANGUAGE")"
        fi
        if [ ${#PKG_LANGUAGES[@]} -gt 0 ]; then
            printf 'languages = ['
            printf '"%s", ' "${PKG_LANGUAGES[@]}"
            printf ']\n'
        fi
        printf 'mainProgram = %s\n' "$(toml_string "$PKG_MAIN")"
        if [ -n "$PKG_VOLUME_SIZE" ]; then
            printf 'volumeSize = %s\n' "$PKG_VOLUME_SIZE"
        fi
        printf 'gradientTop = "%s"\ngradientBottom = "%s"\ntitleColor = "%s"\n' \
            "$PKG_TOP" "$PKG_BOTTOM" "$PKG_TITLE_COLOR"
        printf '\n[texts]\n'
        for key in "${TEXT_KEYS[@]}"; do
            printf '%s = %s\n' "$key" "$(toml_string "${TEXT[$key]}")"
        done
        if [ ${#PKG_UNINSTALL[@]} -gt 0 ]; then
            printf '\n[uninstall]\n'
            printf '%s\n' "${PKG_UNINSTALL[@]}"
        fi
        local current=""
        for entry in "${PKG_SET_TEXTS[@]}"; do
            IFS='|' read -r tag key text <<<"$entry"
            if [ "$tag" != "$current" ]; then
                printf '\n[texts.%s]\n' "$tag"
                current=$tag
            fi
            printf '%s = %s\n' "$key" "$(toml_string "$text")"
        done
        for entry in "${PKG_FILES[@]}"; do
            IFS='|' read -r source subdir name overwrite <<<"$entry"
            printf '\n[[files]]\nsource = %s\nsubdir = %s\nname = %s\n' \
                "$(toml_string "$source")" "$(toml_string "$subdir")" "$(toml_string "$name")"
            if [ -n "$overwrite" ]; then
                printf 'overwrite = %s\n' "$overwrite"
            fi
        done
    } >"$1"
}

# make_package: writes the manifest, packs it into $E2E_WORK/pkg and dates
# SETUP.EXE at a fixed odd second, which no installed file gets by chance.
SETUP_EPOCH=1614834367 # 2021-03-04 05:06:07 UTC
PKG_DIR=""
make_package() {
    PKG_DIR=$E2E_WORK/pkg
    rm -rf "$PKG_DIR"
    write_manifest "$E2E_WORK/package.toml"
    pack "$E2E_WORK/package.toml" "$PKG_DIR"
    touch -d "@$SETUP_EPOCH" "$PKG_DIR/SETUP.EXE"
    log "packed: $(cd "$PKG_DIR" && ls | tr '\n' ' ')"
}

# --- checks of an installation --------------------------------------------------

# check_installed DIR: every file of PKG_FILES is in DIR (a Unix path) with
# its source's bytes and SETUP.EXE's date (DOS time keeps even seconds).
check_installed() {
    local dir=$1 entry source subdir name overwrite target
    local want_date=$((SETUP_EPOCH - SETUP_EPOCH % 2))
    for entry in "${PKG_FILES[@]}"; do
        IFS='|' read -r source subdir name overwrite <<<"$entry"
        target=$dir/${subdir//\\//}${subdir:+/}$name
        [ -f "$target" ] || fail "not installed: $target"
        cmp -s "$source" "$target" || fail "installed bytes differ: $target"
        check_eq "$(stat -c %Y "$target")" "$want_date" "date of $target"
    done
}

# check_no_staging DIR: the staging file (N.$$$) is gone.
check_no_staging() {
    local left
    left=$(find "$1" -maxdepth 1 -name '*.$$$' 2>/dev/null | head -n1)
    [ -z "$left" ] || fail "staging file left behind: $left"
}

programs_folder() { "${E2E_TOOL[@]}" programs "$WINEPREFIX"; }

# progress_geometry SELECTOR...: where the PROGRESS dialog paints its bar, on
# the screen, from the frame control 101 as the dialog measures it: the
# frame's offset in the window, less the border and the caption, 4 pixels
# narrower and shorter. Sets BAR_LEFT BAR_TOP BAR_RIGHT BAR_BOTTOM (right and
# bottom excluded) and TEXT_X TEXT_Y, the percentage's top left.
progress_geometry() {
    local dialog frame origin metrics l t r b
    drv_values dialog rect "$@" 0
    drv_values frame rect "$@" 101
    drv_values origin origin "$@"
    drv_values metrics metrics # SM_CXBORDER SM_CYBORDER SM_CYCAPTION
    l=$((frame[0] - dialog[0] - metrics[0]))
    t=$((frame[1] - dialog[1] - metrics[2] - metrics[1]))
    r=$((frame[2] - dialog[0] - metrics[0] - 4))
    b=$((frame[3] - dialog[1] - metrics[2] - metrics[1] - 4))
    TEXT_X=$((origin[0] + (r - l) / 2 + l - 10))
    TEXT_Y=$((origin[1] + (b - t) / 2 + t - 8))
    BAR_LEFT=$((origin[0] + l))
    BAR_TOP=$((origin[1] + t))
    BAR_RIGHT=$((origin[0] + r))
    BAR_BOTTOM=$((origin[1] + b))
}

# check_button_row SELECTOR... -- IDS: the dialog stands in the middle of the
# 1024x768 screen (x = 512 - width div 2, y = 384 - height div 2), and the
# shown buttons (ids in order) stand in one centred row: each max(120, widest
# label) - 20 wide, 10 apart, the first at half the window's width less half
# the row, in client coordinates.
check_button_row() {
    local selector=() ids=() id dialog origin label size button widest=120 width x first_top=""
    while [ "$1" != "--" ]; do selector+=("$1"); shift; done
    shift
    ids=("$@")
    drv_values dialog rect "${selector[@]}" 0
    check_eq "${dialog[0]} ${dialog[1]}" \
        "$((512 - (dialog[2] - dialog[0]) / 2)) $((384 - (dialog[3] - dialog[1]) / 2))" \
        "dialog centred on the screen"
    drv_values origin origin "${selector[@]}"
    for id in "${ids[@]}"; do
        label=$(control_text "${selector[@]}" "$id")
        drv_values size measure "$label"
        [ "${size[0]}" -gt "$widest" ] && widest=${size[0]}
    done
    width=$((widest - 20))
    x=$(((dialog[2] - dialog[0]) / 2 - (${#ids[@]} * (width / 2) + (${#ids[@]} - 1) * 10)))
    for id in "${ids[@]}"; do
        drv visible "${selector[@]}" "$id" || fail "button $id is hidden"
        drv_values button rect "${selector[@]}" "$id"
        check_eq "$((button[0] - origin[0])) $((button[2] - button[0]))" "$x $width" \
            "button $id: client x and width"
        [ -z "$first_top" ] && first_top=${button[1]}
        check_eq "${button[1]}" "$first_top" "button $id: top edge"
        x=$((x + width + 10))
    done
}
