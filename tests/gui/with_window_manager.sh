#!/bin/sh
# with_window_manager.sh COMMAND...: runs COMMAND on the X display in DISPLAY (a virtual one, from
# xvfb-run) under the openbox window manager, so that windows are framed, placed and activated
# as on a desktop. Exits with COMMAND's status.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox has taken the display once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "openbox did not start" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
