#!/usr/bin/env bash
# Installs what is missing, configures and builds the project into build/ (or $YB_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YB_BUILD_DIR:-$root/build}

"$root/tools/install-deps.sh"
type=${YB_BUILD_TYPE:-RelWithDebInfo}
# A configured tree is configured again by the build itself whenever its CMake files change;
# configuring it here each time would only add to every start of the main job.
if [[ ! -f "$build/build.ninja" ]] ||
  ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
# Ninja itself: going through `cmake --build` costs the main job another process start.
ninja -C "$build" -j "$(nproc)"
