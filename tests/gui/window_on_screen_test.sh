#!/usr/bin/env bash
# The real program under a virtual X screen with a window manager (openbox), as a user starts
# it: the window and its frame, as the X server sees them in screen pixels, lie whole on the
# screen; the window opens at its designed place (537, 134) where that fits, against the right
# edge where it does not, and no larger than the screen, its client area scrolling, where the
# screen is small for its scale.
# usage: window_on_screen_test.sh EXECUTABLE
set -u
here=$(dirname "$0")
title='Zelvora v1.2 - Quorvel'

# Waits until the window manager has framed the window and it has stayed where it is for half a
# second, then prints its client area and frame extents: x y width height left right top bottom.
settled_geometry() {
  local previous="" now="" window extents
  for _ in $(seq 1 60); do
    sleep 0.25
    window=$(xwininfo -name "$title" 2>/dev/null) || continue
    extents=$(xprop -name "$title" _NET_FRAME_EXTENTS 2>/dev/null |
      grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+')
    [[ -n $extents ]] || continue
    now="$(awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF}
                /Height:/{h=$NF} END{print x, y, w, h}' <<<"$window") ${extents//,/}"
    if [[ $now == "$previous" ]]; then
      echo "$now"
      return 0
    fi
    previous=$now
    sleep 0.25
  done
  return 1
}

# Under the window manager: starts the program at SCALE on a screen of WIDTH x HEIGHT and
# checks its place, EXPECTED being "designed", "right edge" or "smaller".
measure() {
  local exe=$1 width=$2 height=$3 scale=$4 expected=$5 failures=0 geometry
  fail() {
    echo "FAIL: ${width}x${height} at $scale: $*"
    failures=$((failures + 1))
  }
  QT_SCALE_FACTOR=$scale "$exe" >/dev/null 2>&1 &
  local app=$!
  if ! geometry=$(settled_geometry); then
    fail "the window never settled in a frame"
  else
    read -r x y w h left right top bottom <<<"$geometry"
    local fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    echo "${width}x${height} at ${scale}: window ${w}x${h} at ($x, $y), frame ${fw}x${fh} at ($fx, $fy)"
    ((fx >= 0 && fy >= 0 && fx + fw <= width && fy + fh <= height)) ||
      fail "the frame ${fw}x${fh} at ($fx, $fy) is not whole on the screen"
    case $expected in
      designed) ((fx == 537 && fy == 134)) || fail "the frame is not at the designed place" ;;
      "right edge")
        ((fx + fw == width && fy == 134)) ||
          fail "the frame ends at x $((fx + fw)), top $fy, not at the right edge $width, top 134"
        ;;
      smaller)
        # 784 x 562 is the client area's designed size in the window's own pixels.
        local designed_w designed_h
        designed_w=$(awk -v s="$scale" 'BEGIN{printf "%d", 784 * s}')
        designed_h=$(awk -v s="$scale" 'BEGIN{printf "%d", 562 * s}')
        ((w < designed_w && h < designed_h)) ||
          fail "the window is ${w}x${h}, not smaller than ${designed_w}x${designed_h}"
        ;;
    esac
  fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  return $((failures > 0))
}

if [[ ${1:-} == --measure ]]; then
  shift
  measure "$@"
  exit
fi

exe=$1
failed=0
for screen in "1400 900 1 designed" "1280 1024 1 right-edge" "1024 768 1 right-edge" \
  "1024 768 1.5 smaller"; do
  read -r width height scale expected <<<"$screen"
  ZELVORA_SCREEN=${width}x$height bash "$here/with_window_manager.sh" \
    bash "$0" --measure "$exe" "$width" "$height" "$scale" "${expected/-/ }" || failed=$((failed + 1))
done
if ((failed > 0)); then
  echo "$failed screen(s) failed"
  exit 1
fi
