#!/bin/bash
# The sample game in full screen in the real SDL program under a virtual X server with a window
# manager: Alt+Tab, held as a player does and typed quickly, must leave the game in full screen and
# shown (the key filter swallows it), on the title and while the full-screen movie plays, which sets
# the key lock.
#   full_screen_window.sh ENGINE GAME_FOLDER ODNPACK OUT_FOLDER
set -u
. "$(dirname "$0")/xvfb_session.sh"

export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2 odnpack=$3 out=$4
mkdir -p "$out"
rm -f "$out"/full-*.png "$out"/full-screen-window.log
log="$out/full-screen-window.log"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

xvfb_start_session "$game_source"
# A first run writes the settings file; its full-screen byte (offset 66) is then turned on: the byte
# is stored XORed with a key, so flipping its lowest bit turns the stored 0 into 1.
xvfb_start_engine "$log"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
pid=
settings="$game/data/System.odn"
[ -s "$settings" ] || { echo "FAIL: the first run wrote no settings file"; exit 1; }
byte=$(od -An -tu1 -j66 -N1 "$settings" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$settings" bs=1 seek=66 conv=notrunc status=none

# "full" when the window is mapped, shown and full screen; otherwise what it is.
window_state() {
  local map state
  map=$(xwininfo -id "$wid" 2>/dev/null | awk '/Map State/ {print $3}')
  state=$(xprop -id "$wid" _NET_WM_STATE 2>/dev/null)
  if [ "$map" = IsViewable ] && [[ "$state" == *_NET_WM_STATE_FULLSCREEN* ]] && [[ "$state" != *_NET_WM_STATE_HIDDEN* ]]; then
    echo full
  else
    echo "map state $map, $state"
  fi
}
is_full_screen() { [ "$(window_state)" = full ]; }
# Waits until the window is in full screen: on two busy cores the engine can take many seconds to get
# there. Fails after 60 s.
wait_full_screen() { xvfb_wait_for 60 is_full_screen; }
shot() {  # name: the whole screen into full-NAME.png
  import -window root "$out/full-$1.png"
}
# The screen, which the game fills in full screen, scaled back to the game's 800 x 600.
game_shot() {  # name: into full-NAME-game.png
  import -window root -resize '800x600!' "$out/full-$1-game.png"
}
game_pixel() {  # name, x, y: the colour of a game pixel of full-NAME-game.png
  convert "$out/full-$1-game.png" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}
# A page waits for a click once its text has all come in, and says so with the bobbing triangle in the
# corner of the message window.
page_waits() {  # name
  game_shot "$1"
  [ "$(convert "$out/full-$1-game.png" -crop 24x26+710+544 +repage -colorspace gray -threshold 80% \
    -format '%[fx:int(mean*624)]' info: 2>/dev/null)" -gt 20 ]
}
near_colour() {  # name, x, y, r, g, b: the game pixel of full-NAME-game.png is within 12 levels of it
  local r g b
  read -r r g b < <(convert "$out/full-$1-game.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info: 2>/dev/null)
  [ -n "$b" ] && [ $((r > $4 ? r - $4 : $4 - r)) -le 12 ] && [ $((g > $5 ? g - $5 : $5 - g)) -le 12 ] &&
    [ $((b > $6 ? b - $6 : $6 - b)) -le 12 ]
}
# The title has come in when the start button's frame and fill have their full colours (the stars
# above it twinkle, so the screen never stands still).
title_shown() { game_shot title && near_colour title 60 314 168 188 248 && near_colour title 100 314 31 39 82; }
# The first page's click is taken once the page no longer waits for one: the small movie and its wait.
page_gone() { ! page_waits small; }
full_movie_shown() { game_shot movie && [ "$(game_pixel movie 600 40)" != "$(game_pixel between 600 40)" ]; }
alt_tab() {  # how: held (Alt down for a second, Tab tapped in it) or quick (both typed at once)
  if [ "$1" = held ]; then
    xdotool keydown alt
    sleep 0.5
    xdotool key --delay 250 Tab
    sleep 0.5
    xdotool keyup alt
  else
    xdotool key --delay 10 alt+Tab
  fi
  sleep 1
}
check_alt_tab() {  # moment: each way of typing Alt+Tab leaves the game in full screen
  local how now
  for how in held quick; do
    alt_tab "$how"
    now=$(window_state)
    echo "$1, Alt+Tab $how: $now"
    [ "$now" = full ] || fail "Alt+Tab ($how) $1 left full screen: $now"
    # Whatever happened, the next check starts from full screen again.
    [ "$now" = full ] || { xdotool windowactivate --sync "$wid" 2>/dev/null; sleep 1; }
  done
}

# The title in full screen.
xvfb_start_engine "$log"
wait_full_screen || { cat "$log"; echo "FAIL: the game did not start in full screen: $(window_state)"; exit 1; }
xvfb_wait_for 60 title_shown || echo "note: the title did not come in"
shot title
check_alt_tab "on the title"
shot title-after

# The full-screen movie: a copy of the game whose system scripts go straight to the movie scene; its
# second page's click starts it.
kill -TERM "$pid"
wait "$pid" 2>/dev/null
pid=
printf '@script 0\n%%LoadAdvScript(11);\n@script 1\n%%LoadAdvScript(11);\n' >"$game/start.txt"
"$odnpack" script "$game/data02.odn" "$game/start.txt" >/dev/null || { echo "FAIL: odnpack"; exit 1; }
xvfb_start_engine "$log"
wait_full_screen || { cat "$log"; echo "FAIL: the movie scene did not start in full screen: $(window_state)"; exit 1; }
# Each click waits until the page waits for it; the second one's movie is shown before the checks.
xvfb_wait_for 120 page_waits page || echo "note: the first page never waited for a click"
xdotool click 1
xvfb_wait_for 60 page_gone || echo "note: the first page did not take its click"
xvfb_wait_for 120 page_waits between || echo "note: the page after the small movie never waited for a click"
xdotool click 1
xvfb_wait_for 60 full_movie_shown || echo "note: the full-screen movie did not show"
check_alt_tab "in the movie scene"
shot movie-after

kill -0 "$pid" 2>/dev/null || fail "the engine ended"
echo "--- engine output"
cat "$log"
echo "--- screenshots in $out: $(cd "$out" && ls full-*.png | tr '\n' ' ')"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
