#!/usr/bin/env python3
"""Turns a PSF console font of 8 x 16 glyphs into the C++ table of the
VGA font (src/pc/display/font.h), so that the program needs no font file at
run time.

    font_table.py FONT.psf[.gz] OUTPUT.cpp

The first 256 glyphs are taken in the order the font holds them: the font
must have its glyphs in code page 437 order, as the VGA's own font does.
Both PSF versions are read; a Unicode table after the glyphs is ignored.
"""
import gzip
import struct
import sys

PSF1_MAGIC = b"\x36\x04"
PSF1_512_GLYPHS = 0x01
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
WIDTH, HEIGHT, GLYPHS = 8, 16, 256


def fail(message):
    sys.exit("font_table.py: " + message)


def read_font(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def glyph_rows(data, path):
    """The 256 glyphs' rows, 16 bytes a glyph, leftmost pixel in bit 7."""
    if data[:2] == PSF1_MAGIC:
        if len(data) < 4:
            fail("%s: the PSF header is cut short" % path)
        mode, height = data[2], data[3]
        count = 512 if mode & PSF1_512_GLYPHS else 256
        width, offset, size = 8, 4, height
    elif data[:4] == PSF2_MAGIC:
        if len(data) < 32:
            fail("%s: the PSF header is cut short" % path)
        _, offset, _, count, size, height, width = struct.unpack("<7I", data[4:32])
    else:
        fail("%s is not a PSF font" % path)
    if (width, height, size) != (WIDTH, HEIGHT, HEIGHT) or count < GLYPHS:
        fail("%s has %d glyphs of %d x %d pixels; the VGA text font needs %d of %d x %d"
             % (path, count, width, height, GLYPHS, WIDTH, HEIGHT))
    end = offset + GLYPHS * HEIGHT
    if len(data) < end:
        fail("%s ends inside its glyphs" % path)
    return data[offset:end]


def write_table(rows, path, source):
    lines = ["// Made at build time by src/pc/display/font_table.py from",
             "// %s. Do not edit." % source,
             '#include "pc/display/font.h"',
             "",
             "namespace qmx::pc {",
             "",
             "const uint8_t kVgaFont[256][16] = {"]
    for code in range(GLYPHS):
        glyph = rows[code * HEIGHT:(code + 1) * HEIGHT]
        lines.append("    {%s},  // %02Xh" % (", ".join("0x%02X" % b for b in glyph), code))
    lines += ["};", "", "}  // namespace qmx::pc", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font, output = sys.argv[1], sys.argv[2]
    write_table(glyph_rows(read_font(font), font), output, font)


if __name__ == "__main__":
    main()
