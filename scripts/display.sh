# Starts Xvfb on a free display when no display is set; sourced. Sets DISPLAY and
# varn_xvfb_pid (empty when an existing display is used). The server chooses its display
# number itself (-displayfd), so lock files left by a server that was killed never make it
# give up; its messages go to varn_xvfb_log.
varn_xvfb_pid=
varn_xvfb_log=
if [ -z "${DISPLAY:-}" ]; then
  varn_xvfb_log=$(mktemp /tmp/varn-xvfb.XXXXXX)
  varn_display_file=$(mktemp /tmp/varn-display.XXXXXX)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$varn_display_file" </dev/null >"$varn_xvfb_log" 2>&1 &
  varn_xvfb_pid=$!
  # The number is written once the server accepts connections.
  for _ in $(seq 600); do
    [ -s "$varn_display_file" ] && break
    kill -0 "$varn_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  varn_display=$(head -n 1 "$varn_display_file" | tr -dc 0-9)
  rm -f "$varn_display_file"
  if [ -n "$varn_display" ] && kill -0 "$varn_xvfb_pid" 2>/dev/null; then
    export DISPLAY=:$varn_display
  else
    echo "Xvfb did not start:" >&2
    cat "$varn_xvfb_log" >&2
    varn_xvfb_pid=
  fi
fi
