#!/usr/bin/env python3
"""Fails when code under src/ includes across the layers that src/layers.txt allows.

Each folder may include its own headers, those of the folders its line names, and in turn
whatever those may include. Only src/platform/ may include SDL, OpenGL, SDL_mixer,
FluidSynth, Assimp or X11 headers. Usage: check_includes.py SRC_DIR
"""
import pathlib
import re
import sys

SYSTEM_LIBRARIES = re.compile(r"^(SDL|SDL2/|epoxy/|GL/|GLES|assimp/|fluidsynth|X11/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(path):
    uses = {}
    for line in path.read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if words:
            uses[words[0]] = words[1:]
    return uses


def closure(uses):
    allowed = {}

    def reach(layer, seen):
        for use in uses.get(layer, []):
            if use not in seen:
                seen.add(use)
                reach(use, seen)
        return seen

    for layer in uses:
        allowed[layer] = reach(layer, {layer})
    return allowed


def layer_of(src, path):
    rel = path.relative_to(src)
    return rel.parts[0] if len(rel.parts) > 1 else rel.stem


def problems(src, uses):
    allowed = closure(uses)
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = layer_of(src, path)
        rel = path.relative_to(src)
        if layer not in allowed:
            found.append(f"{rel}: folder '{layer}' is not a layer of src/layers.txt")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            if kind == "<":
                if layer != "platform" and SYSTEM_LIBRARIES.match(name):
                    found.append(f"{rel}:{number}: <{name}> is for src/platform only")
                continue
            target = name.split("/", 1)[0] if "/" in name else None
            if target is None or target not in allowed.get(target, {}) and target not in uses:
                found.append(f'{rel}:{number}: "{name}" names no layer folder')
            elif target not in allowed[layer]:
                found.append(f'{rel}:{number}: {layer} may not include "{name}"')
    return found


def main():
    src = pathlib.Path(sys.argv[1])
    found = problems(src, read_table(src / "layers.txt"))
    for line in found:
        print(line)
    print(f"{len(found)} include(s) across the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
