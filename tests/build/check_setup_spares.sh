#!/usr/bin/env bash
# The set-up script stops nothing it did not start: servers named like the ones it installs,
# running on their own, are still running after it.
# Usage: check_setup_spares.sh ROOT
set -euo pipefail
root=$1
work=$(mktemp -d /tmp/varn-setup-spares.XXXXXX)
pids=()
names=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# Stand-ins that carry the daemons' names and none of the options a test's own servers use.
for name in ngircd danted tinyproxy microsocks; do
  cp "$(command -v sleep)" "$work/$name"
  "$work/$name" 600 &
  pids+=($!)
  names+=("$name")
done
VARN_TARGETS="${VARN_TARGETS:-x86_64 i686}" "$root/scripts/setup" >/dev/null 2>&1
failed=0
for i in "${!pids[@]}"; do
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then
    echo "FAIL scripts/setup ended a process it did not start: ${names[$i]} (pid ${pids[$i]})"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "ok   scripts/setup left ngircd, danted, tinyproxy and microsocks of others running"
exit "$failed"
