#!/bin/bash
# Plays the sample game in the real SDL program under a virtual X server with a window manager, as a
# player would: starts from the title menu, clicks through its first pages, holds Ctrl, presses the close box, and photographs the
# window on the way. Each page is waited for until the window shows it: the game area matches the
# headless golden of that page loosely (e2e_compare_screen), and a page never reached fails the test.
#   real_window.sh ENGINE GAME_FOLDER GOLDEN_FOLDER OUT_FOLDER COMPARE CLOSE_HELPER [PAGE...]
# PAGE is the name of a golden (without .png). The screenshots are kept in OUT_FOLDER.
set -u
. "$(dirname "$0")/xvfb_session.sh"

export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2 goldens=$3 out=$4 compare=$5 close_helper=$6
shift 6
pages=("$@")
mkdir -p "$out"
rm -f "$out"/real-*.png "$out"/real-window.log
log="$out/real-window.log"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The text rectangle of the message window, which the comparison leaves out (real glyphs there).
text_box=40,470,706,108

xvfb_start_session "$game_source" || fail "openbox did not start"
xvfb_start_engine "$log"
read -r ww wh < <(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
echo "window $wid at $gx,$gy, $ww x $wh"
[ "$ww" = 800 ] && [ "$wh" = 600 ] || fail "the game area is $ww x $wh, not 800 x 600"

shot() {  # name: photographs the screen into real-NAME-screen.png
  import -window root "$out/real-$1-screen.png"
}
crop() {  # name: the game area of real-NAME-screen.png into real-NAME.png
  "$compare" --crop "$out/real-$1-screen.png" "$gx" "$gy" "$out/real-$1.png"
}

# Waits until the window shows the golden page with all its text: the picture matches and the text's ink
# is the same in two screenshots in a row (the reveal has ended). At most `seconds` seconds.
wait_for_page() {  # golden, seconds
  local name=$1 deadline=$((SECONDS + $2)) result ink last_ink=none
  while [ $SECONDS -lt $deadline ]; do
    shot "$name"
    if result=$("$compare" "$out/real-$name-screen.png" "$goldens/$name.png" "$gx" "$gy" --text "$text_box" \
      --out "$out/real-$name.png"); then
      ink=$(sed -n 's/.*text ink=\([0-9]*\).*/\1/p' <<<"$result")
      if [ "$ink" = "$last_ink" ]; then
        echo "$name: $result"
        rm -f "$out/real-$name-screen.png"
        return 0
      fi
      last_ink=$ink
    else
      last_ink=none
    fi
    sleep 0.5
  done
  echo "$name: $result"
  return 1
}

# Without a GPU device any OpenGL here is Mesa drawing on the CPU, a thread per core for every frame:
# the engine must present through SDL's software renderer and never load it.
no_gpu_device() {
  ! compgen -G '/dev/dri/*' >/dev/null && ! compgen -G '/dev/nvidia*' >/dev/null
}

last=
for page in "${pages[@]}"; do
  if wait_for_page "$page" 120; then
    last=$page
    if [ "$page" = title ] && no_gpu_device && grep -qE '_dri\.so|libLLVM' "/proc/$pid/maps"; then
      fail "the engine loaded a CPU-drawn OpenGL on a machine without a GPU device: $(grep -oE '[^/]*(_dri\.so|libLLVM)[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
    fi
    if [ "$page" = title ]; then
      # The title is a menu: the pointer over its start button lights it (the golden of the lit
      # title), and a click on it starts the scene.
      xdotool mousemove $((gx + 135)) $((gy + 314)) mousemove_relative 1 0
      lit= deadline=$((SECONDS + 60))
      while [ $SECONDS -lt $deadline ]; do
        shot title-lit
        if result=$("$compare" "$out/real-title-lit-screen.png" "$goldens/title-start-lit.png" "$gx" "$gy" \
          --text "$text_box" --out "$out/real-title-lit.png"); then
          lit=yes
          break
        fi
        sleep 0.3
      done
      echo "title-start-lit: $result"
      rm -f "$out/real-title-lit-screen.png"
      [ -n "$lit" ] || fail "the start button did not light under the pointer (see $out/real-title-lit.png)"
      click_game 136 314
    else
      click_game 400 300
    fi
  else
    fail "the window never showed the page of the golden $page (the last screenshot is $out/real-$page.png)"
    break
  fi
done

# Ctrl held fast-forwards the text; afterwards the window shows something past the last page, which
# a busy machine may take a while to draw.
sleep 0.5
xdotool keydown Control_L
sleep 0.6
xdotool keyup Control_L
still_last() {
  shot after-ctrl
  crop after-ctrl
  [ -n "$last" ] && "$compare" "$out/real-after-ctrl-screen.png" "$goldens/$last.png" "$gx" "$gy" --text "$text_box"
}
deadline=$((SECONDS + 60))
while still_last && [ $SECONDS -lt $deadline ]; do sleep 0.3; done
if still_last; then
  fail "the window still shows $last after Ctrl was held"
fi
rm -f "$out/real-after-ctrl-screen.png"
kill -0 "$pid" 2>/dev/null || fail "the engine ended during the Ctrl fast-forward"

# The close box asks whether to quit in the game's own box; the window stays until the player
# answers, and "yes" ends the engine normally (exit code 0, settings and read marks written).
rm -f "$game/data/System.odn"
"$close_helper" "$wid" || fail "the close request could not be sent"
# The box's top edge crosses the screen at game row 252, in the light blue of its frame.
edge= deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  shot confirm
  edge=$(convert "$out/real-confirm-screen.png" -format "%[pixel:p{$((gx + 10)),$((gy + 252))}]" info: 2>/dev/null)
  [ "$edge" = "srgb(170,190,250)" ] && break
  sleep 0.3
done
[ "$edge" = "srgb(170,190,250)" ] || fail "the close box drew no confirm box (game row 252 is $edge)"
kill -0 "$pid" 2>/dev/null || fail "the engine ended on the close box before the answer"
# Hovering yes lights it (orange); clicking it quits. The pointer is nudged after its warp, as
# click_game does, and the click waits until the box shows the pointer over yes.
xdotool mousemove $((gx + 294)) $((gy + 317)) mousemove_relative 1 0
yes_lit() {
  shot confirm-yes
  [ "$(convert "$out/real-confirm-yes-screen.png" -format "%[pixel:p{$((gx + 250)),$((gy + 312))}]" info: \
    2>/dev/null)" = "srgb(240,170,90)" ]
}
xvfb_wait_for 60 yes_lit || echo "note: yes did not light under the pointer"
click_game 295 317
status=
engine_ended() { ! kill -0 "$pid" 2>/dev/null; }
xvfb_wait_for 60 engine_ended
if kill -0 "$pid" 2>/dev/null; then
  fail "the engine did not end after yes"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
else
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "the engine ended with $status after yes, not 0"
  [ -f "$game/data/System.odn" ] || fail "the settings file was not written at the end"
fi
pid=

echo "--- engine output"
cat "$log"
echo "--- screenshots in $out: $(cd "$out" && ls real-*.png | tr '\n' ' ')"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
