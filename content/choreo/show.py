"""The show's choreography, section by section, on the music's layout
(content/music/sections.txt): 175 BPM, 8 rows a beat, 32 a bar, 256 an
8-bar phrase. make.py turns it into the track files.

Angles are degrees (see the figures' joint table in keys.py). A figure faces
the viewer (+z); its right arm points along +x at rest, so at zero every
angle gives arms straight out and legs straight down.
"""

from keys import EASEIN, HOLD, JOINTS, LINEAR, ROWS_PER_BAR, ROWS_PER_BEAT, SMOOTH, Move, pose

# ---- poses and moves ------------------------------------------------------

STAND = pose({joint: 0.0 for joint in JOINTS},
    hand_right1_z=-72, hand_left1_z=-72, hand_right2_z=12, hand_left2_z=12,
    leg_right1_z=6, leg_left1_z=-6)

DIP = dict(leg_right1_x=-22, leg_right2_x=44, leg_left1_x=-22, leg_left2_x=44)  # knees bend

MOVES = {
    # intro: a gentle sway from hip to hip, then the groom waves
    "sway": Move(2,
                 (0, pose(STAND, pelvis_z=6, hand_right1_z=-62, hand_left1_z=-80,
                          leg_right1_z=2, leg_left1_z=-10), SMOOTH),
                 (1, pose(STAND, pelvis_z=-6, hand_right1_z=-80, hand_left1_z=-62,
                          leg_right1_z=10, leg_left1_z=-2), SMOOTH)),
    "wave": Move(2,
                 (0, pose(STAND, hand_right1_z=45, hand_right2_z=75, pelvis_z=4), SMOOTH),
                 (1, pose(STAND, hand_right1_z=45, hand_right2_z=25, pelvis_z=-4), SMOOTH)),
    # build: marching on the spot, then clapping on two and four
    "march": Move(2,
                  (0, pose(STAND, leg_right1_x=-45, leg_right2_x=70, hand_right1_z=-55,
                           hand_left1_z=-80, pelvis_y=8), SMOOTH),
                  (1, pose(STAND, leg_left1_x=-45, leg_left2_x=70, hand_right1_z=-80,
                           hand_left1_z=-55, pelvis_y=-8), SMOOTH)),
    "clap": Move(2,
                 (0, pose(STAND, hand_right1_y=-55, hand_left1_y=-55, hand_right1_z=-10,
                          hand_left1_z=-10, hand_right2_x=90, hand_left2_x=90,
                          hand_right2_z=0, hand_left2_z=0), EASEIN),
                 (1, pose(STAND, hand_right1_y=-70, hand_left1_y=-70, hand_right1_z=-5,
                          hand_left1_z=-5, hand_right2_x=90, hand_left2_x=90,
                          hand_right2_z=58, hand_left2_z=58, **DIP), SMOOTH)),
    # drops: a fist pump with a dip on every beat
    "pump": Move(1,
                 (0, pose(STAND, hand_right1_z=75, hand_right2_z=8, hand_left1_z=-40,
                          hand_left2_z=-110, **DIP), SMOOTH),
                 (0.5, pose(STAND, hand_right1_z=35, hand_right2_z=70, hand_left1_z=-40,
                            hand_left2_z=-110), SMOOTH)),
    "twist": Move(2,
                  (0, pose(STAND, pelvis_y=35, hand_right1_z=-20, hand_left1_z=-20,
                           hand_right2_z=100, hand_left2_z=100, leg_right1_z=12,
                           leg_left1_z=-12, **DIP), SMOOTH),
                  (1, pose(STAND, pelvis_y=-35, hand_right1_z=-20, hand_left1_z=-20,
                           hand_right2_z=100, hand_left2_z=100, leg_right1_z=12,
                           leg_left1_z=-12, **DIP), SMOOTH)),
    "roof": Move(1,
                 (0, pose(STAND, hand_right1_z=45, hand_left1_z=45, hand_right2_z=35,
                          hand_left2_z=35, leg_right1_z=10, leg_left1_z=-10), EASEIN),
                 (0.5, pose(STAND, hand_right1_z=0, hand_left1_z=0, hand_right2_z=95,
                            hand_left2_z=95, leg_right1_z=10, leg_left1_z=-10, **DIP), SMOOTH)),
    "kick": Move(2,
                 (0, pose(STAND, leg_right1_x=-75, leg_right2_x=5, hand_right1_z=10,
                          hand_left1_z=10, hand_right2_z=0, hand_left2_z=0), SMOOTH),
                 (0.5, pose(STAND, hand_right1_z=-10, hand_left1_z=-10, **DIP), SMOOTH),
                 (1, pose(STAND, leg_left1_x=-75, leg_left2_x=5, hand_right1_z=10,
                          hand_left1_z=10, hand_right2_z=0, hand_left2_z=0), SMOOTH),
                 (1.5, pose(STAND, hand_right1_z=-10, hand_left1_z=-10, **DIP), SMOOTH)),
    # breakdown: a slow dance, reaching out and then rising with the music
    "reach": Move(4,
                  (0, pose(STAND, hand_right1_y=-55, hand_left1_y=-55, hand_right1_z=-15,
                           hand_left1_z=-15, pelvis_z=4, pelvis_y=10), SMOOTH),
                  (2, pose(STAND, hand_right1_y=-40, hand_left1_y=-40, hand_right1_z=-30,
                           hand_left1_z=-30, pelvis_z=-4, pelvis_y=-10), SMOOTH)),
    "rise": Move(4,
                 (0, pose(STAND, hand_right1_z=20, hand_left1_z=20, hand_right2_z=20,
                          hand_left2_z=20, pelvis_z=5, **DIP), SMOOTH),
                 (2, pose(STAND, hand_right1_z=65, hand_left1_z=65, hand_right2_z=10,
                          hand_left2_z=10, pelvis_z=-5), SMOOTH)),
    # second drop: jumps, windmills and disco points
    "jump": Move(1,
                 (0, pose(STAND, leg_right1_x=-50, leg_right2_x=95, leg_left1_x=-50,
                          leg_left2_x=95, pelvis_x=15, hand_right1_z=-30, hand_left1_z=-30,
                          hand_right2_z=-20, hand_left2_z=-20), EASEIN),
                 (0.5, pose(STAND, hand_right1_z=60, hand_left1_z=60, hand_right2_z=10,
                            hand_left2_z=10, leg_right1_z=14, leg_left1_z=-14), SMOOTH)),
    "windmill": Move(2,
                     (0, pose(STAND, hand_right1_z=80, hand_left1_z=-80, hand_right2_z=0,
                              hand_left2_z=0, pelvis_z=-8, **DIP), LINEAR),
                     (1, pose(STAND, hand_right1_z=-80, hand_left1_z=80, hand_right2_z=0,
                              hand_left2_z=0, pelvis_z=8, **DIP), LINEAR)),
    "point": Move(2,
                  (0, pose(STAND, hand_right1_z=60, hand_right1_y=-20, hand_right2_z=0,
                           hand_left1_z=-40, hand_left2_z=-110, pelvis_z=-8,
                           leg_right1_z=16), SMOOTH),
                  (1, pose(STAND, hand_right1_z=-55, hand_right1_y=-65, hand_right2_z=0,
                           hand_left1_z=-40, hand_left2_z=-110, pelvis_z=8, **DIP), SMOOTH)),
    # ending: the groom bows, the bride curtsies
    "bow": Move(32,
                (0, STAND, SMOOTH),
                (6, STAND, SMOOTH),
                (10, pose(STAND, pelvis_x=40, leg_right1_x=40, leg_left1_x=40,
                          hand_right1_y=-75, hand_right2_x=90, hand_right2_z=60,
                          hand_left1_z=-60), HOLD)),
    "curtsy": Move(32,
                   (0, STAND, SMOOTH),
                   (6, STAND, SMOOTH),
                   (10, pose(STAND, pelvis_x=12, leg_left1_x=35, leg_left2_x=50,
                             leg_right1_x=-10, leg_right2_x=30, hand_right1_z=-40,
                             hand_left1_z=-40, hand_right2_z=-10,
                             hand_left2_z=-10), HOLD)),
}

# ---- the dance, phrase by phrase ------------------------------------------
# Per section, one entry per 8-bar phrase: (arrangement, groom's move,
# bride's move, how the bride's differs). "side" stands the couple side by
# side facing the viewer, "facing" turns them to each other; the bride's
# move is the groom's mirror image, the same, or a beat later ("offbeat").

DANCE = {
    "intro":     [("side", "sway", "sway", "mirror"),
                  ("side", "wave", "wave", "mirror")],
    "build":     [("side", "march", "march", "offbeat"),
                  ("facing", "clap", "clap", "same")],
    "drop1":     [("side", "pump", "pump", "mirror"),
                  ("facing", "twist", "twist", "offbeat"),
                  ("side", "roof", "roof", "same"),
                  ("facing", "kick", "kick", "mirror")],
    "breakdown": [("facing", "reach", "reach", "mirror"),
                  ("facing", "rise", "rise", "mirror")],
    "drop2":     [("side", "jump", "jump", "same"),
                  ("facing", "windmill", "windmill", "mirror"),
                  ("side", "point", "point", "mirror"),
                  ("facing", "kick", "kick", "offbeat")],
    "ending":    [("side", "bow", "curtsy", "same")],
}

# ---- the camera, the scene and the spiral per section ---------------------
# The faces are flat pictures that look along +z, so the camera circles the
# cake from station to station: one angle per phrase (in half-turns; 0 is in
# front of the couple standing side by side, 1 behind them), from which it
# drifts on by DRIFT over the phrase's first half and then sweeps to the next
# phrase's station, arriving as the couple changes places. Into each drop it
# whips once around the cake.
ANGLES = {
    "intro":     [-0.20, -0.05],
    "build":     [0.05, 0.20],
    "drop1":     [2.00, 2.75, 4.00, 4.25],
    "breakdown": [4.20, 4.05],
    "drop2":     [6.00, 6.75, 8.00, 8.25],
    "ending":    [8.00],
}
DRIFT = 0.1

# Per section, the values at its start, from which the camera glides to the
# next section's: distance from the cake's axis, height of the eye and of the
# point it looks at (the couple's floor is at 7.7, their heads at about 13),
# field of view in degrees; "hold": rows for which it stays before gliding
# on. Under the title the camera looks high and holds, so the couple stands
# below the title's panel.
CAMERA = {
    "intro":     dict(dist=34.0, eye_y=17.0, target_y=16.5, fov=50, hold=12 * ROWS_PER_BAR),
    "build":     dict(dist=24.0, eye_y=14.0, target_y=12.5, fov=50),
    "drop1":     dict(dist=15.0, eye_y=10.5, target_y=10.5, fov=52),
    "breakdown": dict(dist=24.0, eye_y=16.0, target_y=9.5, fov=48),
    "drop2":     dict(dist=13.5, eye_y=10.0, target_y=10.5, fov=54),
    "ending":    dict(dist=17.0, eye_y=11.5, target_y=8.0, fov=50),
}
CAMERA_END = dict(angle=8.0, dist=21.0, eye_y=12.0, target_y=7.5, fov=50)

# In the drops the camera leans into the beat: it rolls a little from side
# to side over two bars and pushes in by DROP_PUSH on every bar's downbeat.
DROP_ROLL = 4.0
DROP_PUSH = 1.5

# Spiral colours: (colour 1, colour 2) as RGB. A wedding palette: ivory,
# blush and champagne in the calm parts; burgundy and gold, then plum and
# rose gold, deeper in the drops.
PALETTE = {
    "intro":     ((1.00, 0.97, 0.91), (0.95, 0.78, 0.80)),
    "build":     ((0.97, 0.90, 0.76), (0.88, 0.60, 0.66)),
    "drop1":     ((0.50, 0.05, 0.17), (0.86, 0.66, 0.26)),
    "breakdown": ((0.84, 0.80, 0.93), (0.73, 0.83, 0.76)),
    "drop2":     ((0.34, 0.04, 0.30), (0.93, 0.58, 0.52)),
    "ending":    ((1.00, 0.96, 0.88), (0.90, 0.78, 0.50)),
}
# Colours blend into a calm section over its first bars; a drop cuts in hard
# on its downbeat.
DROPS = ("drop1", "drop2")
BLEND_ROWS = 2 * ROWS_PER_BAR

# Spiral frequency (arm windings across the half width): a resting value per
# section and how far it breathes, once per BREATH_BEATS; the offset steps a
# little on every beat (a fifth of a turn in the drops), so the arms pulse.
# Steps and breaths are kept small enough that the stripes glide rather than
# flicker.
SPIRAL_FREQ = {"intro": (3.0, 0.6), "build": (3.5, 0.8), "drop1": (4.5, 0.8),
               "breakdown": (2.5, 0.5), "drop2": (5.0, 1.0), "ending": (3.0, 0.5)}
BREATH_BEATS = {"intro": 8, "build": 8, "drop1": 8, "breakdown": 16, "drop2": 8, "ending": 16}
OFFSET_STEP = {"intro": 0.05, "build": 0.1, "drop1": 0.2, "breakdown": 0.04,
               "drop2": 0.2, "ending": 0.03}

# ---- cues -----------------------------------------------------------------

# Rows of the title's and end screen's slides, from the start of the intro,
# the build and the ending.
TITLE_IN = (0, 2 * ROWS_PER_BAR)                 # slides down from above
TITLE_OUT = (-2 * ROWS_PER_BAR, -ROWS_PER_BEAT)  # slides up, gone before the build
END_IN = (ROWS_PER_BAR, 3 * ROWS_PER_BAR)       # rises from below, after the ending's first bar
FADE_START_BARS_BEFORE_END = 4
FADE_CLOSED_ROWS_BEFORE_END = 16                 # fully dark half a bar early
FADE_COVER = 4.0                                 # the heart covers the view from here

# Strobe: a flash on each drop's downbeat and a second one two beats later,
# then one on every 4-bar downbeat in the drops. A flash decays over
# FLASH_ROWS; flashes are at least 16 rows (0.34 s) apart, never three in a
# second.
FLASH_ROWS = 6
DROP_FLASHES = ((0, 1.0), (2 * ROWS_PER_BEAT, 0.7))
BAR_FLASH_EVERY = 4 * ROWS_PER_BAR
BAR_FLASH = 0.45

# The whole scene pumps by 2 % on every bar's downbeat in the drops.
SCALE_PUMP = 0.02
