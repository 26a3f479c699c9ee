# Shared pieces of the end-to-end scripts that drive the game on an X server of their own.
# Sourced by bash scripts; each calls e2e_begin first. Everything they make lives in $E2E
# (a temp folder) and goes, with the X server and the game, when the script ends.
#
# KEEP_E2E=1: the temp folder stays when the script ends, for a look at what the game wrote.

e2e_begin() {  # name [tool...]: the tools the script needs besides the usual ones
  local tool
  for tool in Xvfb xdotool xdpyinfo python3 convert "${@:2}"; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
  done
  E2E=$(mktemp -d "/tmp/lumora-$1-XXXXXX")
  chmod 755 "$E2E"
  GAME_PID=""
  XVFB_PID=""
  E2E_AT_END=()
  trap e2e_end EXIT
  trap "exit 1" TERM INT HUP  # a timeout ends the script through e2e_end too
  # The scripts look at what the game draws, not at how fast: two software renderer threads
  # a game (unless asked otherwise) leave the cores to the other scripts running beside it.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
  e2e_start_xvfb
}

e2e_end() {
  e2e_stop_game
  local command
  for command in "${E2E_AT_END[@]}"; do eval "$command"; done
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  if [ -n "${KEEP_E2E:-}" ]; then echo "kept $E2E"; else rm -rf "$E2E"; fi
}

# A command (as one string) for e2e_end to run after the game has ended, while the X server
# still runs: what a script changed outside its temp folder is put back.
e2e_at_end() { E2E_AT_END+=("$*"); }

fail() {
  echo "FAIL: $*" >&2
  local log=${GAME_FOLDER:-$E2E}/applog.htm
  [ -f "$log" ] && { echo "--- applog.htm:" >&2; sed 's/<BR>/\n/g' "$log" | tail -30 >&2; }
  [ -f "$E2E/game.out" ] && { echo "--- game output:" >&2; tail -30 "$E2E/game.out" >&2; }
  exit 1
}

# An X server of our own: -displayfd lets the server take a free display number itself and
# report it once it is ready, so scripts started at once never share a display.
e2e_start_xvfb() {
  local n=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E/xvfb.display" >"$E2E/xvfb.out" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    kill -0 "$XVFB_PID" 2>/dev/null || break
    n=$(head -1 "$E2E/xvfb.display" 2>/dev/null)
    if [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=:$n
      return 0
    fi
    sleep 0.05
  done
  kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  echo "FAIL: the X server did not start: $(tail -3 "$E2E/xvfb.out")" >&2
  exit 1
}

# A game folder as the launcher lays it out: links to the built files, the default
# config.ini copied, with the OPTIONS keys given as key=value changed.
e2e_game_folder() {  # folder built-files [key=value...]
  local dir=$1 built=$2 f
  shift 2
  mkdir -p "$dir"
  for f in "$built"/*; do
    case "$(basename "$f")" in
      config.ini|scores.ini|applog.htm) ;;
      *) ln -s "$f" "$dir/" ;;
    esac
  done
  cp "$built/config.ini" "$dir/config.ini"
  local kv
  for kv in "$@"; do set_option "$dir" "${kv%%=*}" "${kv#*=}"; done
}

# config.ini written from the text given (printf escapes), in place of the default one.
e2e_config() {  # folder text
  # shellcheck disable=SC2059
  printf "$2" >"$1/config.ini"
}

# config.ini without the language's name, as before a first start: the game chooses one.
e2e_forget_language() {  # folder
  awk 'BEGIN { s = "" }
       /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\r\[\]]/, "", s) }
       !(s == "LANGUAGE" && tolower($0) ~ /^[ \t]*name[ \t]*=/) { print }' \
    "$1/config.ini" >"$1/config.ini.new" && mv "$1/config.ini.new" "$1/config.ini"
}

set_option() {  # folder key value: in section OPTIONS of config.ini
  python3 - "$1/config.ini" "$2" "$3" <<'EOF'
import sys, re
path, key, value = sys.argv[1:]
text = open(path, encoding="latin-1", newline="").read()
end = "\r\n" if "\r\n" in text else "\n"  # the file's own line ends are kept
lines = text.splitlines()
section, done, out = "", False, []
for line in lines:
    m = re.match(r"\s*\[(.*)\]", line)
    if m:
        if section == "OPTIONS" and not done:
            out.append(f"{key}={value}"); done = True
        section = m.group(1).strip().upper()
    elif section == "OPTIONS" and line.split("=")[0].strip().lower() == key.lower():
        line, done = f"{key}={value}", True
    out.append(line)
if not done:
    if section != "OPTIONS": out.append("[OPTIONS]")
    out.append(f"{key}={value}")
open(path, "w", encoding="latin-1", newline="").write(end.join(out) + end)
EOF
}

option_value() {  # folder key: the value in section OPTIONS of config.ini
  e2e_ini_value "$1/config.ini" OPTIONS "$2"
}

e2e_ini_value() {  # file section key: the value of the key in that section of an ini file
  awk -v section="$2" -v key="$3" 'BEGIN { s = "" }
       /^[ \t]*\[/ { s = toupper($0); gsub(/[ \t\r\[\]]/, "", s); next }
       s == toupper(section) { split($0, kv, "="); k = kv[1]; gsub(/[ \t]/, "", k);
                        if (tolower(k) == tolower(key)) { v = kv[2]; gsub(/[ \t\r]/, "", v); print v } }' \
    "$1"
}

# Names of a menu file's buttons that have a checked look: the check boxes.
check_buttons() {  # menu file
  python3 - "$1" <<'EOF'
import sys, xml.etree.ElementTree as ET
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    if b.get("outImgChecked"):
        print(b.get("name"))
EOF
}

# A button's rectangle in window pixels, "x y w h" (its centre x y), found by the name or the
# action; the menu files give centres and sizes as parts of the 800 x 600 client area.
button_box() {  # menu file, name or action
  python3 - "$1" "$2" <<'EOF'
import sys, xml.etree.ElementTree as ET
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    if sys.argv[2] in (b.get("name"), b.get("action")):
        f = lambda k: float(b.get(k, "0"))
        print(round(f("xc") * 800), round(f("yc") * 600), round(f("width") * 800), round(f("height") * 600))
        sys.exit(0)
sys.exit(1)
EOF
}

# A click on a menu's button, the pointer left on it, and a moment for the game to act.
click() {  # menu file, name or action
  E2E_CLICK_AWAY="" e2e_click "$@"
  sleep 0.4
}

# Starts a game program in a folder, as GAME_PID, its output in $E2E/game.out; more
# environment (and env's -u NAME) as arguments.
e2e_run_game() {  # folder program [key=value...]
  local dir=$1 program=$2
  shift 2
  GAME_FOLDER=$dir
  (cd "$dir" && exec env "$@" "$program") >"$E2E/game.out" 2>&1 &
  GAME_PID=$!
}

# Ends the game, if one runs, without asking.
e2e_stop_game() {
  if [ -n "${GAME_PID:-}" ]; then kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; fi
  GAME_PID=""
}

# Starts a game program in a folder and waits for its window and the main menu (only for
# the window when IN_FULL_SCREEN=1); more environment as key=value arguments.
start_game() {  # folder program [key=value...]
  e2e_run_game "$@"
  e2e_wait_window
  if [ "${IN_FULL_SCREEN:-0}" = 1 ]; then
    # The full-screen picture is scaled: the main menu's buttons are looked for where the
    # scaled picture puts them (the menu's pictures load during the loading wait, so the log
    # cannot tell when the menu is on screen).
    e2e_wait "the main menu drawn full screen" _e2e_main_menu_drawn_scaled
    return 0
  fi
  wait_main_menu
}

# Past the loading screen (two seconds, more on a busy machine): the main menu is drawn in
# the window.
wait_main_menu() {
  e2e_wait "the main menu to be drawn" _e2e_main_menu_drawn
}
_e2e_main_menu_drawn() {
  shot "$E2E/menu.png"
  main_menu_drawn "$E2E/menu.png" "$GAME_FOLDER/menu-main.xml" 2>"$E2E/menu.why" ||
    { [ $((SECONDS % 10)) -ne 0 ] || cat "$E2E/menu.why"; return 1; }
}

_e2e_main_menu_drawn_scaled() {
  local n
  e2e_shot "$E2E/menu.png"
  n=$(e2e_buttons_drawn "$E2E/menu.png" "$GAME_FOLDER/menu-main.xml") || return 1
  [ "${n% *}" = "${n#* }" ]
}

# Past the loading screen, seen on the picture: most of the window differs from the loading
# picture (for menus whose buttons cannot be looked for, such as damaged ones).
_e2e_loading_gone() {  # loading-picture
  local n
  e2e_shot "$E2E/now.png"
  n=$(compare -fuzz 20% -metric AE "$1" "$E2E/now.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)
  case "$n" in ''|*[!0-9]*) return 1 ;; esac
  E2E_LOADING_CHANGED=$n
  [ "$n" -gt 120000 ] || return 1  # of the 480,000 pixels
  # and not the black window before the first picture
  [ "$(convert "$E2E/now.png" -format '%[fx:mean > 0.05]' info: 2>/dev/null)" = 1 ]
}
e2e_wait_past_loading() {  # loading-picture
  e2e_wait "the loading picture to give way" _e2e_loading_gone "$1"
}

# The value of an option once it differs from the old one (within E2E_WAIT seconds), or the
# old one.
changed_option() {  # folder key old
  local v end=$((SECONDS + ${E2E_WAIT:-60}))
  while :; do
    v=$(option_value "$1" "$2")
    [ "$v" != "$3" ] && break
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.1
  done
  echo "$v"
}

wait_exit() {  # what ended it: the game ends (within E2E_WAIT seconds) with exit code 0
  local pid=$GAME_PID
  E2E_ENDING=1 e2e_wait "the game to end after $1" eval '! kill -0 "$pid" 2>/dev/null'
  GAME_PID=""
  wait "$pid"
  local rc=$?
  # Under the sanitizers, LeakSanitizer's own tracer may crash while it stops the game's
  # threads at exit ("LeakSanitizer has encountered a fatal error"): that is no leak report
  # and no fault of the game's, so it is said and not counted. A leak report still fails.
  if [ "$rc" -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$E2E/game.out" 2>/dev/null &&
     ! grep -q 'ERROR: LeakSanitizer: detected memory leaks\|ERROR: AddressSanitizer\|runtime error:' "$E2E/game.out"; then
    echo "note: LeakSanitizer's tracer failed at the exit after $1 (exit code $rc); no leak was reported"
    return 0
  fi
  [ "$rc" -eq 0 ] || fail "exit code $rc after $1"
}

# The window's picture now (taken from the screen: GL windows read back black by themselves).
shot() {  # file
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1" 2>/dev/null || fail "no screenshot of the window"
}

# The main menu is on screen: each of its buttons shows the buttons' blue with a caption.
main_menu_drawn() {  # picture menu-file
  local size
  size=$(identify -format '%w %h' "$1") || return 1
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys, statistics, xml.etree.ElementTree as ET
w, h = int(sys.argv[2]), int(sys.argv[3])
px = sys.stdin.buffer.read()
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    f = lambda k: float(b.get(k, "0"))
    cx, cy, bw, bh = f("xc") * 800, f("yc") * 600, f("width") * 800, f("height") * 600
    r = g = bl = 0
    lum = []
    for y in range(int(cy - bh / 2), int(cy + bh / 2)):
        for x in range(int(cx - bw / 2), int(cx + bw / 2), 2):
            i = (y * w + x) * 3
            r += px[i]; g += px[i + 1]; bl += px[i + 2]
            lum.append(px[i] + px[i + 1] + px[i + 2])
    n = len(lum) * 255.0
    r, g, bl = r / n, g / n, bl / n
    sd = statistics.pstdev(lum) / (3 * 255.0)
    if not (bl > r + 0.15 and bl > 0.3 and sd > 0.1):
        print("button %s: red %.2f green %.2f blue %.2f spread %.2f" % (b.get("name"), r, g, bl, sd), file=sys.stderr)
        sys.exit(1)
' "$2" $size "${3:-all}"
}

# Pixels inside a rectangle (x0 y0 x1 y1, client pixels) of a screenshot whose colour is a
# cell's: brightest channel at least 140 and at least half of it above the darkest.
e2e_cell_pixels() {  # picture x0 y0 x1 y1
  python3 - "$@" <<'EOF'
import subprocess, sys
image, x0, y0, x1, y1 = sys.argv[1], *map(int, sys.argv[2:6])
raw = subprocess.run(["convert", image, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage",
                      "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
count = 0
for i in range(0, len(raw) - 2, 3):
    hi, lo = max(raw[i:i + 3]), min(raw[i:i + 3])
    if hi >= 140 and hi - lo >= hi / 2:
        count += 1
print(count)
EOF
}

# The lit button of a menu on a picture of the window: the one drawn with the lit look,
# whose box is clearly brighter than every other button's of its size (a tick box lit is
# darker than a wide button with a caption, so buttons are only weighed against their like; a
# button with no like is weighed against all the others).
e2e_lit_button() {  # picture menu-file: the lit button's name, "-" for none
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys, xml.etree.ElementTree as ET
w = int(sys.argv[2])
px = sys.stdin.buffer.read()
buttons = []
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    f = lambda k: float(b.get(k, "0"))
    cx, cy, bw, bh = f("xc") * 800, f("yc") * 600, f("width") * 800, f("height") * 600
    total = n = 0
    for y in range(int(cy - bh / 3), int(cy + bh / 3)):
        for x in range(int(cx - bw / 3), int(cx + bw / 3), 2):
            i = (y * w + x) * 3
            total += px[i] + px[i + 1] + px[i + 2]
            n += 1
    buttons.append((total / max(n, 1), b.get("name"), (round(bw), round(bh))))
best = ("-", 1.15)
for mean, name, size in buttons:
    likes = [m for m, other, s in buttons if other != name and s == size]
    others = likes or [m for m, other, s in buttons if other != name]
    if others and mean > max(others) * best[1]:
        best = (name, mean / max(max(others), 1e-9))
print(best[0])
' "$2" "$(identify -format %w "$1")"
}
# Keys (Down unless given) pressed one at a time until the button is lit on the menu; each
# press is waited for on the picture (the light moves) before the next.
e2e_key_to_lit() {  # menu-file name [key]
  local key=${3:-Down} lit now _ i
  for i in $(seq 24); do
    e2e_shot "$E2E/lit.png"
    lit=$(e2e_lit_button "$E2E/lit.png" "$1")
    [ "$lit" = "$2" ] && return 0
    xdotool key "$key"
    for _ in $(seq 30); do
      e2e_shot "$E2E/lit.png"
      now=$(e2e_lit_button "$E2E/lit.png" "$1")
      [ "$now" != "$lit" ] && break
      sleep 0.1
    done
  done
  fail "$key did not light $2 on $(basename "$1") (lit: $lit)"
}

# Waiting on what the game shows or writes rather than on the clock. Each wait polls and gives
# up after E2E_WAIT seconds (60 unless set) with a message naming what did not happen, so a busy
# machine only makes a script slower, never wrong. The game's process is GAME_PID (when set):
# a wait ends at once if the game has gone (unless E2E_ENDING is set: its end is awaited).
E2E_WAIT=${E2E_WAIT:-60}

e2e_wait() {  # what command...: until the command succeeds
  local what=$1 start=$SECONDS
  E2E_WHY=""
  shift
  until "$@"; do
    if [ -n "${GAME_PID:-}" ] && [ -z "${E2E_ENDING:-}" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
      fail "the game ended while waiting for $what"
    fi
    [ $((SECONDS - start)) -lt "$E2E_WAIT" ] || fail "waited ${E2E_WAIT} s in vain for $what${E2E_WHY:+ ($E2E_WHY)}"
    sleep 0.1
  done
  # Long waits are worth knowing about when a run is slow.
  [ $((SECONDS - start)) -lt 5 ] || echo "waited $((SECONDS - start)) s for $what"
}

# The game's window, as WID: the window of the process given, or of GAME_PID (never one of a
# game that is still closing, nor another program's window of the same name).
e2e_find_window() {  # [pid]
  local pid=${1:-${GAME_PID:-}}
  [ -n "$pid" ] || { echo "e2e_find_window: no game process" >&2; return 1; }
  WID=$(xdotool search --pid "$pid" --name '^Lumora 2008$' 2>/dev/null | head -1)
  [ -n "$WID" ] && return 0
  # What there is instead, for the message of a wait that fails.
  local w
  E2E_WHY="game process $pid; windows named Lumora 2008:"
  for w in $(xdotool search --name '^Lumora 2008$' 2>/dev/null); do
    E2E_WHY+=" $w $(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed 's/.*= //')"
  done
  return 1
}
e2e_wait_window() { e2e_wait "a window named Lumora 2008" e2e_find_window "$@"; }  # [pid]

e2e_log_has() {  # fixed string: in the game's log
  grep -qF -- "$1" "${GAME_FOLDER:-$E2E}/applog.htm" 2>/dev/null
}
e2e_wait_log() { e2e_wait "the log line '$1'" e2e_log_has "$1"; }

e2e_option_is() {  # folder key value
  [ "$(option_value "$1" "$2")" = "$3" ]
}
e2e_wait_option() {  # folder key value: config.ini holds it
  e2e_wait "$2=$3 in config.ini" e2e_option_is "$1" "$2" "$3"
}

e2e_file_differs() {  # file contents: the file holds something else now
  [ "$(cat "$1" 2>/dev/null)" != "$2" ]
}

e2e_game_ended() { [ -n "${GAME_PID:-}" ] && ! kill -0 "$GAME_PID" 2>/dev/null; }

# The window's picture (or the part "WxH+X+Y" of it) into a file.
e2e_shot() {  # file [crop]
  local X Y WIDTH HEIGHT
  # Where the window is on the screen, inside a window manager's frame too.
  read -r X Y WIDTH HEIGHT < <(xwininfo -id "$WID" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }')
  [ -n "${HEIGHT:-}" ] || fail "the window $WID has no geometry"
  if [ -n "${2:-}" ]; then
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -crop "$2" +repage "$1" 2>/dev/null
  else
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1" 2>/dev/null
  fi || fail "no screenshot of the window"
}

# Bytes that are not silence in a recording of the disk sound driver (it writes signed
# samples: silence is 0), from a byte offset on; 0 without a recording.
e2e_loud_bytes() {  # file [offset]
  [ -f "$1" ] || { echo 0; return; }
  python3 -c "import sys; d=open(sys.argv[1],'rb').read()[int(sys.argv[2]):]; print(len(d) - d.count(0))" "$1" "${2:-0}"
}

e2e_changed_pixels() {  # picture picture: how many pixels differ (all of them if the sizes do)
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)
  case "$n" in ''|*[!0-9]*) echo 999999999 ;; *) echo "$n" ;; esac
}

_e2e_shot_differs() {  # ref out crop min
  e2e_shot "$2" "$3"
  [ "$(e2e_changed_pixels "$1" "$2")" -gt "$4" ]
}
# A new picture, once it differs from a former one by more than min pixels (500 unless given).
e2e_wait_change() {  # former new [crop] [min]
  e2e_wait "the picture to change from $(basename "$1")" _e2e_shot_differs "$1" "$2" "${3:-}" "${4:-500}"
}

_e2e_shot_steady() {  # out crop max
  e2e_shot "$1.next.png" "$2"
  if [ -f "$1.last.png" ] && [ "$(e2e_changed_pixels "$1.last.png" "$1.next.png")" -le "$3" ]; then
    mv "$1.next.png" "$1"; rm -f "$1.last.png"
    return 0
  fi
  mv "$1.next.png" "$1.last.png"
  return 1
}
# A picture of a screen that has come to rest: two shots in a row differ by at most max
# pixels (50 unless given).
e2e_wait_steady() {  # out [crop] [max]
  rm -f "$1.last.png"
  e2e_wait "the picture to come to rest" _e2e_shot_steady "$1" "${2:-}" "${3:-50}"
}

# How many of a menu file's buttons a picture of the window shows drawn as buttons (the
# buttons' blue with a caption on it), as "drawn of all"; with "unchecked", only the buttons
# that are not check boxes count (a box's look depends on its tick).
e2e_buttons_drawn() {  # picture menu-file [unchecked]
  local size
  size=$(identify -format '%w %h' "$1") || return 1
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys, statistics, xml.etree.ElementTree as ET
w, h = int(sys.argv[2]), int(sys.argv[3])
sx, sy = w / 800.0, h / 600.0
px = sys.stdin.buffer.read()
drawn = total = 0
for b in ET.parse(sys.argv[1]).getroot().iter("Button"):
    if sys.argv[4] == "unchecked" and b.get("outImgChecked"):
        continue
    f = lambda k: float(b.get(k, "0"))
    cx, cy, bw, bh = f("xc") * 800 * sx, f("yc") * 600 * sy, f("width") * 800 * sx, f("height") * 600 * sy
    r = g = bl = 0
    lum = []
    for y in range(max(0, int(cy - bh / 2)), min(h, int(cy + bh / 2))):
        for x in range(max(0, int(cx - bw / 2)), min(w, int(cx + bw / 2)), 2):
            i = (y * w + x) * 3
            r += px[i]; g += px[i + 1]; bl += px[i + 2]
            lum.append(px[i] + px[i + 1] + px[i + 2])
    total += 1
    if not lum:
        continue
    n = len(lum) * 255.0
    r, g, bl = r / n, g / n, bl / n
    sd = statistics.pstdev(lum) / (3 * 255.0)
    if bl > r + 0.15 and bl > 0.3 and sd > 0.1:
        drawn += 1
print(drawn, total)
' "$2" $size "${3:-all}"
}

# A menu is on screen: all its buttons but the check boxes are drawn, and, unless it is the
# main menu, the main menu's buttons are not all drawn (the smaller menus' buttons lie where
# the main menu's are).
e2e_menu_shown() {  # picture menu-file
  local n
  n=$(e2e_buttons_drawn "$1" "$2" unchecked) || return 1
  [ "${n% *}" = "${n#* }" ] || return 1
  [ "$(basename "$2")" = menu-main.xml ] && return 0
  n=$(e2e_buttons_drawn "$1" "$(dirname "$2")/menu-main.xml") || return 1
  [ "${n% *}" != "${n#* }" ]
}
_e2e_shot_shows_menu() { e2e_shot "$1" "$3" && e2e_menu_shown "$1" "$2"; }
# Until the menu is on screen (its picture in the file); with a crop "WxH+X+Y", the menu is
# looked for in that part of the window.
e2e_wait_menu() {  # menu-file [picture] [crop]
  e2e_wait "the menu of $(basename "$1") on screen" _e2e_shot_shows_menu "${2:-${E2E:-$GAME_FOLDER}/menu-now.png}" "$1" "${3:-}"
  if [ -n "$E2E_CLICKED" ]; then E2E_SHOWN_BY_CLICK_MS=$(_e2e_now_ms); E2E_CLICKED=""; fi
}

# A click on a menu's button (found by its name or action), the pointer then off every button.
# E2E_CLICK_PAUSE: how long the pointer rests on the button before the click (0.15 s unless
# set). E2E_CLICK_AWAY: where the pointer goes after it, "x y" ("400 12" unless set; set
# empty, the pointer stays on the button). E2E_CLICK_DX: how many pixels right of its
# 800 x 600 place the menu is drawn (0 unless set).
# A player's clicks on two screens come further apart than a double-click: a press on a
# screen that a click showed less than the double-click time (500 ms) ago does nothing. So a
# click waits until 0.6 s after the screen a click led to was seen.
E2E_SHOWN_BY_CLICK_MS=""
E2E_CLICKED=""
_e2e_now_ms() { echo $(($(date +%s%N) / 1000000)); }
_e2e_pace_click() {
  [ -n "$E2E_SHOWN_BY_CLICK_MS" ] || return 0
  local left=$((E2E_SHOWN_BY_CLICK_MS + 600 - $(_e2e_now_ms)))
  [ "$left" -le 0 ] || sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  E2E_SHOWN_BY_CLICK_MS=""
}
e2e_click() {  # menu-file name-or-action
  _e2e_pace_click
  local box away=${E2E_CLICK_AWAY-400 12}
  box=$(button_box "$1" "$2") || fail "no button $2 in $1"
  set -- $box
  local -a after=()
  # shellcheck disable=SC2206
  [ -z "$away" ] || after=(sleep 0.1 mousemove --window "$WID" $away)
  xdotool mousemove --window "$WID" $(($1 + ${E2E_CLICK_DX:-0})) "$2" sleep "${E2E_CLICK_PAUSE:-0.15}" click 1 "${after[@]}"
  E2E_CLICKED=1
}
# A click that leads to another menu, and the wait for that menu.
e2e_click_to() {  # menu-file name-or-action next-menu-file
  e2e_click "$1" "$2"
  e2e_wait_menu "$3"
}
