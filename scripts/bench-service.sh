#!/usr/bin/env bash
# Measures tarnpost-dienst under load (preset "bench", build/bench/): starts
# the real program on SQLite and on a PostgreSQL server of its own, drives
# it with up to 256 keep-alive clients with and without attackers holding
# connections, and prints a Markdown table of successes per second, p50/p99
# latency, errors and the service's CPU time per request, with the machine
# and its load before and after. A full run takes about six minutes.
#
#   scripts/bench-service.sh [--seconds N] [--database sqlite|postgresql]
#                            [--attack -|halb|still] [--clients 1|64|256]
#                            [--kind auth|add|"add, ein Konto"|unbekannt]
#                            [-- options for tarnpost-dienst]
#
# Options may repeat; without them every row runs. The table is also kept
# in build/bench/service-load.md.
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

cd "$REPO_ROOT" || exit 1
step "Installing missing packages" ensure_packages "${BUILD_PACKAGES[@]}" postgresql
step "Configuring (optimised)" cmake --preset bench
step "Building the service and the load tool" \
    cmake --build --preset bench --target tarnpost-dienst tarnpost_bench_service_load
printf '\n==> Measuring\n'
build/bench/tarnpost/service/bench/tarnpost_bench_service_load "$@" |
    tee build/bench/service-load.md
