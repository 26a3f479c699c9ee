#!/usr/bin/env bash
# The installed files and the Debian package.
#  - cmake --install lays out the launcher in bin/, the program in lib/games/lumora, the game's
#    files in share/games/lumora (INI files with Windows line ends), the menu entry, the icons,
#    the AppStream entry and the manual page; the menu and AppStream entries pass their
#    validators and speak every language the game speaks.
#  - The package is made as README.md says, with dpkg-buildpackage from a copy of the sources
#    in a scratch folder: lintian -I --pedantic finds nothing in it, its .changes and the
#    source package; the program is hardened (BIND_NOW, fortified calls) and its debug
#    sections are in lumora-dbgsym; the launcher is in /usr/games; the dependencies come from
#    the shared libraries plus the soundfont; debian/control builds with what scripts/deps.sh
#    installs; nothing names example.org.
# With LUMORA_TEST_DEB_INSTALL=1, as root, with an X display and no lumora package
# installed, the packages are also installed with apt-get, started, and purged, and nothing of
# them may be left.
#
# Usage: package_test.sh <source folder> <build folder>
set -u
SRC=$1
BUILD=$2
T=$(mktemp -d /tmp/lumora-package-XXXXXX)
trap 'rm -rf "$T"' EXIT
trap 'exit 1' TERM INT HUP
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for tool in desktop-file-validate appstreamcli lintian dpkg-buildpackage dh hardening-check readelf git python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done

# Every language the game speaks, as locale language codes: those language.ini's sections
# name, and the ones the game is getting.
LANGS=$(sed -n 's/^Locale=//p' "$SRC/data/language.ini" | tr ' ,;' '\n\n\n' | sed 's/_.*//' |
        { cat; printf '%s\n' de fr es it ru pt pl; } | grep -vx 'en' | grep . | sort -u | tr '\n' ' ')

check_desktop() {  # menu entry file
  desktop-file-validate "$1" || fail "desktop-file-validate: $1"
  grep -qx 'Categories=Game;BlocksGame;' "$1" || fail "the menu entry is not in Game;BlocksGame;"
  grep -qx 'Exec=lumora' "$1" || fail "the menu entry does not start lumora"
  grep -qx 'Icon=lumora' "$1" || fail "the menu entry does not name the icon lumora"
  local key lang
  for key in Name GenericName Comment Keywords; do
    for lang in $LANGS; do
      grep -Eq "^$key\[$lang(_[A-Z]+)?\]=.+" "$1" || fail "the menu entry has no $key in $lang"
    done
  done
}

check_metainfo() {  # AppStream file, menu entry's file name
  appstreamcli validate --no-net --pedantic --explain "$1" >"$T/appstream.out" 2>&1 ||
    { cat "$T/appstream.out"; fail "appstreamcli validate: $1"; }
  python3 - "$1" "$2" "$LANGS" "$SRC/debian/changelog" <<'EOF' || fail "the AppStream entry lacks a piece"
import re, sys, xml.etree.ElementTree as ET
path, desktop, langs, changelog = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4]
c = ET.parse(path).getroot()
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
assert c.findtext("id") + ".desktop" == desktop, "its id is not the menu entry's name"
assert c.find("launchable").text == desktop, "it does not launch the menu entry"
assert c.findtext("project_license") == "GPL-3.0-or-later", "project_license"
assert c.findtext("metadata_license") == "CC0-1.0", "metadata_license"
assert (c.findtext("developer_name") or c.findtext("developer/name") or "").strip(), "no developer"
assert c.find("content_rating") is not None, "no content_rating"
assert c.find("provides/binary").text == "lumora", "it does not provide the binary lumora"
assert c.findall("keywords/keyword"), "no keywords"
versions = {r.get("version") for r in c.findall("releases/release")}
for v in re.findall(r"^lumora \(([^)]+)\)", open(changelog).read(), re.M):
    assert v in versions, f"no release entry for {v}"
def langs_of(tag):
    return {e.get(LANG).split("_")[0] for e in c.iter(tag) if e.get(LANG)}
for tag in ("name", "summary", "p", "li", "keyword"):
    missing = [l for l in langs if l not in langs_of(tag)]
    assert not missing, f"no {tag} in {missing}"
# Every paragraph and item of the description in every language.
desc = c.find("description")
english = [e for e in desc.iter() if e.tag in ("p", "li") and not e.get(LANG)]
for l in langs:
    mine = [e for e in desc.iter() if e.tag in ("p", "li") and (e.get(LANG) or "").split("_")[0] == l]
    assert len(mine) == len(english), f"{l}: {len(mine)} of {len(english)} description parts"
text = open(path, encoding="utf-8").read()
assert "example.org" not in text and "screenshot" not in text, "a placeholder address"
EOF
}

check_crlf() {  # INI file: every line ends in CR LF
  python3 - "$1" <<'EOF' || fail "$1 has lines without Windows line ends"
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
assert lines[-1] == b"" and not [l for l in lines if b"\n" in l or b"\r" in l]
EOF
}

# ---- cmake --install -----------------------------------------------------------------------
P=$T/prefix
cmake --install "$BUILD" --prefix "$P" >"$T/install.out" 2>&1 || { cat "$T/install.out"; fail "cmake --install"; exit 1; }
[ -x "$P/bin/lumora" ] || fail "no launcher bin/lumora"
[ -x "$P/lib/games/lumora/lumora" ] || fail "no program lib/games/lumora/lumora"
G=$P/share/games/lumora
[ -f "$G/menu-main.xml" ] && [ -f "$G/language.ini" ] && [ -d "$G/Graphics" ] || fail "no game files in share/games/lumora"
for f in config.ini sound.ini language.ini; do check_crlf "$G/$f"; done
[ ! -e "$P/games" ] || fail "a plain install has a games folder"
[ -z "$(find "$P/lib" -type f ! -path "$P/lib/games/lumora/lumora")" ] || fail "files besides the program in lib/"

desktop=$(ls "$P"/share/applications/*.desktop 2>/dev/null)
[ "$(echo "$desktop" | wc -w)" -eq 1 ] || fail "not one menu entry: $desktop"
check_desktop "$desktop"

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
check_metainfo "$metainfo" "$(basename "$desktop")"

man=$P/share/man/man6/lumora.6.gz
gzip -t "$man" 2>/dev/null || fail "no compressed manual page in section 6"
zcat "$man" | head -1 | grep -q '^\.TH LUMORA 6 ' || fail "the manual page is not lumora(6)"
zcat "$man" | man -l --warnings - >/dev/null 2>"$T/man.out"
[ ! -s "$T/man.out" ] || { cat "$T/man.out"; fail "the manual page has mistakes"; }
for word in LANGUAGE LC_ALL LC_MESSAGES LANG LUMORA_DIR XDG_DATA_HOME SDL_AUDIODRIVER 'GAME PAD' FILES ENVIRONMENT AUTHOR 'SEE ALSO'; do
  zcat "$man" | grep -q -- "$word" || fail "the manual page does not name $word"
done
grep -q 'GPL-3.0-or-later' "$P/share/doc/lumora/copyright" || fail "the copyright file names no licence"

# ---- the Debian package, made as README.md says ------------------------------------------
# From a copy of the sources as they stand (committed or not), without any build folder.
S=$T/src/lumora
mkdir -p "$S"
git -C "$SRC" ls-files -z -co --exclude-standard >"$T/files" || { fail "the sources are not a git checkout"; exit 1; }
(cd "$SRC" && while IFS= read -r -d '' f; do
   if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
 done <"$T/files" | xargs -0 cp -P --parents -t "$S") || { fail "copying the sources"; exit 1; }
# The source package too, before the build leaves its folders in the copy.
(cd "$T/src" && dpkg-source -b lumora) >"$T/source.out" 2>&1 || { cat "$T/source.out"; fail "dpkg-source -b"; }
dsc=$(ls "$T"/src/lumora_*.dsc 2>/dev/null)
readme_way=$(sed -n 's/^    \(DEB_BUILD_OPTIONS=.*dpkg-buildpackage [^#]*\)#.*/\1/p' "$SRC/README.md" | head -1)
[ -n "$readme_way" ] || { fail "README.md names no quick dpkg-buildpackage command"; exit 1; }
echo "building the package: $readme_way"
(cd "$S" && env -u DISPLAY bash -c "$readme_way") >"$T/build.out" 2>&1 ||
  { tail -40 "$T/build.out"; fail "dpkg-buildpackage"; exit 1; }
grep -q -- '-DLUMORA_BUILD_TESTS=OFF' "$T/build.out" && ! grep -Eq 'Built target .*(_tests|_bench)$' "$T/build.out" ||
  fail "the package build did not leave out the tests and benchmarks"
deb=$(ls "$T"/src/lumora_*.deb 2>/dev/null)
data=$(ls "$T"/src/lumora-data_*_all.deb 2>/dev/null)
dbg=$(ls "$T"/src/lumora-dbgsym_*.deb 2>/dev/null)
changes=$(ls "$T"/src/lumora_*.changes 2>/dev/null)
[ -f "$deb" ] && [ -f "$data" ] && [ -f "$changes" ] || { ls "$T/src"; fail "no lumora, lumora-data or .changes"; exit 1; }
[ -f "$dbg" ] || fail "no lumora-dbgsym package"

lintian -I --pedantic --show-overrides --tag-display-limit 0 "$changes" $dsc >"$T/lintian.out" 2>&1
lintian_rc=$?
grep -v '^running with root' "$T/lintian.out"
# language.ini is in the game's single-byte code pages, but with its CR LF line ends lintian
# does not take it for plain text, so no national-encoding tag (and no override) arises. The
# source's only overrides: the copyright stanza of the font images names installed files.
grep -E '^[EWIPX]:' "$T/lintian.out" && fail "lintian finds something"
grep '^O:' "$T/lintian.out" | grep -v '^O: lumora source: superfluous-file-pattern Graphics/' && fail "lintian overrides more"
[ "$lintian_rc" -eq 0 ] || fail "lintian exit code $lintian_rc"

X=$T/root
for d in "$deb" "$data"; do dpkg-deb -x "$d" "$X"; dpkg-deb -e "$d" "$T/control-$(basename "$d")"; done
contents=$( (dpkg-deb -c "$deb"; dpkg-deb -c "$data") | awk '{ print $6 }')
for f in ./usr/games/lumora ./usr/lib/games/lumora/lumora ./usr/share/games/lumora/menu-main.xml \
         ./usr/share/games/lumora/language.ini ./usr/share/doc/lumora/copyright ./usr/share/man/man6/lumora.6.gz; do
  echo "$contents" | grep -qx "$f" || fail "the packages have no $f"
done
echo "$contents" | grep -q '^\./usr/bin/' && fail "the package has programs in /usr/bin"
echo "$contents" | grep '^\./usr/lib/' | grep -v '/$' | grep -vx './usr/lib/games/lumora/lumora' &&
  fail "files besides the program in /usr/lib"
[ -z "$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep '^\./usr/share/games/')" ] || fail "game files in the arch package"
for f in config.ini sound.ini language.ini; do check_crlf "$X/usr/share/games/lumora/$f"; done
check_desktop "$(ls "$X"/usr/share/applications/*.desktop)"
check_metainfo "$(ls "$X"/usr/share/metainfo/*.metainfo.xml)" "$(basename "$(ls "$X"/usr/share/applications/*.desktop)")"

program=$X/usr/lib/games/lumora/lumora
readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program is not linked with BIND_NOW"
# This Debian's dpkg-buildflags asks for no control-flow protection.
hardening-check --nocfprotection "$program" || fail "hardening-check"
readelf -S "$program" | grep -q '\.debug_info' && fail "the program keeps its debug sections"
dpkg-deb -c "$dbg" | grep -c '/usr/lib/debug/.build-id/.*\.debug$' >/dev/null || fail "lumora-dbgsym holds no debug file"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in lumora-data libsdl2-2.0 libsdl2-image libsdl2-mixer libassimp libtinyxml2 libepoxy timgm6mb-soundfont; do
  echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib"
done
# The libraries come from dpkg-shlibdeps alone: debian/control names by hand only the game's
# files and the soundfont the music is played with.
by_hand=$(sed -n '/^Package: lumora$/,/^$/p' "$SRC/debian/control" |
          sed -n '/^Depends:/,/^[A-Z]/p' | sed -e 's/^Depends://' -e '/^[A-Z]/d' | tr ',' '\n' |
          sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | grep -v '^\${' | grep . | tr '\n' ' ')
[ "$by_hand" = "lumora-data (= \${source:Version}) timgm6mb-soundfont " ] ||
  fail "debian/control names dependencies by hand: $by_hand"
[ "$(dpkg-deb -f "$deb" Recommends)" = xdg-utils ] || fail "xdg-utils is not the recommendation"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"

{ grep -rl 'example\.org' "$X" "$T"/control-*
  find "$X" -name '*.gz' -exec zgrep -l 'example\.org' {} +; } | grep . && fail "files name example.org"

# debian/control builds with what scripts/deps.sh installs, and needs all of it but the
# compiler and make (build-essential) and the benchmarks' library.
python3 - "$SRC/debian/control" "$SRC/scripts/deps.sh" <<'EOF' || fail "Build-Depends and scripts/deps.sh differ"
import re, sys
control, deps = open(sys.argv[1]).read(), open(sys.argv[2]).read()
field = re.search(r"^Build-Depends:(.*?)(?=^\S)", control, re.M | re.S).group(1)
build = {re.split(r"[\s(<\[]", p.strip())[0] for p in field.split(",") if p.strip()}
build.discard("debhelper-compat")
def listed(name):
    return set(re.search(name + r'="([^"]*)"', deps).group(1).split())
game, test = listed("LUMORA_PACKAGES"), listed("LUMORA_TEST_PACKAGES")
assert not build - game - test, f"not in scripts/deps.sh: {build - game - test}"
assert not game - build - {"g++", "make", "libbenchmark-dev"}, f"not in Build-Depends: {game - build}"
EOF

# ---- installed with apt-get, started, removed (only when asked) -------------------------------
if [ "${LUMORA_TEST_DEB_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" -ne 0 ] || [ -z "${DISPLAY:-}" ]; then
    fail "LUMORA_TEST_DEB_INSTALL=1 needs root and an X display"
  elif dpkg-query -W lumora lumora-data >/dev/null 2>&1; then
    fail "a lumora package is installed already: not replacing it"
  else
    cp "$deb" "$data" "$T/"
    (cd "$T" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" "./$(basename "$data")") \
      >"$T/apt.out" 2>&1 || { cat "$T/apt.out"; fail "apt-get install"; }
    dpkg-query -L lumora lumora-data >"$T/installed" 2>/dev/null
    H=$T/home; mkdir -p "$H"
    # On the X display the tests were given; five seconds of running count as a start.
    HOME=$H SDL_AUDIODRIVER=dummy timeout 5 /usr/games/lumora >"$T/run.out" 2>&1
    rc=$?
    [ "$rc" -eq 124 ] || { cat "$T/run.out"; fail "the installed game did not keep running (exit code $rc)"; }
    grep -q 'SESSION STARTED' "$H/.local/share/lumora/applog.htm" 2>/dev/null || fail "the installed game did not start"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lumora lumora-data >"$T/apt.out" 2>&1 ||
      { cat "$T/apt.out"; fail "apt-get purge"; }
    while read -r f; do
      { [ -f "$f" ] || [ -L "$f" ]; } && fail "left after removal: $f"
    done <"$T/installed"
    for d in /usr/lib/games/lumora /usr/share/games/lumora /usr/share/doc/lumora /usr/share/doc/lumora-data; do
      [ ! -e "$d" ] || fail "left after removal: $d"
    done
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok"
