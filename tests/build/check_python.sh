#!/usr/bin/env bash
# Fails when pyflakes finds a fault in one of the project's Python files: a name used but never
# bound (a lost import), an import or a variable left unused, a redefinition.
# Usage: check_python.sh ROOT
set -euo pipefail
root=$1
command -v pyflakes3 >/dev/null || { echo "FAIL pyflakes3 is not installed (scripts/setup installs it)"; exit 1; }
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.py')
else
  mapfile -t files < <(find . -name '*.py' -not -path './build*' -not -path './.wine/*' | sort)
fi
((${#files[@]})) || { echo "FAIL no Python files found under $root"; exit 1; }
if pyflakes3 "${files[@]}"; then
  echo "ok   pyflakes found nothing in ${#files[@]} Python files"
else
  echo "FAIL pyflakes (above)"
  exit 1
fi
