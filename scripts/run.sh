#!/usr/bin/env bash
# Builds the program and the TDS test server (nothing else), starts the server on
# 127.0.0.1 with the demo databases (two companies and a database that is not an
# accounting one, for checking the whole server), runs the program against it and stops the
# server when the program ends.
#   scripts/run.sh --windows   the Windows build under Wine instead (built first with
#                              scripts/windows-build.sh), against a server that
#                              requires encryption
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh AllocationChecker tdsserver
# The demo's names (and real ledgers') are also in Chinese, Japanese and Korean.
scripts/install-deps.sh fonts-noto-cjk

server=build/default/tests/tdsserver/tdsserver
program=(build/default/src/allocation-checker)
server_options=()
if [ "${1:-}" = --windows ]; then
    scripts/windows-build.sh deps qt xlsxwriter program dist
    export WINEDLLOVERRIDES="mscoree,mshtml="   # no questions about .NET or HTML
    program=(wine build/windows/dist/allocation-checker.exe)
    server_options=(--encryption required)
fi
user=demo
password=demo
database=DemoAccounts
log=$(mktemp)
server_pid=""

stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -f "$log"
}
trap stop_server EXIT

# Starts the server on port $1 (0: any free port) and sets $port to where it listens.
start_server() {
    "$server" --port "$1" --login "$user:$password:$database" \
        --database "$database:tests/tdsserver/demo/demo.sql" \
        --database "DemoTrading:tests/tdsserver/demo/trading.sql" \
        --database "Payroll:tests/tdsserver/demo/payroll.sql" "${server_options[@]}" \
        >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 200); do
        port=$(sed -n 's/^TDS test server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
        [ -n "$port" ] && return 0
        if ! kill -0 "$server_pid" 2>/dev/null; then
            wait "$server_pid" 2>/dev/null || true
            server_pid=""
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# The usual SQL Server port when it is free, so that no custom port is needed.
if ! start_server 1433 && ! start_server 0; then
    cat "$log" >&2
    echo "The TDS test server did not start." >&2
    exit 1
fi

echo "Demo server running. In the \"SQL Connection\" dialog enter:"
echo "  Server:      127.0.0.1"
if [ "$port" != 1433 ]; then
    echo "  Custom Port: tick it and enter $port"
fi
echo "  Username:    $user"
echo "  Password:    $password"
echo "  Database:    $database (or double-click the Database box and pick it)"
echo "  Trust server certificate: tick it. The demo server's certificate is self-signed, as"
echo "               a server's own is when nobody installed one: without the tick the"
echo "               dialog refuses it and says why."
echo "Then pick an account (C0001 has discrepancies) and press GO."
echo "\"All accounts...\" checks every account; tick DemoTrading and Payroll there, and AR"
echo "and AP, to check the whole server (Payroll is not an accounting database)."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "${program[@]}"
else
    echo "No display found: running on a virtual X server (xvfb-run)."
    xvfb-run -a "${program[@]}"
fi
