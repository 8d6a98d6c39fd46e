#!/usr/bin/env bash
# Builds the Debian packages and tries them on this machine: lintian, the
# AppStream metadata and desktop entries, dpkg -i, each program started
# offscreen asking for its help, the service started from its unit's
# command line, and dpkg --purge leaving nothing behind. Needs root (or sudo)
# and a machine where the packages are not installed already; whatever
# happens, the packages are purged again on the way out.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tarnpost-service.sh"

cd "$REPO_ROOT"
PACKAGES=(marelkon-tarnpost marelkon-kontoblick marelkon-funkstille tarnpost-dienst)
PROGRAMS=(tarnpost kontoblick funkstille)
SERVICE_USER=tarnpost-dienst
work=""
service_pid=""

installed_packages() {
    local package
    for package in "${PACKAGES[@]}"; do
        if dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^.[^n]'; then
            echo "$package"
        fi
    done
}

# dpkg refuses while another apt or dpkg runs; wait for it (bounded).
dpkg_waiting() {
    local output
    for _ in $(seq 1 60); do
        if output=$(as_root env DEBIAN_FRONTEND=noninteractive dpkg "$@" 2>&1); then
            echo "$output"
            return 0
        fi
        if ! grep -q "lock" <<<"$output"; then
            echo "$output" >&2
            return 1
        fi
        sleep 5
    done
    echo "$output" >&2
    return 1
}

clean_up() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null || true
    fi
    local left
    left=$(installed_packages)
    if [ -n "$left" ]; then
        # shellcheck disable=SC2086 # one package name per word
        dpkg_waiting --purge $left >/dev/null || echo "Could not purge: $left" >&2
    fi
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
}

check_package_files() {
    local deb unpacked="$work/unpacked"
    mkdir -p "$unpacked"
    for deb in build/packages/*.deb; do
        dpkg-deb -x "$deb" "$unpacked"
    done
    desktop-file-validate "$unpacked"/usr/share/applications/*.desktop || return 1
    appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.xml || return 1
    local program
    for program in "${PROGRAMS[@]}"; do
        [ -f "$unpacked/usr/lib/marelkon/$program/hilfe/index.htm" ] || {
            echo "$program: no help pages in its package" >&2
            return 1
        }
    done
}

run_lintian() {
    # Warnings are printed for the reader; only errors fail.
    lintian --fail-on error --tag-display-limit 0 build/packages/*.deb
}

install_packages() {
    dpkg_waiting -i build/packages/*.deb || return 1
    getent passwd "$SERVICE_USER" >/dev/null || {
        echo "The package did not create the user $SERVICE_USER." >&2
        return 1
    }
    # Everything the packages own, for the check after the purge.
    local package
    for package in "${PACKAGES[@]}"; do
        dpkg-query -L "$package"
    done | sort -u >"$work/owned-files"
}

# The program, started as its menu entry starts it, asks for its help through
# the help probe, which reports the page it opened.
program_finds_help() {
    local program="$1"
    local home="$work/home-$program"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    local command expected="help-probe: opened file:///usr/lib/marelkon/$program/hilfe/index.htm"
    command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$program.desktop")
    # shellcheck disable=SC2086 # the Exec line is one command and its words
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
        MARELKON_SETTINGS_DIR="$home/settings" MARELKON_REGISTRY_DIR="$home/registry" \
        MARELKON_AUTOSTART_DIR="$home/autostart" TARNPOST_SERVICE_URL="$TARNPOST_SERVICE_URL_LOCAL" \
        QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$REPO_ROOT/build/release/help-probe" \
        QT_QPA_GENERIC_PLUGINS=marelkonhelpprobe timeout 30 $command >"$home/log" 2>&1 &
    local pid=$!
    for _ in $(seq 1 100); do
        grep -qs "^help-probe: \(opened\|message\)" "$home/log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! grep -qxF "$expected" "$home/log"; then
        echo "$program did not open its help page:" >&2
        cat "$home/log" >&2
        return 1
    fi
    echo "$program opened /usr/lib/marelkon/$program/hilfe/index.htm"
}

# Both units load: the service and an instance of the template.
units_load() {
    systemd-analyze verify tarnpost-dienst.service tarnpost-dienst@8472.service
}

# The service, started from its unit's command line with a state folder of
# its own and a free port, answers Tarnpost's probe.
service_answers() {
    local state="$work/state"
    mkdir -p "$state"
    as_root chown "$SERVICE_USER:" "$state"
    chmod 700 "$state"
    local unit=/lib/systemd/system/tarnpost-dienst.service
    [ -f "$unit" ] || unit=/usr/lib/systemd/system/tarnpost-dienst.service
    local command
    command=$(sed -n 's/^ExecStart=//p' "$unit")
    # Started as a plain command, not through a shell function, so that $! is
    # the process that becomes the service (setpriv changes the user and then
    # runs the service in its place; sudo passes a kill on): stopping it stops
    # the service.
    local as_admin=()
    [ "$(id -u)" -eq 0 ] || as_admin=(sudo)
    # shellcheck disable=SC2086 # the ExecStart line is one command and its words
    "${as_admin[@]}" setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --init-groups -- \
        $command --database "$state/tarnpost.sqlite" \
        --outbox "$state/postausgang" --port 0 --port-file "$state/port" \
        >"$work/service.log" 2>&1 &
    service_pid=$!
    for _ in $(seq 1 50); do
        [ -s "$state/port" ] && break
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ ! -s "$state/port" ]; then
        echo "tarnpost-dienst did not start:" >&2
        cat "$work/service.log" >&2
        return 1
    fi
    TARNPOST_SERVICE_PORT=$(cat "$state/port")
    TARNPOST_SERVICE_URL_LOCAL="http://127.0.0.1:${TARNPOST_SERVICE_PORT}"
    # shellcheck source=/dev/null
    source build/release/tarnpost-service-defaults.sh
    if ! tarnpost_service_probe; then
        echo "tarnpost-dienst does not answer on port $TARNPOST_SERVICE_PORT:" >&2
        cat "$work/service.log" >&2
        return 1
    fi
    echo "tarnpost-dienst answers on port $TARNPOST_SERVICE_PORT"
}

# The account command works as the service's user with the installed
# settings before the service ever ran: the package made its state folder.
account_command_works() {
    local output
    output=$(as_root setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --init-groups -- \
        tarnpost-dienst --config /etc/tarnpost-dienst/tarnpost-dienst.ini \
        --account max@example.org --set-level 250 2>&1) && {
        echo "the account command found an account in a new database: $output" >&2
        return 1
    }
    if [[ "$output" != *"gibt es nicht"* ]]; then
        echo "the account command failed: $output" >&2
        return 1
    fi
    echo "tarnpost-dienst --account answers: $output"
}

stop_service() {
    kill "$service_pid"
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
    if pgrep -u "$SERVICE_USER" -x tarnpost-dienst >/dev/null; then
        echo "tarnpost-dienst still runs after it was stopped" >&2
        return 1
    fi
}

purge_leaves_nothing() {
    # shellcheck disable=SC2046 # one package name per word
    dpkg_waiting --purge $(installed_packages) >/dev/null || return 1
    local path left=()
    while read -r path; do
        if [ -e "$path" ] && [ ! -d "$path" ]; then
            left+=("$path")
        fi
    done <"$work/owned-files"
    for path in /usr/lib/marelkon /etc/tarnpost-dienst /var/lib/tarnpost-dienst \
        /var/lib/private/tarnpost-dienst; do
        [ -e "$path" ] && left+=("$path")
    done
    for path in "${PACKAGES[@]}"; do
        [ -e "/usr/share/doc/$path" ] && left+=("/usr/share/doc/$path")
    done
    if [ "${#left[@]}" -gt 0 ]; then
        echo "Left behind after dpkg --purge: ${left[*]}" >&2
        return 1
    fi
    echo "dpkg --purge left nothing behind."
}

already=$(installed_packages)
if [ -n "$already" ]; then
    echo "Installed on this machine already: $already" >&2
    echo "The package test installs and purges them; remove them first" \
        "(dpkg --purge $already) or run it on a test machine." >&2
    exit 1
fi

"$REPO_ROOT/scripts/package.sh"
step "Building the help probe" cmake --build --preset release --target marelkon_help_probe

work=$(mktemp -d /tmp/marelkon-package-test.XXXXXX)
chmod 755 "$work"
trap clean_up EXIT

step "Checking desktop entries and AppStream metadata" check_package_files
step "Running lintian" run_lintian
step "Installing the packages with dpkg -i" install_packages
step "Checking the service's units" units_load
step "Changing an account before the service's first start" account_command_works
step "Starting tarnpost-dienst from its unit's command line" service_answers
for program in "${PROGRAMS[@]}"; do
    step "Starting ${program} offscreen and asking for its help" program_finds_help "$program"
done
step "Stopping tarnpost-dienst" stop_service
step "Purging the packages" purge_leaves_nothing
