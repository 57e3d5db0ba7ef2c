#!/usr/bin/python3
"""make-placeholder.py - writes placeholder content into data/: track files
for a simple timeline over the whole sound track, simple images, two
shaders, a three-tier cake and, only where data/ has no sound track yet, a
click track.

    /usr/bin/python3 content/placeholder/make-placeholder.py [PART...]

PART is any of tracks, images, shaders, cake, music (default: all of them);
naming parts leaves the other files of data/ alone, so placeholders can be
refreshed next to real content. Needs python3-pil and lame. The timeline
(rows, 8 per beat at 175 BPM) only shows that each effect works.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageDraw

BPM = 175
ROWS_PER_SECOND = BPM / 60 * 8
SHOW_ROWS = 3840  # the sound track's 480 beats, about 165 s

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")

HOLD, LINEAR, SMOOTH = 0, 1, 2


# ---- track files: 8-byte key count, then (int32 row, float32 value, int8 kind)
def write_track(name, keys):
    with open(os.path.join(DATA, "sync_%s.track" % name), "wb") as out:
        out.write(struct.pack("<Q", len(keys)))
        for row, value, kind in keys:
            out.write(struct.pack("<ifb", row, value, kind))


def constant(value):
    return [(0, value, HOLD)]


def swing(low, high, period, phase=0):
    """Smooth back-and-forth between low and high, one half-swing per period rows."""
    keys = []
    for i, row in enumerate(range(0, SHOW_ROWS + period, period)):
        keys.append((row, high if (i + phase) % 2 else low, SMOOTH))
    return keys


def write_tracks():
    end = SHOW_ROWS
    write_track("Camera:angle", swing(-0.3, 0.3, 96))
    write_track("Camera:dist", constant(20.0))
    write_track("Camera:offset.y", constant(12.0))
    write_track("Camera:tgt.y", constant(8.0))
    write_track("Camera:fov", constant(55.0))
    write_track("3dscale", constant(1.0))

    write_track("spiral:r1", constant(1.0))
    write_track("spiral:g1", [(0, 0.72, HOLD), (end // 2, 0.85, HOLD)])
    write_track("spiral:b1", [(0, 0.8, HOLD), (end // 2, 0.6, HOLD)])
    write_track("spiral:r2", constant(0.98))
    write_track("spiral:g2", constant(0.95))
    write_track("spiral:b2", constant(0.9))
    write_track("spiral:freq", constant(5.0))
    write_track("spiral:offset", [(0, 0.0, LINEAR), (end, end / 32.0, HOLD)])

    strobe = [(0, 0.0, HOLD)]
    for row in range(256, end - 256, 256):
        strobe += [(row, 0.8, LINEAR), (row + 8, 0.0, HOLD)]
    write_track("strobo", strobe)

    # Title at the start, sliding up and out; end screen rising in at the
    # end, then the fade-out to black over the last 32 rows.
    write_track("leiska:num", [(0, 1.0, HOLD), (64, 0.0, HOLD), (end - 128, 2.0, HOLD)])
    write_track("leiska:ypos", [(0, 0.0, HOLD), (40, 0.0, SMOOTH), (64, 2.0, HOLD),
                                (end - 128, -2.0, SMOOTH), (end - 112, 0.0, HOLD)])
    write_track("fadeout", [(0, 0.0, HOLD), (end - 32, 0.0, LINEAR), (end, 1.0, HOLD)])
    write_track("dance", [(0, 0.0, HOLD), (end // 3, 1.0, HOLD), (end * 2 // 3, 0.0, HOLD)])

    for who, phase in (("groom", 0), ("bride", 1)):
        write_track(who + ":hand_right1_z", swing(-40.0, 60.0, 16, phase))
        write_track(who + ":hand_left1_z", swing(-40.0, 60.0, 16, phase + 1))
        write_track(who + ":hand_right2_z", swing(0.0, 70.0, 8, phase))
        write_track(who + ":hand_left2_z", swing(0.0, 70.0, 8, phase))
        write_track(who + ":pelvis_y", swing(-25.0, 25.0, 32, phase))
        write_track(who + ":pelvis_z", swing(-6.0, 6.0, 8, phase))
        write_track(who + ":leg_right1_z", swing(0.0, 20.0, 8, phase))
        write_track(who + ":leg_left1_z", swing(-20.0, 0.0, 8, phase))
        write_track(who + ":leg_right2_x", swing(0.0, -30.0, 8, phase))


# ---- images
def text_image(path, size, background, lines, colour):
    image = Image.new("RGBA", size, background)
    draw = ImageDraw.Draw(image)
    y = size[1] // 2 - 14 * len(lines)
    for line in lines:
        width = draw.textlength(line)
        draw.text(((size[0] - width) / 2, y), line, fill=colour)
        y += 28
    image.save(path)


def face(path, skin, label):
    image = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((14, 8, 114, 120), fill=skin + (255,), outline=(40, 30, 30, 255), width=4)
    draw.ellipse((40, 46, 52, 58), fill=(30, 30, 30, 255))
    draw.ellipse((76, 46, 88, 58), fill=(30, 30, 30, 255))
    draw.arc((40, 60, 88, 96), 20, 160, fill=(120, 30, 30, 255), width=4)
    draw.text((64 - draw.textlength(label) / 2, 100), label, fill=(0, 0, 0, 255))
    image.save(path)


def write_images():
    face(os.path.join(DATA, "ruvo.png"), (235, 200, 170), "GROOM")
    face(os.path.join(DATA, "dorve.png"), (245, 210, 190), "BRIDE")
    text_image(os.path.join(DATA, "vornay.png"), (512, 288), (255, 255, 255, 0),
               ["PLACEHOLDER TITLE", "the wedding show"], (120, 40, 80, 255))
    text_image(os.path.join(DATA, "endscreen.png"), (512, 288), (255, 255, 255, 0),
               ["PLACEHOLDER END SCREEN", "thank you"], (120, 40, 80, 255))
    Image.new("RGBA", (16, 16), (0, 0, 0, 255)).save(os.path.join(DATA, "fadeout.png"))
    env = Image.new("RGB", (256, 256))
    env.putdata([(255 - y // 3, 235 - y // 4, 200 + x // 6)
                 for y in range(256) for x in range(256)])
    env.save(os.path.join(DATA, "cakeenvi.png"))


# ---- shaders
SPIRAL = """// Placeholder spiral: two colours in logarithmic spiral arms.
varying vec2 v_uv;
void main() {
  v_uv = gl_MultiTexCoord0.xy;
  gl_Position = gl_Vertex;
}
//____FRAGMENT_SHADER____
uniform float u_time;
uniform float u_aspect;
uniform float u_offset;
uniform float u_freq;
uniform vec3 u_col1;
uniform vec3 u_col2;
varying vec2 v_uv;
void main() {
  vec2 p = (v_uv - 0.5) * vec2(2.0, 2.0 * 9.0 / 16.0);
  float arms = atan(p.y, p.x) * 3.0 + log(length(p) + 1e-4) * u_freq;
  float v = sin(arms - u_time * 6.2831853 + u_offset);
  gl_FragColor = vec4(mix(u_col1, u_col2, smoothstep(-0.2, 0.2, v)), 1.0);
}
"""

ENVI = """// Placeholder environment map: the eye-space normal picks the texel.
varying vec3 v_normal;
void main() {
  v_normal = normalize(gl_NormalMatrix * gl_Normal);
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
//____FRAGMENT_SHADER____
uniform sampler2D u_envitex;
varying vec3 v_normal;
void main() {
  vec3 n = normalize(v_normal);
  vec3 colour = texture2D(u_envitex, n.xy * 0.5 + 0.5).rgb;
  gl_FragColor = vec4(colour * (0.55 + 0.45 * abs(n.z)), 1.0);
}
"""


def write_shaders():
    for name, text in (("spiral.glsl", SPIRAL), ("envi.glsl", ENVI)):
        with open(os.path.join(DATA, name), "w") as out:
            out.write(text)


# ---- the cake: three closed cylinders, the top one ending at y = 7.7
def write_cake():
    tiers = [(5.0, 0.0, 3.0), (3.75, 3.0, 5.5), (2.5, 5.5, 7.7)]
    sides = 32
    lines = ["# placeholder cake: three tiers"]
    faces = []
    base = 1
    for radius, bottom, top in tiers:
        ring = [(radius * math.cos(2 * math.pi * i / sides),
                 radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        for y in (bottom, top):
            lines += ["v %.5f %.5f %.5f" % (x, y, z) for x, z in ring]
        lines += ["v 0 %.5f 0" % bottom, "v 0 %.5f 0" % top]
        low, high, low_c, high_c = base, base + sides, base + 2 * sides, base + 2 * sides + 1
        for i in range(sides):
            j = (i + 1) % sides
            faces += [(low + i, high + i, high + j), (low + i, high + j, low + j),
                      (high_c, high + j, high + i), (low_c, low + i, low + j)]
        base += 2 * sides + 2
    lines += ["f %d %d %d" % f for f in faces]
    with open(os.path.join(DATA, "wcake.obj"), "w") as out:
        out.write("\n".join(lines) + "\n")


# ---- sound: a click on every beat, a low note on every bar; never over
# a sound track that is already there (content/music makes the real one)
def write_music():
    if os.path.exists(os.path.join(DATA, "quenthorel.mp3")):
        return
    rate = 22050
    seconds = SHOW_ROWS / ROWS_PER_SECOND
    beat = 60.0 / BPM
    samples = []
    for n in range(int(seconds * rate)):
        t = n / rate
        since_beat = t % beat
        bar_start = int(t / beat) % 4 == 0
        click = math.exp(-since_beat * 40) * math.sin(2 * math.pi * 1200 * t)
        note = (math.exp(-since_beat * 6) * math.sin(2 * math.pi * 110 * t)
                if bar_start else 0.0)
        samples.append(int(12000 * (0.5 * click + 0.5 * note)))
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "placeholder.wav")
        with wave.open(wav, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(struct.pack("<%dh" % len(samples), *samples))
        subprocess.run(["lame", "--quiet", "-b", "32", wav,
                        os.path.join(DATA, "quenthorel.mp3")], check=True)


PARTS = {"tracks": write_tracks, "images": write_images, "shaders": write_shaders,
         "cake": write_cake, "music": write_music}


def main():
    names = sys.argv[1:] or list(PARTS)
    unknown = [name for name in names if name not in PARTS]
    if unknown:
        sys.exit("make-placeholder: unknown part %s (parts: %s)"
                 % (", ".join(unknown), " ".join(PARTS)))
    os.makedirs(DATA, exist_ok=True)
    for name in names:
        PARTS[name]()


if __name__ == "__main__":
    main()
