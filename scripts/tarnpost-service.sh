# The self-hosted address service for run.sh: finds tarnpost-dienst on
# 127.0.0.1:8471 or starts it there in the background.
# shellcheck shell=bash

TARNPOST_SERVICE_PORT=8471 # tarnpost-dienst's default port
TARNPOST_SERVICE_URL_LOCAL="http://127.0.0.1:${TARNPOST_SERVICE_PORT}"
TARNPOST_SERVICE_LOG="${XDG_STATE_HOME:-$HOME/.local/state}/tarnpost-dienst/tarnpost-dienst.log"

# Asks 127.0.0.1:8471 with the query signature Tarnpost will send and looks
# for the response signature Tarnpost expects (both from the environment or
# the build's defaults). Returns 0 when the service answers, 1 when nothing
# listens, 2 when something else holds the port.
# shellcheck disable=SC2016 # the inner scripts take their values as arguments
tarnpost_service_probe() {
    local query="${TARNPOST_QUERY_SIGNATURE:-$TARNPOST_DEFAULT_QUERY_SIGNATURE}"
    local response="${TARNPOST_RESPONSE_SIGNATURE:-$TARNPOST_DEFAULT_RESPONSE_SIGNATURE}"
    local reply
    if ! reply=$(timeout 5 bash -c '
        exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
        printf "GET /?%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" "$2" >&3
        head -c 4096 <&3' probe "$TARNPOST_SERVICE_PORT" "$query" 2>/dev/null); then
        [ -n "$reply" ] && return 2
        # Refused at once, or a peer that accepted and said nothing in time.
        timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' probe "$TARNPOST_SERVICE_PORT" \
            2>/dev/null && return 2
        return 1
    fi
    # The body follows the blank line after the head.
    if [[ "${reply#*$'\r\n\r\n'}" == "${response}:"* ]]; then
        return 0
    fi
    return 2
}

# ensure_tarnpost_service <tarnpost-dienst binary> <the build's tarnpost-service-defaults.sh>
ensure_tarnpost_service() {
    local binary="$1"
    # shellcheck source=/dev/null
    source "$2"
    local probe=0
    tarnpost_service_probe || probe=$?
    case "$probe" in
        0)
            echo "tarnpost-dienst is already running at ${TARNPOST_SERVICE_URL_LOCAL}/."
            return 0
            ;;
        2)
            echo "Port ${TARNPOST_SERVICE_PORT} on 127.0.0.1 is taken by a program that does not" \
                "answer like tarnpost-dienst (or one with other signatures)." >&2
            echo "Stop that program, or point Tarnpost at your service yourself:" \
                "TARNPOST_SERVICE_URL=http://127.0.0.1:<port> scripts/run.sh tarnpost" >&2
            return 1
            ;;
    esac

    mkdir -p "$(dirname "$TARNPOST_SERVICE_LOG")"
    (umask 077 && : >>"$TARNPOST_SERVICE_LOG")
    # What this start writes begins after what the log holds now.
    local from=$(($(stat -c %s "$TARNPOST_SERVICE_LOG") + 1))
    echo "Starting tarnpost-dienst on ${TARNPOST_SERVICE_URL_LOCAL}/ (log: ${TARNPOST_SERVICE_LOG})"
    # Its own session: it keeps running when Tarnpost or this terminal ends.
    setsid "$binary" --listen 127.0.0.1 --port "$TARNPOST_SERVICE_PORT" \
        >>"$TARNPOST_SERVICE_LOG" 2>&1 </dev/null &
    local pid=$!
    local waited
    for waited in $(seq 1 50); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "tarnpost-dienst did not start:" >&2
            tail -c "+${from}" "$TARNPOST_SERVICE_LOG" | tail -n 10 >&2
            return 1
        fi
        probe=0
        tarnpost_service_probe || probe=$?
        if [ "$probe" -eq 0 ]; then
            tail -c "+${from}" "$TARNPOST_SERVICE_LOG" | grep "bereit auf" || true
            echo "It keeps running after Tarnpost ends; stop it with: kill ${pid}"
            return 0
        fi
        sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    echo "tarnpost-dienst did not answer within $((waited / 5)) seconds and was stopped." \
        "Its log: ${TARNPOST_SERVICE_LOG}" >&2
    return 1
}
