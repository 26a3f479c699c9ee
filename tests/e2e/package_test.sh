#!/usr/bin/env bash
# The installed files and the Debian package: cmake --install lays out the launcher, the
# program and its files, the menu entry, the icons, the AppStream entry and the manual page;
# the menu entry and the AppStream entry pass their validators; cpack builds a .deb with the
# launcher in /usr/games and dependencies on the shared libraries, FluidSynth and the
# soundfont, and lintian finds no error in it.
# With LUMORA_TEST_DEB_INSTALL=1, as root, with an X display and no lumora package
# installed, the package is also installed with apt-get, started, and purged, and nothing of
# it may be left.
#
# Usage: package_test.sh <build folder>
set -u
BUILD=$1
T=$(mktemp -d /tmp/lumora-package-XXXXXX)
trap 'rm -rf "$T"' EXIT
trap 'exit 1' TERM INT HUP
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for tool in desktop-file-validate appstreamcli lintian dpkg-shlibdeps cpack python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done

# ---- cmake --install -----------------------------------------------------------------------
P=$T/prefix
cmake --install "$BUILD" --prefix "$P" >"$T/install.out" 2>&1 || { cat "$T/install.out"; fail "cmake --install"; exit 1; }
[ -x "$P/bin/lumora" ] || fail "no launcher bin/lumora"
[ -x "$P/lib/lumora/lumora" ] || fail "no program lib/lumora/lumora"
[ -f "$P/lib/lumora/game/menu-main.xml" ] && [ -f "$P/lib/lumora/game/language.ini" ] || fail "no game files in lib/lumora/game"
[ ! -e "$P/games" ] || fail "a plain install has a games folder"

desktop=$(ls "$P"/share/applications/*.desktop 2>/dev/null)
[ "$(echo "$desktop" | wc -w)" -eq 1 ] || fail "not one menu entry: $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx 'Categories=Game;BlocksGame;' "$desktop" || fail "the menu entry is not in Game;BlocksGame;"
grep -qx 'Exec=lumora' "$desktop" || fail "the menu entry does not start lumora"
grep -qx 'Icon=lumora' "$desktop" || fail "the menu entry does not name the icon lumora"

for size in 16 32 48 64 128 256; do
  icon=$P/share/icons/hicolor/${size}x${size}/apps/lumora.png
  [ -f "$icon" ] || { fail "no $size pixel icon"; continue; }
  # Read back by another PNG reader: the size, see-through corners, an opaque middle.
  got=$(convert "$icon" -format '%w %h %[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a] %k' info: 2>&1)
  read -r w h corner middle colours <<<"$got"
  [ "$w $h" = "$size $size" ] && [ "$corner" = 0 ] && [ "$middle" = 1 ] && [ "${colours:-0}" -gt 8 ] ||
    fail "$size pixel icon: width height corner-alpha middle-alpha colours = $got"
done

metainfo=$(ls "$P"/share/metainfo/*.metainfo.xml 2>/dev/null)
[ "$(echo "$metainfo" | wc -w)" -eq 1 ] || fail "not one AppStream entry: $metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" >"$T/appstream.out" 2>&1 || { cat "$T/appstream.out"; fail "appstreamcli validate"; }
python3 - "$metainfo" "$(basename "$desktop")" <<'EOF2' || fail "the AppStream entry lacks a piece"
import sys, xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
assert c.findtext("id") + ".desktop" == sys.argv[2], "its id is not the menu entry's name"
assert c.find("launchable").text == sys.argv[2], "it does not launch the menu entry"
assert len(c.find("description")) >= 1, "no description"
shot = c.find("screenshots/screenshot/image")
assert shot is not None and shot.text.startswith("https://"), "no screenshot"
assert c.find("provides/binary").text == "lumora"
EOF2

man=$P/share/man/man6/lumora.6.gz
gzip -t "$man" 2>/dev/null || fail "no compressed manual page in section 6"
zcat "$man" | head -1 | grep -q '^\.TH LUMORA 6 ' || fail "the manual page is not lumora(6)"
zcat "$man" | man -l --warnings - >/dev/null 2>"$T/man.out"
[ ! -s "$T/man.out" ] || { cat "$T/man.out"; fail "the manual page has mistakes"; }

# ---- the Debian package --------------------------------------------------------------------
(cd "$BUILD" && cpack -G DEB -B "$T/pkg" >"$T/cpack.out" 2>&1) || { cat "$T/cpack.out"; fail "cpack"; exit 1; }
deb=$(ls "$T"/pkg/lumora_*.deb 2>/dev/null)
[ -f "$deb" ] || { fail "no lumora_*.deb"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/games/lumora ./usr/lib/lumora/lumora ./usr/lib/lumora/game/menu-main.xml \
         ./usr/share/doc/lumora/copyright ./usr/share/doc/lumora/changelog.gz ./usr/share/man/man6/lumora.6.gz; do
  echo "$contents" | grep -qx "$f" || fail "the package has no $f"
done
echo "$contents" | grep -q '^\./usr/bin/' && fail "the package has programs in /usr/bin"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0 libsdl2-image libsdl2-mixer libassimp libtinyxml2 libepoxy libfluidsynth timgm6mb-soundfont; do
  echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
lintian --tag-display-limit 0 "$deb" >"$T/lintian.out" 2>&1
lintian_rc=$?
grep -v '^running with root' "$T/lintian.out"
grep -q '^E:' "$T/lintian.out" && fail "lintian finds errors"
[ "$lintian_rc" -eq 0 ] || fail "lintian exit code $lintian_rc"

# ---- installed with apt-get, started, removed (only when asked) -------------------------------
if [ "${LUMORA_TEST_DEB_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" -ne 0 ] || [ -z "${DISPLAY:-}" ]; then
    fail "LUMORA_TEST_DEB_INSTALL=1 needs root and an X display"
  elif dpkg-query -W lumora >/dev/null 2>&1; then
    fail "a lumora package is installed already: not replacing it"
  else
    cp "$deb" "$T/"
    (cd "$T" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")") >"$T/apt.out" 2>&1 ||
      { cat "$T/apt.out"; fail "apt-get install"; }
    dpkg-query -L lumora >"$T/files" 2>/dev/null
    H=$T/home; mkdir -p "$H"
    # On the X display the tests were given; five seconds of running count as a start.
    HOME=$H SDL_AUDIODRIVER=dummy timeout 5 /usr/games/lumora >"$T/run.out" 2>&1
    rc=$?
    [ "$rc" -eq 124 ] || { cat "$T/run.out"; fail "the installed game did not keep running (exit code $rc)"; }
    grep -q 'SESSION STARTED' "$H/.local/share/lumora/applog.htm" 2>/dev/null || fail "the installed game did not start"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lumora >"$T/apt.out" 2>&1 || { cat "$T/apt.out"; fail "apt-get purge"; }
    while read -r f; do
      [ -f "$f" ] || [ -L "$f" ] && fail "left after removal: $f"
    done <"$T/files"
    [ ! -e /usr/lib/lumora ] || fail "left after removal: /usr/lib/lumora"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok"
