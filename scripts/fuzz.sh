#!/usr/bin/env bash
# Fuzzes the suite's parsers with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer): builds the fuzz targets (preset "fuzz",
# build/fuzz/), runs each for the given time and prints a table of runs,
# runs per second, coverage and findings.
#
#   scripts/fuzz.sh [--fast] [--runs N] [seconds per target, default 60] [target ...]
#
# --runs N ends each target after N runs (the seed corpus counted) instead of
# after the given time, so a long run can aim at a number of runs.
#
# --fast fuzzes with UndefinedBehaviorSanitizer alone (preset "fuzz-fast",
# build/fuzz-fast/), several times as many runs per second, for long runs;
# what it adds to the corpus is then run once more under AddressSanitizer,
# so every path it found is also checked for memory errors.
#
# Each target starts from its seed corpus in the repository and keeps what it
# finds in build/fuzz/corpus/<target>/, so later runs go on from there; the
# runs of all sessions add up in build/fuzz/runs-total.txt. A finding (an
# input that crashes or breaks a property) is kept as
# build/fuzz/findings/<target>-crash-... and replays with
# build/fuzz/fuzzers/fuzz_<target> <file> (with full allocation stacks when
# ASAN_OPTIONS is left unset).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

cd "$REPO_ROOT"
fast=0
runs_wanted=0
while [ "$#" -gt 0 ]; do
    case "$1" in
    --fast) fast=1 ;;
    --runs)
        runs_wanted="${2:?--runs needs a number}"
        shift
        ;;
    *) break ;;
    esac
    shift
done
seconds="${1:-60}"
shift || true
limit=(-max_total_time="$seconds")
[ "$runs_wanted" -eq 0 ] || limit=(-runs="$runs_wanted")
# Corpus, findings and the run totals live here for both builds.
build="$REPO_ROOT/build/fuzz"
fuzzers="$build/fuzzers"

step "Installing missing packages" ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
step "Configuring (clang, libFuzzer, sanitizers)" cmake --preset fuzz
step "Building the fuzz targets" cmake --build --preset fuzz --parallel "$(nproc)"
if [ "$fast" -eq 1 ]; then
    step "Configuring (clang, libFuzzer, UndefinedBehaviorSanitizer only)" cmake --preset fuzz-fast
    step "Building the fast fuzz targets" cmake --build --preset fuzz-fast --parallel "$(nproc)"
    fuzzers="$REPO_ROOT/build/fuzz-fast/fuzzers"
fi

# A small quarantine and short allocation stacks: the targets allocate much
# per run, and the default quarantine turns that into page faults.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=8:malloc_context_size=2}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=${REPO_ROOT}/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

mkdir -p "$build/corpus" "$build/findings" "$build/logs"
totals="$build/runs-total.txt"
touch "$totals"

rows=()
findings_total=0
while read -r target seeds; do
    [ -n "$target" ] || continue
    if [ "$#" -gt 0 ] && [[ " $* " != *" $target "* ]]; then
        continue
    fi
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    log="$build/logs/$target.log"
    report="$log"
    if [ "$runs_wanted" -eq 0 ]; then
        printf '\n==> Fuzzing %s for %s s\n' "$target" "$seconds"
    else
        printf '\n==> Fuzzing %s for %s runs\n' "$target" "$runs_wanted"
    fi
    # Settings and registry of the targets stay in a throw-away folder.
    sandbox=$(mktemp -d)
    status=0
    cpu="$build/logs/$target.cpu"
    # The processor time beside the wall-clock rate: on a busy machine the
    # runs per processor second say what a target costs.
    TIMEFORMAT='%U %S'
    { time MARELKON_SETTINGS_DIR="$sandbox/settings" MARELKON_REGISTRY_DIR="$sandbox/registry" \
        MARELKON_AUTOSTART_DIR="$sandbox/autostart" XDG_CONFIG_HOME="$sandbox/config" \
        XDG_DATA_HOME="$sandbox/data" \
        "$fuzzers/fuzz_$target" "${limit[@]}" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" -timeout=10 -rss_limit_mb=2048 \
        "$corpus" "$seeds" >"$log" 2>&1 || status=$?; } 2>"$cpu"
    if [ "$fast" -eq 1 ] && [ "$status" -eq 0 ]; then
        # The corpus once through the AddressSanitizer build (-runs=0: no
        # fuzzing, every unit run once).
        MARELKON_SETTINGS_DIR="$sandbox/settings" MARELKON_REGISTRY_DIR="$sandbox/registry" \
            MARELKON_AUTOSTART_DIR="$sandbox/autostart" XDG_CONFIG_HOME="$sandbox/config" \
            XDG_DATA_HOME="$sandbox/data" \
            "$build/fuzzers/fuzz_$target" -runs=0 -artifact_prefix="$build/findings/$target-" \
            -timeout=10 -rss_limit_mb=2048 "$corpus" >"$log.asan" 2>&1 || status=$?
        [ "$status" -eq 0 ] || report="$log.asan"
    fi
    rm -rf "$sandbox"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    units=$(find "$corpus" -type f | wc -l)
    cpu_rate=$(awk -v runs="${runs:-0}" '{ s = $1 + $2; print (s > 0 ? int(runs / s) : 0) }' "$cpu")
    found=0
    if [ "$status" -ne 0 ]; then
        found=1
        findings_total=$((findings_total + 1))
        printf 'FINDING in %s (exit %s), see %s\n' "$target" "$status" "$report"
        grep -m3 -E 'ERROR|Eigenschaft verletzt|runtime error' "$report" || true
    fi
    runs=${runs:-0}
    previous=$(awk -v t="$target" '$1 == t { sum += $2 } END { print sum + 0 }' "$totals")
    printf '%s %s\n' "$target" "$runs" >>"$totals"
    rows+=("$(printf '| %-18s | %10s | %12s | %7s | %9s | %6s | %6s | %6s | %8s |' "$target" \
        "$runs" "$((previous + runs))" "${rate:-0}" "$cpu_rate" "${cov:-?}" "${features:-?}" \
        "$units" "$found")")
done <"$build/fuzzers/targets.txt"

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo
sanitizers="AddressSanitizer and UndefinedBehaviorSanitizer"
[ "$fast" -eq 0 ] || sanitizers="UndefinedBehaviorSanitizer, corpus replayed under AddressSanitizer"
per_target="$seconds s"
[ "$runs_wanted" -eq 0 ] || per_target="$runs_wanted runs"
echo "Fuzzing ($sanitizers), $per_target per target, $(nproc) cores, load average $load:"
echo
echo "| target             |       runs | runs (total) | runs/s  | runs/CPU-s |  edges |  feat. | corpus | findings |"
echo "|--------------------|-----------:|-------------:|--------:|-----------:|-------:|-------:|-------:|---------:|"
printf '%s\n' "${rows[@]}"
[ "$findings_total" -eq 0 ]
