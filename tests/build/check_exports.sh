#!/usr/bin/env bash
# Fails when the program does not export each name given after the program, by that exact
# name (no stdcall decoration, no C++ mangling).
set -euo pipefail
objdump=$1 exe=$2
shift 2
names=$("$objdump" -p "$exe" |
  awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && NF==0{on=0} on{print $NF}')
missing=0
for name in "$@"; do
  grep -qx -- "$name" <<<"$names" || { echo "not exported: $name"; missing=1; }
done
((missing == 0)) && echo "exported: $*"
exit $missing
