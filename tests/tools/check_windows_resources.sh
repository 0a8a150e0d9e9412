#!/bin/sh
# Reads the resources of a built Windows executable back with windres and
# objdump and checks what the Windows builds put there: the application
# manifest (asInvoker, Vista to 11, system DPI awareness, Common Controls 6),
# the version information with the project's version and the icon. With
# SHIPPED_MAX_BYTES (a shipped file: 0 for no size limit), also that it carries
# no debug information and is at most that large.
# Usage: check_windows_resources.sh WINDRES OBJDUMP EXE VERSION DESCRIPTION [SHIPPED_MAX_BYTES]
set -u
windres=$1 objdump=$2 exe=$3 version=$4 description=$5 max_bytes=${6:-}

failed=0
problem() {
    echo "$exe: $*"
    failed=1
}

dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
"$windres" -i "$exe" -O rc -o "$dump" || { echo "$exe: windres cannot read its resources"; exit 1; }
# windres writes the manifest as quoted lines with doubled quotes: undo that.
text=$(sed 's/""/"/g' "$dump")
has() { printf '%s\n' "$text" | grep -Fq -- "$1"; }

has '1 24 /* RT_MANIFEST */' || problem "no application manifest (resource 1 of type 24)"
has '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' ||
    problem "the manifest does not ask for asInvoker"
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
    4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
    8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    has "<supportedOS Id=\"{$os}\"/>" || problem "the manifest lacks supportedOS {$os}"
done
has '>true</dpiAware>' || problem "the manifest does not declare system DPI awareness"
has 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
    problem "the manifest does not depend on Common Controls 6"

major=${version%%.*} rest=${version#*.}
minor=${rest%%.*} patch=${rest#*.}
has "FILEVERSION $major, $minor, $patch, 0" || problem "FILEVERSION is not $version"
has "PRODUCTVERSION $major, $minor, $patch, 0" || problem "PRODUCTVERSION is not $version"
has "VALUE \"ProductVersion\", \"$version\"" || problem "ProductVersion is not \"$version\""
has "VALUE \"FileVersion\", \"$version\"" || problem "FileVersion is not \"$version\""
has 'VALUE "ProductName", "Orvanta Setup"' || problem "ProductName is not \"Orvanta Setup\""
has "VALUE \"FileDescription\", \"$description\"" ||
    problem "FileDescription is not \"$description\""

has '1 14 /* RT_GROUP_ICON */' || problem "no icon group 1"
has 'Has 3 elements.' || problem "the icon group does not hold its 3 sizes"
for n in 1 2 3; do
    has "$n 3 /* RT_ICON */" || problem "no icon image $n"
done

if [ -n "$max_bytes" ]; then
    if "$objdump" -h "$exe" | grep -q ' \.debug_'; then
        problem "carries debug information"
    fi
    size=$(wc -c <"$exe")
    [ "$max_bytes" -eq 0 ] || [ "$size" -le "$max_bytes" ] ||
        problem "is $size bytes, over its budget of $max_bytes"
fi

[ $failed -eq 0 ] && echo "$exe: manifest, version $version, icon: OK"
exit $failed
