# Sourced by scripts/windows: Debian's source packages for the cross-built libraries. Unless apt
# already knows a deb-src entry (a classic line or a deb822 stanza), one for this machine's release
# (from os-release) and its main archive is added for the download, and removed again afterwards.
# The folders are variables so that a test can point them at a scratch copy.
starlyre_apt_folder=${STARLYRE_APT_FOLDER:-/etc/apt}
starlyre_os_release=${STARLYRE_OS_RELEASE:-/etc/os-release}
starlyre_added_source=""

starlyre_apt_update() {
    if [ -n "${STARLYRE_APT_UPDATE:-}" ]; then
        $STARLYRE_APT_UPDATE
    else
        apt-get update -qq
    fi
}

starlyre_has_debian_sources() {
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' "$starlyre_apt_folder/sources.list" "$starlyre_apt_folder"/sources.list.d/*.list ||
        grep -qsE '^Types:.*deb-src' "$starlyre_apt_folder"/sources.list.d/*.sources
}

starlyre_add_debian_sources() {
    starlyre_has_debian_sources && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "The Windows build needs Debian's source packages. As root, add a deb-src entry for the main archive." >&2
        return 1
    fi
    local release
    release=$(. "$starlyre_os_release" && echo "${VERSION_CODENAME:-}")
    if [ -z "$release" ]; then
        echo "$starlyre_os_release names no release (VERSION_CODENAME); add a deb-src entry for the main archive by hand." >&2
        return 1
    fi
    starlyre_added_source="$starlyre_apt_folder/sources.list.d/starlyre-debian-src.sources"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $release" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$starlyre_added_source"
    starlyre_apt_update
}

# The next update makes apt forget the removed entry's lists.
starlyre_remove_debian_sources() {
    [ -n "$starlyre_added_source" ] || return 0
    rm -f "$starlyre_added_source"
    starlyre_added_source=""
    starlyre_apt_update || echo "apt-get update failed after removing the added deb-src entry" >&2
}
