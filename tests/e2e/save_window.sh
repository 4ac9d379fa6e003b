#!/bin/bash
# The save screen in the real SDL program under Xvfb: scene 18 of the sample game, its SAVE button,
# slot 3 saved through its question, then the slot hovered so that its thumbnail and date show.
# Screenshots of each step are kept in OUT_FOLDER.
#   save_window.sh ENGINE GAME_FOLDER OUT_FOLDER ODNPACK   (ENGINE: an absolute path to Pim0738)
set -u
. "$(dirname "$0")/xvfb_session.sh"
export SDL_AUDIODRIVER=dummy
xvfb_reexec "$@"
shift
engine=$1 game_source=$2 out=$3 odnpack=$4
mkdir -p "$out"
rm -f "$out"/save-*.png
xvfb_start_session "$game_source"
printf '@script 0\n%%LoadAdvScript(18);\n@script 1\n%%LoadAdvScript(18);\n' >"$game/start.txt"
"$odnpack" script "$game/data02.odn" "$game/start.txt" || exit 1
xvfb_start_engine "$out/save-window.log"
shot() { import -window root "$out/save-$1.png"; }
sleep 4          # the hill fades in and Mina's page is revealed
shot page-0
click_game 400 300
sleep 3
shot page-1
click_game 528 584   # SAVE, the built-in window layout's button
sleep 1.5
shot screen
click_game 160 250   # slot 3
sleep 1
shot question
click_game 295 317   # yes
sleep 1.5
# The saved slot again: its question comes over the slot's preview; "no" leaves the preview, its
# thumbnail and date, on the screen.
click_game 160 250
sleep 1
shot overwrite-question
click_game 503 317
sleep 1
# Off the slot and back onto it: the lit row, its thumbnail and its date.
xdotool mousemove $((gx + 300)) $((gy + 500))
sleep 0.5
xdotool mousemove $((gx + 160)) $((gy + 250))
sleep 1
shot filled
[ -s "$game/data/save03.odn" ] || { echo "FAIL: slot 3 was not written"; exit 1; }
echo "slot 3: $(stat -c %s "$game/data/save03.odn") bytes"
