# Sourced by the scripts: installs the Debian packages the build needs.
# The typefaces compiled into the window (cmake/Fonts.cmake), on every platform.
starlyre_font_packages=(fonts-liberation2 fonts-sil-charis)
starlyre_packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source lv2-dev lilv-utils liblilv-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-19-dev
    clang lld libclang-rt-14-dev llvm-14 sordi
    xvfb xauth jackd2 libxtst-dev
    "${starlyre_font_packages[@]}"
)

# Installs the packages named, or without arguments those every Linux build needs.
starlyre_install_packages() {
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${starlyre_packages[@]}")
    local missing=()
    local package
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Starlyre needs these Debian packages. Install them as root, then run this again:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

starlyre_configure() {
    local build_dir=$1
    shift
    cmake -S "$starlyre_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}
