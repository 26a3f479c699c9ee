#!/usr/bin/env bash
# The built game on a game folder with damaged and crafted files: a mesh that makes the
# importer abort, one that makes it read a material that is not there, a picture declaring
# 65535 x 65535 pixels, a menu naming a picture and a sound outside the game folder, and a
# menu button whose name holds a line break. The window appears, the game runs and closes
# with exit code 0; the log names each refusal; config.ini gains no section.
#
# Usage: hostile_files.sh <game program> <built game folder> <window-close helper>
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
GAME=$1
BUILT=$2
WM_CLOSE=$3
. "$(dirname "$0")/lib.sh"
e2e_begin hostile

DIR=$E2E/game
mkdir "$DIR"

# The built folder, Graphics copied as links so files can be added beside them.
for f in "$BUILT"/*; do
  name=$(basename "$f")
  case "$name" in
    Graphics) mkdir "$DIR/Graphics"; for g in "$f"/*; do ln -s "$g" "$DIR/Graphics/"; done ;;
    menu-main.xml|scores.ini|applog.htm) ;;
    *) cp -r "$f" "$DIR/$name" ;;
  esac
done

triangle='Mesh m {\n3;0;0;0;,1;0;0;,0;1;0;;\n'
printf "xof 0303txt 0032\n${triangle}2;3;0,1,2;,0;;\n}\n" > "$DIR/Graphics/aaa_abort.x"
printf "xof 0303txt 0032\n${triangle}1;3;0,1,2;;\nMeshMaterialList {\n0;\n1;\n0;;\n}\n}\n" > "$DIR/Graphics/aaa_wild.x"
# 20 bytes: an 18-byte Targa header declaring 65535 x 65535 true-colour pixels, then two.
rm -f "$DIR/Graphics/btn_out.tga"
printf '\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x20\x28ab' > "$DIR/Graphics/btn_out.tga"
cp "$BUILT/Graphics/btn_over.tga" "$DIR-outside.tga"
outside=$(basename "$DIR")-outside.tga
# The main menu: its background from outside the folder, its hover sound by an absolute
# name, and an extra button whose name breaks the line.
sed -e "s|bgImage=\"[^\"]*\"|bgImage=\"..\\\\$outside\"|" \
    -e "s|overSound=\"[^\"]*\"|overSound=\"/etc/passwd\"|" \
    -e "s|</Screen>|<Button name=\"btnEvil\&#10;[EVIL]\&#10;x\" text=\"Evil\" xc=\"0.1\" yc=\"0.1\" width=\"0.1\" height=\"0.05\" outImgChecked=\"Graphics\\\\chk_on.tga\" outImg=\"Graphics\\\\btn_out.tga\" overImg=\"Graphics\\\\btn_over.tga\" action=\"\"/></Screen>|" \
    "$BUILT/menu-main.xml" > "$DIR/menu-main.xml"
grep -q 'btnEvil' "$DIR/menu-main.xml" || fail "could not craft menu-main.xml"

cd "$DIR"
e2e_run_game "$DIR" "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$DIR/audio.raw"
E2E_WAIT=30 e2e_wait_window "$GAME_PID"
# Past the loading screen, into the main menu (its buttons lack their damaged picture, so
# the loading picture's going is what is looked for).
e2e_wait_past_loading "$DIR/Graphics/loading.bmp"
echo "pixels changed from the loading picture: $E2E_LOADING_CHANGED"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on its own"
# Hover over and click the crafted button, and move about the menu.
for pos in "80 60" "400 300" "80 60" "400 200" "80 60"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$WID" $pos sleep 0.2
done
xdotool mousemove --window "$WID" 80 60 sleep 0.2 click 1 sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended in the menu"

"$WM_CLOSE" "$WID" || fail "could not ask the window to close"
E2E_WAIT=10 wait_exit "the window was closed"

log=$(sed 's/<BR>/\n/g' applog.htm)
for line in "Loading mesh: 'aaa_abort.x' ... FAILED" "Loading mesh: 'aaa_wild.x' ... FAILED" \
            "btn_out.tga' ... FAILED (65535 x 65535 pixels, more than 4096 a side)" \
            "WARNING: '..\\$outside' is outside the game folder and is not opened" \
            "WARNING: '/etc/passwd' is outside the game folder and is not opened"; do
  grep -qF "$line" <<<"$log" || fail "the log does not say: $line"
done
grep -qi 'EVIL' config.ini && fail "the button name wrote into config.ini"
sections=$(grep -E '^[[:space:]]*\[' config.ini | tr -d ' \t\r' | sort -u | tr '\n' ' ')
# The shipped sections, and the language a first start chooses and writes.
expected=$({ grep -E '^[[:space:]]*\[' "$BUILT/config.ini"; echo '[LANGUAGE]'; } | tr -d ' \t\r' | sort -u | tr '\n' ' ')
[ "$sections" = "$expected" ] || fail "config.ini has other sections now: $sections"
grep -qF "is no usable name; not saved" <<<"$log" || fail "the refused button name is not logged"
echo "hostile files: the game ran and closed cleanly; every refusal is logged"
