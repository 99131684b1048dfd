#!/usr/bin/env python3
"""font_table.py reads both PSF versions alike and refuses fonts that are not
the VGA's 256 glyphs of 8 x 16: the console font as it is (PSF 1, gzip'd),
the same glyphs in a PSF 2 file with a Unicode table after them, and broken
or unsuitable fonts.

Usage: font_table_test.py FONT_TABLE.py CONSOLE-FONT.psf.gz
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile


def table(script, font, out):
    """The generated table without its header lines, or None and the error."""
    run = subprocess.run([sys.executable, script, font, out], capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr
    with open(out) as f:
        return [line for line in f if not line.startswith("//")], ""


def psf2(glyphs, count=256, width=8, height=16, tail=b""):
    header = struct.pack("<8I", 0x864AB572, 0, 32, 1, count, height * ((width + 7) // 8), height, width)
    return header + glyphs + tail


def main():
    script, console = sys.argv[1], sys.argv[2]
    data = gzip.open(console).read()
    assert data[:2] == b"\x36\x04", "the console font is expected in PSF 1"
    glyphs = data[4:4 + 256 * 16]
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        def write(name, content):
            path = os.path.join(scratch, name)
            with open(path, "wb") as f:
                f.write(content)
            return path

        out = os.path.join(scratch, "font.cpp")
        reference, error = table(script, console, out)
        if reference is None:
            sys.exit("the console font: " + error)
        if "0x7E, 0x81, 0xA5, 0x81" not in "".join(reference):  # the smiling face of code 01h
            problems.append("code 01h is not the VGA's smiling face")

        same = {
            "PSF 1 uncompressed": write("v1.psf", data),
            "PSF 2 with a Unicode table": write("v2.psf", psf2(glyphs, tail=b"\x41\xff" * 256)),
            "PSF 2 gzip'd, 512 glyphs": write("v2.psf.gz", gzip.compress(psf2(glyphs * 2, count=512))),
        }
        for what, path in same.items():
            got, error = table(script, path, out)
            if got != reference:
                problems.append("%s: not the same table (%s)" % (what, error.strip()))

        refused = {
            "not a font": write("text.psf", b"hello, world"),
            "cut inside the glyphs": write("short.psf", data[:2000]),
            "cut inside the PSF 2 header": write("header.psf", psf2(glyphs)[:20]),
            "8 x 14 glyphs": write("ega.psf", b"\x36\x04\x00\x0e" + b"\x00" * 256 * 14),
            "9 x 16 glyphs": write("wide.psf", psf2(b"\x00" * 256 * 32, width=9)),
            "128 glyphs": write("few.psf", psf2(glyphs[:128 * 16], count=128)),
        }
        for what, path in refused.items():
            got, error = table(script, path, out)
            if got is not None or "font_table.py:" not in error:
                problems.append("%s: not refused with a message (%r)" % (what, error))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
