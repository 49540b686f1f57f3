#!/usr/bin/env bash
# Refreshes the pictures in docs/screenshots/: the stand-in server on fresh demo data, then
# the host offscreen through the sign-in, the messenger with its send window and SMS-group
# console, its surveys (list, results, draw) and filed customers, the tool window after the ERP
# sign-in, and the docked menu's address book, groups, templates, signatures, schedule and
# recharge. Every window and dialog the host meets is saved as <objectName>.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YB_BUILD_DIR:-$root/build}
bin="$build/bin"
out=${1:-$root/docs/screenshots}

[[ -x "$bin/ybhost" && -x "$bin/mvServer" ]] || "$root/tools/build.sh"

work=$(mktemp -d)
# The server and the plug-in read their port from the mvServer.ini beside them.
if [[ ! -f "$bin/mvServer.ini" ]]; then
  printf '[System]\r\nAppServerPort=8081\r\nLogFileDir=logs\r\n' >"$bin/mvServer.ini"
fi
# The server and the plug-in meet through their own runtime and settings folders.
export YB_RUNTIME_DIR="$work/runtime" YB_REGISTRY_DIR="$work/registry" QT_QPA_PLATFORM=offscreen
mkdir -p "$YB_RUNTIME_DIR" "$YB_REGISTRY_DIR"
# shellcheck source=tools/start-server.sh
source "$root/tools/start-server.sh"
trap 'if [[ -n ${server_pid:-} ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
start_server "$bin/mvServer" --demo --data "$work/data"

mkdir -p "$out"
"$bin/ybhost" --mode 0 --quit --close-boxes --screenshots "$out" \
  --step fill:cmbMobile=13800138000 --step fill:edtPassword=demo123 --step press:btnLogin \
  --step press:btnSend --step press:btnClose --step menu:短信应用/电网 --step press:btnDefaultSMS \
  --step press:btnClose --step menu:帐号/退出
"$bin/ybhost" --mode 0 --quit --close-boxes --screenshots "$out" \
  --step fill:cmbMobile=13800138000 --step fill:edtPassword=demo123 --step press:btnLogin \
  --step menu:短信应用/短信调查 --step press:btnResult --step press:btnClose \
  --step press:btnAward --step press:btnClose --step press:btnClose \
  --step menu:帮助/客户报备 --step press:btnClose --step menu:帐号/退出
"$bin/ybhost" --mode 1 --quit --close-boxes --screenshots "$out" \
  --erp-user 00001 --erp-password erp123 \
  --step fill:edtDBUser=00001 --step fill:edtDBPassword=erp123 --step press:btnLogin
"$bin/ybhost" --mode 2 --quit --close-boxes --screenshots "$out" \
  --step menu:短信应用/日程管理 --step fill:cmbMobile=13800138000 --step fill:edtPassword=demo123 \
  --step press:btnLogin --step press:btnNewNotify
for item in 通讯录管理/通讯录 通讯录管理/分组管理 帐号管理/短信模板 帐号管理/短信签名; do
  "$bin/ybhost" --mode 2 --quit --close-boxes --screenshots "$out" \
    --step "menu:$item" --step fill:cmbMobile=13800138000 --step fill:edtPassword=demo123 \
    --step press:btnLogin --step press:btnClose
done
"$bin/ybhost" --mode 2 --quit --close-boxes --screenshots "$out" \
  --step menu:帐号管理/帐号充值 --step fill:cmbMobile=13800138000 --step fill:edtPassword=demo123 \
  --step press:btnLogin
