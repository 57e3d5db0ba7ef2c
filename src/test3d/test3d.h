// test3d.h - the show: set-up, the per-frame timeline and its three effects
// (spiral background, spinning cake, dancing couple), over the engine.
//
// main.cpp runs it as the program; a tool that wants the same pictures
// (a player, a capture tool) drives the engine the same way and calls
// init() and mainloop() itself:
//
//     Kestrum* e = Kestrum::getInstance();
//     e->init(argc, argv, mainloop);
//     e->initBassSync(SHOW_SOUND_TRACK, showTempo());
//     init();                    // nine resources, every track file read
//     e->startPlaying();         // or call mainloop(row) per frame yourself
//
// Every moving value is a sync track read at the row handed to mainloop();
// nothing depends on the wall clock. The resources below are created by
// init() and live until the process ends.
#pragma once

#include "kestrum1.0/Rows.h"

// The sound track (in the data directory) and the built-in show's tempo; a
// show of one's own may name another in its tempo file (show_tempo.h).
constexpr const char* SHOW_SOUND_TRACK = "quenthorel.mp3";
constexpr float SHOW_BPM = 175.0f;

// The tempo of the show in the data directory: its tempo file's, or SHOW_BPM
// with row 0 at the music's start when it has none. A tempo file that
// cannot be taken is fatal (Kestrum::Error), as any other bad content is.
KestrumSpace::Tempo showTempo();

namespace KestrumSpace {
class Texture;
class Shader;
class Model;
}  // namespace KestrumSpace

extern KestrumSpace::Texture* cakeenvi;   // cake environment image
extern KestrumSpace::Texture* ruvo;       // the groom's face
extern KestrumSpace::Texture* dorve;      // the bride's face
extern KestrumSpace::Texture* vornay;     // title screen
extern KestrumSpace::Texture* endscreen;  // end screen
extern KestrumSpace::Texture* fadeout;    // fade-out picture
extern KestrumSpace::Shader* envi;        // cake shader
extern KestrumSpace::Shader* spiral;      // background shader
extern KestrumSpace::Model* cake;

// Starts reading and decoding init()'s six images on a thread of their own,
// so that they decode on another core while the engine opens its window and
// the music; init() then finds them ready. Optional; call before init.
void prefetchImages();
// Loads the nine resources and reads every track once at row 0, so that no
// file is read after the music starts. Needs the engine's window and music
// driver.
void init();
// Draws one frame for the music position `row` (in rows).
void mainloop(double row);

// The effects, in drawing order.
void spiralfx(double row);
// Confetti over the spiral in the drops ("confetti:amount",
// "confetti:fall"), behind the cake and the couple.
void confettifx(double row);
// Draws the cake and leaves the camera and the scene scale on the
// modelview matrix for the couple.
void spinthecake(double row);
// who: 0 the groom, 1 the bride.
void dudex(double row, int who);
// The timeline's own layers, drawn after the couple in this order: the
// title or end screen ("leiska:num", "leiska:ypos"), the additive strobe
// (drawn every frame, also at 0) and the fade-out, a heart-shaped window:
// "fadeout" 0 leaves the picture alone and 1 is black; in between the
// fade-out picture (a white heart on black) is multiplied over a square of
// half-size FADE_OPEN_HALF_SIZE x (1 - fadeout) centred at (0, "fadeout:y")
// in the viewport's -1..1, and everything outside that square is black.
void drawScreens(double row);
void drawStrobe(double row);
void drawFadeout(double row);
constexpr float FADE_OPEN_HALF_SIZE = 4.0f;

// Track names the effects read, for init()'s read-ahead.
constexpr int SPIRAL_TRACK_COUNT = 8;
extern const char* const SPIRAL_TRACKS[SPIRAL_TRACK_COUNT];
// The index-th of figure who's 17 tracks, in the order dudex reads them.
const char* dudeTrackName(int who, int index);
// Figure who's jump: how far the whole figure is lifted off the floor.
const char* dudeHopTrackName(int who);
