#!/bin/bash
# Two copies of Pim0738 on the sample game under a virtual X server with a window manager: the second
# copy's "already running" box must stay above the first copy's window, also when that window is
# raised after the box opened (as when both start at the same moment and the first one's window comes
# up last), or the second copy waits unseen.
#   second_instance.sh ENGINE GAME_FOLDER
set -um

. "$(dirname "$0")/xvfb_session.sh"

export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2

first= second=
xvfb_start_session "$game_source"
cleanup() {
  # Each copy is a job with a process group of its own (set -m): SDL shows the second copy's box from
  # a child process, which must go too.
  local job
  for job in $first $second; do kill -9 -- "-$job" 2>/dev/null; done
  kill -9 "$wm_pid" 2>/dev/null
  rm -rf "$game" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

(cd "$game" && exec "$engine") >/dev/null 2>&1 &
first=$!
window=$(xvfb_window_of "$first") || { log "FAIL: the first copy opened no window"; exit 1; }
log "the first copy's window is up"

(cd "$game" && exec "$engine") >/dev/null 2>&1 &
second=$!
# The box: the one dialog among the managed windows.
dialog_of_clients() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*#//; s/,/ /g'); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { echo "$id"; return 0; }
  done
  return 1
}
box=
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  box=$(dialog_of_clients) && break
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$box" ]; then
  kill -0 "$second" 2>/dev/null && state="still running, $(pgrep -c -P "$second") child process(es)" || state="ended"
  log "FAIL: the second copy showed no box (the second copy: $state); managed windows: $(xprop -root _NET_CLIENT_LIST)"
  exit 1
fi
log "the second copy's box is up"
xprop -id "$box" _NET_WM_NAME | grep -q '警告' || echo "note: the box is titled $(xprop -id "$box" _NET_WM_NAME)"

# The first copy's window comes to the front, as it does when it opens after the box.
xdotool windowactivate "$window" 2>/dev/null
xdotool windowraise "$window"
# The stacking is read once the window manager has handled both requests. It handles its requests in
# the order they came: once it has added a desktop asked for after them, it has handled them too.
desktops=$(xdotool get_num_desktops)
xdotool set_num_desktops $((desktops + 1))
desktop_added() { [ "$(xdotool get_num_desktops)" = $((desktops + 1)) ]; }
xvfb_wait_for 60 desktop_added || log "note: the window manager did not add a desktop"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,/ /g')
log "stacking, bottom to top: $stacking; box $box, first window $(printf '0x%x' "$window")"
position() {  # window id (hex): its place in the stacking order
  local n=0 id
  for id in $stacking; do
    [ $((id)) = $(($1)) ] && { echo $n; return; }
    n=$((n + 1))
  done
  echo -1
}
if [ "$(position "$box")" -gt "$(position "$window")" ]; then
  echo "all checks passed"
  exit 0
fi
log "FAIL: the box is under the first copy's window"
exit 1
