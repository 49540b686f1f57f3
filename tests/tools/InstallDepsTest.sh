#!/usr/bin/env bash
# install-deps.sh against a stand-in package database: the query runs when nothing was
# checked yet and after the database changed, not in between; a missing package is
# installed. Usage: InstallDepsTest.sh <install-deps.sh>
set -uo pipefail
script=$1
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/cache"
# dpkg-query answers every package installed but those named in $work/missing, and logs.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo query >>"$FAKE_LOG"
shift 2  # -W -f=...
for p in "$@"; do
  if grep -qx "$p" "$FAKE_MISSING" 2>/dev/null; then echo "$p unknown ok not-installed"; else echo "$p install ok installed"; fi
done
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
FAKE
printf '#!/usr/bin/env bash\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" YB_DPKG_STATUS="$work/status"
export FAKE_LOG="$work/log" FAKE_MISSING="$work/missing"
touch -d '1 minute ago' "$work/status"
queries() { grep -c '^query$' "$FAKE_LOG" 2>/dev/null || true; }
run() { bash "$script" >/dev/null 2>&1 || fail "install-deps.sh failed ($1)"; }

run "first check"
[[ $(queries) == 1 ]] || fail "the first run made $(queries) queries, not 1"
run "second check"
[[ $(queries) == 1 ]] || fail "an unchanged database was queried again"
echo libsqlite3-dev >"$work/missing"
touch "$work/status"
run "after a removal"
[[ $(queries) == 2 ]] || fail "a changed database was not queried"
grep -q 'apt-get install .*libsqlite3-dev' "$FAKE_LOG" || fail "the missing package was not installed: $(cat "$FAKE_LOG")"
exit $((failures > 0))
