#!/usr/bin/env bash
# Sets up and starts a program of the suite:
#   scripts/run.sh tarnpost|kontoblick|funkstille [arguments for the program]
# Installs missing Debian packages, configures and builds (release), then runs.
# Tarnpost gets its address service as well: unless TARNPOST_SERVICE_URL names
# one, tarnpost-dienst is found on 127.0.0.1:8471 or started there in the
# background, and Tarnpost is pointed at it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tarnpost-service.sh"

program="${1:-}"
case "$program" in
    tarnpost | kontoblick | funkstille) shift ;;
    *)
        echo "Usage: scripts/run.sh tarnpost|kontoblick|funkstille [arguments]" >&2
        exit 2
        ;;
esac

cd "$REPO_ROOT"
# A program is part of this version once a CMakeLists.txt in its folder adds
# it under exactly its name (tarnpost-dienst is not tarnpost).
if ! grep -rqE --include=CMakeLists.txt "marelkon_add_program\(${program}([[:space:]]|\)|$)" \
    "$program" 2>/dev/null; then
    echo "${program} is not part of this version of the suite yet: there is nothing to start."
    exit 1
fi

targets=("$program")
local_service=false
if [ "$program" = tarnpost ] && [ -z "${TARNPOST_SERVICE_URL:-}" ]; then
    targets+=(tarnpost-dienst)
    local_service=true
fi

step "Installing missing packages" ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
step "Configuring (release)" cmake --preset release
step "Building ${targets[*]}" cmake --build --preset release --target "${targets[@]}"

binary="build/release/bin/${program}/${program}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No graphical session found (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
    echo "Start it from a desktop session, or without one: xvfb-run ${binary}" >&2
    exit 1
fi
if [ "$local_service" = true ]; then
    step "Starting the address service" ensure_tarnpost_service \
        build/release/bin/tarnpost-dienst/tarnpost-dienst build/release/tarnpost-service-defaults.sh
    export TARNPOST_SERVICE_URL="$TARNPOST_SERVICE_URL_LOCAL"
elif [ "$program" = tarnpost ]; then
    echo
    echo "Tarnpost talks to the service at ${TARNPOST_SERVICE_URL} (TARNPOST_SERVICE_URL)."
fi
echo
echo "==> Starting ${program}"
exec "$binary" "$@"
