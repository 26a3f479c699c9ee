#!/usr/bin/env bash
# The built game on folders whose files could make it wait or work for ever: named pipes in
# place of the player's files, a sound, a sound list and the font; a language.ini of 100,000
# extra sections on a first start; a 50 MB language.ini dated in the future; config.ini as a
# link to someone's text file. Each time the window appears (with the large language.ini
# within 2 s more of the game's CPU time than with the shipped one), the log names each
# refusal once, and the game takes a close at once and ends with 0.
#
# Usage: files_never_stop_the_game.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"
e2e_begin never-stop

# A first-start folder: links to the built files, Graphics a folder of links (so one of its
# files can be replaced), no language chosen yet.
make_folder() {  # folder
  e2e_game_folder "$1" "$BUILT"
  rm "$1/Graphics"
  mkdir "$1/Graphics"
  for g in "$BUILT"/Graphics/*; do ln -s "$g" "$1/Graphics/"; done
  e2e_forget_language "$1"
}

now() { date +%s.%N; }
seconds_since() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$(now)"; }
# The CPU seconds a process has used so far, all its threads together: unlike the time on the
# clock, a busy machine hardly changes it.
cpu_seconds() {  # pid
  python3 -c "
import os, sys
f = open(f'/proc/{sys.argv[1]}/stat').read().rsplit(')', 1)[1].split()
print(f'{(int(f[11]) + int(f[12])) / os.sysconf(\"SC_CLK_TCK\"):.2f}')" "$1"
}

run() {  # folder [key=value...]: starts the game there, waits for its window
  DIR=$1
  shift
  cd "$DIR" || fail "no folder $DIR"
  STARTED=$(now)
  e2e_run_game "$DIR" "$GAME" -u LC_ALL -u LC_MESSAGES SDL_AUDIODRIVER=dummy "$@"
  E2E_WAIT=30 e2e_wait_window "$GAME_PID"
  TO_WINDOW=$(seconds_since "$STARTED")
  CPU_TO_WINDOW=$(cpu_seconds "$GAME_PID")
}

close_at_once() {  # what the game was given
  sleep 1
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own ($1)"
  "$WM_CLOSE" "$WID" || fail "could not ask the window to close ($1)"
  # A game held by one of these files would never end; 20 s leaves room for the leak check
  # at the end of a sanitizer build on a busy machine.
  E2E_WAIT=20 wait_exit "the window was closed ($1)"
}

# ---- named pipes ------------------------------------------------------------------------
# Nobody writes to them: an open that waits for a writer would wait for ever.
make_folder "$E2E/pipes"
# The Sound folder is a link to the built one: a folder of links of its own first, so that
# only links are replaced.
rm "$E2E/pipes/Sound"
mkdir "$E2E/pipes/Sound"
for s in "$BUILT"/Sound/*; do ln -s "$s" "$E2E/pipes/Sound/"; done
for name in config.ini scores.ini sound.ini Graphics/font01.tga Sound/menu_click.wav; do
  [ -L "$(dirname "$E2E/pipes/$name")" ] && fail "$name is in a linked folder"
  rm -f "$E2E/pipes/$name"
  mkfifo "$E2E/pipes/$name" || fail "no named pipe $name"
done
run "$E2E/pipes" LANG=en_US.UTF-8
E2E_WAIT=20 e2e_wait_log "font01.tga' is no regular file; not read"
for name in config.ini scores.ini sound.ini font01.tga; do
  e2e_log_has "$name' is no regular file; not read" || fail "the log does not name the pipe $name"
done
e2e_log_has "WARNING: could not save scores.ini" || fail "the log does not say the scores were not saved"
close_at_once "named pipes"
for name in config.ini scores.ini; do
  [ -p "$E2E/pipes/$name" ] || fail "$name is no longer the pipe it was"
done
echo "named pipes: window after $TO_WINDOW s, each refused in the log, closed at once"

# ---- a language.ini of 100,000 extra sections, first start on a German desktop ----------
# Against the same first start on the shipped language.ini: at most 2 s more of the game's CPU
# time up to its window (a slower build costs as much more for both; the CPU time, not the
# clock's, so that a busy machine's waits for a core do not count).
make_folder "$E2E/plain"
run "$E2E/plain" LANG=de_DE.UTF-8
PLAIN=$CPU_TO_WINDOW
close_at_once "the shipped language.ini"
make_folder "$E2E/many"
rm "$E2E/many/language.ini"
python3 - "$BUILT/language.ini" "$E2E/many/language.ini" <<'PY'
import sys
src, dst = sys.argv[1:]
with open(dst, "wb") as out:
    out.write(b"".join(b"[EXTRA%d]\r\nLocale=x%d\r\n" % (i, i) for i in range(100000)))
    out.write(open(src, "rb").read())
PY
run "$E2E/many" LANG=de_DE.UTF-8
[ "$(e2e_ini_value "$E2E/many/config.ini" LANGUAGE Name)" = DEUTSCH ] ||
  fail "the German desktop did not choose DEUTSCH"
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) - float(sys.argv[2]) <= 2.0 else 1)" "$CPU_TO_WINDOW" "$PLAIN" ||
  fail "the window came after $CPU_TO_WINDOW s of CPU time with 100,000 extra sections ($PLAIN s without), not within 2 s more"
close_at_once "100,000 sections"
echo "100,000 sections: DEUTSCH chosen, window after $CPU_TO_WINDOW s of CPU time ($PLAIN s with the shipped file; $TO_WINDOW s on the clock)"

# ---- a 50 MB language.ini dated a day ahead ---------------------------------------------
# Refused for its size, once: looked at twice a second, it has not changed.
make_folder "$E2E/large"
rm "$E2E/large/language.ini"
truncate -s 50M "$E2E/large/language.ini"
touch -d "tomorrow" "$E2E/large/language.ini"
run "$E2E/large" LANG=en_US.UTF-8
E2E_WAIT=20 e2e_wait_log "btn_out.tga' ... OK"
sleep 3
close_at_once "a 50 MB language.ini"
# The first start reads it to choose the language, then once for the texts: two refusals,
# however long it ran (the end of the session writes the count of folded repeats).
refusals=$(sed 's/<BR>/\n/g' "$DIR/applog.htm" | python3 -c '
import re, sys
n = 0
for line in sys.stdin:
    if "language.ini\x27 is larger than 8388608 bytes; not read" in line:
        m = re.search(r"\(repeated (\d+) more times\)", line)
        n += int(m.group(1)) if m else 1
print(n)')
[ "$refusals" -ge 1 ] || fail "the log does not say language.ini is refused"
[ "$refusals" -le 2 ] || fail "language.ini is read again and again: refused $refusals times"
echo "50 MB language.ini: refused and logged, window after $TO_WINDOW s, closed at once"

# ---- config.ini a link to a text file outside the folder --------------------------------
make_folder "$E2E/link"
printf 'My shopping list\n- bread\n- milk\n' >"$E2E/list.txt"
before=$(md5sum <"$E2E/list.txt")
rm "$E2E/link/config.ini"
ln -s "$E2E/list.txt" "$E2E/link/config.ini"
run "$E2E/link" LANG=en_US.UTF-8
E2E_WAIT=20 e2e_wait_log "WARNING: 'config.ini' was a link to '$E2E/list.txt', which is no INI file of the game; the link is replaced by a file of its own"
close_at_once "config.ini a link"
[ "$(md5sum <"$E2E/list.txt")" = "$before" ] || fail "the text file behind the link was changed"
if [ -L "$E2E/link/config.ini" ] || [ ! -f "$E2E/link/config.ini" ]; then fail "config.ini is not a file of its own"; fi
tr -d '\r' <"$E2E/link/config.ini" >"$E2E/link-config.ini"  # a new file has CR LF line ends
[ "$(e2e_ini_value "$E2E/link-config.ini" LANGUAGE Name)" = ENGLISH ] || fail "the new config.ini lacks the language"
echo "config.ini link: the text file is untouched, the game folder has a config.ini of its own"
