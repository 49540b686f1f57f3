#!/usr/bin/env bash
# The main job: installs and builds, starts the stand-in application server on its demo data,
# then the stand-in host, which loads the plug-in in the messenger mode (mode 0).
# Host options pass through, e.g. `tools/run.sh --mode 2` for the docked menu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YB_BUILD_DIR:-$root/build}
bin="$build/bin"
data=${YB_DEMO_DATA:-$build/demo-data}

"$root/tools/build.sh"

# The server and the plug-in read their port from the mvServer.ini beside them; 8081 keeps
# the demo clear of the privileged default port 81. The data folder goes there too: the
# plug-in starts a server that is not running without arguments, and that server must open
# the demo data, not an empty folder of its own.
# The programs read the file as GBK text, as they write it.
ini="$bin/mvServer.ini"
if ! data_gbk=$(printf '%s' "$data" | iconv -f UTF-8 -t GBK 2>/dev/null); then
  echo "tools/run.sh: the demo data folder $data can't be written in GBK, the encoding of" \
    "$ini; choose another one with YB_DEMO_DATA" >&2
  exit 1
fi
if [[ ! -f "$ini" ]]; then
  printf '[System]\r\nAppServerPort=8081\r\nLogFileDir=logs\r\nDataDir=%s\r\n' "$data_gbk" >"$ini"
elif ! grep -q '^DataDir=' "$ini"; then
  # The file written here holds the section "System" alone: the key goes at its end.
  printf 'DataDir=%s\r\n' "$data_gbk" >>"$ini"
fi

# shellcheck source=tools/start-server.sh
source "$root/tools/start-server.sh"
trap 'if [[ -n ${server_pid:-} ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi' EXIT
start_server "$bin/mvServer" --demo --data "$data"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  # Nobody can type here: without options the host signs the demo administrator in by
  # itself, prints the boxes it meets and ends.
  export QT_QPA_PLATFORM=offscreen
  if (($# > 0)); then
    echo "No display: the host runs offscreen with the options given."
  else
    echo "No display: the host runs offscreen and signs the demo administrator in by itself."
    set -- --quit --close-boxes --step fill:cmbMobile=13800138000 \
      --step fill:edtPassword=demo123 --step press:btnLogin --step menu:帐号/退出
  fi
fi
"$bin/ybhost" --mode 0 "$@"
