#!/usr/bin/env bash
# Sets up and runs every test of the suite: installs missing Debian packages,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs CTest,
# then builds the Debian packages and tries them (package-test.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

cd "$REPO_ROOT"
started=$(date +%s)

step "Installing missing packages" \
    ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
    "${PACKAGE_PACKAGES[@]}"
step "Stopping system copies of the test servers" stop_system_services
step "Configuring (sanitizers, warnings as errors)" cmake --preset ci
step "Building" cmake --build --preset ci --parallel "$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=${REPO_ROOT}/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
step "Running the tests" ctest --preset ci
step "Building and trying the Debian packages" "$REPO_ROOT/scripts/package-test.sh"

echo
echo "All tests passed in $(($(date +%s) - started)) s."
