#!/bin/bash
# A logout while a message box waits for the player, in the real SDL program under Xvfb: the box of a
# failed auto save (a folder stands at data/Auto.odn) comes up as scene 18 of the sample game starts,
# and SIGTERM is sent while it is up. Nobody answers it: the engine must close it and end as after its
# own quit, with exit code 0 and the settings and flag files written, instead of waiting for a click
# until the system loses patience and kills it.
#   box_at_session_end.sh ENGINE GAME_FOLDER ODNPACK   (ENGINE: an absolute path to Pim0738)
set -um
. "$(dirname "$0")/xvfb_session.sh"
export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2 odnpack=$3

xvfb_start_session "$game_source" || { echo "FAIL: openbox did not come up"; exit 1; }
printf '@script 0\n%%LoadAdvScript(18);\n@script 1\n%%LoadAdvScript(18);\n' >"$game/start.txt"
"$odnpack" script "$game/data02.odn" "$game/start.txt" || exit 1
mkdir -p "$game/data/Auto.odn"

(cd "$game" && exec "$engine") >"$game/engine.log" 2>&1 &
pid=$!
# The box: the one dialog among the managed windows, up within a generous bound.
dialog_of_clients() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed 's/.*#//; s/,/ /g'); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { echo "$id"; return 0; }
  done
  return 1
}
box=
deadline=$((SECONDS + 120))
while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
  box=$(dialog_of_clients) && break
  sleep 0.1
done
[ -n "$box" ] || xvfb_fail "the failed auto save showed no box"
xprop -id "$box" _NET_WM_NAME | grep -q '確認' || log "note: the box is titled $(xprop -id "$box" _NET_WM_NAME)"
box_processes=$(cat /proc/"$pid"/task/*/children 2>/dev/null)
log "the box is up (its process: $box_processes)"

# What the shut-down writes: gone now, so that only the end in order can bring them back.
rm -f "$game/data/System.odn" "$game/data/Flag.odn"
start=$SECONDS
kill -TERM "$pid"
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && xvfb_fail "the engine still waits for the box $((SECONDS - start)) s after SIGTERM"
wait "$pid"
status=$?
pid=
log "the engine ended with $status, $((SECONDS - start)) s after SIGTERM"
[ "$status" = 0 ] || xvfb_fail "the engine ended with $status, not 0"
[ "$(stat -c %s "$game/data/System.odn" 2>/dev/null)" = 79 ] || xvfb_fail "data/System.odn was not written at the end"
[ "$(stat -c %s "$game/data/Flag.odn" 2>/dev/null)" = 65920 ] || xvfb_fail "data/Flag.odn was not written at the end"
for p in $box_processes; do
  kill -0 "$p" 2>/dev/null && xvfb_fail "the box's process $p is still there"
done
# The window manager takes the closed box off its list when it comes to it.
no_box() { ! dialog_of_clients >/dev/null; }
xvfb_wait_for 60 no_box
dialog_of_clients >/dev/null && xvfb_fail "a box is still on the screen"
echo "all checks passed"
