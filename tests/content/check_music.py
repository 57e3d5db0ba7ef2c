#!/usr/bin/python3
"""Checks the committed sound track as the show will hear it.

Usage:  /usr/bin/python3 check_music.py data/quenthorel.mp3 content/music/sections.txt

The MP3 is decoded by mpg123 (libmpg123, the show's decoder, which drops the
encoder delay and padding named in the LAME header), then:
  - the decoded audio is 44.1 kHz stereo and exactly as long as the sections;
  - no sample reaches full scale, and the true peak stays below 0 dBTP;
  - the integrated loudness is about -14 LUFS (ffmpeg's ebur128);
  - the first drop lands: its first three seconds are at least 3 dB louder
    (short-term loudness) than the three seconds before its silent beat,
    and its first phrase is no quieter than its second (mean momentary
    loudness);
  - aubioonset finds the drums on the 175 BPM grid: in the drops every onset
    lies within 10 ms of a sixteenth-note step, every backbeat (beats 2 and
    4) has an onset within 10 ms, and the song's first onset is at beat 0.
Prints one line per check and exits 1 if any fails.
"""

import array
import math
import os
import re
import subprocess
import sys
import tempfile
import wave

BPM = 175
SAMPLE_RATE = 44100
ROWS_PER_BEAT = 8
SAMPLES_PER_BEAT = SAMPLE_RATE * 60 // BPM   # 15120, a whole number at 175 BPM
GRID_TOLERANCE_S = 0.010
TARGET_LUFS, LUFS_TOLERANCE = -14.0, 1.0
MIN_SECONDS, MAX_SECONDS = 120, 180
DROP_LIFT_DB = 3.0
SHORT_TERM_S = 3.0
SILENT_BEAT_ROWS = ROWS_PER_BEAT
ROWS_PER_PHRASE = 256

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def read_sections(path):
    """{name: (first_beat, beats)} from the section table."""
    sections = {}
    with open(path) as table:
        for line in table:
            fields = line.split("#")[0].split()
            if fields:
                sections[fields[0]] = (int(fields[1]) // ROWS_PER_BEAT, int(fields[2]) // ROWS_PER_BEAT)
    return sections


def decode(mp3, wav_path):
    subprocess.run(["mpg123", "-q", "-w", wav_path, mp3], check=True)
    with wave.open(wav_path) as wav:
        params = wav.getparams()
        samples = array.array("h", wav.readframes(params.nframes))
    if sys.byteorder == "big":
        samples.byteswap()
    return params, samples


def ebur128(mp3):
    log = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", mp3,
                          "-af", "ebur128=peak=true", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stderr
    summary = log[log.rindex("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.inf]+) dBFS", summary).group(1))
    return integrated, peak


def loudness_series(mp3):
    """{time in tenths of a second: (momentary, short-term) LUFS}, as
    ffmpeg's ebur128 logs them every 100 ms."""
    log = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", mp3,
                          "-af", "ebur128", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stderr
    series = {}
    for match in re.finditer(r"t:\s*([\d.]+)\s+TARGET:\S+ LUFS\s+M:\s*(-?[\d.]+)\s+"
                             r"S:\s*(-?[\d.]+)", log):
        series[round(float(match.group(1)) * 10)] = (float(match.group(2)), float(match.group(3)))
    return series


def check_first_drop(series, sections):
    row_s = 60.0 / BPM / ROWS_PER_BEAT
    drop = sections["drop1"][0] * ROWS_PER_BEAT

    def short_term_at(row):
        return series[round(row * row_s * 10)][1]

    def mean_momentary(first_row, rows):
        start, end = round(first_row * row_s * 10), round((first_row + rows) * row_s * 10)
        energy = [10 ** (series[t][0] / 10) for t in range(start, end) if t in series]
        return 10 * math.log10(sum(energy) / len(energy))

    before = short_term_at(drop - SILENT_BEAT_ROWS)
    landed = short_term_at(drop + SHORT_TERM_S / row_s)
    check(landed - before >= DROP_LIFT_DB,
          f"the first drop lands {landed - before:.1f} dB above the bar before it "
          f"(short-term {before:.1f} -> {landed:.1f} LUFS, at least {DROP_LIFT_DB:.0f} dB)")
    first = mean_momentary(drop, ROWS_PER_PHRASE)
    second = mean_momentary(drop + ROWS_PER_PHRASE, ROWS_PER_PHRASE)
    check(first >= second, f"the first drop's first phrase ({first:.1f} LUFS) is no quieter "
                           f"than its second ({second:.1f} LUFS)")


def onsets(wav_path):
    out = subprocess.run(["aubioonset", "-i", wav_path], check=True,
                         capture_output=True, text=True).stdout
    return [float(line) for line in out.split()]


def check_grid(times, sections):
    beat_s = SAMPLES_PER_BEAT / SAMPLE_RATE
    step_s = beat_s / 4
    drops = [sections[name] for name in sections if name.startswith("drop")]
    check(len(drops) == 2, "two drops in the section table")
    in_drops = [t for t in times
                if any(first * beat_s <= t < (first + beats) * beat_s for first, beats in drops)]
    off_grid = [t for t in in_drops if abs(t - round(t / step_s) * step_s) > GRID_TOLERANCE_S]
    worst = max((abs(t - round(t / step_s) * step_s) for t in in_drops), default=0.0)
    check(len(in_drops) > 100 and not off_grid,
          f"{len(in_drops)} onsets in the drops, all within 10 ms of the sixteenth grid "
          f"(worst {worst * 1000:.1f} ms{', off: ' + str(off_grid[:5]) if off_grid else ''})")
    missing = []
    for first, beats in drops:
        for beat in range(first, first + beats):
            if beat % 4 in (1, 3):
                nearest = min(abs(t - beat * beat_s) for t in times)
                if nearest > GRID_TOLERANCE_S:
                    missing.append(beat)
    check(not missing, f"every backbeat of the drops has an onset within 10 ms (missing beats: {missing[:8]})")
    check(bool(times) and times[0] <= GRID_TOLERANCE_S,
          f"the first onset is at beat 0 (found at {times[0] * 1000 if times else float('nan'):.1f} ms)")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check_music.py SONG.mp3 SECTIONS.txt")
    mp3, sections_path = sys.argv[1:]
    sections = read_sections(sections_path)
    song_beats = max(first + beats for first, beats in sections.values())

    with tempfile.TemporaryDirectory() as work:
        wav_path = os.path.join(work, "decoded.wav")
        params, samples = decode(mp3, wav_path)
        check((params.framerate, params.nchannels) == (SAMPLE_RATE, 2),
              f"44.1 kHz stereo (got {params.framerate} Hz, {params.nchannels} channels)")
        seconds = params.nframes / SAMPLE_RATE
        check(params.nframes == song_beats * SAMPLES_PER_BEAT,
              f"decoded length is {song_beats} beats exactly: {params.nframes} samples, "
              f"expected {song_beats * SAMPLES_PER_BEAT} (encoder delay and padding removed)")
        check(MIN_SECONDS <= seconds <= MAX_SECONDS, f"two to three minutes long ({seconds:.1f} s)")
        peak = max(max(samples), -min(samples))
        check(peak < 32767, f"no clipped samples (peak {peak} of 32767)")

        integrated, true_peak = ebur128(mp3)
        check(abs(integrated - TARGET_LUFS) <= LUFS_TOLERANCE,
              f"integrated loudness {integrated:.1f} LUFS, target {TARGET_LUFS:.0f} +- {LUFS_TOLERANCE:.0f}")
        check(true_peak < 0.0, f"true peak {true_peak:.1f} dBTP, below 0")
        check_first_drop(loudness_series(mp3), sections)

        check_grid(onsets(wav_path), sections)

    print(f"{len(failures)} failed" if failures else "all music checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
