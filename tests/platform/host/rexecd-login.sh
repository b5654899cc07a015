#!/usr/bin/env bash
# Logs in through Debian's own remote execution daemon on loopback, with a right and a wrong
# password, inside a network and mount namespace of its own: the daemon's port and the password
# file it checks (a copy in which root's password is known) exist only in there.
#
#   rexecd-login.sh PROBE BUILD_DIR     (exit 77: skipped)
set -euo pipefail
probe=$1
build=$2
daemon=${VELDRUN_REXECD:-}
for candidate in /usr/sbin/in.rexecd "$build/rexecd/usr/sbin/in.rexecd" \
  "$build/../build/rexecd/usr/sbin/in.rexecd"; do
  [ -n "$daemon" ] || { [ -x "$candidate" ] && daemon=$candidate; } || true
done
if [ -z "$daemon" ]; then
  echo "skipped: no in.rexecd (scripts/fetch-rexecd puts one in the build directory)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! unshare -n -m true 2>/dev/null; then
  echo "skipped: needs root to make a network and mount namespace"
  exit 77
fi
for tool in socat openssl ip; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export probe daemon work
unshare -n -m bash -euo pipefail -c '
  ip link set lo up
  hash=$(openssl passwd -6 right-password)
  awk -F: -v h="$hash" "BEGIN { OFS = \":\" } \$1 == \"root\" { \$2 = h } { print }" \
    /etc/shadow > "$work/shadow"
  mount --bind "$work/shadow" /etc/shadow
  socat TCP4-LISTEN:512,bind=127.0.0.1,reuseaddr,fork EXEC:"$daemon",nofork 2>/dev/null &
  socat_pid=$!
  trap "kill \$socat_pid 2>/dev/null" EXIT
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/512) 2>/dev/null && break
    sleep 0.1
  done
  out=$("$probe" 127.0.0.1 512 root right-password "echo hello; echo trouble >&2")
  expected=$(printf "hello\n--aux--\ntrouble")
  if [ "$out" != "$expected" ]; then
    echo "right password: got [$out]"; exit 1
  fi
  start=$(date +%s)
  if "$probe" 127.0.0.1 512 root wrong-password "echo hello" > "$work/wrong" 2>&1; then
    echo "wrong password was accepted"; exit 1
  fi
  if [ $(( $(date +%s) - start )) -gt 10 ]; then
    echo "wrong password took too long to fail"; exit 1
  fi
  # The server start through the service: the directory and the user name reach the remote
  # shell quoted, so neither can add a command of its own.
  dir="$work/it'"'"'s here"
  mkdir -p "$dir"
  printf "#!/bin/sh\necho \"\$@\" > \"%s/args\"\nprintf \"+Go\\r\\n\"\nsleep 1\n" "$work" > "$dir/ferrant"
  chmod 755 "$dir/ferrant"
  user="x; touch $work/injected; '"'"'"
  FERRANT_PATH="$dir" "$probe" --server 127.0.0.1 root right-password "$user" > "$work/status"
  if [ "$(cat "$work/status")" != "status 0" ] || [ -e "$work/injected" ] ||
     [ "$(cat "$work/args")" != "-s -remoteuser $user" ]; then
    echo "server start: $(cat "$work/status"), args [$(cat "$work/args" 2>/dev/null)]"; exit 1
  fi
  echo "right and wrong password behave, and the server starts with quoted values"
'
