#!/bin/bash
# Plays the sample game's movie scene (scenario script 11) in the real SDL program under a virtual X
# server with a window manager: the small movie is photographed at two moments, which must differ
# inside its rectangle; its wait ends by itself; the full-screen movie is photographed and skipped with
# a click; the sound is written by SDL's disk audio driver and must not be silent.
#   movie_window.sh ENGINE GAME_FOLDER ODNPACK OUT_FOLDER
set -u
. "$(dirname "$0")/xvfb_session.sh"

xvfb_reexec "$@"
shift
engine=$1 game_source=$2 odnpack=$3 out=$4
mkdir -p "$out"
rm -f "$out"/movie-*.png "$out"/movie-window.log
log="$out/movie-window.log"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A copy of the game whose system scripts go straight to the movie scene.
xvfb_start_session "$game_source"
printf '@script 0\n%%LoadAdvScript(11);\n@script 1\n%%LoadAdvScript(11);\n' >"$game/start.txt"
"$odnpack" script "$game/data02.odn" "$game/start.txt" >/dev/null || { echo "FAIL: odnpack"; exit 1; }
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$game/sound.raw"
xvfb_start_engine "$log"

shot() {  # name: the game area into movie-NAME.png
  import -window root -crop "800x600+$gx+$gy" +repage "$out/movie-$1.png"
}
pixel() {  # name, x, y: the colour of a game pixel of movie-NAME.png
  convert "$out/movie-$1.png" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}

# The page waits for a click once its text has all come in, and says so with the mark in the corner of
# the message window: the bright pixels of the bobbing triangle there.
page_waits() {  # name
  [ "$(convert "$out/movie-$1.png" -crop 24x26+710+544 +repage -colorspace gray -threshold 80% \
    -format '%[fx:int(mean*624)]' info: 2>/dev/null)" -gt 20 ]
}
# Photographs NAME until it shows a page waiting for a click; fails after 120 s.
wait_page() {  # name
  local deadline=$((SECONDS + 120))
  until shot "$1" && page_waits "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# Photographs NAME until its game pixel X,Y is no longer COLOUR; fails after 120 s.
wait_pixel_not() {  # name, x, y, colour
  local deadline=$((SECONDS + 120))
  until shot "$1" && [ "$(pixel "$1" "$2" "$3")" != "$4" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The first page; a click starts the small movie at (240, 80), 320 x 240.
wait_page page || echo "note: the first page never waited for a click"
click_game 400 500
# Its first picture is the one that first covers the page's sky; the second the one that next changes it.
wait_pixel_not small-early 400 90 "$(pixel page 400 90)"
wait_pixel_not small-late 400 90 "$(pixel small-early 400 90)"
early=$(pixel small-early 400 90) late=$(pixel small-late 400 90)
echo "small movie sky: $early, then $late"
[ "$early" != "$late" ] || fail "the small movie showed the same picture at two moments ($early)"
[ "$(pixel small-early 400 90)" != "$(pixel page 400 90)" ] || fail "the small movie is not drawn over the page"

# Its four-second wait ends by itself; the next page's click starts the full-screen movie.
wait_page between || echo "note: the page after the small movie never waited for a click"
click_game 400 500
wait_pixel_not full 600 40 "$(pixel between 600 40)"
full=$(pixel full 600 40)
echo "full-screen movie sky: $full"
[ "$full" != "$(pixel between 600 40)" ] || fail "the full-screen movie is not shown"
# A click skips it, and the script goes on to its last page.
click_game 400 300
wait_page after || echo "note: the last page never waited for a click"
[ "$(pixel after 600 40)" != "$full" ] || fail "the click did not end the full-screen movie"
kill -0 "$pid" 2>/dev/null || fail "the engine ended during the movies"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
pid=

# The disk driver's file holds the mixed output: the movie's chord must be in it.
ls -l "$game/sound.raw"
loud=$(od -An -v -td2 -w2 "$game/sound.raw" 2>/dev/null | awk '{ if ($1 > 500 || $1 < -500) n++ } END { print n + 0 }')
echo "loud samples in the output: $loud"
[ "$loud" -gt 44100 ] || fail "the movie's sound did not reach the audio output"

echo "--- engine output"
cat "$log"
echo "--- screenshots in $out: $(cd "$out" && ls movie-*.png | tr '\n' ' ')"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
