#!/usr/bin/env bash
# start_server (tools/start-server.sh) against stand-in servers: one slow to listen, one that
# ends first, one that never listens. Usage: StartServerTest.sh <start-server.sh>
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
stop() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}
# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME/./}"; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Slow to listen: start_server returns once the line is out, not before.
started=$(now_us)
if start_server bash -c 'echo "seeding"; sleep 1.5; echo "mvServer listening on http://127.0.0.1:1/bin"; exec sleep 30' >"$log" 2>&1; then
  took=$(($(now_us) - started))
  ((took >= 1500000)) || fail "returned after $took us, before the listening line"
  grep -q '^seeding$' "$log" && grep -q 'listening on' "$log" || fail "output not passed through: $(cat "$log")"
  kill -0 "$server_pid" 2>/dev/null || fail "the server is not running"
  stop
else
  fail "a server that listens was refused: $(cat "$log")"
fi

# Ends before listening: refused at once with a clear message.
if start_server bash -c 'echo "no data folder" >&2; exit 3' >"$log" 2>&1; then
  fail "a server that ended was taken as listening"
  stop
else
  grep -q 'ended before it listened' "$log" || fail "unclear message: $(cat "$log")"
fi

# Never listens: refused when the time limit is up.
started=$(now_us)
if YB_SERVER_START_LIMIT=1 start_server bash -c 'echo "seeding"; exec sleep 30' >"$log" 2>&1; then
  fail "a server that never listened was taken as listening"
else
  took=$(($(now_us) - started))
  grep -q 'did not listen within 1 s' "$log" || fail "unclear message: $(cat "$log")"
  ((took < 10000000)) || fail "the time limit was not kept: $took us"
fi
stop

((failures == 0)) && echo "passed"
exit $((failures > 0))
