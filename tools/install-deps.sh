#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the project need.
# Idempotent and non-interactive: only missing packages are fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  zlib1g-dev libdeflate-dev libisal-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libfreexl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-wqy-microhei xvfb xauth
  clang-format clang-tidy python3 locales
)

# The main job runs this on every start. A check that found everything installed is kept in a
# stamp holding the list; while the package database is older than the stamp and the list the
# same, nothing has been removed since, and the query (a tenth of a second) is skipped.
status_file=${YB_DPKG_STATUS:-/var/lib/dpkg/status}
stamp="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ybclient/installed-packages"
wanted="${packages[*]}"
if [[ -f $stamp && $stamp -nt $status_file && $(<"$stamp") == "$wanted" ]]; then
  exit 0
fi
remember_installed() {
  { mkdir -p "${stamp%/*}" && printf '%s' "$wanted" >"$stamp"; } 2>/dev/null || true
}

# One query for all of them.
declare -A installed=()
while read -r name status; do
  if [[ $status == "install ok installed" ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [[ -z ${installed[$p]:-} ]]; then missing+=("$p"); fi
done

if ((${#missing[@]} == 0)); then
  remember_installed
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
remember_installed
