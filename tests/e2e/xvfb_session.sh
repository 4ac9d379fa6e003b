# Sourced by the scripts that drive the real SDL program: a virtual X server of its own with a window
# manager, a copy of the game folder to play, and the engine's window found and clicked in game
# coordinates. xvfb_start_engine sets `pid`; a caller that ends the engine itself clears it.

# Runs the calling script again under a virtual X server of its own, with --inside before its
# arguments; inside (the first argument is --inside) it returns, and the caller shifts that away.
xvfb_reexec() {
  [ "${1:-}" = --inside ] && return 0
  # A private runtime folder: the single-instance lock must not meet another run's.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  # A random first display number: xvfb-run -a takes the first free one from there, and two runs
  # that start at once from the same number can both take it.
  exec xvfb-run -a -n $((100 + RANDOM % 30000)) -s "-screen 0 1024x768x24" "$0" --inside "$@"
}

# The moment of each step, so that a failure on a busy machine shows where the time went.
log() { echo "[$SECONDS s] $*"; }

# Ends the script as failed, with what the engine wrote ($game/engine.log).
xvfb_fail() {
  log "FAIL: $*"
  echo "--- engine output"
  cat "$game/engine.log"
  exit 1
}

xvfb_cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  kill "$wm_pid" 2>/dev/null
  rm -rf "$game" "$XDG_RUNTIME_DIR"
}

# Starts openbox (wm_pid), copies the game folder $1 into a new folder `game` (the engine writes its
# settings there), and cleans up on exit with xvfb_cleanup. Fails when openbox did not come up.
xvfb_start_session() {
  local wm_log
  wm_log=$(mktemp)
  openbox >"$wm_log" 2>&1 &
  wm_pid=$!
  game=$(mktemp -d)
  trap xvfb_cleanup EXIT
  cp -r "$1"/. "$game"/
  # A loaded machine (the sanitizer build runs its tests in parallel) can take seconds to start it.
  # The waits here are bounded by the clock, not by a count of tries: on a busy machine each try
  # itself takes longer. An openbox that ended without coming up is started once more.
  local deadline=$((SECONDS + 120)) restarted=0
  while [ $SECONDS -lt $deadline ]; do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      rm -f "$wm_log"
      return 0
    fi
    if ! kill -0 "$wm_pid" 2>/dev/null && [ $restarted = 0 ]; then
      echo "note: openbox ended before it came up: $(tr '\n' ' ' <"$wm_log"); starting it again"
      restarted=1
      openbox >"$wm_log" 2>&1 &
      wm_pid=$!
    fi
    sleep 0.1
  done
  echo "openbox said: $(tr '\n' ' ' <"$wm_log")"
  rm -f "$wm_log"
  return 1
}

# Runs the command given until it succeeds, a tenth of a second apart; fails when it has not within
# $1 seconds. The bound is the clock's, not a count of tries: on a busy machine each try takes longer.
xvfb_wait_for() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Prints the visible window of process $1 once it has one; fails when the process ends first or
# none opens within 60 s.
xvfb_window_of() {
  local wid deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

xvfb_framed() {  # window id
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
}

# Sets gx, gy to the screen position of window $1's game area and gives that window the focus.
xvfb_focus_game() {
  read -r gx gy < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

click_game() {  # x, y in game coordinates
  # A warped pointer is not seen by SDL's pointer query until the pointer moves by itself, hence the nudge.
  xdotool mousemove $((gx + $1 - 1)) $((gy + $2)) mousemove_relative 1 0
  sleep 0.2
  xdotool click 1
}

# Starts `engine` in the game folder with its output in $1 (pid), waits for its window (wid) and
# focuses it; ends the script with that output when no window opens.
xvfb_start_engine() {
  (cd "$game" && exec "$engine") >"$1" 2>&1 &
  pid=$!
  if ! wid=$(xvfb_window_of "$pid"); then
    cat "$1"
    echo "FAIL: the engine did not open its window"
    exit 1
  fi
  # Its place on the screen is final once the window manager has put its frame around it.
  xvfb_wait_for 60 xvfb_framed "$wid"
  xvfb_focus_game "$wid"
}
