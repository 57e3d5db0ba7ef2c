// video_out.h - an MP4 file (H.264 video, AAC sound) written by the ffmpeg
// command from raw frames streamed into its standard input.
//
//     VideoSettings s = {"show.mp4", 1920, 1080, 60, "../data/song.mp3", 0.0, 30.0};
//     std::string error;
//     VideoOut* video = video_open(s, &error);     // null: error says why
//     for (...) video_write(video, bgrxTopRowFirst);  // width x height x 4 bytes
//     if (!video_close(video, &error)) ...ffmpeg failed, error has its words...
//
// The sound is `soundStart` seconds on of the sound file, `soundLength`
// seconds long, muxed beside the frames. ffmpeg runs without a shell (paths
// are passed as they are) and prints nothing unless it fails; its error text
// is kept for video_close. Width and height must be even (4:2:0 chroma).
// PATH is written by the rule of platform/output_file.h: ffmpeg writes a
// temporary file beside it, which replaces PATH only once ffmpeg has
// finished it, so a failed or interrupted capture leaves an earlier PATH as
// it was; a symbolic link at PATH is followed and its target replaced.
// Between video_open and video_close, SIGINT and SIGTERM stop ffmpeg,
// remove the temporary file, say so in one line ("capture: interrupted:
// TEMP removed, PATH left as it was") and exit with 128 + the signal;
// ffmpeg is also killed when this process dies in any other way.
//
// video_probe_seconds asks ffprobe for a media file's duration.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* VIDEO_PRESET = "ultrafast";

struct VideoSettings {
  std::string path;
  int width, height;
  int fps;
  std::string soundPath;
  double soundStart, soundLength;  // seconds
  // x264's speed preset: VIDEO_PRESET, the fastest of the presets measured
  // by bench_capture, keeps the capture near real time on two cores.
  std::string preset = VIDEO_PRESET;
};

struct VideoOut;

VideoOut* video_open(const VideoSettings& settings, std::string* error);
// One frame of pixels as blue, green, red, unused; top row first. False
// once ffmpeg has stopped taking frames (video_close tells why).
bool video_write(VideoOut* video, const uint8_t* bgrx);
// Ends the stream, waits for ffmpeg and frees `video`; true when the file
// was written.
bool video_close(VideoOut* video, std::string* error);

// Duration of a media file in seconds, or a negative value (with *error).
double video_probe_seconds(const std::string& path, std::string* error);
