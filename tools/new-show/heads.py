"""Head pictures from photographs, in the style of the show's drawn heads.

    photo = load_photo("anna.jpg")                 # EXIF rotation applied
    face, note = find_face(photo, "anna.jpg")      # or a face given by hand
    picture = head_picture(photo, face, "veil")    # 512x512 RGBA, like dorve.png

The face is found with OpenCV's Haar cascade for frontal faces (Debian's
opencv-data). The head picture is the square the show stands on the neck
point: the face fills it as the drawn faces do (about half its width, the
chin near the bottom edge), its colour and brightness are brought to the
same skin tone and contrast for every photograph, so that two heads match,
the background behind the person is cut away (GrabCut) and the edge fades
out softly. The accessories of the drawn heads go over
(hat, tiara, bow tie) or behind (veil) it. Same photograph, same bytes.
"""

import cv2
import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageOps

import images

CASCADE = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml"
HEAD = 512
MIN_FACE = 96           # face width in the photograph, in pixels
DETECT_SIDE = 1200      # the photograph is searched at most this large

# Where the face box goes in the head picture: its width is FACE_WIDTH of
# the picture, centred; the chin (a little below the box) at CHIN.
FACE_WIDTH = 0.50
CHIN = 0.90
CHIN_BELOW_BOX = 0.06   # of the box's height

# The evened skin: lightness mean and spread, and the colour (OpenCV's 8-bit
# Lab, 128 is neutral) that the face is moved toward.
SKIN_LIGHTNESS = 168.0
SKIN_CONTRAST = 34.0
SKIN_AB = (146.0, 150.0)
SKIN_PULL = 0.6         # how far the face's colour moves toward SKIN_AB

STYLES = ("hat", "veil", "tiara", "bowtie", "none")


class Refusal(Exception):
    """A photograph that cannot give a head; the text says why."""


def load_photo(path):
    """The photograph as RGB, turned upright by its EXIF orientation."""
    try:
        with Image.open(path) as opened:
            if opened.format not in ("JPEG", "PNG", "WEBP"):
                raise Refusal("not a JPEG, PNG or WebP photograph (%s)" % opened.format)
            if opened.width * opened.height > 100_000_000:
                raise Refusal("a photograph of more than 100 megapixels")
            photo = ImageOps.exif_transpose(opened)
            return photo.convert("RGB")
    except (OSError, ValueError, Image.DecompressionBombError) as error:
        raise Refusal("cannot read the photograph (%s)" % error) from None


def find_face(photo, name):
    """The largest face in the photograph as (x, y, width, height), and a
    note for the user when there were several."""
    scale = min(1.0, DETECT_SIDE / max(photo.size))
    small = photo if scale == 1.0 else photo.resize(
        (round(photo.width * scale), round(photo.height * scale)), Image.LANCZOS)
    grey = cv2.equalizeHist(numpy.asarray(small.convert("L")))
    detector = cv2.CascadeClassifier(CASCADE)
    if detector.empty():
        raise Refusal("cannot load the face detector's model: " + CASCADE)
    least = max(24, int(MIN_FACE * scale * 0.6))
    found = detector.detectMultiScale(grey, scaleFactor=1.08, minNeighbors=6,
                                      minSize=(least, least))
    if len(found) == 0:
        raise Refusal("no face found in the photograph: give the face by hand with "
                      "--ROLE-crop X,Y,W,H")
    faces = sorted((tuple(int(round(v / scale)) for v in box) for box in found),
                   key=lambda box: (-box[2] * box[3], box[0], box[1]))
    face = faces[0]
    check_face_size(face)
    note = ""
    if len(faces) > 1:
        note = ("%d faces in %s: the largest is taken (%d,%d,%d,%d); --ROLE-crop X,Y,W,H "
                "takes another" % ((len(faces), name) + face))
    return face, note


def check_face_size(face):
    if min(face[2], face[3]) < MIN_FACE:
        raise Refusal("the face is %d pixels wide, too small for a sharp head (at least %d): "
                      "use a larger photograph" % (min(face[2], face[3]), MIN_FACE))


def check_crop(photo, face):
    """A face given by hand must lie within the photograph."""
    x, y, w, h = face
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > photo.width or y + h > photo.height:
        raise Refusal("the crop %d,%d,%d,%d is not within the photograph (%dx%d)"
                      % (x, y, w, h, photo.width, photo.height))
    check_face_size(face)


def head_square(face):
    """The square of the photograph that becomes the head picture:
    (left, top, side) around the face."""
    x, y, w, h = face
    side = w / FACE_WIDTH
    chin = y + h * (1 + CHIN_BELOW_BOX)
    return x + w / 2 - side / 2, chin - CHIN * side, side


def cut_square(photo, square):
    """The square of the photograph at HEAD x HEAD pixels, and a mask of
    where the photograph covered it (a square may reach past its edges)."""
    left, top, side = square
    box = (left, top, left + side, top + side)
    picture = photo.transform((HEAD, HEAD), Image.EXTENT, box, Image.BICUBIC)
    covered = Image.new("L", photo.size, 255).transform((HEAD, HEAD), Image.EXTENT, box,
                                                        Image.BILINEAR)
    return picture, covered


def even_skin(picture):
    """The face's lightness, contrast and colour brought to the show's skin,
    measured in an ellipse inside the face box and applied to all of it."""
    lab = cv2.cvtColor(numpy.asarray(picture), cv2.COLOR_RGB2LAB).astype(numpy.float64)
    centre_x, centre_y = HEAD / 2, HEAD * CHIN - FACE_WIDTH * HEAD * 0.55
    half = FACE_WIDTH * HEAD * 0.30
    ys, xs = numpy.mgrid[0:HEAD, 0:HEAD]
    inner = ((xs - centre_x) / half) ** 2 + ((ys - centre_y) / (half * 1.3)) ** 2 <= 1
    light = lab[:, :, 0]
    mean, spread = light[inner].mean(), max(light[inner].std(), 1.0)
    gain = min(max(SKIN_CONTRAST / spread, 0.7), 1.6)
    lab[:, :, 0] = (light - mean) * gain + SKIN_LIGHTNESS
    for channel, target in ((1, SKIN_AB[0]), (2, SKIN_AB[1])):
        shift = (target - lab[:, :, channel][inner].mean()) * SKIN_PULL
        lab[:, :, channel] += shift
    evened = numpy.clip(numpy.round(lab), 0, 255).astype(numpy.uint8)
    return Image.fromarray(cv2.cvtColor(evened, cv2.COLOR_LAB2RGB), "RGB")


def soft_head_mask(covered):
    """An oval around head and hair that fades out over a few pixels, where
    the photograph covered the square; the picture's edges stay clear."""
    scale = 4
    mask = Image.new("L", (HEAD * scale, HEAD * scale), 0)
    face = FACE_WIDTH * HEAD
    chin = CHIN * HEAD
    oval = (HEAD / 2 - 0.70 * face, chin - 1.55 * face, HEAD / 2 + 0.70 * face, chin + 0.05 * face)
    ImageDraw.Draw(mask).ellipse([v * scale for v in oval], fill=255)
    mask = mask.resize((HEAD, HEAD), Image.LANCZOS).filter(ImageFilter.GaussianBlur(10))
    edge = Image.new("L", (HEAD, HEAD), 0)
    ImageDraw.Draw(edge).rectangle((4, 4, HEAD - 5, HEAD - 5), fill=255)
    alpha = numpy.asarray(mask, dtype=numpy.float64) / 255
    alpha *= numpy.asarray(covered, dtype=numpy.float64) / 255
    alpha *= numpy.asarray(edge, dtype=numpy.float64) / 255
    return Image.fromarray(numpy.uint8(numpy.round(alpha * 255)), "L")


CUT = 256               # the person is told from the background at this size


def person_mask(picture, oval):
    """Where the person is (head, hair, headwear) and not the background
    behind them: OpenCV's GrabCut, started from the oval (outside it is
    background, the middle of the face surely the person), at CUT pixels
    for speed, its edge softened at full size. Seeded, so the same
    photograph gives the same mask."""
    small = cv2.cvtColor(numpy.asarray(picture.resize((CUT, CUT), Image.BILINEAR)),
                         cv2.COLOR_RGB2BGR)
    around = numpy.asarray(oval.resize((CUT, CUT), Image.BILINEAR))
    mask = numpy.full((CUT, CUT), cv2.GC_BGD, numpy.uint8)
    mask[around > 0] = cv2.GC_PR_BGD
    face = FACE_WIDTH * CUT
    ys, xs = numpy.mgrid[0:CUT, 0:CUT]
    # Likely the person: the head's own width around the face, so that what
    # stands beside it (a pole, a curtain) starts as background.
    head = (((xs - CUT / 2) / (0.58 * face)) ** 2
            + ((ys - (CHIN * CUT - 0.75 * face)) / (0.8 * face)) ** 2 <= 1)
    mask[head & (around > 200)] = cv2.GC_PR_FGD
    middle = (((xs - CUT / 2) / (0.36 * face)) ** 2
              + ((ys - (CHIN * CUT - 0.5 * face)) / (0.5 * face)) ** 2 <= 1)
    mask[middle] = cv2.GC_FGD
    cv2.setRNGSeed(1)
    models = (numpy.zeros((1, 65), numpy.float64), numpy.zeros((1, 65), numpy.float64))
    cv2.grabCut(small, mask, None, models[0], models[1], 5, cv2.GC_INIT_WITH_MASK)
    person = numpy.where((mask == cv2.GC_FGD) | (mask == cv2.GC_PR_FGD), 255, 0)
    return Image.fromarray(person.astype(numpy.uint8), "L").resize(
        (HEAD, HEAD), Image.BILINEAR).filter(ImageFilter.GaussianBlur(3))


def accessories(style):
    """The drawn accessories of a style: the layer behind the head (None
    when there is none) and the layer over it, each HEAD x HEAD RGBA."""
    front = images.Canvas(HEAD, HEAD)
    behind = None
    if style == "veil":
        behind = images.Canvas(HEAD, HEAD)
        images.veil(behind)
        images.tiara(front)
    elif style == "tiara":
        images.tiara(front)
    elif style == "hat":
        images.top_hat(front)
        images.bow_tie(front)
    elif style == "bowtie":
        images.bow_tie(front)
    return behind.finish() if behind else Image.new("RGBA", (HEAD, HEAD)), front.finish()


def head_picture(photo, face, style):
    """The head picture of `face` in `photo`, with the style's accessories."""
    picture, covered = cut_square(photo, head_square(face))
    head = even_skin(picture).convert("RGBA")
    oval = soft_head_mask(covered)
    alpha = (numpy.asarray(oval, dtype=numpy.float64)
             * numpy.asarray(person_mask(picture, oval), dtype=numpy.float64) / 255)
    head.putalpha(Image.fromarray(numpy.uint8(numpy.round(alpha)), "L"))
    behind, front = accessories(style)
    behind.alpha_composite(head)
    behind.alpha_composite(front)
    return images.bleed_colour(behind)
