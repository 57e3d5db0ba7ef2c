#!/usr/bin/python3
"""The show maker's test photographs, made from free photographs that
Debian's packages ship (content/README.md names them and their licences).

Usage:  /usr/bin/python3 make_photos.py OUT_DIR

Writes into OUT_DIR:
    astronaut.png      Eileen Collins (python3-skimage), as shipped
    hopper.jpg         Grace Hopper (python-matplotlib-data), as shipped
    astronaut.webp     the astronaut as WebP
    hopper-exif.jpg    Grace Hopper stored lying on her side, with the EXIF
                       orientation that stands her upright
    two-faces.png      both side by side, Grace Hopper's face the larger
    small-face.jpg     Grace Hopper at a third of the size: a face too small
    no-face.png        a cup of coffee (python3-skimage)
    not-a-photo.jpg    text under a photograph's name
"""

import os
import shutil
import sys

from PIL import Image

SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data/"
ASTRONAUT = SKIMAGE + "astronaut.png"
HOPPER = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"
COFFEE = SKIMAGE + "coffee.png"
EXIF_ORIENTATION = 0x0112
ROTATED_CLOCKWISE = 6   # stored turned left: a viewer turns it right


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(ASTRONAUT, os.path.join(out, "astronaut.png"))
    shutil.copyfile(HOPPER, os.path.join(out, "hopper.jpg"))
    astronaut = Image.open(ASTRONAUT).convert("RGB")
    hopper = Image.open(HOPPER).convert("RGB")
    astronaut.save(os.path.join(out, "astronaut.webp"), quality=95, method=0)
    exif = Image.Exif()
    exif[EXIF_ORIENTATION] = ROTATED_CLOCKWISE
    hopper.transpose(Image.ROTATE_90).save(os.path.join(out, "hopper-exif.jpg"), quality=95,
                                           exif=exif)
    pair = Image.new("RGB", (astronaut.width + hopper.width, max(astronaut.height, hopper.height)),
                     (200, 200, 200))
    pair.paste(astronaut, (0, 0))
    pair.paste(hopper, (astronaut.width, 0))
    pair.save(os.path.join(out, "two-faces.png"))
    hopper.resize((hopper.width // 3, hopper.height // 3), Image.LANCZOS).save(
        os.path.join(out, "small-face.jpg"), quality=95)
    shutil.copyfile(COFFEE, os.path.join(out, "no-face.png"))
    with open(os.path.join(out, "not-a-photo.jpg"), "w") as text:
        text.write("not a photograph\n")


if __name__ == "__main__":
    main()
