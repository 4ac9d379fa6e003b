#!/bin/bash
# Runs Pim0738 as a player who got a damaged or booby-trapped copy of the game would: on a copy of the
# sample game with one fault planted, without a display or a sound device (SDL's dummy drivers), then
# ends it as a logout, a shutdown or Ctrl+C would. Checks that nothing was written outside the game
# folder, that nothing hung (every wait is bounded), and the files afterwards.
#   hostile_folder.sh ENGINE GAME_FOLDER CASE
# CASE is one of the names in the `case` below.
set -um
engine=$1 game_source=$2 name=$3

root=$(mktemp -d)
game=$root/game outside=$root/outside
mkdir -p "$game" "$outside" "$root/run"
cp -r "$game_source"/. "$game"/
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# No real display: a message box must fail, not wait for a click.
unset DISPLAY WAYLAND_DISPLAY
# A private runtime folder: the single-instance lock must not meet another run's.
export XDG_RUNTIME_DIR=$root/run
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

inode() { stat -c %i "$1" 2>/dev/null || echo none; }

start() {
  (cd "$game" && exec "$engine") >"$root/stdout" 2>"$root/stderr" &
  pid=$!
}

# Waits until the command succeeds, at most `tenths` tenths of a second; false when it never did.
wait_until() {  # tenths, command...
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }

# The engine has started when its start-up has written the flag file anew (it is written last).
flag_inode=
note_flags() { flag_inode=$(inode "$game/data/Flag.odn"); }
flags_rewritten() { [ -f "$game/data/Flag.odn" ] && [ "$(inode "$game/data/Flag.odn")" != "$flag_inode" ]; }
wait_until_up() {
  wait_until 300 flags_rewritten || fail "the engine never wrote data/Flag.odn at its start"
}

# Sends the signal and waits for the end; `status` is the exit code (none when it had to be killed).
status=none
end_with() {  # signal
  kill -s "$1" "$pid" 2>/dev/null
  finish
}
finish() {
  if wait_until 200 stopped; then
    wait "$pid"
    status=$?
  else
    fail "the engine did not end (hung)"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=none
  fi
  pid=
}

expect_status() {
  [ "$status" = "$1" ] || fail "the engine ended with $status, not $1"
}

expect_regular() {  # file, size
  if [ -L "$1" ] || [ ! -f "$1" ]; then
    fail "$1 is not a regular file"
  elif [ "$(stat -c %s "$1")" != "$2" ]; then
    fail "$1 holds $(stat -c %s "$1") bytes, not $2"
  fi
}

expect_settings_files() {
  expect_regular "$game/data/System.odn" 79
  expect_regular "$game/data/Flag.odn" 65920
}

expect_no_temporaries() {
  local left
  left=$(find "$game" -name '*.tmp' -newer "$root/stdout" | head -5)
  [ -z "$left" ] || fail "temporary files left behind: $left"
}

expect_stderr() {  # text
  grep -qF -- "$1" "$root/stderr" || fail "stderr does not say: $1"
}

# The settings and flag files of a first start, for comparing; sets fresh_settings and fresh_flags.
fresh_start_files() {
  local saved=$game
  game=$root/fresh
  mkdir -p "$game"
  cp -r "$game_source"/. "$game"/
  rm -rf "$game/data"
  note_flags
  start
  wait_until_up
  cp "$game/data/System.odn" "$root/fresh-System.odn"
  cp "$game/data/Flag.odn" "$root/fresh-Flag.odn"
  end_with KILL
  game=$saved
}

# Once the engine is up, a second one started on the folder with a runtime folder of its own is
# refused (the box's exit code) while the first runs on; the first then ends in order.
second_engine_is_refused() {
  wait_until_up
  local first=$pid
  mkdir -p "$root/run2"
  (cd "$game" && XDG_RUNTIME_DIR=$root/run2 exec "$engine") >"$root/stdout2" 2>"$root/stderr2" &
  pid=$!
  finish
  expect_status 255
  pid=$first
  running || fail "the first engine ended"
  end_with TERM
  expect_status 0
  expect_settings_files
}

mkdir -p "$game/data"
case "$name" in
  # Links planted at the old temporary names and at the files themselves, pointing outside the folder.
  planted-links)
    ln -s "$outside/settings" "$game/data/System.odn.tmp"
    ln -s ../../outside/flags "$game/data/Flag.odn.tmp"
    ln -s "$outside/old-settings" "$game/data/System.odn"
    note_flags
    start
    wait_until_up
    end_with TERM
    expect_status 0
    expect_settings_files
    [ -L "$game/data/System.odn.tmp" ] && [ -L "$game/data/Flag.odn.tmp" ] || fail "a planted link was replaced"
    ;;

  # Files cut short: the engine writes them back at once, and must gain nothing from the missing bytes.
  short-flags | empty-flags | short-settings)
    fresh_start_files
    case "$name" in
      short-flags) head -c 100 "$root/fresh-Flag.odn" >"$game/data/Flag.odn" ;;
      empty-flags) : >"$game/data/Flag.odn" ;;
      short-settings) head -c 70 "$root/fresh-System.odn" >"$game/data/System.odn" ;;
    esac
    note_flags
    start
    wait_until_up
    cp "$game/data/System.odn" "$root/start-System.odn"
    cp "$game/data/Flag.odn" "$root/start-Flag.odn"
    end_with TERM
    expect_status 0
    cmp -s "$root/start-System.odn" "$root/fresh-System.odn" ||
      fail "the settings written at the start are not a first start's: $(cmp "$root/start-System.odn" "$root/fresh-System.odn")"
    cmp -s "$root/start-Flag.odn" "$root/fresh-Flag.odn" ||
      fail "the flags written at the start are not a first start's: $(cmp "$root/start-Flag.odn" "$root/fresh-Flag.odn")"
    ;;

  # Special files in the place of game files: a FIFO blocks an open, a device never ends a read.
  fifo-system-ini)
    rm -f "$game/System.ini"
    mkfifo "$game/System.ini"
    start
    finish
    expect_status 1
    ;;
  fifo-data00 | zero-data00)
    rm -f "$game/Data00.odn"
    if [ "$name" = fifo-data00 ]; then mkfifo "$game/Data00.odn"; else ln -s /dev/zero "$game/Data00.odn"; fi
    start
    # The archive counts as missing: its error box, then the engine ends by itself.
    finish
    expect_status 0
    expect_stderr "0x18568700"
    ;;
  fifo-settings-files)
    mkfifo "$game/data/System.odn" "$game/data/Flag.odn"
    note_flags
    start
    wait_until_up
    end_with TERM
    expect_status 0
    expect_settings_files
    ;;

  # The quit signals end the engine as its own quit does: the settings and flags are written.
  signal-TERM | signal-INT | signal-HUP)
    note_flags
    start
    wait_until_up
    rm -f "$game/data/System.odn" "$game/data/Flag.odn"
    end_with "${name#signal-}"
    expect_status 0
    expect_settings_files
    ;;

  # Files that cannot be written: each one named on stderr, the others written all the same.
  data-is-a-file)
    rm -rf "$game/data"
    echo "not a folder" >"$game/data"
    start
    wait_until 300 grep -q "Flag.odn" "$root/stderr"
    end_with TERM
    expect_status 0
    expect_stderr 'data\System.odn could not be written'
    expect_stderr 'data\Flag.odn could not be written'
    [ "$(cat "$game/data")" = "not a folder" ] || fail "the file in the place of data changed"
    ;;
  settings-is-a-folder | flags-is-a-folder)
    blocked=System.odn other=Flag.odn size=65920
    [ "$name" = flags-is-a-folder ] && blocked=Flag.odn other=System.odn size=79
    mkdir "$game/data/$blocked"
    start
    wait_until 300 grep -q "$blocked" "$root/stderr"
    rm -f "$game/data/$other"
    end_with TERM
    expect_status 0
    expect_stderr "data\\$blocked could not be written"
    expect_regular "$game/data/$other" "$size"
    [ -d "$game/data/$blocked" ] || fail "the folder data/$blocked went"
    ;;
  # A second engine started with its own runtime folder: the folder's lock keeps it out, as the
  # instance lock would, so that neither writes its read marks over the other's.
  second-runtime-folder)
    note_flags
    start
    second_engine_is_refused
    ;;

  # Something else than a file at the lock's name: a second engine on the folder is still refused. A
  # link or a FIFO there gives way to a file of the engine's own (what a link names is not touched); a
  # folder there cannot be taken away, and keeps every engine out.
  lock-is-a-link | lock-is-a-dangling-link | lock-is-a-fifo | lock-is-a-folder)
    lock=$game/data/Pim0738.lock
    case "$name" in
      lock-is-a-link) echo "keep" >"$outside/lock-target" && ln -s "$outside/lock-target" "$lock" ;;
      lock-is-a-dangling-link) ln -s "$outside/no-such-lock" "$lock" ;;
      lock-is-a-fifo) mkfifo "$lock" ;;
      lock-is-a-folder) mkdir "$lock" ;;
    esac
    note_flags
    start
    if [ "$name" = lock-is-a-folder ]; then
      finish
      expect_status 255
      [ -d "$lock" ] || fail "the folder at the lock's name went"
    else
      second_engine_is_refused
      [ -f "$lock" ] && [ ! -L "$lock" ] || fail "the lock is not a file of the engine's own"
      if [ "$name" = lock-is-a-link ]; then
        [ "$(cat "$outside/lock-target")" = keep ] || fail "the file the link named changed"
        rm -f "$outside/lock-target"  # planted before the run, not written by it
      fi
    fi
    ;;

  # Temporary files of a write that a kill cut short go at the next start; a link of that name, and
  # files of other names, stay, and what the link points at is not touched.
  stale-temporaries)
    mkdir -p "$root/victims"
    echo "keep" >"$root/victims/save05"
    head -c 159440 /dev/zero >"$game/data/save04.odn.12345-0.tmp"
    echo "left" >"$game/data/System.odn.999-12.tmp"
    ln -s "$root/victims/save05" "$game/data/save05.odn.12345-1.tmp"
    echo "mine" >"$game/data/notes.12345-0.txt"
    echo "mine" >"$game/data/save06.odn.tmp"
    before=$(sha256sum "$root/victims/save05")
    note_flags
    start
    wait_until_up
    end_with TERM
    expect_status 0
    [ ! -e "$game/data/save04.odn.12345-0.tmp" ] || fail "the stale save04 temporary file stayed"
    [ ! -e "$game/data/System.odn.999-12.tmp" ] || fail "the stale System.odn temporary file stayed"
    [ -L "$game/data/save05.odn.12345-1.tmp" ] || fail "a link of a temporary name was removed"
    [ -f "$game/data/notes.12345-0.txt" ] && [ -f "$game/data/save06.odn.tmp" ] || fail "a file of another name went"
    [ "$(sha256sum "$root/victims/save05")" = "$before" ] || fail "the link's target changed"
    rm -f "$game/data/save06.odn.tmp"  # planted before the run, not one of its leftovers
    ;;

  # A screen-script archive with a 1 GiB tail, under an address-space limit below it: refused with
  # the missing-file box, and the engine ends by itself.
  huge-data06)
    truncate -s +1G "$game/data06.odn"
    # The sanitizer's shadow memory needs more address space than any limit that shows the fault.
    if [ -z "${ASAN_OPTIONS-}" ]; then
      (cd "$game" && ulimit -v 524288 && exec "$engine") >"$root/stdout" 2>"$root/stderr" &
      pid=$!
    else
      start
    fi
    finish
    expect_status 0
    expect_stderr "data06.odn is larger than"
    expect_stderr "0x17854606"
    ;;

  *)
    echo "no such case: $name"
    exit 2
    ;;
esac

expect_no_temporaries
written=$(find "$outside" -mindepth 1 | head -5)
[ -z "$written" ] || fail "written outside the game folder: $written"
if [ "$failures" -gt 0 ]; then
  echo "--- engine stderr"
  cat "$root/stderr"
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
