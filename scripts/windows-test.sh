#!/usr/bin/env bash
# Runs the tests of the Windows build under Wine, on a virtual X server, in a private
# network namespace: the test programs that need no POSIX call, and tst_windowsodbc,
# which goes through Wine's ODBC (it hands on to unixODBC and FreeTDS) to two TDS test
# servers (Linux programs) this script starts on 127.0.0.1 with the demo database:
#   ALLOC_TDS_PORT        requires encryption: every login is a TLS handshake
#   ALLOC_TDS_SLOW_PORT   delays every reply by a second: a statement to stop with Esc
# What cannot run under Wine, and why: tests/windows/CMakeLists.txt. The last line is
# CTest's summary. Builds what is missing first (scripts/windows-build.sh). The servers
# end with the script, whether the tests pass, fail or are interrupted (Ctrl+C).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inside ]; then
    start=$SECONDS
    # iproute2: ip, to bring up the namespace's loopback.
    scripts/install-deps.sh iproute2
    scripts/windows-build.sh deps qt xlsxwriter program
    scripts/build.sh tdsserver >/dev/null
    echo "windows-test: builds took $((SECONDS - start)) s"
    # Root (CI) may make a network namespace; anyone else maps themselves to root in
    # a user namespace for it.
    netns=(unshare -n)
    [ "$(id -u)" -eq 0 ] || netns=(unshare -r -n)
    exec "${netns[@]}" -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside
fi

ip link set lo up
# A Wine prefix of the tests' own, made once; Wine's .NET and HTML engines are not
# wanted (their installers would ask). Set before the trap, whose wineserver -k must
# end this prefix's server and no other.
export WINEPREFIX=$PWD/build/windows/wineprefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
server=build/default/tests/tdsserver/tdsserver
logs=build/windows/test-logs
rm -rf "$logs"
mkdir -p "$logs"
pids=()
stop() {
    wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop EXIT

# Starts a demo server with the further options given, logging to $logs/tdsserver-$1.log,
# and sets $port to where it listens. (Not in a $(...): its process would be the
# subshell's, out of the trap's reach.)
start_server() {
    local log=$logs/tdsserver-$1.log
    shift
    "$server" --port 0 --login demo:demo:DemoAccounts \
        --database DemoAccounts:tests/tdsserver/demo/demo.sql "$@" >"$log" 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
        port=$(sed -n 's/^TDS test server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    cat "$log" >&2
    return 1
}
start_server encrypted --encryption required
ALLOC_TDS_PORT=$port
start_server slow --latency 1000
ALLOC_TDS_SLOW_PORT=$port
export ALLOC_TDS_PORT ALLOC_TDS_SLOW_PORT

start=$SECONDS
if [ ! -d "$WINEPREFIX" ]; then
    wineboot --init >"$logs/wineboot.log" 2>&1
    # One virtual desktop that Wine manages itself: windows are activated and take the
    # keyboard as on Windows, with no window manager on the X display.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f \
        >/dev/null 2>&1
fi
echo "windows-test: Wine ready in $((SECONDS - start)) s"

# One test at a time: the window tests share the desktop, and one would take the
# keyboard from another.
start=$SECONDS
status=0
ctest --preset windows --no-tests=error | tee "$logs/ctest.log" || status=$?
echo "windows-test: tests took $((SECONDS - start)) s"
grep 'tests passed' "$logs/ctest.log" || echo "windows-test: CTest gave no summary"
exit "$status"
