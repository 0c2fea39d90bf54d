#!/usr/bin/env bash
# Starts the bundled server, checks its first line, holds an RPC connection open and a request
# served, then sends SIGTERM (and SIGINT to a second run): each run must exit 0 within 10 s.
set -euo pipefail
server=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local signal=$1
  shift
  "$server" "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  local line=""
  for _ in $(seq 100); do
    line=$(head -n 1 "$work/out")
    [[ -n "$line" ]] && break
    sleep 0.1
  done
  if [[ ! "$line" =~ ^listening\ 127\.0\.0\.1\ ([0-9]+)$ ]]; then
    echo "FAIL: first line \"$line\" (options: $*)"
    kill -KILL "$pid"
    return 1
  fi
  local port=${BASH_REMATCH[1]}
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'getStat()\n' >&3
  local answer=""
  read -r -t 5 answer <&3 || true
  if [[ "$answer" != "OK framesSent="* ]]; then
    echo "FAIL: answer \"$answer\" to getStat (options: $*)"
    kill -KILL "$pid"
    return 1
  fi
  kill "-$signal" "$pid"
  local status=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: still running 10 s after SIG$signal (options: $*)"
    kill -KILL "$pid"
    return 1
  fi
  wait "$pid" || status=$?
  exec 3<&-
  if [[ $status -ne 0 ]]; then
    echo "FAIL: exit status $status after SIG$signal (options: $*)"
    cat "$work/err"
    return 1
  fi
  echo "ok: SIG$signal, options: $*"
}

run TERM
run INT --standard ntsc --rate 25
echo "2 passed, 0 failed"
