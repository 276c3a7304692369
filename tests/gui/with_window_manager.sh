#!/usr/bin/env bash
# Runs a command under a virtual X screen with a window manager (openbox), as a desktop runs the
# program: windows are framed and become active, and the toolkit takes its key bindings from X.
# The screen is ZELVORA_SCREEN pixels (1280x1024 unless set).
# usage: with_window_manager.sh COMMAND [ARGUMENT]...
set -u
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${ZELVORA_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$display_file" \
  >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 50); do
  [[ -s $display_file ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
