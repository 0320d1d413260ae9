# Shared settings of the project's scripts; sourced, not run.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export VARN_CACHE=${VARN_CACHE:-$HOME/.cache/varn}
export WINEPREFIX=${WINEPREFIX:-$root/.wine}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
