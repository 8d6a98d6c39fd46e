#!/usr/bin/env bash
# Builds the Debian packages of the suite into build/packages/:
#   marelkon-tarnpost, marelkon-kontoblick, marelkon-funkstille, tarnpost-dienst
# Installs what is missing, builds the release build (build/release/, the one
# run.sh uses) for /usr, then lets CPack make one package per program.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

cd "$REPO_ROOT"
packages_dir="$REPO_ROOT/build/packages"
staging_dir="$REPO_ROOT/build/release/cpack"

make_packages() {
    rm -rf "$packages_dir" "$staging_dir"
    mkdir -p "$packages_dir"
    local config
    for config in build/release/debian-packages/*.cmake; do
        echo "--- $(basename "$config" .cmake)"
        cpack --config "$config" -B "$staging_dir" >"$staging_dir.log" 2>&1 || {
            cat "$staging_dir.log" >&2
            return 1
        }
    done
    mv "$staging_dir"/*.deb "$packages_dir"/
    rm -rf "$staging_dir" "$staging_dir.log"
    ls -l "$packages_dir"
}

step "Installing missing packages" ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
step "Configuring (release, installing under /usr)" \
    cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr
step "Building" cmake --build --preset release --parallel "$(nproc)"
step "Making the packages in build/packages/" make_packages
