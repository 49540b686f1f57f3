#!/usr/bin/env bash
# tools/check-layout.py on a made-up tree whose answers are known: functions of exactly the
# limit and one line over it (plain, with lambdas, braces in literals, member initializers,
# a template default), a file one line over its limit, and server files that include client
# files. Usage: CheckLayoutTest.sh <check-layout.py>
set -uo pipefail
checker=$1
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/server/core" "$tree/client"

# A function whose body spans `lines` lines, braces included; `inner` is one body line.
function_of() {
  local head=$1 lines=$2 inner=$3
  echo "$head {"
  for ((i = 2; i < lines; i++)); do echo "    $inner"; done
  echo "}"
}
{
  echo '#include "client/shell/Window.h"'
  echo '#include "../../client/service/uSmsCom.h"'
  echo '#include "server/core/Gateway.h"'
  function_of 'int AtTheLimit(int a)' 150 'a += 1;'
  function_of 'int OneOver(int a)' 151 'a += 1;'
  echo 'const char* braces = R"x(}}} {{{ )" )x"; char open = '"'"'{'"'"'; int big = 1'"'"'000;'
  echo 'template <typename T = int, typename = std::enable_if_t<(sizeof(T) > 1)>>'
  function_of 'T Templated(T t)' 151 'auto f = [&](int x) { if (x) { return "}"; } return "{"; };'
  echo 'struct TWidget : TBase<int> {'
  echo '    int count_{0};'
  echo '    std::function<void()> done_ = [] { int unused{1}; };'
  function_of '    TWidget(int a) : count_(a), other_{a}' 151 'count_ += 1;'
  function_of '    TWidget& operator=(const TWidget& other)' 150 'count_ += 1;'
  echo '};'
  echo 'namespace { enum class TKind { A, B }; }'
} >"$tree/server/core/Sample.cpp"
# A product file of 1,601 lines with nothing else to report, and one of 1,600.
for lines in 1600 1601; do
  for ((i = 0; i < lines; i++)); do echo "int value$i = $i;"; done >"$tree/client/Long$lines.cpp"
done
echo '#include "client/shell/Window.h"' >"$tree/client/Allowed.cpp"

output=$(python3 "$checker" --root "$tree" server client)
status=$?
expected="server/core/Sample.cpp:154: function OneOver of 151 lines (at most 150)
server/core/Sample.cpp:307: function Templated of 151 lines (at most 150)
server/core/Sample.cpp:461: function TWidget of 151 lines (at most 150)
server/core/Sample.cpp:1: includes client/shell/Window.h, a file of the client
server/core/Sample.cpp:2: includes ../../client/service/uSmsCom.h, a file of the client
client/Long1601.cpp: file of 1601 lines (at most 1600)"
sorted() { sort <<<"$1"; }
[[ $(sorted "$output") == $(sorted "$expected") ]] ||
  fail "reports differ; got:"$'\n'"$output"$'\n'"expected:"$'\n'"$expected"
((status == 1)) || fail "exit status $status with findings, expected 1"

# Unbalanced braces are reported, not skipped.
printf 'void Open() {\n    if (x) {\n}\n' >"$tree/server/Broken.cpp"
output=$(python3 "$checker" --root "$tree" server/Broken.cpp)
[[ $output == "server/Broken.cpp: can't be read: line 1: a brace that is never closed" ]] ||
  fail "unbalanced braces: $output"

# Nothing to report: exit status 0 and no output.
output=$(python3 "$checker" --root "$tree" client/Long1600.cpp client/Allowed.cpp)
status=$?
[[ -z $output && $status == 0 ]] || fail "a clean tree answered $status: $output"

((failures == 0)) || exit 1
echo "check-layout answers as expected"
