# Sourced by scripts/windows and scripts/package: a virtual display and a Wine prefix of this run's
# own, with one Wine server kept up while the run lasts (each Wine process costs seconds to start,
# more without a running server). Ending the server of a prefix ends every program in that prefix,
# so no run shares one: `starlyre_wine_stop`, called from the caller's exit trap, ends this run's
# server and display and removes its prefix, and never touches another run's.
starlyre_wine_xvfb_pid=""
starlyre_wine_prefix=""

# starlyre_wine_start FOLDER: the display's log and the prefix go under FOLDER.
starlyre_wine_start() {
    local folder=$1
    mkdir -p "$folder"
    local display_file
    display_file=$(mktemp "$folder/xvfb-display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$display_file" 2>"$folder/xvfb.log" &
    starlyre_wine_xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$display_file" ] && break
        sleep 0.2
    done
    if [ ! -s "$display_file" ]; then
        cat "$folder/xvfb.log" >&2
        rm -f "$display_file"
        return 1
    fi
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"

    starlyre_wine_prefix=$(mktemp -d "$folder/wine-prefix.XXXXXX")
    # No offer to install .NET or a browser engine.
    export WINEPREFIX="$starlyre_wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineserver -p
    wineboot --init >/dev/null 2>&1
}

starlyre_wine_stop() {
    if [ -n "$starlyre_wine_prefix" ]; then
        WINEPREFIX="$starlyre_wine_prefix" wineserver -k 2>/dev/null || true
        WINEPREFIX="$starlyre_wine_prefix" timeout 30 wineserver -w 2>/dev/null || true
        rm -rf "$starlyre_wine_prefix"
        starlyre_wine_prefix=""
    fi
    if [ -n "$starlyre_wine_xvfb_pid" ]; then
        kill "$starlyre_wine_xvfb_pid" 2>/dev/null || true
        wait "$starlyre_wine_xvfb_pid" 2>/dev/null || true
        starlyre_wine_xvfb_pid=""
    fi
}
