"""The show's choreography: a look per kind of section (intro, build, drop,
breakdown, ending), laid over any table of sections in the format of
content/music/sections.txt: 8 rows a beat, 32 a bar, 256 an 8-bar phrase.
tracks.py turns it into the track files.

A look is what its sections do phrase by phrase: the dance, the shots and
the transition into each phrase, cycled over as many phrases as the section
has (a last phrase of 4 bars is its entry's first half). The
drops take the two drop looks in turn; a look's next section goes on with
its lists where the last one left them. The built-in show is the table of
content/music: each of its sections gets exactly its look's list.

Angles are degrees (see the figures' joint table in keys.py). A figure faces
the viewer (+z); its right arm points along +x at rest, so at zero every
angle gives arms straight out and legs straight down.
"""

from keys import EASEIN, HOLD, JOINTS, LINEAR, ROWS_PER_BAR, ROWS_PER_BEAT, SMOOTH, Move, pose

# ---- poses and moves ------------------------------------------------------

STAND = pose({joint: 0.0 for joint in JOINTS},
    hand_right1_z=-64, hand_left1_z=-64, hand_right2_z=14, hand_left2_z=14,
    leg_right1_z=6, leg_left1_z=-6)

DIP = dict(leg_right1_x=-22, leg_right2_x=44, leg_left1_x=-22, leg_left2_x=44)  # knees bend

# Side by side the groom stands on the left, so his right arm is the inner
# one, toward the bride; the bride dances his moves mirrored, so her left arm
# is. The inner arms stay low and reach for the partner's hand (their heads
# touch at the couple's middle, so anything higher would cross the other's
# face); the outer arms do the big moves, out to the side: the upper arm at
# most a little above the shoulder, the forearm up from there, so no hand
# crosses a face.
INNER_HOLD = dict(hand_right1_z=-60, hand_right2_z=0, hand_right1_y=0, hand_right2_x=0)
# The inner hands meet halfway between the two: each inner arm reaches 1
# across (two segments of 1 at 60 degrees below the shoulder).


def twisting(angle, **angles):
    """A twist of the torso by `angle` about the vertical, the inner shoulder
    turned back by as much, so the held hands stay where they are."""
    return pose(STAND, pelvis_y=angle, **dict(INNER_HOLD, hand_right1_y=-angle), **angles)


# Side kicks: the outer leg out to the side (the groom's left, the bride's
# right by the mirror), the hip tilted away, the standing knee soft.
def side_kick(**angles):
    return pose(STAND, leg_left1_z=-70, leg_left2_x=10, leg_right1_z=4, leg_right1_x=-8,
                leg_right2_x=16, hand_left1_z=35, hand_left2_z=0, **INNER_HOLD, **angles)


MOVES = {
    # intro: a gentle sway from hip to hip, hand in hand, then a wave
    "sway": Move(2,
                 (0, pose(STAND, pelvis_z=6, hand_left1_z=-68, leg_right1_z=2,
                          leg_left1_z=-10, **INNER_HOLD), SMOOTH),
                 (1, pose(STAND, pelvis_z=-6, hand_left1_z=-50, leg_right1_z=10,
                          leg_left1_z=-2, **INNER_HOLD), SMOOTH)),
    "wave": Move(2,
                 (0, pose(STAND, hand_left1_z=20, hand_left2_z=80, pelvis_z=-4,
                          **INNER_HOLD), SMOOTH),
                 (1, pose(STAND, hand_left1_z=20, hand_left2_z=25, pelvis_z=4,
                          **INNER_HOLD), SMOOTH)),
    # build: marching on the spot, then clapping low in front on two and four
    "march": Move(2,
                  (0, pose(STAND, leg_right1_x=-55, leg_right2_x=80, hand_left1_z=-40,
                           hand_left2_z=30, **INNER_HOLD), SMOOTH),
                  (1, pose(STAND, leg_left1_x=-55, leg_left2_x=80, hand_left1_z=-62,
                           **INNER_HOLD), SMOOTH)),
    "clap": Move(2,
                 (0, pose(STAND, hand_right1_y=-50, hand_left1_y=-50, hand_right1_z=-40,
                          hand_left1_z=-40, hand_right2_x=70, hand_left2_x=70,
                          hand_right2_z=0, hand_left2_z=0), EASEIN),
                 (1, pose(STAND, hand_right1_y=-65, hand_left1_y=-65, hand_right1_z=-35,
                          hand_left1_z=-35, hand_right2_x=80, hand_left2_x=80,
                          hand_right2_z=25, hand_left2_z=25, **DIP), SMOOTH)),
    # first drop: a fist pump with a dip on every beat, a twist, the outer
    # arm raising the roof, side kicks
    "pump": Move(1,
                 (0, pose(STAND, hand_left1_z=20, hand_left2_z=55, **INNER_HOLD, **DIP), SMOOTH),
                 (0.5, pose(STAND, hand_left1_z=-5, hand_left2_z=95, **INNER_HOLD), SMOOTH)),
    "twist": Move(2,
                  (0, twisting(30, hand_left1_z=-5, hand_left2_z=25, leg_right1_z=12,
                               leg_left1_z=-12, **DIP), SMOOTH),
                  (1, twisting(-30, hand_left1_z=-5, hand_left2_z=25, leg_right1_z=12,
                               leg_left1_z=-12, **DIP), SMOOTH)),
    "roof": Move(1,
                 (0, pose(STAND, hand_left1_z=25, hand_left2_z=40, leg_right1_z=10,
                          leg_left1_z=-10, **INNER_HOLD), EASEIN),
                 (0.5, pose(STAND, hand_left1_z=5, hand_left2_z=75, leg_right1_z=10,
                            leg_left1_z=-10, **INNER_HOLD, **DIP), SMOOTH)),
    "kick": Move(2,
                 (0, side_kick(), SMOOTH),
                 (1, pose(STAND, hand_left1_z=-30, **INNER_HOLD, **DIP), SMOOTH)),
    # breakdown: a slow dance, reaching out and then opening wide
    "reach": Move(4,
                  (0, pose(STAND, hand_left1_y=-55, hand_left1_z=-15, pelvis_z=4,
                           pelvis_y=10, **INNER_HOLD), SMOOTH),
                  (2, pose(STAND, hand_left1_y=-30, hand_left1_z=-30, pelvis_z=-4,
                           pelvis_y=-10, **INNER_HOLD), SMOOTH)),
    "rise": Move(4,
                 (0, pose(STAND, hand_left1_z=-20, hand_left2_z=20, pelvis_z=5,
                          **INNER_HOLD, **DIP), SMOOTH),
                 (2, pose(STAND, hand_left1_z=40, hand_left2_z=5, pelvis_z=-5,
                          **INNER_HOLD), SMOOTH)),
    # second drop: jumps off the floor, arm swings and disco points. A jump:
    # down into a crouch on the beat, up and off the floor with the free arm
    # thrown wide, down again on the next beat.
    "jump": Move(2,
                 (0, pose(STAND, leg_right1_x=-50, leg_right2_x=95, leg_left1_x=-50,
                          leg_left2_x=95, pelvis_x=15, hand_left1_z=-40, hand_left2_z=-10,
                          **INNER_HOLD), EASEIN),
                 (1, pose(STAND, hand_left1_z=40, hand_left2_z=10, leg_right1_z=6,
                          leg_left1_z=-14, leg_right1_x=-15, leg_right2_x=30,
                          leg_left1_x=-15, leg_left2_x=30, hop=1.0, **INNER_HOLD), SMOOTH)),
    "swing": Move(2,
                  (0, pose(STAND, hand_left1_z=30, hand_left2_z=30, pelvis_z=8,
                           **INNER_HOLD, **DIP), LINEAR),
                  (1, pose(STAND, hand_left1_z=-58, hand_left2_z=10, pelvis_z=-8,
                           **INNER_HOLD, **DIP), LINEAR)),
    "point": Move(2,
                  (0, pose(STAND, hand_left1_z=30, hand_left2_z=35, pelvis_z=8,
                           leg_left1_z=-16, **INNER_HOLD), SMOOTH),
                  (1, pose(STAND, hand_left1_z=-55, hand_left1_y=-50, hand_left2_z=0,
                           pelvis_z=-8, **INNER_HOLD, **DIP), SMOOTH)),
    # ending: the groom bows deep, the bride curtsies, once the end card is up
    "bow": Move(32,
                (0, STAND, SMOOTH),
                (6, STAND, SMOOTH),
                (10, pose(STAND, pelvis_x=82, leg_right1_x=82, leg_left1_x=82,
                          hand_right1_y=-70, hand_right1_z=-30, hand_right2_z=0,
                          hand_left1_y=40, hand_left1_z=-40), HOLD)),
    "curtsy": Move(32,
                   (0, STAND, SMOOTH),
                   (6, STAND, SMOOTH),
                   (10, pose(STAND, pelvis_x=12, leg_left1_x=15, leg_left2_x=55,
                             leg_right1_x=-35, leg_right2_x=60, hand_right1_z=-40,
                             hand_left1_z=-40, hand_right2_z=15,
                             hand_left2_z=15), HOLD)),
}

# ---- the dance, phrase by phrase ------------------------------------------
# Per look, one entry per 8-bar phrase: (groom's move, bride's move, how
# the bride's differs). The couple stands side by side facing the viewer; the
# bride dances her move mirrored ("mirror"), mirrored and a beat later
# ("offbeat"), or as it is written ("same", for her own curtsy).

DANCE = {
    "intro":     [("sway", "sway", "mirror"),
                  ("wave", "wave", "mirror")],
    "build":     [("march", "march", "offbeat"),
                  ("clap", "clap", "mirror")],
    "drop1":     [("pump", "pump", "mirror"),
                  ("twist", "twist", "offbeat"),
                  ("roof", "roof", "mirror"),
                  ("kick", "kick", "mirror")],
    "breakdown": [("reach", "reach", "mirror"),
                  ("rise", "rise", "mirror")],
    "drop2":     [("jump", "jump", "mirror"),
                  ("swing", "swing", "offbeat"),
                  ("point", "point", "mirror"),
                  ("kick", "kick", "offbeat")],
    "ending":    [("bow", "curtsy", "same")],
    # an ending longer than 8 bars dances these before the bow
    "farewell":  [("wave", "wave", "mirror"),
                  ("sway", "sway", "mirror")],
}

# The look of each kind of section. Successive drops take DROP_LOOKS in
# turn. The ending's last 8 bars (all of it when shorter) are the bow, with
# the end card; what comes before them is its "farewell".
LOOK = {"intro": "intro", "build": "build", "breakdown": "breakdown", "ending": "ending"}
DROP_LOOKS = ("drop1", "drop2")

# ---- the camera, shot by shot ---------------------------------------------
# The faces are flat pictures that look along +z, so the camera stays within
# about 60 degrees of the couple's front. A framing is where the camera is:
# the angle around the cake (in half-turns; 0 is in front of the couple),
# the distance from the cake's axis, the height of the eye and of the point it
# looks at (the couple's floor is at 7.7, their heads reach about 13.7) and
# the field of view in degrees.


def framing(angle, dist, eye_y, target_y, fov):
    return dict(angle=angle, dist=dist, eye_y=eye_y, target_y=target_y, fov=fov)


# Per look, its shots phrase by phrase: (first bar in the phrase, bars,
# style, framing at the start, framing at the end). The camera cuts from shot to shot; within a
# shot it moves from the first framing to the second:
#   "glide"  eased in and out: the calm parts' slow cranes, dollies and arcs;
#   "dolly"  at an even pace: the build's and the breakdown's steady push-ins;
#   "punch"  drop 1: an even drift, and on every bar the camera drives in by
#            PUNCH, arriving fastest on the downbeat, then eases back out;
#   "swing"  drop 2: the punch, and the camera swings from side to side by
#            SWING every two bars, whipping across into the downbeat.
# A shot that ends at a drop zooms in through the silent beat before it
# (SILENT_ZOOM of its distance), fastest at the last row; the drop cuts in.
SHOTS = {
    "intro": [
        # under the title: craning down onto the couple, who stay in the
        # lower half, below the title's panel
        [(0, 8, "glide", framing(-0.22, 30.0, 15.0, 19.0, 46),
          framing(-0.06, 23.0, 12.5, 16.0, 48))],
        # the theme again: the whole cake, then in toward the couple
        [(0, 8, "glide", framing(0.10, 40.0, 7.0, 3.0, 50), framing(0.20, 22.0, 9.5, 8.5, 50))],
    ],
    "build": [
        [(0, 8, "dolly", framing(-0.26, 17.0, 9.0, 10.5, 50), framing(-0.17, 13.0, 9.0, 10.5, 50))],
        [(0, 8, "dolly", framing(0.24, 14.0, 8.6, 10.8, 50), framing(0.12, 11.5, 9.0, 10.7, 50))],
    ],
    "drop1": [
        [(0, 8, "punch", framing(0.00, 11.5, 8.9, 10.7, 50), framing(0.12, 11.5, 8.9, 10.7, 50))],
        [(0, 8, "punch", framing(-0.28, 12.0, 10.2, 10.5, 48),
          framing(-0.18, 12.0, 10.2, 10.5, 48))],
        [(0, 8, "punch", framing(0.27, 11.0, 8.3, 10.9, 52), framing(0.16, 11.0, 8.4, 10.9, 52))],
        [(0, 8, "punch", framing(-0.05, 12.5, 9.0, 10.7, 50), framing(0.05, 11.5, 9.0, 10.7, 50))],
    ],
    "breakdown": [
        [(0, 8, "glide", framing(-0.30, 18.0, 13.0, 10.4, 46),
          framing(0.05, 15.5, 12.0, 10.4, 46))],
        # the fanfare comes back half-way through the phrase: a cut
        [(0, 4, "dolly", framing(0.25, 14.5, 9.5, 10.8, 48), framing(0.14, 12.5, 10.0, 10.7, 48)),
         (4, 4, "dolly", framing(-0.22, 15.0, 10.0, 10.6, 50), framing(-0.10, 13.0, 10.0, 10.6, 50))],
    ],
    "drop2": [
        [(0, 8, "swing", framing(0.00, 11.0, 8.9, 10.7, 52), framing(0.04, 11.0, 8.9, 10.7, 52))],
        [(0, 8, "swing", framing(-0.10, 11.5, 10.3, 10.5, 50),
          framing(-0.06, 11.5, 10.3, 10.5, 50))],
        [(0, 8, "swing", framing(0.10, 10.5, 8.4, 10.9, 54), framing(0.06, 10.5, 8.4, 10.9, 54))],
        [(0, 8, "swing", framing(0.00, 11.5, 9.0, 10.7, 52), framing(0.00, 11.0, 9.0, 10.7, 52))],
    ],
    # from 40 degrees to the groom's side, so his bow is seen; the couple above the
    # end card; slowly in as the heart closes
    "ending": [
        [(0, 8, "glide", framing(-0.22, 18.0, 10.5, 8.9, 46), framing(-0.22, 14.5, 10.4, 9.4, 46))],
    ],
    # slow arcs around the couple, from one side and from the other
    "farewell": [
        [(0, 8, "glide", framing(0.22, 17.0, 11.0, 10.2, 48), framing(0.08, 14.0, 10.5, 10.4, 48))],
        [(0, 8, "glide", framing(-0.08, 16.0, 11.5, 10.2, 48),
          framing(-0.20, 14.5, 10.5, 10.3, 48))],
    ],
}
# Per look, how each phrase comes in: "cut", the hard cut; "whip", a whip
# around the cake across the cut (WHIP_ANGLE half-turns over WHIP_ROWS on
# each side); "iris", the heart window shuts to black over the phrase's last
# beat and opens again over the new phrase's first. A section that changes
# the look always cuts in: a drop lands with its flash, never in black.
TRANSITIONS = {
    "intro": ("cut", "iris"),
    "build": ("cut", "whip"),
    "drop1": ("cut", "whip", "whip", "whip"),
    "breakdown": ("cut", "iris"),
    "drop2": ("cut", "cut", "cut", "iris"),
    "ending": ("cut",),
    "farewell": ("cut", "cut"),
}
WHIP_ANGLE = 0.07
WHIP_ROWS = 6
PUNCH = 1.5
SWING = 0.16
SILENT_ZOOM = 0.7

# In the drops the picture leans into the beat: a slow roll from side to side
# over two bars, DROP_ROLL degrees in the first drop, more in the second.
DROP_ROLL = {"drop1": 3.0, "drop2": 5.0}

# Spiral colours: (colour 1, colour 2) as RGB, a look per section: blush and
# old rose in the intro, champagne and gold in the build, a deep rose in the
# first drop, twilight blue in the breakdown, violet in the second drop,
# old gold at the end. None is near white, so the bride's white stands out
# as well as the groom's black; behind the dancing couple in the drops the
# two colours lie close together in the middle of the range, a calm
# background.
PALETTE = {
    "intro":     ((0.93, 0.76, 0.80), (0.80, 0.57, 0.65)),
    "build":     ((0.90, 0.78, 0.52), (0.74, 0.56, 0.26)),
    "drop1":     ((0.78, 0.34, 0.42), (0.66, 0.24, 0.34)),
    "breakdown": ((0.34, 0.44, 0.70), (0.52, 0.62, 0.84)),
    "drop2":     ((0.60, 0.36, 0.76), (0.48, 0.24, 0.64)),
    "ending":    ((0.86, 0.70, 0.46), (0.70, 0.52, 0.32)),
}
# Every section cuts to its colours on its first row.

# Spiral frequency (arm windings across the half width): a resting value per
# section and how far it breathes, once per BREATH_BEATS; the offset steps a
# little on every beat, so the arms pulse: barely in the breakdown, a fifth of
# a turn in the drops. In the build the spiral winds tighter bar by bar, up to
# BUILD_FREQ_END.
SPIRAL_FREQ = {"intro": (3.0, 0.6), "build": (3.5, 0.8), "drop1": (6.0, 0.8),
               "breakdown": (2.0, 0.3), "drop2": (7.0, 1.0), "ending": (3.0, 0.5)}
BUILD_FREQ_END = 8.0
BREATH_BEATS = {"intro": 8, "build": 8, "drop1": 8, "breakdown": 32, "drop2": 4, "ending": 16}
OFFSET_STEP = {"intro": 0.05, "build": 0.1, "drop1": 0.2, "breakdown": 0.01,
               "drop2": 0.25, "ending": 0.03}

# ---- cues -----------------------------------------------------------------

# Rows of the title's and end screen's slides, from the start of the intro
# and of the bow (the ending's last 8 bars). The title is up for 6 bars
# (about 8 seconds at 175 BPM).
TITLE_IN = (0, ROWS_PER_BAR)                     # slides down from above
TITLE_OUT = (5 * ROWS_PER_BAR, 6 * ROWS_PER_BAR)  # slides up, gone at 8.2 s
END_IN = (ROWS_PER_BEAT, ROWS_PER_BAR + ROWS_PER_BEAT)  # rises from below
# The heart window (the fade-out): 0 open, 1 black; in between the heart's
# square is FADE_OPEN x (1 - value) in half-size (see the show's
# drawFadeout). It shrinks from the whole view onto the couple over
# FADE_FRAME_ROWS, its centre rising to their faces and joined hands, closes
# slowly on them and shuts over the last FADE_CLOSE_ROWS, black half a bar
# before the end. In an ending of less than 8 bars it starts once the groom
# is down in his bow (FADE_AFTER_BOW from the bow's start, as the bow move
# has it), and frames the couple faster.
FADE_START_BARS_BEFORE_END = 4
FADE_AFTER_BOW = 10 * ROWS_PER_BEAT
FADE_FRAME_ROWS = 2 * ROWS_PER_BAR
FADE_FRAMED = 0.80
FADE_HELD = 0.85
FADE_CENTRE_Y = 0.25
FADE_CLOSE_ROWS = ROWS_PER_BEAT * 2
FADE_CLOSED_ROWS_BEFORE_END = 16                 # fully dark half a bar early

# Strobe: a flash on each drop's downbeat and a second one two beats later,
# then one on every 4-bar downbeat in the drops. A flash decays over
# FLASH_ROWS; flashes are at least 16 rows (0.34 s) apart, never three in a
# second.
FLASH_ROWS = 6
DROP_FLASHES = ((0, 1.0), (2 * ROWS_PER_BEAT, 0.7))
BAR_FLASH_EVERY = 4 * ROWS_PER_BAR
BAR_FLASH = 0.45

# Confetti in the drops: all pieces on each bar's downbeat, CONFETTI_LOW of
# them at its middle; they fall CONFETTI_STEP view heights a beat, pushed on
# the beat.
CONFETTI_LOW = 0.7
CONFETTI_STEP = 0.09

# The whole scene pumps by 2 % on every bar's downbeat in the drops.
SCALE_PUMP = 0.02
