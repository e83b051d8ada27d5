#!/usr/bin/python3
"""Writes data/PyxData/rgb.txt, the named colours of the drawing windows, from the X11
colour names of Debian's x11-common (/usr/share/X11/rgb.txt): lines of red, green, blue
and the name, each name once (case-blind), the multi-word forms kept."""
import pathlib
import sys

src = pathlib.Path("/usr/share/X11/rgb.txt")
out = pathlib.Path(__file__).resolve().parent.parent / "data/PyxData/rgb.txt"
lines = ["! Named colours: red green blue name. Source: /usr/share/X11/rgb.txt (x11-common)."]
seen = set()
for raw in src.read_text().splitlines():
    s = raw.strip()
    if not s or s.startswith("!"):
        continue
    parts = s.split(None, 3)
    r, g, b = (int(v) for v in parts[:3])
    name = parts[3].strip()
    if name.upper() in seen:
        continue
    seen.add(name.upper())
    lines.append(f"{r:3d} {g:3d} {b:3d}\t\t{name}")
out.write_text("\n".join(lines) + "\n")
print(f"{out}: {len(lines) - 1} colours", file=sys.stderr)
