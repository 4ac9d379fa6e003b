#!/bin/bash
# The X server ends under the running engine (it crashed, or a logout ended it before the engine): the
# engine must end soon after, with Xlib's exit code 1, instead of aborting or staying behind on a core.
#   display_lost.sh ENGINE GAME_FOLDER   (ENGINE: an absolute path to Pim0738)
set -um
. "$(dirname "$0")/xvfb_session.sh"
export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2

# An X server of the script's own, to kill: xvfb-run's must outlive the script.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
server=$!
trap 'kill -KILL "$server" 2>/dev/null' EXIT
xvfb_wait_for 60 test -s "$display_file" || { echo "FAIL: the X server did not come up"; exit 1; }
export DISPLAY=:$(head -1 "$display_file")
rm -f "$display_file"
xvfb_start_session "$game_source" || { echo "FAIL: openbox did not come up"; exit 1; }
trap 'xvfb_cleanup; kill -KILL "$server" 2>/dev/null' EXIT
xvfb_start_engine "$game/engine.log"
# Presenting frames: the title's, whose first frame is shown once the window is framed.
log "the engine's window is up"

start=$SECONDS
kill -KILL "$server"
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  log "the engine's threads: $(for t in /proc/"$pid"/task/*; do printf '%s(%s) ' "$(cat "$t/comm")" "$(cut -d' ' -f3 "$t/stat")"; done)"
  xvfb_fail "the engine is still there $((SECONDS - start)) s after its display went"
fi
wait "$pid"
status=$?
pid=
log "the engine ended with $status, $((SECONDS - start)) s after its display went"
[ "$status" = 1 ] || xvfb_fail "the engine ended with $status, not 1"
grep -q "connection to the X display was lost" "$game/engine.log" || xvfb_fail "the engine did not say why it ended"
echo "all checks passed"
