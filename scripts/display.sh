# Starts Xvfb on a free display when no display is set; sourced. Sets DISPLAY and
# varn_xvfb_pid (empty when an existing display is used).
varn_xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    varn_xvfb_pid=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    if kill -0 "$varn_xvfb_pid" 2>/dev/null; then export DISPLAY=:$n; break; fi
    varn_xvfb_pid=
  done
fi
