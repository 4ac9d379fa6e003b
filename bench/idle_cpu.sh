#!/bin/bash
# What the engine costs a player's machine at rest: plays the sample game in a real window (Xvfb with
# openbox, SDL's default renderer), waits at a page that waits for a click, then prints the engine's
# CPU use as a share of one core over a span of seconds (from /proc), its threads and resident memory,
# the tick interval, the presents and uploads a second, and the time from exec to the first presented
# frame.
# Run on demand; it is no test. A loaded machine gives larger figures: the load is printed beside them.
#   bench/idle_cpu.sh [ENGINE [GAME_FOLDER]]      defaults: build/engine/Pim0738 build/sample/game
#   IDLE_SECONDS (20)  the measured span     SETTLE_SECONDS (8)  the wait for the page
#   SCENE (0)  the scenario script whose first page is measured: the copy's title and start scripts
#              load it at once; SCENE=title measures the title menu as it is
#   ODNPACK    the data kit that writes that system bank (default build/tools/odnkit/odnpack)
#   STILL=1    a right click hides the message window first, so that nothing at all moves on the page
#   SHOT       a PNG file that receives a photograph of the screen at the end of the span
#   CPU        a core list for taskset, so that the engine's threads share the cores given
#   PERF       a file that receives perf's record of the engine over the span, to see where the time goes
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
engine=$(realpath "${1:-$here/../build/engine/Pim0738}")
game_source=$(realpath "${2:-$here/../build/sample/game}")
seconds=${IDLE_SECONDS:-20}
settle=${SETTLE_SECONDS:-8}
scene=${SCENE:-0}
odnpack=${ODNPACK:-$here/../build/tools/odnkit/odnpack}
[ -x "$engine" ] || { echo "no engine at $engine"; exit 1; }
[ -f "$game_source/System.ini" ] || { echo "no game at $game_source (build the target sample_game)"; exit 1; }

work=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm_pid=$!
cleanup() {
  if [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; then
    # The engine ends in order on SIGTERM; the X server must outlive that, or an engine caught in an
    # X call when it goes stays behind on the measured core.
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  fi
  kill "$wm_pid" 2>/dev/null
  rm -rf "$work" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

cc -O2 -shared -fPIC -o "$work/idle_shim.so" "$here/idle_shim.c" -ldl || exit 1
cp -r "$game_source"/. "$work/game"/
page="the title menu"
if [ "$scene" != title ]; then
  [ -x "$odnpack" ] || { echo "no data kit at $odnpack (build odnpack, or SCENE=title)"; exit 1; }
  # The title's own set-up first (a black background that the scene's first picture cross-fades from,
  # text play, the parts sheet of the message window, its colour), then the scene. Without the
  # background the frame keeps what was drawn last wherever the scene draws nothing.
  for n in 0 1; do
    printf '@script %d\n%%SetBackGround(0,0);\n%%FadeIN(0);\n%%SetMode(0);\n%%SetBuffer(1);\n%%SetWindowColor(20,28,60,205);\n%%LoadAdvScript(%d);\n' "$n" "$scene"
  done >"$work/system.txt"
  "$odnpack" script "$work/game/data02.odn" "$work/system.txt" >/dev/null || exit 1
  page="the first page of scene $scene"
fi
runner=()
[ -n "${CPU:-}" ] && runner=(taskset -c "$CPU")
log=$work/events.log
cd "$work/game" || exit 1
start_ns=$(date +%s%N)
PIM_BENCH_LOG=$log PIM_BENCH_START_NS=$start_ns LD_PRELOAD=$work/idle_shim.so "${runner[@]}" "$engine" >"$work/engine.log" 2>&1 &
pid=$!

sleep "$settle"
kill -0 "$pid" 2>/dev/null || { cat "$work/engine.log"; echo "the engine ended early"; exit 1; }
if [ "${STILL:-}" = 1 ]; then
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  [ -n "$wid" ] || { echo "no window to click"; exit 1; }
  xdotool mousemove --window "$wid" 400 300 sleep 0.2 click 3
  page="$page, its window hidden"
  sleep 2
fi
clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
from_ns=$(( $(date +%s%N) - start_ns ))
c0=$(cpu_ticks)
t0=$(date +%s%N)
if [ -n "${PERF:-}" ]; then
  perf record -q --call-graph dwarf -o "$PERF" -p "$pid" -- sleep "$seconds" >/dev/null 2>&1
else
  sleep "$seconds"
fi
c1=$(cpu_ticks)
t1=$(date +%s%N)
to_ns=$(( t1 - start_ns ))
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
rss=$(awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$pid/status")
load=$(cut -d' ' -f1-3 /proc/loadavg)
[ -n "${SHOT:-}" ] && import -window root "$SHOT"

# The middle of the tick intervals: a window event now and then splits one tick into two polls.
median=$(awk -v from="$from_ns" -v to="$to_ns" '$1 == "tick" && $2 >= from && $2 <= to {
    if (prev != "") printf "%.2f\n", ($2 - prev) / 1e6
    prev = $2 }' "$log" | sort -n | awk '{ d[NR] = $1 } END { print NR ? d[int((NR + 1) / 2)] : 0 }')
awk -v c0="$c0" -v c1="$c1" -v clk="$clk" -v t0="$t0" -v t1="$t1" -v from="$from_ns" -v to="$to_ns" \
    -v threads="$threads" -v rss="$rss" -v load="$load" -v median="$median" -v page="$page" '
  $1 == "window" && window == "" { window = $2 }
  # The renderer that presents is the last one made before the first frame.
  $1 == "renderer" && first == "" && $3 != "none" { renderer = $2; driver = $3 }
  $1 == "upload" { lastUpload = $2 }
  $1 == "present" && first == "" && lastUpload != "" { first = $2 }
  $2 < from || $2 > to { next }
  $1 == "tick" { ticks++ }
  $1 == "upload" { uploads++ }
  $1 == "present" { presents++ }
  END {
    span = (t1 - t0) / 1e9
    printf "idle at %s over %.1f s (load average %s)\n", page, span, load
    printf "  cpu: %.1f %% of one core\n", 100 * (c1 - c0) / clk / span
    printf "  threads %d, resident %d MB\n", threads, rss
    printf "  ticks: %.1f a second, interval median %.1f ms\n", ticks / span, median
    printf "  presents %.1f a second, texture uploads %.1f a second\n", presents / span, uploads / span
    printf "  start-up: exec to the first presented frame %.0f ms (the window made at %.0f ms, the %s renderer at %.0f ms)\n", \
        first / 1e6, window / 1e6, driver, renderer / 1e6
  }' "$log"
