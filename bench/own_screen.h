// own_screen.h - for benchmarks that need an X screen: runs the calling
// program again inside a headless Xorg of its own (scripts/headless-x), so
// that nothing else draws on it.
//
//     int main(int argc, char** argv) {
//       benchOnOwnScreen("bench_x", "1920x1080", argc, argv);  // returns on it
//       ...
#pragma once

// Returns at once when already on the program's own screen; otherwise
// starts the screen with this program in it and never returns.
void benchOnOwnScreen(const char* program, const char* size, int argc, char** argv);
