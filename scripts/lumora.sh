#!/usr/bin/env bash
# Starts Lumora 2008 in the player's own game folder (installed as "lumora").
#
# The game folder is $LUMORA_DIR, or else $XDG_DATA_HOME/lumora (~/.local/share/lumora).
# Its read-only files (pictures, sounds, menus, language.ini, sound.ini, ...) are links to
# the game's files, renewed at every start, so a newer version installed over an older one
# is used at once; links to files the newer version no longer has are taken away. The files
# the game writes there (config.ini, scores.ini, applog.htm) belong to the player and are
# never overwritten; config.ini starts as a copy of the default one, only when there is none.
# A game folder that cannot be written (a read-only disk, another user's folder) is used as
# it is: the game runs, nothing is saved.
#
# The program and its files are found from this script's folder (bin/ or games/ of the
# installation prefix) as ../lib/games/lumora/lumora and ../share/games/lumora, or where
# LUMORA_PROGRAM and LUMORA_GAME_FILES say (./play.sh runs the built game that way).
set -eu

here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
GAME_PROGRAM=${LUMORA_PROGRAM:-$here/../lib/games/lumora/lumora}
GAME_FILES=${LUMORA_GAME_FILES:-$here/../share/games/lumora}
unset LUMORA_PROGRAM LUMORA_GAME_FILES

if [ ! -x "$GAME_PROGRAM" ]; then
  echo "Lumora 2008: the game program $GAME_PROGRAM is missing." >&2
  exit 1
fi
if [ ! -d "$GAME_FILES" ]; then
  echo "Lumora 2008: the game's files $GAME_FILES are missing." >&2
  exit 1
fi
GAME_FILES=$(cd "$GAME_FILES" && pwd)

# XDG_DATA_HOME counts only as an absolute path.
data_home=${XDG_DATA_HOME:-}
case "$data_home" in
  /*) ;;
  *)
    if [ -z "${LUMORA_DIR:-}" ] && [ -z "${HOME:-}" ]; then
      echo "Lumora 2008: needs HOME or LUMORA_DIR set to find the game folder." >&2
      exit 1
    fi
    data_home=${HOME:-}/.local/share ;;
esac
GAME_DIR=${LUMORA_DIR:-$data_home/lumora}

if ! mkdir -p "$GAME_DIR" 2>/dev/null || [ ! -d "$GAME_DIR" ]; then
  echo "Lumora 2008: cannot make the game folder $GAME_DIR." >&2
  exit 1
fi

# The player's files: taken from the game's files only when missing (config.ini), or
# never (scores and log, which the game creates itself).
is_players_file() {
  case "$1" in
    config.ini|scores.ini|applog.htm) return 0 ;;
    *) return 1 ;;
  esac
}

lay_out() {
  local src name dest target
  for src in "$GAME_FILES"/* "$GAME_FILES"/.[!.]*; do
    [ -e "$src" ] || continue
    name=$(basename "$src")
    is_players_file "$name" && continue
    dest="$GAME_DIR/$name"
    if [ -L "$dest" ]; then
      rm -f "$dest"
    elif [ -e "$dest" ]; then
      echo "Keeping $dest: it is not a link to the game's files." >&2
      continue
    fi
    ln -s "$src" "$dest"
  done

  # Links into the game's files to something this version no longer has.
  for dest in "$GAME_DIR"/* "$GAME_DIR"/.[!.]*; do
    [ -L "$dest" ] && [ ! -e "$dest" ] || continue
    target=$(readlink "$dest")
    case "$target" in
      "$GAME_FILES"/*) rm -f "$dest" ;;
    esac
  done

  local config="$GAME_DIR/config.ini"
  if [ ! -e "$config" ] && [ ! -L "$config" ] && [ -f "$GAME_FILES/config.ini" ]; then
    cp "$GAME_FILES/config.ini" "$config"
    chmod u+w "$config"
  fi
}

if [ -w "$GAME_DIR" ]; then
  lay_out
else
  echo "Lumora 2008: the game folder $GAME_DIR is read-only; the game starts there, but nothing will be saved." >&2
fi

cd "$GAME_DIR"
exec "$GAME_PROGRAM" "$@"
