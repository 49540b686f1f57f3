# Sourced by the tools that start the stand-in server (bash).
#
# start_server <program> [arguments...]
#   Starts the server in the background, sets server_pid and returns once the server has
#   printed its "listening" line, passing its output through. Fails with a message when the
#   server ends first or has not listened within YB_SERVER_START_LIMIT seconds (default 30).
start_server() {
  local limit=${YB_SERVER_START_LIMIT:-30}
  local line out
  # The server is the process substitution itself, its output the pipe read here.
  exec {out}< <(exec "$@")
  server_pid=$!
  # In microseconds.
  local deadline=$((${EPOCHREALTIME/./} + limit * 1000000)) left status
  while :; do
    left=$((deadline - ${EPOCHREALTIME/./}))
    status=142
    if ((left > 0)); then
      IFS= read -r -t "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))" -u "$out" line &&
        status=0 || status=$?
    fi
    if ((status != 0)); then
      exec {out}<&-
      # read answers above 128 when its time is up, else at the end of the output.
      if ((status > 128)); then
        echo "$1 did not listen within $limit s" >&2
      else
        echo "$1 ended before it listened" >&2
      fi
      return 1
    fi
    printf '%s\n' "$line"
    [[ $line == *" listening on "* ]] && break
  done
  # The rest of the server's output, for as long as it runs.
  cat <&"$out" &
  exec {out}<&-
}
