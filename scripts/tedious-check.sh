#!/usr/bin/env bash
# Runs tedious, an independent TDS client, at the version pinned in tests/tedious
# (installed there from the npm registry by its lock file), against the TDS test
# server built by scripts/build.sh (built here first when missing). The check starts
# its own servers on free loopback ports; it ends with "N passed, N failed" and exits
# non-zero on a failure. Installs Debian's npm (with Node.js) when the machine has no npm.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v npm >/dev/null || scripts/install-deps.sh npm
server=build/default/tests/tdsserver/tdsserver
[ -x "$server" ] || scripts/build.sh tdsserver
# Installed again only when the lock file changed since the last install.
if ! [ tests/tedious/node_modules/.package-lock.json -nt tests/tedious/package-lock.json ]; then
    npm ci --prefix tests/tedious --no-audit --no-fund --loglevel=error >/dev/null
fi
exec node tests/tedious/check.js "$server"
