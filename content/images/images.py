#!/usr/bin/python3
"""The show's pictures, drawn from code: the two faces, the title and end
cards, the fade-out heart and the cake's environment image.

Usage:  /usr/bin/python3 images.py OUT_DIR
        writes ruvo.png, dorve.png, vornay.png, endscreen.png, fadeout.png
        and cakeenvi.png into OUT_DIR.

Shapes are drawn at SUPERSAMPLE times the final size and scaled down, which
anti-aliases them. The show draws every picture with an alpha test that drops
texels of alpha 0.1 or less and filters them with mipmaps, so transparent
texels get the colour of the nearest opaque ones (bleed_colour): otherwise the
filtered edges would show a dark fringe. Fonts: EB Garamond (fonts-ebgaramond).
The same script, PIL, numpy and font files give the same bytes.
"""

import math
import os
import sys

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SUPERSAMPLE = 4
FONT_DIR = "/usr/share/fonts/opentype/ebgaramond/"
FONT_ITALIC = FONT_DIR + "EBGaramond12-Italic.otf"
FONT_REGULAR = FONT_DIR + "EBGaramond12-Regular.otf"

TITLE = ("Till the Beat", "Do Us Part")
SUBTITLE = "a wedding in drum & bass"
THANKS = "Thank you for dancing with us"
MAKERS = "a show by The Cake Toppers"


class CardTexts:
    """The words on the title and end cards. The built-in show's are the
    defaults; the show maker gives a couple's own. `names` and `date`, when
    given, go under the subtitle on the title card and take the makers'
    line on the end card."""

    def __init__(self, title=TITLE, subtitle=SUBTITLE, names="", date="", thanks=THANKS,
                 credits=None):
        self.title = tuple(title)
        self.credits = credits  # None: the built-in song's (CREDITS)
        self.subtitle = subtitle
        self.names = names
        self.date = date
        self.thanks = thanks

    def couple_line(self):
        return " · ".join(part for part in (self.names, self.date) if part) or MAKERS

INK = (40, 26, 22, 255)            # outlines of the faces
IVORY = (253, 248, 238)
GOLD = (190, 150, 70, 255)
BURGUNDY = (122, 28, 52, 255)


# ---- shared helpers -------------------------------------------------------

class Canvas:
    """An RGBA layer drawn at SUPERSAMPLE times its final size; coordinates
    are given in final pixels."""

    def __init__(self, width, height, scale=SUPERSAMPLE):
        self.size = (width, height)
        self.scale = scale
        self.image = Image.new("RGBA", (width * scale, height * scale), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def box(self, left, top, right, bottom):
        s = self.scale
        return (left * s, top * s, right * s, bottom * s)

    def points(self, pts):
        return [(x * self.scale, y * self.scale) for x, y in pts]

    def ellipse(self, box, fill, outline=None, width=0):
        self.draw.ellipse(self.box(*box), fill=fill, outline=outline, width=width * self.scale)

    def polygon(self, pts, fill):
        self.draw.polygon(self.points(pts), fill=fill)

    def line(self, pts, fill, width):
        self.draw.line(self.points(pts), fill=fill, width=width * self.scale, joint="curve")

    def arc(self, box, start, end, fill, width):
        self.draw.arc(self.box(*box), start, end, fill=fill, width=width * self.scale)

    def rounded(self, box, radius, fill, outline=None, width=0):
        self.draw.rounded_rectangle(self.box(*box), radius * self.scale, fill=fill,
                                    outline=outline, width=width * self.scale)

    def text_centred(self, centre_x, top, text, font_file, size, fill, width=None):
        """Draws one line centred on centre_x; returns the y below it. A line
        wider than `width` is set smaller, down to 3/4 of `size`; one that
        would need less is broken at a space into two lines that fit."""
        if width is not None:
            fitted = self.fitting_size(text, font_file, size, width)
            if fitted < size * 3 / 4 and " " in text.strip():
                first, second = self.halves(text, font_file, size)
                smaller = min(self.fitting_size(first, font_file, size, width),
                              self.fitting_size(second, font_file, size, width))
                top = self.text_centred(centre_x, top, first, font_file, smaller, fill)
                return self.text_centred(centre_x, top + smaller / 5, second, font_file,
                                         smaller, fill)
            size = fitted
        font = ImageFont.truetype(font_file, size * self.scale)
        left, upper, right, lower = self.draw.textbbox((0, 0), text, font=font)
        x = centre_x * self.scale - (right + left) / 2
        self.draw.text((x, top * self.scale - upper), text, font=font, fill=fill)
        return top + (lower - upper) / self.scale

    def text_width(self, text, font_file, size):
        font = ImageFont.truetype(font_file, size * self.scale)
        left, _, right, _ = self.draw.textbbox((0, 0), text, font=font)
        return (right - left) / self.scale

    def fitting_size(self, text, font_file, size, width):
        """The largest whole size up to `size` at which text fits `width`."""
        while size > 8 and self.text_width(text, font_file, size) > width:
            size -= 1
        return size

    def halves(self, text, font_file, size):
        """The text broken at the space that makes its wider half narrowest."""
        words = text.split()
        splits = [(" ".join(words[:i]), " ".join(words[i:])) for i in range(1, len(words))]
        return min(splits, key=lambda pair: max(self.text_width(part, font_file, size)
                                                for part in pair))

    def layer(self, other):
        """Composites another canvas of the same size over this one."""
        self.image.alpha_composite(other.image)

    def finish(self):
        return self.image.resize(self.size, Image.LANCZOS)


def bleed_colour(image):
    """Gives every fully transparent pixel the colour of the opaque pixels
    around it, so that mipmaps and linear filtering blend edges toward the
    picture's own colours instead of black."""
    pixels = numpy.asarray(image, dtype=numpy.float64) / 255.0
    alpha = pixels[:, :, 3:4]
    premultiplied = Image.fromarray(numpy.uint8(numpy.round(
        numpy.concatenate([pixels[:, :, :3] * alpha, alpha], axis=2) * 255)), "RGBA")
    filled = pixels[:, :, :3].copy()
    missing = alpha[:, :, 0] == 0
    for radius in (2, 8, 32, 128):
        blurred = numpy.asarray(premultiplied.filter(ImageFilter.GaussianBlur(radius)),
                                dtype=numpy.float64) / 255.0
        weight = blurred[:, :, 3]
        usable = missing & (weight > 1e-3)
        filled[usable] = blurred[usable, :3] / weight[usable, None]
        missing &= ~usable
    opaque = alpha[:, :, 0] > 0
    if missing.any() and opaque.any():
        filled[missing] = pixels[opaque, :3].mean(axis=0)
    out = numpy.concatenate([numpy.clip(filled, 0, 1), pixels[:, :, 3:4]], axis=2)
    return Image.fromarray(numpy.uint8(numpy.round(out * 255)), "RGBA")


def save(image, out_dir, name, compress_level=9):
    image.save(os.path.join(out_dir, name), optimize=False, compress_level=compress_level)


# ---- faces ----------------------------------------------------------------
# The show stands a face on the neck point as a square twice the arm's length
# wide: the chin sits near the image's bottom edge, the face fills the width.
# A few pixels along every edge stay transparent: the texture repeats, so
# anything on the bottom row would bleed into the top of the head.

SKIN = (250, 214, 184, 255)
BLUSH = (240, 140, 140, 90)


def eyes(c, lashes):
    for x in (206, 306):
        c.ellipse((x - 24, 262, x + 24, 300), (255, 255, 255, 255), INK, 4)
        c.ellipse((x - 12, 268, x + 12, 296), (70, 45, 30, 255))
        c.ellipse((x - 4, 272, x + 4, 280), (255, 255, 255, 255))
        if lashes:
            for dx in (-18, -6, 6, 18):
                c.line([(x + dx, 264), (x + dx * 1.5, 250)], INK, 4)


def cheeks_and_nose(c):
    blush = Canvas(512, 512)
    blush.ellipse((156, 316, 214, 352), BLUSH)
    blush.ellipse((298, 316, 356, 352), BLUSH)
    c.layer(blush)
    c.arc((240, 290, 272, 340), 20, 160, INK, 4)


def groom():
    c = Canvas(512, 512)
    # short dark hair and sideburns under the hat
    c.ellipse((124, 120, 388, 330), (62, 40, 28, 255), INK, 6)
    for x in (110, 360):
        c.ellipse((x, 252, x + 42, 330), SKIN, INK, 5)                         # ears
    c.ellipse((134, 140, 378, 470), SKIN, INK, 7)                              # face
    c.polygon([(140, 250), (150, 176), (256, 150), (362, 176), (372, 250),
               (340, 196), (256, 186), (172, 196)], (62, 40, 28, 255))        # fringe
    eyes(c, lashes=False)
    for x in (206, 306):
        c.line([(x - 28, 246), (x, 236), (x + 28, 244)], (62, 40, 28, 255), 9)  # brows
    cheeks_and_nose(c)
    c.arc((196, 330, 316, 420), 25, 155, INK, 7)                               # smile
    top_hat(c)
    bow_tie(c)
    return bleed_colour(c.finish())


# The head accessories, drawn over (hat, tiara, bow tie) or behind (veil) a
# 512x512 head whose chin is near the bottom edge; the show maker puts them
# on photographed heads too.

def top_hat(c):
    c.rounded((150, 18, 362, 176), 14, (24, 22, 26, 255), INK, 5)
    c.polygon([(152, 128), (360, 128), (360, 154), (152, 154)], (150, 30, 60, 255))
    c.ellipse((92, 150, 420, 196), (24, 22, 26, 255), INK, 5)


def bow_tie(c):
    """Under the chin."""
    c.polygon([(256, 484), (190, 456), (190, 506)], (24, 22, 26, 255))
    c.polygon([(256, 484), (322, 456), (322, 506)], (24, 22, 26, 255))
    c.ellipse((240, 468, 272, 500), (150, 30, 60, 255), INK, 4)


def veil(c):
    """Half-transparent, behind the head."""
    layer = Canvas(512, 512)
    layer.polygon([(150, 80), (362, 80), (496, 504), (16, 504)], (255, 255, 255, 170))
    layer.ellipse((120, 40, 392, 200), (255, 255, 255, 170))
    c.layer(layer)


def tiara(c):
    """A golden band with points and gems."""
    c.polygon([(166, 150), (196, 116), (226, 134), (256, 88), (286, 134), (316, 116),
               (346, 150), (330, 158), (256, 134), (182, 158)], (230, 190, 80, 255))
    for x, y, colour in ((256, 110, (220, 60, 120, 255)), (196, 132, (80, 140, 230, 255)),
                         (316, 132, (80, 140, 230, 255))):
        c.ellipse((x - 9, y - 9, x + 9, y + 9), colour, INK, 2)


def bride():
    c = Canvas(512, 512)
    veil(c)
    hair = (150, 92, 48, 255)
    c.ellipse((118, 96, 394, 420), hair, INK, 6)
    c.polygon([(122, 260), (118, 470), (176, 500), (160, 300)], hair)          # long locks
    c.polygon([(390, 260), (394, 470), (336, 500), (352, 300)], hair)
    c.ellipse((146, 146, 366, 466), SKIN, INK, 7)                              # face
    c.polygon([(146, 262), (160, 180), (256, 140), (340, 166), (370, 250),
               (300, 190), (230, 212)], hair)                                  # side fringe
    eyes(c, lashes=True)
    for x in (206, 306):
        c.arc((x - 26, 234, x + 26, 262), 200, 340, (110, 66, 36, 255), 5)    # brows
    cheeks_and_nose(c)
    c.arc((206, 340, 306, 410), 25, 155, (200, 40, 80, 255), 10)              # smile
    for x in (150, 362):
        c.ellipse((x - 10, 372, x + 10, 392), (250, 250, 245, 255), INK, 3)  # pearls
    tiara(c)
    return bleed_colour(c.finish())


# ---- title and end cards --------------------------------------------------
# 16:9 cards; only their panel is drawn, fully opaque (the show runs on
# around it, and nothing shows through it).

CARD = (1920, 1080)
CARD_SCALE = 2


def rings(c, centre_x, centre_y, radius):
    for dx in (-0.55 * radius, 0.55 * radius):
        c.ellipse((centre_x + dx - radius, centre_y - radius, centre_x + dx + radius,
                   centre_y + radius), None, GOLD, 7)


def panel(c, box):
    left, top, right, bottom = box
    c.rounded(box, 36, IVORY + (255,), GOLD, 6)
    c.rounded((left + 16, top + 16, right - 16, bottom - 16), 26, None, GOLD, 2)


TITLE_WIDTH = 1080     # of a line of text within the title panel


def title_card(texts=CardTexts()):
    """Long texts are set smaller, or broken into two lines, until all of
    them fit the panel."""
    for shrink in SHRINKS:
        _, bottom = title_layout(texts, shrink, Canvas(1, 1, scale=CARD_SCALE))  # measured
        if bottom <= TITLE_PANEL[3] - 24:
            break
    c, _ = title_layout(texts, shrink, Canvas(*CARD, scale=CARD_SCALE))
    return bleed_colour(c.finish())


SHRINKS = (1.0, 0.9, 0.8, 0.7, 0.6, 0.5)


TITLE_PANEL = (360, 70, 1560, 560)


def title_layout(texts, shrink, c):
    """The title card drawn on `c` with its text sizes times `shrink`, and
    the y below its last line."""
    panel(c, TITLE_PANEL)
    rings(c, 960, 140, 34)
    # The couple's names and date take room from the title.
    couple = bool(texts.names or texts.date)
    title_size, subtitle_size = (92, 42) if couple else (124, 50)
    y = 196 - 30
    for line in texts.title:
        y = c.text_centred(960, y + 30, line, FONT_ITALIC, round(title_size * shrink), BURGUNDY,
                           TITLE_WIDTH)
    c.line([(700, y + 40), (1220, y + 40)], GOLD, 3)
    y = c.text_centred(960, y + 64, texts.subtitle, FONT_REGULAR, round(subtitle_size * shrink),
                       (110, 80, 40, 255), TITLE_WIDTH)
    if texts.names:
        y = c.text_centred(960, y + 26, texts.names, FONT_ITALIC, round(64 * shrink), BURGUNDY,
                           TITLE_WIDTH)
    if texts.date:
        y = c.text_centred(960, y + 18, texts.date, FONT_REGULAR, round(38 * shrink),
                           (110, 80, 40, 255), TITLE_WIDTH)
    return c, y


# The built-in song's credits; a show with a song of its own keeps only the
# type's line.
MUSIC_CREDITS = (
    "Music: an arrangement in drum & bass after Richard Wagner’s Bridal Chorus (1850)",
    "and Felix Mendelssohn’s Wedding March (1843)",
    "Sound font: FluidR3 GM by Frank Wen (MIT License)",
)
TYPE_CREDIT = "Type: EB Garamond by Georg Duffner (SIL Open Font License)"
CREDITS = MUSIC_CREDITS + (TYPE_CREDIT,)
END_PANEL_TOP = 700    # pixels from the top: the panel keeps to the lower third


END_WIDTH = 1320       # of a line of text within the end panel


def end_card(texts=CardTexts()):
    """The panel keeps to the lower third of the card, so the couple on top
    of the cake is seen taking their bow above it; long texts are set
    smaller, or broken into two lines, until the panel fits the card."""
    for shrink in SHRINKS:
        _, bottom = end_text(texts, shrink, Canvas(1, 1, scale=CARD_SCALE))  # measured
        if bottom + 34 <= CARD[1] - 16:
            break
    text, bottom = end_text(texts, shrink, Canvas(*CARD, scale=CARD_SCALE))
    card = Canvas(*CARD, scale=CARD_SCALE)
    panel(card, (250, END_PANEL_TOP, 1670, bottom + 34))
    card.layer(text)
    return bleed_colour(card.finish())


def end_text(texts, shrink, text):
    """The end card's text drawn on `text` with the couple's lines times
    `shrink`, and the y below its last line."""
    y = text.text_centred(960, END_PANEL_TOP + 18, texts.thanks, FONT_ITALIC, round(62 * shrink),
                          BURGUNDY, END_WIDTH)
    y = text.text_centred(960, y + 6, texts.couple_line(), FONT_ITALIC, round(40 * shrink),
                          (150, 110, 50, 255), END_WIDTH)
    y += 10
    for line in CREDITS if texts.credits is None else texts.credits:
        y = text.text_centred(960, y + 8, line, FONT_REGULAR, 32, (60, 40, 34, 255))
    return text, y


# ---- fade-out ----------------------------------------------------------
# Multiplied over the picture: white keeps it, black closes it. A white heart
# on opaque black, a window the show shrinks onto the couple (and blacks out
# everything around its square), so that edges are anti-aliased in colour
# and the alpha test never cuts them. Every edge of the picture is black.

FADE_SIZE = 1024


# The show stretches the square picture over the 16:9 view, so the heart is
# drawn 9/16 as wide as it is to look.
HEART_WIDTH = 9 / 16


def heart_outline(size):
    """The classic heart curve, scaled so that the texture's centre lies deep
    inside the heart."""
    pts = []
    for i in range(720):
        t = 2 * math.pi * i / 720
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((size / 2 + x * HEART_WIDTH * size / 36, size / 2 - (y + 3) * size / 36))
    return pts


def fade_heart():
    c = Canvas(FADE_SIZE, FADE_SIZE)
    c.polygon([(0, 0), (FADE_SIZE, 0), (FADE_SIZE, FADE_SIZE), (0, FADE_SIZE)],
              (0, 0, 0, 255))
    c.polygon(heart_outline(FADE_SIZE), (255, 255, 255, 255))
    return c.finish()


# ---- environment ----------------------------------------------------------
# A sphere map as the cake shader reads it: the pixel at (x, y) of the unit
# disc is what a mirror ball facing the viewer reflects there. A warm studio:
# cream above, peach walls, a brown floor, two soft boxes and a top light.

ENV_SIZE = 512
LIGHTS = (  # direction (x right, y up, z toward the viewer), colour
    ((-0.55, 0.5, 0.67), (1.0, 0.93, 0.8)),
    ((0.65, 0.3, 0.7), (0.55, 0.5, 0.45)),
    ((0.0, 1.0, 0.1), (0.6, 0.55, 0.5)),
)


def environment():
    n = ENV_SIZE
    coords = (numpy.arange(n) + 0.5) / n * 2 - 1
    x, y = numpy.meshgrid(coords, -coords)
    z = numpy.sqrt(numpy.clip(1 - x * x - y * y, 0, 1))
    # mirror of the view direction (0, 0, -1) about the ball's normal (x, y, z)
    reflected = numpy.stack([2 * z * x, 2 * z * y, 2 * z * z - 1], axis=2)
    up = reflected[:, :, 1:2]
    above, below = numpy.clip(up, 0, 1), numpy.clip(-up, 0, 1)
    colour = (numpy.array([0.86, 0.72, 0.60]) * (1 - above - below)
              + numpy.array([0.98, 0.93, 0.84]) * above
              + numpy.array([0.42, 0.28, 0.20]) * below)
    for direction, light in LIGHTS:
        d = numpy.array(direction) / numpy.linalg.norm(direction)
        closeness = numpy.tensordot(reflected, d, axes=([2], [0]))[:, :, None]
        colour = colour + numpy.array(light) * (numpy.exp(30 * (closeness - 1))
                                                + 0.25 * numpy.exp(6 * (closeness - 1)))
    toned = colour / (1 + 0.35 * colour)                    # soft shoulder, no clipping
    toned = toned / toned.max()
    # Stored with an opaque alpha channel although the cake reads only the
    # colour: with every picture of the show in one pixel format the software
    # renderer prepares one mipmap pass at start-up instead of two.
    return Image.fromarray(numpy.uint8(numpy.round(toned * 255)), "RGB").convert("RGBA")


def main():
    out = sys.argv[1]
    save(groom(), out, "ruvo.png")
    save(bride(), out, "dorve.png")
    save(title_card(), out, "vornay.png")
    save(end_card(), out, "endscreen.png")
    save(fade_heart(), out, "fadeout.png")
    save(environment(), out, "cakeenvi.png")


if __name__ == "__main__":
    main()
