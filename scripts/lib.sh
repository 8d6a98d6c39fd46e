# Shared by run.sh and test.sh: package lists, root access, loud steps.
# shellcheck shell=bash

set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What the build needs.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkgconf
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev libgl-dev
    libqt6sql6-sqlite libqt6sql6-psql libsodium-dev qtkeychain-qt6-dev libgmime-3.0-dev
    libcurl4-openssl-dev libssl-dev libgsasl-dev
)
# What the programs need at run time besides their libraries (ca-certificates:
# the trust store against which Kontoblick checks its servers' certificates;
# libsecret-1-0: QtKeychain's way to the desktop's secret store).
RUN_PACKAGES=(
    qt6-qpa-plugins qt6-translations-l10n fonts-liberation2 fonts-dejavu-core xdg-utils
    ca-certificates libsecret-1-0 qt6-wayland
)
# What building and checking the Debian packages needs (package.sh and
# package-test.sh; systemd for checking the service's units).
PACKAGE_PACKAGES=(
    dpkg-dev fakeroot lintian appstream desktop-file-utils systemd
)
# What the tests and benchmarks need: the real peers (gnome-keyring on a
# private bus of dbus-daemon; nginx with its stream module terminating TLS in
# front of Tarnpost's service), a display for screenshots with an XEmbed tray
# (trayer) and xwininfo to see what docked in it, and the mail lab:
# Postfix with its SQLite and PostgreSQL tables, postsrsd, rspamd, a
# stand-in DNS (dnsmasq, asked with dig) and a receiver that checks SPF,
# DKIM, ARC and DMARC (Python's dkim, spf, dns and aiosmtpd), in a network
# namespace (iproute2); for Kontoblick's OAuth2 log-on, socat terminating
# TLS in front of the stand-in provider and curl as the user's browser.
TEST_PACKAGES=(
    dovecot-pop3d tinyproxy openssl postgresql haproxy python3 gnome-keyring dbus-daemon
    xvfb xauth x11-apps x11-utils trayer imagemagick procps nginx libnginx-mod-stream
    postfix postfix-sqlite postfix-pgsql postsrsd rspamd dnsmasq-base bind9-dnsutils iproute2
    python3-dkim python3-spf python3-dnspython python3-aiosmtpd socat curl
)
# What fuzzing the parsers needs (scripts/fuzz.sh): clang with libFuzzer and
# the sanitizer runtimes.
FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

step() {
    local description="$1"
    shift
    printf '\n==> %s\n' "$description"
    if ! "$@"; then
        printf '\n*** FAILED: %s\n' "$description" >&2
        exit 1
    fi
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "This step needs root rights: run as root or install sudo." >&2
        return 1
    fi
}

# Installs the packages that are not installed yet; does nothing when all are.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        echo "All ${#} packages are installed."
        return 0
    fi
    echo "Installing: ${missing[*]}"
    # Postfix asks what kind of mail server to set up: none, the tests bring
    # their own configuration.
    echo "postfix postfix/main_mailer_type select No configuration" | as_root debconf-set-selections
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
            --no-install-recommends "${missing[@]}"
}

# The distribution starts Dovecot, tinyproxy, PostgreSQL, Postfix, postsrsd
# and rspamd as system services when they are installed; the tests start
# their own on loopback or in a network namespace and need none of those.
stop_system_services() {
    local service
    for service in dovecot tinyproxy postgresql postfix postsrsd rspamd; do
        if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet "$service" 2>/dev/null; then
            as_root systemctl stop "$service" || true
        fi
    done
    return 0
}
