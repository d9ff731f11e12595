#!/usr/bin/env bash
# Sets up a Debian 12 machine for Brimtoller, builds it, then starts it or runs every test.
#   tools/brim.sh run     install what is missing, build, start brimtoller
#   tools/brim.sh test    install what is missing, build, run the whole test suite with ctest
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}

packages=(
    g++ make cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n fonts-wqy-microhei
    libgtest-dev libgmock-dev libbenchmark-dev
    lame twolame sox ffmpeg python3 python3-mutagen desktop-file-utils
    clang libclang-rt-14-dev clang-format
    dbus-bin dbus-daemon dbus-session-bus-common
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_program() {
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBRIM_TESTS=OFF -DBRIM_BENCHMARKS=OFF
    cmake --build "$root/build" -j"$jobs"
}

check_format() {
    # The tree keeps the style of its .clang-format; a file that drifts fails the test command.
    (cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror)
}

run_tests() {
    check_format
    # Main build: g++, warnings are errors, every test including the window's.
    cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIM_WERROR=ON
    cmake --build "$root/build-test" -j"$jobs"
    (cd "$root/build-test" && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --output-on-failure)

    # Core tests under ASan/UBSan, and a short run of every fuzz target.
    if command -v clang++ >/dev/null; then
        cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DBRIM_GUI=OFF -DBRIM_BENCHMARKS=OFF -DBRIM_SANITIZE=ON -DBRIM_FUZZ=ON -DBRIM_WERROR=ON
        cmake --build "$root/build-fuzz" -j"$jobs"
        (cd "$root/build-fuzz" && ctest -j"$jobs" --output-on-failure)
    else
        echo "clang++ not found: skipping the sanitizer and fuzz runs"
    fi
}

case "${1:-}" in
run)
    install_missing
    build_program
    exec "$root/build/app/brimtoller"
    ;;
test)
    install_missing
    run_tests
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
