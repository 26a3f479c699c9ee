#!/usr/bin/env bash
# The built game on game folders whose main menu file and window icon are damaged: the
# window appears every time, the main menu is the game's own copy of the shipped one (drawn
# and working: its Exit ends the game), the icon is scaled down to 256 pixels a side or
# refused, and the log of the session says so. One folder also has a truncated large PNG as
# the title picture, which is tried and logged once, not again at every frame.
#
#   1. menu-main.xml broken XML, icon.tga a 2100 x 2100 run-length Targa (172 KB),
#      title.tga a truncated 4096 x 4096 PNG
#   2. menu-main.xml nested 100,000 deep, icon.tga declaring 16000 x 16000 pixels
#   3. menu-main.xml with 31 buttons, icon.tga a plain 2100 x 2100 Targa (17.6 MB)
#
# Usage: damaged_menu_and_icon.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without Xvfb, xdotool, xprop or ImageMagick.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"
e2e_begin damaged-menu xprop

[ -x "$GAME" ] || fail "no game program $GAME"
[ -f "$BUILT/menu-main.xml" ] || fail "no built game folder $BUILT"
SHIPPED=$BUILT/menu-main.xml

# A game folder of links to the built files, Graphics linked file by file so pictures can
# be put in place of some, and a menu-main.xml and icon.tga of the case's own.
damaged_folder() {  # folder
  local dir=$1 f
  mkdir "$dir" "$dir/Graphics"
  for f in "$BUILT"/*; do
    case "$(basename "$f")" in
      Graphics) for g in "$f"/*; do ln -s "$g" "$dir/Graphics/"; done ;;
      menu-main.xml|config.ini|scores.ini|applog.htm) ;;
      *) ln -s "$f" "$dir/" ;;
    esac
  done
  cp "$BUILT/config.ini" "$dir/config.ini"
  rm -f "$dir/Graphics/icon.tga"
}

# The crafted pictures and menus, written by Python so their sizes are exact.
craft() {  # kind file
  python3 - "$@" <<'EOF'
import struct, sys, zlib
kind, path = sys.argv[1], sys.argv[2]
def tga_header(w, h, image_type):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, w, h, 32, 0x28)
out = open(path, "wb")
if kind == "rle-icon":  # 2100 x 2100, runs of 128 alike pixels within each row
    out.write(tga_header(2100, 2100, 10))
    row = b""
    for x in range(0, 2100, 128):
        n = min(128, 2100 - x)
        row += bytes([0x80 | (n - 1)]) + (b"\x20\x80\xe0\xff" if x < 1050 else b"\xe0\x60\x20\xff")
    out.write(row * 2100)
elif kind == "plain-icon":  # 2100 x 2100 uncompressed
    out.write(tga_header(2100, 2100, 2))
    out.write(b"\x20\x80\xe0\xff" * (2100 * 2100))
elif kind == "huge-icon":  # declares 16000 x 16000, holds a few bytes
    out.write(tga_header(16000, 16000, 10) + b"\xff" * 64)
elif kind == "truncated-png":  # 4096 x 4096, cut off half way through its pixels
    raw = b"".join(b"\x00" + bytes([y & 0xff, 0x40, 0x80]) * 4096 for y in range(4096))
    data = zlib.compress(raw, 1)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4096, 4096, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", data) + chunk(b"IEND", b"")
    out.write(png[: len(png) // 2])
elif kind == "broken-menu":
    out.write(b'<Screen bgImage="Graphics\\panel_main.tga"><Button action="procExit" xc="0.5"')
elif kind == "deep-menu":
    out.write(b"<Screen>" + b"<a>" * 100000 + b'<Button action="procExit"/>' + b"</a>" * 100000 + b"</Screen>")
elif kind == "crowded-menu":
    button = b'<Button action="procExit" xc="0.1" yc="0.1" width="0.05" height="0.05"/>'
    out.write(b"<Screen>" + button * 31 + b"</Screen>")
EOF
}

# The size of the window's icon as the window system holds it, "Icon (W x H)", or nothing.
icon_size() {
  xprop -id "$WID" -notype -len 8 _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)'
}
icon_set() { [ -n "$(icon_size)" ]; }

# Starts the game in the folder and waits for its window and for the main menu, laid out
# as in the shipped file, to be drawn.
start_in() {  # folder
  cd "$1" || fail "no folder $1"
  e2e_run_game "$1" "$GAME" SDL_AUDIODRIVER=dummy
  E2E_WAIT=30 e2e_wait_window "$GAME_PID"
  e2e_wait_menu "$SHIPPED" "$E2E/menu-$(basename "$1").png"
}

# The shipped copy's Exit button ends the game with exit code 0.
exit_by_menu() {
  E2E_CLICK_AWAY="" e2e_click "$SHIPPED" procExit  # the window goes at once
  E2E_WAIT=20 wait_exit "a click on Exit"
}

expect_log() {  # folder line...
  local dir=$1 log line
  shift
  log=$(sed 's/<BR>/\n/g; s/<[^>]*>//g' "$dir/applog.htm")
  grep -qF '*** SESSION STARTED ***' <<<"$log" || fail "the log of $(basename "$dir") has no session line"
  for line in "$@"; do
    grep -qF -- "$line" <<<"$log" || fail "the log of $(basename "$dir") does not say: $line"
  done
}

FALLBACK_LINES=("WARNING: 'menu-main.xml' is not a usable main menu; the game's own copy is shown"
                "Loading XML menu:  'menu-main.xml (the game's own copy)' ... OK")

# ---- 1. Broken XML, a 2100 x 2100 run-length icon, a truncated large title picture ----
D1=$E2E/broken
damaged_folder "$D1"
craft broken-menu "$D1/menu-main.xml"
craft rle-icon "$D1/Graphics/icon.tga"
rm -f "$D1/Graphics/title.tga"
craft truncated-png "$D1/Graphics/title.tga"
[ "$(stat -c %s "$D1/Graphics/icon.tga")" -lt 200000 ] || fail "the run-length icon came out too large"
start_in "$D1"
# The icon the window system holds is the scaled one.
e2e_wait "the window's icon" icon_set
[ "$(icon_size)" = "Icon (256 x 256)" ] || fail "the window's icon is not 256 x 256: $(icon_size)"
# The menu runs on for a while with the broken title picture in it.
sleep 2
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended in the menu"
exit_by_menu
expect_log "$D1" "Loading window icon: 'Graphics\\icon.tga' ... OK (2100 x 2100 pixels, scaled down to 256 x 256)" \
  "Loading XML menu:  'menu-main.xml' ... FAILED" "${FALLBACK_LINES[@]}" "Loading image: 'Graphics\\title.tga' ... FAILED"
tries=$(grep -o "title.tga' \.\.\. FAILED[^<]*" "$D1/applog.htm")
[ "$tries" = "title.tga' ... FAILED" ] || fail "the broken title picture was tried more than once: $tries"

# ---- 2. Nesting 100,000 deep, an icon declaring 16000 x 16000 pixels ----
D2=$E2E/deep
damaged_folder "$D2"
craft deep-menu "$D2/menu-main.xml"
craft huge-icon "$D2/Graphics/icon.tga"
start_in "$D2"
icon_set && fail "the refused icon is on the window: $(icon_size)"
"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
E2E_WAIT=20 wait_exit "the window was closed"
expect_log "$D2" "icon.tga' ... FAILED (16000 x 16000 pixels, more than 4096 a side)" \
  "Loading window icon: 'Graphics\\icon.tga' ... FAILED" \
  "Loading XML menu:  'menu-main.xml' ... FAILED" "${FALLBACK_LINES[@]}"

# ---- 3. 31 buttons, a plain 2100 x 2100 icon ----
D3=$E2E/crowded
damaged_folder "$D3"
craft crowded-menu "$D3/menu-main.xml"
craft plain-icon "$D3/Graphics/icon.tga"
start_in "$D3"
e2e_wait "the window's icon" icon_set
[ "$(icon_size)" = "Icon (256 x 256)" ] || fail "the window's icon is not 256 x 256: $(icon_size)"
exit_by_menu
expect_log "$D3" "Loading window icon: 'Graphics\\icon.tga' ... OK (2100 x 2100 pixels, scaled down to 256 x 256)" \
  "WARNING: Too many buttons in menu - 30" "Loading XML menu:  'menu-main.xml' ... OK" "${FALLBACK_LINES[@]}"

echo "damaged main menu and icon: three starts, each with the shipped main menu, the icon scaled or refused, all logged"
