#!/usr/bin/env bash
# Sets up and starts a program of the suite:
#   scripts/run.sh tarnpost|kontoblick|funkstille [arguments for the program]
# Installs missing Debian packages, configures and builds (release), then runs.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

program="${1:-}"
case "$program" in
    tarnpost | kontoblick | funkstille) shift ;;
    *)
        echo "Usage: scripts/run.sh tarnpost|kontoblick|funkstille [arguments]" >&2
        exit 2
        ;;
esac

cd "$REPO_ROOT"
if ! grep -q "marelkon_add_program(${program}" "${program}/CMakeLists.txt" 2>/dev/null; then
    echo "${program} is not part of this version of the suite yet: there is nothing to start."
    exit 1
fi

step "Installing missing packages" ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
step "Configuring (release)" cmake --preset release
step "Building ${program}" cmake --build --preset release --target "${program}"

binary="build/release/bin/${program}/${program}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No graphical session found (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
    echo "Start it from a desktop session, or without one: xvfb-run ${binary}" >&2
    exit 1
fi
echo
echo "==> Starting ${program}"
exec "$binary" "$@"
