#!/usr/bin/env python3
"""Writes a unit of the size a mod has (16 frames of 128x128 in every action
and facing, noisy pixels so the sprite file is large) into DIR as gu40.txt
and DIR/40/, from the example unit's script. Usage: make_big_unit.py EXAMPLES DIR [ID]"""
import os
import random
import re
import struct
import sys
import zlib

FRAMES, SIZE = 16, 128


def png(path, pixels):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + pixels[y * SIZE * 4:(y + 1) * SIZE * 4] for y in range(SIZE))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def frame(seed, shadow):
    rng = random.Random(seed)
    pixels = bytearray(SIZE * SIZE * 4)
    for y in range(16, SIZE - 4):
        for x in range(24, SIZE - 24):
            at = (y * SIZE + x) * 4
            if shadow:
                pixels[at:at + 4] = bytes((0, 0, 0, 128))
            else:
                pixels[at:at + 4] = bytes((rng.randrange(256), rng.randrange(16, 256), rng.randrange(256), 255))
    return bytes(pixels)


def main():
    examples, out = sys.argv[1], sys.argv[2]
    unit = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    name = "gu%02d" % unit
    script = open(os.path.join(examples, "gu03.txt")).read()
    script = script.replace("SPRITE_NUM_FRAMES\t2", "SPRITE_NUM_FRAMES\t%d" % FRAMES)
    script = script.replace("ANIM_NUM_FRAMES\t2", "ANIM_NUM_FRAMES\t%d" % FRAMES)
    script = re.sub(r"SPRITE_(WIDTH|HEIGHT)\t48", r"SPRITE_\1\t%d" % SIZE, script)
    script = script.replace("24 40", "64 120")
    script = script.replace("\t\t\t0\t1\n", "\t\t\t" + "\t".join(str(f) for f in range(FRAMES)) + "\n")
    script = script.replace("./3/", "./%d/" % unit)
    open(os.path.join(out, name + ".txt"), "w").write(script)
    folder = os.path.join(out, str(unit))
    os.makedirs(folder, exist_ok=True)
    # The example's frame names, each action and facing given FRAMES frames.
    kinds = sorted({f[4:7] for f in os.listdir(os.path.join(examples, "3")) if f.endswith(".tif")})
    cache = {}
    for kind in kinds:
        shadow = kind[1] == "s"
        for number in range(FRAMES):
            key = (shadow, number)
            if key not in cache:
                cache[key] = frame(number, shadow)
            png(os.path.join(folder, "%s%s.%d.png" % (name, kind, number)), cache[key])


main()
