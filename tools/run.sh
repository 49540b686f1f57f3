#!/usr/bin/env bash
# The main job: installs, builds and starts the messenger against the stand-in server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YB_BUILD_DIR:-$root/build}

"$root/tools/build.sh"
if [[ -x "$build/host/ybhost" ]]; then
  exec "$build/host/ybhost" "$@"
fi
echo "Built the runtime libraries in $build; the host program is not part of this build yet."
echo "Starting the stand-in server mvServer with the demo data (Ctrl+C stops it)."
exec "$build/server/mvServer" --demo "$@"
