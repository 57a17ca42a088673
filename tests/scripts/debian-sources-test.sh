#!/usr/bin/env bash
# The Windows build's deb-src handling on scratch copies of apt's folder: an entry apt already has
# (a classic line or a deb822 stanza) is used as it is, and an entry added for the download names
# the machine's own release and goes again afterwards.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

# Runs the add and the remove in a fresh shell on an apt folder set up by the case, and leaves what
# the folder held after the add in $scratch/after-add.
run_case() {
    local name=$1 codename=$2
    local apt="$scratch/$name/apt"
    mkdir -p "$apt/sources.list.d"
    printf 'ID=debian\n%s\n' "${codename:+VERSION_CODENAME=$codename}" >"$scratch/$name/os-release"
    "setup_$name" "$apt"
    STARLYRE_APT_FOLDER="$apt" STARLYRE_OS_RELEASE="$scratch/$name/os-release" STARLYRE_APT_UPDATE=true bash -c '
        source "$1/debian-sources.sh"
        starlyre_add_debian_sources || exit 1
        ls "$STARLYRE_APT_FOLDER/sources.list.d" >"$2/after-add"
        cat "$STARLYRE_APT_FOLDER"/sources.list.d/starlyre-* >"$2/added" 2>/dev/null || true
        starlyre_remove_debian_sources' _ "$scripts" "$scratch/$name"
}

setup_classic() { printf 'deb http://deb.debian.org/debian trixie main\ndeb-src http://deb.debian.org/debian trixie main\n' >"$1/sources.list"; }
setup_deb822() { printf 'Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: trixie\nComponents: main\n' >"$1/sources.list.d/debian.sources"; }
setup_none() { printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: trixie\nComponents: main\n' >"$1/sources.list.d/debian.sources"; }
setup_nameless() { setup_none "$1"; }

check "a classic deb-src line is used, nothing added" run_case classic trixie
check "  ... and the folder holds only what it held" test "$(ls "$scratch/classic/apt/sources.list.d")" = ""
check "  ... no entry was there after the add either" test ! -s "$scratch/classic/after-add"
check "a deb822 deb-src stanza is used, nothing added" run_case deb822 trixie
check "  ... no entry was there after the add" test "$(cat "$scratch/deb822/after-add")" = "debian.sources"

check "without a deb-src entry one is added" run_case none trixie
check "  ... for the machine's release" grep -qx "Suites: trixie" "$scratch/none/added"
check "  ... and removed afterwards" test "$(ls "$scratch/none/apt/sources.list.d")" = "debian.sources"

check "a machine whose os-release names no release is refused" eval '! run_case nameless "" 2>/dev/null'
check "  ... and nothing is added" test "$(ls "$scratch/nameless/apt/sources.list.d")" = "debian.sources"

[ "$failures" -eq 0 ]
