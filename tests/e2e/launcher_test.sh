#!/usr/bin/env bash
# The launcher (scripts/lumora.sh, installed as "lumora") with a stand-in game program that
# records where it was started: the player's folder is laid out with links, config.ini is
# copied once, the player's files survive a newer version, links follow the game's files to a
# new place, and a read-only game folder is played as it is, with one word that nothing is saved.
#
# Usage: launcher_test.sh <launcher>
set -u
LAUNCHER=$1
T=$(mktemp -d /tmp/lumora-launcher-XXXXXX)
chmod 755 "$T"
trap 'rm -rf "$T"' EXIT
trap 'exit 1' TERM INT HUP
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The stand-in game: writes its folder and its arguments.
cat >"$T/game" <<'EOF'
#!/bin/sh
{ pwd; echo "args: $*"; } >"$RECORD"
exit 0
EOF
chmod 755 "$T/game"

new_files() {  # folder: a small game's files
  mkdir -p "$1/Graphics"
  echo "[OPTIONS]" >"$1/config.ini"
  echo "btnSound=1" >>"$1/config.ini"
  echo "menu" >"$1/menu-main.xml"
  echo "tga" >"$1/Graphics/font01.tga"
  echo "old" >"$1/old.ini"
  echo "never copied" >"$1/scores.ini"
  echo "never copied" >"$1/applog.htm"
}

run() {  # runs the launcher with the stand-in game; output in $T/out
  env -u XDG_DATA_HOME -u LUMORA_DIR RECORD="$T/record" LUMORA_PROGRAM="$T/game" "$@" "$LAUNCHER" one "two words" >"$T/out" 2>&1
}

# ---- first start, the player's files, a newer version ------------------------------------
F=$T/files; new_files "$F"
H=$T/home; mkdir -p "$H"
D=$H/.local/share/lumora
run HOME="$H" LUMORA_GAME_FILES="$F" || fail "first start: exit code $?"
[ "$(head -1 "$T/record")" = "$D" ] || fail "the game did not start in $D: $(head -1 "$T/record")"
[ "$(sed -n 2p "$T/record")" = "args: one two words" ] || fail "the arguments were not passed on"
for name in menu-main.xml Graphics old.ini; do
  [ -L "$D/$name" ] && [ "$(readlink "$D/$name")" = "$F/$name" ] || fail "$name is not a link to $F/$name"
done
[ -f "$D/config.ini" ] && [ ! -L "$D/config.ini" ] || fail "config.ini is not the player's own copy"
cmp -s "$D/config.ini" "$F/config.ini" || fail "config.ini is not a copy of the default"
[ -w "$D/config.ini" ] || fail "config.ini is not writable"
[ ! -e "$D/scores.ini" ] && [ ! -e "$D/applog.htm" ] || fail "scores.ini or applog.htm was taken from the game's files"

# The player plays: settings, scores, log and a file of their own.
echo "btnSound=0" >"$D/config.ini"
echo "scores" >"$D/scores.ini"
echo "log" >"$D/applog.htm"
echo "mine" >"$D/notes.txt"
# A newer version over the older one: a file is gone, one is new, one changed.
rm "$F/old.ini"
echo "new" >"$F/new.ini"
echo "menu 2" >"$F/menu-main.xml"
echo "[OPTIONS]" >"$F/config.ini"
run HOME="$H" LUMORA_GAME_FILES="$F" || fail "second start: exit code $?"
[ -L "$D/new.ini" ] && [ "$(cat "$D/new.ini")" = "new" ] || fail "the new file has no link"
[ ! -e "$D/old.ini" ] && [ ! -L "$D/old.ini" ] || fail "the link to the file that is gone was kept"
[ "$(cat "$D/menu-main.xml")" = "menu 2" ] || fail "the changed file is not seen"
[ "$(cat "$D/config.ini")" = "btnSound=0" ] || fail "config.ini was overwritten"
[ "$(cat "$D/scores.ini")" = "scores" ] && [ "$(cat "$D/applog.htm")" = "log" ] || fail "scores or log changed"
[ "$(cat "$D/notes.txt")" = "mine" ] || fail "the player's own file changed"

# The game's files in another place (the built game, then the installed one): every link
# follows; a real file under a game file's name is kept and named.
F2=$T/files2; new_files "$F2"; rm "$F2/old.ini"
rm "$D/Graphics"; mkdir "$D/Graphics"; echo "own" >"$D/Graphics/mine.tga"
run HOME="$H" LUMORA_GAME_FILES="$F2" || fail "start from another place: exit code $?"
[ "$(readlink "$D/menu-main.xml")" = "$F2/menu-main.xml" ] || fail "the link did not follow to $F2"
[ -d "$D/Graphics" ] && [ ! -L "$D/Graphics" ] && [ -f "$D/Graphics/mine.tga" ] || fail "the player's Graphics folder was touched"
grep -q "Keeping $D/Graphics" "$T/out" || fail "the kept folder is not named"
[ -L "$D/new.ini" ] || fail "a link into the former place that still resolves was taken away"

# ---- where the folder is -----------------------------------------------------------------
# LUMORA_DIR first, then an absolute XDG_DATA_HOME; a relative one does not count.
while IFS='|' read -r env expected; do
  rm -f "$T/record"
  # shellcheck disable=SC2086
  (cd "$T" && run HOME="$H" $env LUMORA_GAME_FILES="$F") || fail "$env: exit code"
  [ "$(head -1 "$T/record" 2>/dev/null)" = "$expected" ] || fail "$env: started in $(head -1 "$T/record" 2>/dev/null), not $expected"
done <<EOF
LUMORA_DIR=$T/chosen|$T/chosen
XDG_DATA_HOME=$T/xdg|$T/xdg/lumora
XDG_DATA_HOME=relative/data|$H/.local/share/lumora
EOF

# ---- missing pieces ------------------------------------------------------------------------
run HOME="$H" LUMORA_GAME_FILES="$T/nowhere" && fail "started without the game's files"
grep -q "missing" "$T/out" || fail "no word about the missing files"
env HOME="$H" LUMORA_PROGRAM="$T/nothing" LUMORA_GAME_FILES="$F" "$LAUNCHER" >"$T/out" 2>&1 &&
  fail "started without the game program"

# ---- no HOME -------------------------------------------------------------------------------
# Without HOME and LUMORA_DIR there is no folder to play in: one line says what is needed.
env -u HOME -u XDG_DATA_HOME -u LUMORA_DIR LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$F" \
  RECORD="$T/record" "$LAUNCHER" >"$T/out" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "without HOME: exit code $rc, not 1"
[ "$(wc -l <"$T/out")" -eq 1 ] && grep -q "HOME or LUMORA_DIR" "$T/out" ||
  fail "without HOME: not one line naming HOME or LUMORA_DIR: $(cat "$T/out")"
# LUMORA_DIR, or an absolute XDG_DATA_HOME, is enough without HOME.
for env in "LUMORA_DIR=$T/nohome" "XDG_DATA_HOME=$T/nohome-xdg"; do
  rm -f "$T/record"
  env -u HOME -u XDG_DATA_HOME -u LUMORA_DIR "$env" LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$F" \
    RECORD="$T/record" "$LAUNCHER" >"$T/out" 2>&1 || fail "$env without HOME: exit code $?: $(cat "$T/out")"
  [ -s "$T/record" ] || fail "$env without HOME: the game did not start"
done

# ---- a read-only game folder ---------------------------------------------------------------
# A complete game folder the player cannot write: the game starts there, the launcher says
# once that nothing will be saved, and leaves the folder as it was.
R=$T/readonly
mkdir -p "$R"; new_files "$T/rofiles"
env RECORD="$T/record" LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$T/rofiles" LUMORA_DIR="$R" "$LAUNCHER" >/dev/null 2>&1
echo "btnSound=0" >"$R/config.ini"
chmod -R a+rX "$T"
before=$(ls -la --time-style=+ "$R"; cat "$R/config.ini")

check_read_only() {  # method; output in $T/out, record in $T/record
  local rc=$1 method=$2
  [ "$rc" -eq 0 ] || fail "$method: exit code $rc"
  [ "$(head -1 "$T/record" 2>/dev/null)" = "$R" ] || fail "$method: the game did not start in the read-only folder"
  [ "$(grep -c "nothing will be saved" "$T/out")" -eq 1 ] || fail "$method: not one word that nothing is saved: $(cat "$T/out")"
  [ "$(grep -vc "nothing will be saved" "$T/out")" -eq 0 ] || fail "$method: more output: $(cat "$T/out")"
  [ "$(ls -la --time-style=+ "$R"; cat "$R/config.ini")" = "$before" ] || fail "$method: the read-only folder changed"
}

methods=0
# The new files would be linked into a writable folder: a file the version adds.
echo "new" >"$T/rofiles/new.ini"
if [ "$(id -u)" -eq 0 ]; then
  # Root writes anywhere a permission allows: the folder is made read-only by a read-only
  # bind mount in a mount namespace of its own, and, where that is not allowed, by running
  # as an unprivileged user.
  if unshare -m --propagation private true 2>/dev/null; then
    rm -f "$T/record"
    unshare -m --propagation private env R="$R" T="$T" LAUNCHER="$LAUNCHER" bash -c '
      mount --bind "$R" "$R" && mount -o remount,bind,ro "$R" || exit 99
      touch "$R/probe" 2>/dev/null && exit 98
      exec env RECORD="$T/record" LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$T/rofiles" LUMORA_DIR="$R" \
        "$LAUNCHER" >"$T/out" 2>&1'
    rc=$?
    if [ "$rc" -eq 99 ] || [ "$rc" -eq 98 ]; then
      echo "no read-only bind mount here ($rc)"
    else
      check_read_only "$rc" "read-only mount"; methods=$((methods + 1))
    fi
  fi
  nobody=$(id -u nobody 2>/dev/null) && command -v setpriv >/dev/null && {
    chmod -R a-w "$R"; : >"$T/record"; chmod 666 "$T/record"
    before=$(ls -la --time-style=+ "$R"; cat "$R/config.ini")
    setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups \
      env HOME="$T" RECORD="$T/record" LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$T/rofiles" LUMORA_DIR="$R" \
      "$LAUNCHER" >"$T/out" 2>&1
    rc=$?
    check_read_only "$rc" "unprivileged user"; methods=$((methods + 1))
    chmod -R u+w "$R"
  }
else
  chmod -R a-w "$R"
  before=$(ls -la --time-style=+ "$R"; cat "$R/config.ini")
  rm -f "$T/record"
  env RECORD="$T/record" LUMORA_PROGRAM="$T/game" LUMORA_GAME_FILES="$T/rofiles" LUMORA_DIR="$R" \
    "$LAUNCHER" >"$T/out" 2>&1
  check_read_only $? "folder without write permission"; methods=$((methods + 1))
  chmod -R u+w "$R"
fi
[ "$methods" -gt 0 ] || fail "no way to make a read-only folder was found"

# ---- installed: found from the launcher's own folder ---------------------------------------
# The launcher in bin/ (a plain install) or games/ (the Debian package) of a prefix finds the
# program in lib/games/lumora and the files in share/games/lumora, also when started through a
# link from elsewhere.
I=$T/prefix
mkdir -p "$I/lib/games/lumora" "$I/bin" "$I/games" "$T/elsewhere"
cp "$T/game" "$I/lib/games/lumora/lumora"
new_files "$I/share/games/lumora"
for dir in bin games; do
  cp "$LAUNCHER" "$I/$dir/lumora"
  ln -sfn "$I/$dir/lumora" "$T/elsewhere/lumora"
  for start in "$I/$dir/lumora" "$T/elsewhere/lumora"; do
    rm -rf "$T/record" "$T/ihome"; mkdir "$T/ihome"
    env -u XDG_DATA_HOME -u LUMORA_DIR -u LUMORA_PROGRAM -u LUMORA_GAME_FILES RECORD="$T/record" HOME="$T/ihome" \
      "$start" >"$T/out" 2>&1 || { rc=$?; cat "$T/out"; fail "$start: exit code $rc"; }
    [ "$(head -1 "$T/record" 2>/dev/null)" = "$T/ihome/.local/share/lumora" ] || fail "$start: the program did not start"
    [ "$(readlink "$T/ihome/.local/share/lumora/menu-main.xml")" = "$I/share/games/lumora/menu-main.xml" ] ||
      fail "$start: the game's files are not linked from share/games/lumora"
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "ok"
