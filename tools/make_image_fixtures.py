#!/usr/bin/python3
"""Image files written by other programs, for the readers' tests (tests/data/graphics):
- pal8.bmp (8-bit paletted) and rgb24.bmp from gdal_translate -of BMP, rgb32.bmp from
  python3-pil; grey.pgm (P5), rgb.ppm (P6) and grey16.pgm (16-bit) from gdal_translate
  -of PNM; the pixels each file holds, as the source program made them, in <name>.rgb
  (red, green, blue bytes, top row first);
- markers/: two 8-bit marker bitmaps whose names begin with "m" and one that does not.
Run once; the outputs are checked in."""
import pathlib
import subprocess
import tempfile

from PIL import Image

out = pathlib.Path(__file__).resolve().parent.parent / "tests/data/graphics"
out.mkdir(parents=True, exist_ok=True)
(out / "markers").mkdir(exist_ok=True)
W, H = 13, 7  # an odd width: rows are padded


def pattern(x, y):
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 3) % 256)


def gdal(src, dst, fmt, *extra):
    subprocess.run(["gdal_translate", "-q", "-of", fmt, *extra, str(src), str(dst)], check=True)
    for aux in dst.parent.glob(dst.name + ".aux.xml"):
        aux.unlink()


def raw(img, name):
    (out / name).write_bytes(img.convert("RGB").tobytes())


with tempfile.TemporaryDirectory() as t:
    t = pathlib.Path(t)
    rgb = Image.new("RGB", (W, H))
    rgb.putdata([pattern(x, y) for y in range(H) for x in range(W)])
    rgb.save(t / "rgb.png")
    pal = rgb.quantize(colors=20)
    pal.save(t / "pal.png")
    grey = rgb.convert("L")
    grey.save(t / "grey.png")

    gdal(t / "rgb.png", out / "rgb24.bmp", "BMP")
    gdal(t / "pal.png", out / "pal8.bmp", "BMP")
    rgb.convert("RGBA").save(out / "rgb32.bmp")
    gdal(t / "grey.png", out / "grey.pgm", "PNM")
    gdal(t / "rgb.png", out / "rgb.ppm", "PNM")
    gdal(t / "grey.png", out / "grey16.pgm", "PNM", "-ot", "UInt16", "-scale", "0", "255", "0", "65535")
    # what each program wrote, as PIL reads it back
    for name in ("rgb24.bmp", "pal8.bmp", "rgb32.bmp", "grey.pgm", "rgb.ppm"):
        raw(Image.open(out / name), name + ".rgb")

    # marker bitmaps: an 8-bit cross on a background colour (the top-left pixel)
    for name, colour in (("mcross.bmp", 249), ("mdiamond.bmp", 252), ("plain.bmp", 250)):
        m = Image.new("P", (9, 9), 0)
        m.putpalette([0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0] + [128] * (252 * 3))
        # the corners stay background: the top-left pixel is the transparent value
        for i in range(1, 8):
            if name == "mdiamond.bmp":
                m.putpixel((i, 4), 2)
                m.putpixel((4, i), 2)
            else:
                m.putpixel((i, i), 1)
                m.putpixel((8 - i, i), 1)
        m.save(out / "markers" / name)
print("written to", out)
