// capture_frames.h - the show drawn off-screen, one frame at a chosen row,
// into a render target of a fixed size, and read back as pixels.
//
//     const char* why;
//     if (!capture_open(1920, 1080, true, &why)) ...no GL context, why says why...
//     std::vector<uint8_t> bgrx(1920 * 1080 * CAPTURE_PIXEL_BYTES);
//     capture_draw(row, bgrx.data());                  // one still
//     capture_stream(frames, rowOfFrame, writeFrame);  // a video's frames
//
// capture_open needs no window and no X display: it makes an off-screen GL
// context, starts the engine on it (the working directory becomes the
// program's resources directory, as for the show), opens the music driver
// without playing, runs the show's set-up and makes a render target of the
// size: 4 samples a pixel when antialiased, resolved before reading. It
// is fatal (Kestrum::Error) where the show's start-up would be. Drawing
// depends on the row alone, so the same row always gives the same pixels.
#pragma once

#include <cstdint>
#include <functional>

// Opens everything once per process; false (with *why) if no GL context.
bool capture_open(int width, int height, bool antialias, const char** why);

// Row of frame n at `fps` frames per second: the row the music driver gives
// at n / fps seconds into the music at the show's tempo and downbeat
// (rowAtMusicSeconds, kestrum1.0/Rows.h): below 0 before the first
// downbeat. Before capture_open, at the built-in show's tempo.
double capture_row_of_frame(long n, double fps);

// Pixels come back as blue, green, red and one unused byte (ffmpeg's
// "bgr0"): the order GL reads back without converting.
constexpr int CAPTURE_PIXEL_BYTES = 4;

// Draws the show at `row` and reads the picture into `bgrx`: width x height
// pixels of CAPTURE_PIXEL_BYTES, top row first.
void capture_draw(double row, uint8_t* bgrx);

// Draws frames 0 to count - 1 at rowOf(i) and hands each picture (as
// capture_draw fills it) to `take`, in order, on a thread of its own: frame
// i is taken while frame i + 1 is drawn and read back. Stops after the
// first frame that `take` refuses (returns false); returns the number of
// frames taken.
long capture_stream(long count, const std::function<double(long)>& rowOf,
                    const std::function<bool(const uint8_t* bgrx)>& take);
