#!/usr/bin/python3
"""Masters the synthesizer's render for encoding: gain to the target loudness,
a look-ahead limiter against clipping, the synthesizer's latency taken off
the start, cut to the song's exact length with a short fade on the last
chord's tail, written as 16-bit stereo WAV.

Usage:  /usr/bin/python3 master.py RENDER.wav OUT.wav

ffmpeg does the signal work (volume, alimiter with its look-ahead delay
compensated so beat 0 stays at sample 0, atrim, afade) and measures the
integrated loudness (ebur128). The limiter takes some loudness away, so the
gain is found by a few secant steps until the result is within
TOLERANCE_LU of TARGET_LUFS. Every step is deterministic.
"""

import re
import subprocess
import sys

TARGET_LUFS = -14.0
TOLERANCE_LU = 0.05
LIMIT = 0.84            # about -1.5 dBFS: room for the MP3 encoder's overshoot
SAMPLE_RATE = 44100
SONG_SAMPLES = 7257600  # 120 bars of 4 beats at 175 BPM: 480 beats x 15120 samples
# fluidsynth starts a note at the first 64-sample block after its time, one
# block late, and the drum samples open with a few milliseconds of attack:
# kicks, snares and hats sound 2 to 5 ms after their step. Starting the song
# two blocks into the render centres them on the grid.
SYNTH_LATENCY = 128
FADE_IN_SECONDS = 0.002 # the cut lands inside the first notes' attack: no click
FADE_SECONDS = 2.0      # the final chord's reverb tail, faded to silence at the end


def chain(gain_db):
    fade_start = SONG_SAMPLES / SAMPLE_RATE - FADE_SECONDS
    return ",".join([
        f"volume={gain_db:.4f}dB",
        f"alimiter=limit={LIMIT}:attack=2:release=80:level=0:latency=1",
        f"atrim=start_sample={SYNTH_LATENCY}:end_sample={SYNTH_LATENCY + SONG_SAMPLES}",
        "asetpts=PTS-STARTPTS",
        f"afade=t=in:d={FADE_IN_SECONDS}",
        f"afade=t=out:st={fade_start:.6f}:d={FADE_SECONDS}",
    ])


def ffmpeg(*args):
    return subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", *args],
                          check=True, capture_output=True, text=True).stderr


def loudness(source, filters=None):
    """(integrated LUFS, true peak dBTP) of `source` after `filters`."""
    graph = (filters + "," if filters else "") + "ebur128=peak=true"
    log = ffmpeg("-i", source, "-af", graph, "-f", "null", "-")
    summary = log[log.rindex("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.inf]+) dBFS", summary).group(1))
    return integrated, peak


def find_gain(source):
    """Gain in dB whose mastered result reads TARGET_LUFS."""
    raw, _ = loudness(source)
    gains = [TARGET_LUFS - raw]
    errors = [loudness(source, chain(gains[0]))[0] - TARGET_LUFS]
    gains.append(gains[0] - errors[0])
    for _ in range(6):
        errors.append(loudness(source, chain(gains[-1]))[0] - TARGET_LUFS)
        if abs(errors[-1]) <= TOLERANCE_LU:
            return gains[-1]
        slope = (errors[-1] - errors[-2]) / (gains[-1] - gains[-2])
        gains.append(gains[-1] - errors[-1] / (slope if slope > 0.05 else 1.0))
    sys.exit(f"master: loudness did not settle at {TARGET_LUFS} LUFS")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: master.py RENDER.wav OUT.wav")
    source, target = sys.argv[1:]
    gain = find_gain(source)
    ffmpeg("-y", "-i", source, "-af", chain(gain), "-ar", str(SAMPLE_RATE),
           "-ac", "2", "-c:a", "pcm_s16le", "-map_metadata", "-1",
           "-fflags", "+bitexact", "-flags:a", "+bitexact", target)
    integrated, peak = loudness(target)
    print(f"master: gain {gain:+.2f} dB, {integrated:.1f} LUFS, true peak {peak:.1f} dBTP")


if __name__ == "__main__":
    main()
