#!/usr/bin/env bash
# Fails when the program imports a library that a plain Windows installation does not have.
set -euo pipefail
objdump=$1 exe=$2
dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/{print tolower($3)}' | sort -u)
[ -n "$dlls" ] || { echo "no imports read from $exe"; exit 1; }
bad=0
for d in $dlls; do
  case $d in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|comctl32.dll|\
    comdlg32.dll|winmm.dll|ws2_32.dll|shlwapi.dll|msimg32.dll|version.dll|imm32.dll|msvcrt.dll|\
    api-ms-win-*) ;;
    *) echo "imports $d"; bad=1 ;;
  esac
done
((bad == 0)) && echo "system imports only: $(echo $dlls | tr '\n' ' ')"
exit $bad
