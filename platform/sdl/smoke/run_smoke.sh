#!/bin/bash
# Runs pim_sdl_smoke in a virtual X server, photographs the screen and checks that the window shows
# the test pattern, then drives the mouse, keyboard, focus and close box and checks the messages the
# program printed.
#   run_smoke.sh SMOKE_PROGRAM OUTPUT_FOLDER windowed|fullscreen|dialog [CLOSE_HELPER]
# Exit 77 (skipped) when the check needs a window manager and none runs.
set -u

# The virtual X server of its own and the waits are the end-to-end tests' (xvfb_reexec, xvfb_wait_for).
. "$(dirname "$0")/../../../tests/e2e/xvfb_session.sh"
if [ "${1:-}" != --inside ]; then
  export SDL_AUDIODRIVER=dummy
  # The box's Japanese title and text need a UTF-8 locale (a bare environment has none); C.UTF-8
  # is always there.
  export LC_ALL=C.UTF-8
fi
xvfb_reexec "$@"
shift
smoke=$1 out=$2 mode=$3 close_helper=${4:-}
mkdir -p "$out"
log="$out/$mode.log" shot="$out/$mode.png" later="$out/$mode-later.png"
rm -f "$log" "$shot" "$later"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

has_line() { grep -q -- "$1" "$log" 2>/dev/null; }
wait_for_line() {  # pattern, seconds
  xvfb_wait_for "$2" has_line "$1"
}

expect_line() {  # a loaded machine (a build beside the tests) can take seconds to deliver an event
  wait_for_line "$1" 60 || fail "no line '$1' in the program's output"
}

pixel() {  # screenshot, x, y: prints RRGGBB
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#' |
    tr 'a-f' 'A-F'
}

near() {  # RRGGBB, RRGGBB, tolerance per channel
  local a=$1 b=$2 t=$3 i
  for i in 0 2 4; do
    local d=$((16#${a:i:2} - 16#${b:i:2}))
    [ "${d#-}" -le "$t" ] || return 1
  done
}

# Full screen needs a window manager to resize the window; start a small one when it is installed.
if [ "$mode" = fullscreen ] && command -v openbox >/dev/null && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  trap 'kill $wm_pid 2>/dev/null' EXIT
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  # A loaded machine can take seconds to start it.
  xvfb_wait_for 60 wm_up
fi

if [ "$mode" = fullscreen ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "SKIP: full screen needs a window manager to resize the window, and none runs on this display"
  exit 77
fi

flags=()
[ "$mode" = fullscreen ] && flags=(--wide-fullscreen)
[ "$mode" = dialog ] && flags=(--dialog)
# The program's time is only a bound: once the checks are done, SIGTERM ends it in order.
"$smoke" 90 "${flags[@]}" >"$log" 2>&1 &
pid=$!

if ! wait_for_line '^window ' 60; then
  cat "$log"
  echo "FAIL: the program did not open its window"
  kill "$pid" 2>/dev/null
  exit 1
fi

if [ "$mode" = dialog ]; then
  # A question from the presenting thread. Where SDL can show it (zenity, or an X server with core
  # fonts) Return answers Yes; where it cannot, the box answers No and says why on stderr. Either
  # way the main loop must go on taking messages afterwards.
  # xdotool's name search misses a UTF-8 title; the window tree lists it.
  box_window() { xwininfo -root -children 2>/dev/null | grep -F '"確認"' | awk '{print $1}' | head -1; }
  box_or_answer() {
    box=$(box_window)
    [ -n "$box" ] || has_line '^dialog answered'
  }
  xvfb_wait_for 60 box_or_answer
  if [ -n "$box" ]; then
    xdotool windowfocus "$box" key Return
    expect_line '^dialog answered 6$'
  else
    expect_line '^dialog answered 7$'
    grep -q 'message box failed' "$log" || fail "a box that could not be shown was not reported"
  fi
  # The click is for the window under the box: it waits until the box has gone.
  box_gone() { [ -z "$(box_window)" ]; }
  xvfb_wait_for 60 box_gone
  xdotool mousemove 312 134 click 1
  expect_line '^lbutton 200,50 '
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "--- program output"
  cat "$log"
  [ "$failures" -eq 0 ] && echo "all checks passed" && exit 0
  echo "$failures check(s) failed"
  exit 1
fi

# Screen position of a game pixel: the window's origin, then the back buffer's placement in it,
# then the wide mode's own scale and offset.
read -r wx wy ww wh < <(sed -n 's/^window \(-\?[0-9]*\),\(-\?[0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$log" | head -1)
if [ "$mode" = fullscreen ]; then backw=1280 backh=720 pscale=1.2 poffset=160; else backw=800 backh=600 pscale=1 poffset=0; fi
to_screen() {  # game x, game y -> screen x, screen y
  awk -v gx="$1" -v gy="$2" -v wx="$wx" -v wy="$wy" -v ww="$ww" -v wh="$wh" -v bw="$backw" -v bh="$backh" \
    -v ps="$pscale" -v po="$poffset" 'BEGIN {
      s = ww / bw; if (wh / bh < s) s = wh / bh
      if (ww == bw && wh == bh) s = 1
      ox = (ww - bw * s) / 2; oy = (wh - bh * s) / 2
      printf "%d %d\n", wx + ox + (po + gx * ps) * s, wy + oy + gy * ps * s }'
}

# The eight bars, the grey ground, the movie's opaque and half-transparent halves, and the part of
# the movie picture outside its source rectangle, which must not show.
checks=(
  "50 200 FFFFFF 0" "150 200 FFFF00 0" "250 200 00FFFF 0" "350 200 00FF00 0"
  "450 200 FF00FF 0" "550 200 FF0000 0" "650 200 0000FF 0" "750 200 000000 0"
  "50 550 404040 0" "630 465 8000FF 0" "690 465 A02020 3" "740 470 404040 0" "610 525 404040 0"
)
# The picture is judged once the screen shows it all: a busy machine can take seconds to draw it, or
# to make the window full screen.
pattern_shown() {
  local c gx gy want tolerance sx sy
  import -window root "$shot"
  for c in "${checks[@]}"; do
    read -r gx gy want tolerance <<<"$c"
    read -r sx sy < <(to_screen "$gx" "$gy")
    near "$(pixel "$shot" "$sx" "$sy")" "$want" "$tolerance" || return 1
  done
}
xvfb_wait_for 60 pattern_shown
for c in "${checks[@]}"; do
  read -r gx gy want tolerance <<<"$c"
  read -r sx sy < <(to_screen "$gx" "$gy")
  got=$(pixel "$shot" "$sx" "$sy")
  near "$got" "$want" "$tolerance" || fail "game pixel $gx,$gy (screen $sx,$sy) is $got, not $want"
done

# The square moves between the two pictures.
square_x() {
  read -r sx sy < <(to_screen 0 500)
  read -r ex _ < <(to_screen 800 500)
  convert "$1" -crop "$((ex - sx))x1+$sx+$sy" +repage -depth 8 txt:- | grep -i 'FF8000' | head -1 | cut -d, -f1
}
# The second picture is taken once the square has left the first one's place.
first=$(square_x "$shot")
square_moved() {
  import -window root "$later"
  [ "$(square_x "$later")" != "$first" ]
}
if [ -n "$first" ]; then xvfb_wait_for 60 square_moved; else import -window root "$later"; fi
second=$(square_x "$later")
[ -n "$first" ] || fail "no orange square in the first picture"
[ -n "$first" ] && [ "$first" = "$second" ] && fail "the square did not move ($first)"

# Input: clicks land at back-buffer coordinates, the wheel gives notches of 120, keys their codes.
if [ "$mode" = fullscreen ]; then click=(400 300) want_click="640,360"; else click=(100 50) want_click="100,50"; fi
read -r sx sy < <(to_screen "${click[0]}" "${click[1]}")
xdotool mousemove "$sx" "$sy" click 1
expect_line "^lbutton $want_click cursor $want_click\$"
if [ "$mode" = windowed ]; then
  read -r sx sy < <(to_screen 700 500)
  xdotool mousemove "$sx" "$sy" click 3
  expect_line '^rbutton 700,500 '
  xdotool click 4
  expect_line '^wheel 120$'
  xdotool click 5
  expect_line '^wheel -120$'
  xdotool key a
  expect_line '^keyup 0x41$'
  xdotool key Escape
  expect_line '^keyup 0x1B$'
fi

# Activation follows the keyboard focus.
expect_line '^activate active=1 minimized=0$'
wid=$(xdotool search --name '^pim smoke$' | head -1)
root=$(xwininfo -root | awk '/Window id/ {print $4}')
xdotool windowfocus "$root"
expect_line '^activate active=0 minimized=0$'
xdotool windowfocus "$wid"
for _ in $(seq 100); do
  [ "$(grep -c '^activate active=1' "$log")" -ge 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^activate active=1' "$log")" -ge 2 ] || fail "no second activation after the focus came back"

# The close box reaches the program as a message, and the program is still running after it.
if [ -n "$close_helper" ]; then
  "$close_helper" "$wid"
  expect_line '^close box$'
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "the program ended on the close box"
fi

kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
grep -q '^presented [1-9][0-9]* lost 0$' "$log" || fail "frames were not presented"

echo "--- program output"
cat "$log"
echo "--- screenshots: $shot $later"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
