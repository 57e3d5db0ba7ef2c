"""song: the show's sound track, tempo and sections from a couple's song,
for the show maker (new_show.py, `--music FILE`).

    import song
    bpm, downbeat = song.make_song(SOURCE, DATA, scratch=DIR, bpm=None, downbeat=None,
                                   progress=print_to_stderr)

writes DATA/quenthorel.mp3 (the song as the show plays it), DATA/tempo.txt
(beats a minute and the time of row 0, a downbeat, in [0, one bar)) and
DATA/sections.txt (intro, builds, drops, breakdowns, ending on 4-bar
phrases), using DIR for its temporary files. `Refusal` says why a song
cannot be used; its text names the options that get past it.

How:
- ffmpeg decodes anything it knows to 44.1 kHz stereo.
- aubio's beat tracker gives the beats. The period is then refined on
  aubio's onset detection function over the whole song (the strongest
  periodicity near aubio's), its phase on aubio's onsets; between a tempo
  and its double, the one whose off-beats are as strong as its beats is
  taken (what a listener taps); the bar line is where the low drums and
  the changes are. A song whose beats do not keep one period is refused.
- The song is moved by whole samples (leading silence cut or a little
  silence put before it) so that its first downbeat and its phrases meet
  row 0 and the 4-bar phrase grid; silence pads the end to a whole phrase.
  Nothing is stretched.
- Loudness: ffmpeg's ebur128 measures; a gain and a look-ahead limiter
  (ffmpeg's alimiter, its delay compensated) bring it to -14 LUFS with the
  true peak at most -1 dBTP; lame encodes 192 kbps CBR with the encoder
  delay and padding in its LAME header, so libmpg123 returns exactly the
  samples written.
- Sections: per bar, the loudness (ebur128's momentary readings) and how
  full the spectrum is; 4-bar blocks near the song's loudest and fullest
  are the drops, each starting on a phrase where the loudness rises by at
  least 6 LU (a song without such a rise has no drop); the rest becomes
  intro, builds, breakdowns and the ending.
"""

import math
import os
import re
import subprocess

import numpy

SAMPLE_RATE = 44100
TARGET_LUFS = -14.0
LUFS_TOLERANCE = 0.1
MOST_TRUE_PEAK = -1.0          # dBTP
LIMIT_DB = -2.0                # the limiter's ceiling: room for the encoder's overshoot
BITRATE = 192
ROWS_PER_BEAT, BEATS_PER_BAR, BARS_PER_PHRASE = 8, 4, 4
LOWEST_BPM, HIGHEST_BPM = 60.0, 200.0
HOP, WINDOW = 512, 1024
FEWEST_BARS = 12               # an intro of 8 bars and an ending of 4
MOST_SECONDS = 20 * 60
SILENT_DB = -60.0              # below this (dBFS, per hop) the song is silent
DROP_RISE_LU = 6.0
LEAST_COHERENCE = 0.08         # beat periodicity of the onset function
LEAST_ON_GRID = 0.65           # share of the onsets on the sixteenth-note grid
# A tempo's double is what a listener taps when its off-beats stand out this
# far against its beats (more so above 160 beats a minute), its half when
# every other beat stands out less than HALVE.
DOUBLE, DOUBLE_FAST = 0.5, 0.6
HALVE = 0.3

TEMPO_FILE, SECTIONS_FILE, MUSIC_FILE = "tempo.txt", "sections.txt", "quenthorel.mp3"
OVERRIDES = "give the tempo with --bpm N (and the first downbeat with --downbeat SECONDS)"


class Refusal(Exception):
    """The song cannot be used: the reason, and the file or ""."""

    def __init__(self, what, path=""):
        super().__init__(what)
        self.what, self.path = what, path


def run(command, what, path):
    """A child process to its end; killed and waited for when we are
    interrupted, so none is left; its failure refused with its last line
    of complaint."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        out, complaint = process.communicate()
    finally:
        stop(process)
    if process.returncode != 0:
        lines = complaint.decode("utf-8", "replace").strip().splitlines()
        raise Refusal("%s (%s)" % (what, lines[-1] if lines else "status %d" % process.returncode),
                      path)
    return out, complaint


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()


def ffmpeg(*arguments):
    return ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", *arguments]


# ---- decoding -------------------------------------------------------------------------


def decode(source):
    """The song as float samples, (frames, 2), 44.1 kHz."""
    out, _ = run(ffmpeg("-i", source, "-map", "0:a:0", "-vn", "-ac", "2", "-ar", str(SAMPLE_RATE),
                        "-f", "f32le", "-"),
                 "cannot decode the song", source)
    audio = numpy.frombuffer(out, dtype="<f4").reshape(-1, 2)
    if len(audio) < SAMPLE_RATE:
        raise Refusal("the song is shorter than a second", source)
    if len(audio) > MOST_SECONDS * SAMPLE_RATE:
        raise Refusal("the song is longer than %d minutes" % (MOST_SECONDS // 60), source)
    return audio


# ---- the beat -------------------------------------------------------------------------


class Analysis:
    """What aubio hears in the song, hop by hop (HOP samples)."""

    def __init__(self, mono):
        import aubio
        hops = len(mono) // HOP
        tempo = aubio.tempo("default", WINDOW, HOP, SAMPLE_RATE)
        onset = aubio.onset("default", WINDOW, HOP, SAMPLE_RATE)
        phase = aubio.pvoc(WINDOW, HOP)
        self.beats, self.onsets = [], []
        self.odf = numpy.zeros(hops, dtype=numpy.float32)
        bins = WINDOW // 2 + 1
        self.spectra = numpy.zeros((hops, bins), dtype=numpy.float32)
        frames = mono[:hops * HOP].astype(numpy.float32).reshape(hops, HOP)
        for index in range(hops):
            frame = frames[index]
            if tempo(frame)[0]:
                self.beats.append(tempo.get_last_s())
            if onset(frame)[0]:
                self.onsets.append(onset.get_last_s())
            self.odf[index] = onset.get_descriptor()
            self.spectra[index] = phase(frame).norm
        self.beats = numpy.array(self.beats)
        self.onsets = numpy.array(self.onsets)
        level = numpy.sqrt(numpy.mean(frames.astype(numpy.float64) ** 2, axis=1))
        # spectral flux of two bands: kick drums (43-215 Hz) and the body of
        # snares and claps (430 Hz - 2 kHz), which mark the beats a listener taps
        compressed = numpy.log1p(100 * self.spectra)
        rises = numpy.maximum(numpy.diff(compressed, axis=0, prepend=compressed[:1]), 0)
        self.kick_odf = rises[:, 1:6].sum(axis=1)
        self.beat_odf = rises[:, 10:47].sum(axis=1)
        self.level_db = 20 * numpy.log10(numpy.maximum(level, 1e-9))


def hop_times(count):
    return numpy.arange(count) * (HOP / SAMPLE_RATE)


def coherence(odf, times, period):
    """How much of the onset function repeats with `period` (0 none, 1 all):
    its beat, half and quarter beat periodicities together, so that a beat
    whose off-beats are as strong as its beats counts as fully as one
    without."""
    weights = odf - odf.mean()
    total = numpy.abs(weights).sum() or 1.0
    return sum(abs(numpy.sum(weights * numpy.exp(2j * math.pi * harmonic * times / period)))
               for harmonic in (1, 2, 4)) / (3 * total)


def refine_period(analysis, rough):
    """The period near `rough` at which the whole song's onset function
    repeats most strongly, and how strongly."""
    times = hop_times(len(analysis.odf))
    candidates = rough * numpy.linspace(0.96, 1.04, 321)
    strengths = [coherence(analysis.odf, times, p) for p in candidates]
    best = int(numpy.argmax(strengths))
    # a finer look around the best
    fine = candidates[best] * numpy.linspace(0.9996, 1.0004, 33)
    fine_strengths = [coherence(analysis.odf, times, p) for p in fine]
    index = int(numpy.argmax(fine_strengths))
    return float(fine[index]), float(fine_strengths[index])


def rough_period(analysis, source):
    """aubio's beat period."""
    if len(analysis.beats) < 16:
        raise Refusal("no steady beat found (aubio heard %d beats); %s"
                      % (len(analysis.beats), OVERRIDES), source)
    return float(numpy.median(numpy.diff(analysis.beats)))


def profile(odf, period, phase, points):
    """Mean of an onset function at `points` positions within each period
    (as fractions of it), from the phase on: a folded beat."""
    times = hop_times(len(odf))
    position = ((times - phase) / period) % 1.0
    strengths = []
    for point in points:
        distance = numpy.abs((position - point + 0.5) % 1.0 - 0.5)
        near = distance < 0.06
        strengths.append(float(odf[near].mean()) if near.any() else 0.0)
    return strengths


def grid_phase(analysis, period):
    """The time of one beat: the onsets' median place on the beat grid (on
    beats and half beats), the beat half chosen by which has the stronger
    onsets."""
    onsets = analysis.onsets
    if len(onsets) == 0:
        return 0.0
    half = period / 2
    offsets = (onsets + half / 2) % half - half / 2
    # onsets near the half-beat grid say where it is; start from the densest offset
    histogram, edges = numpy.histogram(offsets, bins=40, range=(-half / 2, half / 2))
    centre = (edges[numpy.argmax(histogram)] + edges[numpy.argmax(histogram) + 1]) / 2
    residual = (offsets - centre + half / 2) % half - half / 2
    close = numpy.abs(residual) < period / 16
    phase = centre + (float(numpy.median(residual[close])) if close.any() else 0.0)
    on, off = profile(analysis.beat_odf, period, phase, (0.0, 0.5))
    return phase if on >= off else phase + half


def backbeat(analysis, period, phase):
    """How far the weaker of a period's two halves stands out from the
    quarter points between them, against the stronger: near 1 where the
    snares and kicks fall on both halves alike (the half period is the beat
    a listener taps), near 0 where only one half has them."""
    first, quarter, second, other_quarter = profile(analysis.beat_odf, period, phase,
                                                    (0.0, 0.25, 0.5, 0.75))
    floor = (quarter + other_quarter) / 2
    strong, weak = max(first, second) - floor, min(first, second) - floor
    return weak / strong if strong > 0 else 1.0


def listener_tempo(analysis, period, phase):
    """The tempo a listener taps: aubio's, within 60 to 200 beats a minute,
    doubled where its off-beats carry the backbeat, halved where its
    off-beats are empty and every other beat is nearly so."""
    while 60 / period > HIGHEST_BPM:
        period *= 2
    while 60 / period < LOWEST_BPM:
        period /= 2
    faster = 60 / (period / 2)
    if faster <= HIGHEST_BPM and backbeat(analysis, period, phase) >= (
            DOUBLE_FAST if faster > 160 else DOUBLE):
        return period / 2
    if (60 / (period * 2) >= LOWEST_BPM and backbeat(analysis, period, phase) < HALVE
            and 0 <= backbeat(analysis, period * 2, phase) < HALVE):
        return period * 2
    return period


def bar_phase(analysis, period, phase):
    """Which beat of four starts the bar: the one with the most kick drum
    hits, the most change of sound from the beat before to the beat after,
    and the big rises of loudness that open sections; the song's first
    sound tips the balance between equals."""
    hops = len(analysis.odf)
    span = max(2, int(round(period * SAMPLE_RATE / HOP)))
    spectra = numpy.log10(analysis.spectra[:, :200] + 1e-6)
    energy = 10 ** (analysis.level_db / 10)
    terms = numpy.zeros((BEATS_PER_BAR, 3))
    for beat in range(BEATS_PER_BAR):
        starts = phase + beat * period + numpy.arange(0, hops * HOP / SAMPLE_RATE,
                                                      period * BEATS_PER_BAR)
        index = numpy.round(starts * SAMPLE_RATE / HOP).astype(int)
        index = index[(index >= span) & (index + span < hops)]
        if len(index) == 0:
            continue
        terms[beat, 0] = numpy.mean([analysis.kick_odf[i - 1:i + 3].max() for i in index])
        terms[beat, 1] = numpy.mean([numpy.abs(spectra[i:i + span].mean(axis=0)
                                               - spectra[i - span:i].mean(axis=0)).mean()
                                     for i in index])
        rises = [10 * math.log10((energy[i:i + span].mean() + 1e-12)
                                 / (energy[i - span:i].mean() + 1e-12)) for i in index]
        terms[beat, 2] = numpy.sum(numpy.maximum(numpy.array(rises) - 3.0, 0))
    scores = (terms / numpy.maximum(terms.max(axis=0), 1e-9)).sum(axis=1)
    sound = numpy.nonzero(analysis.level_db > SILENT_DB)[0]
    if len(sound):
        start = sound[0] * HOP / SAMPLE_RATE
        scores[int(round((start - phase) / period)) % BEATS_PER_BAR] += 0.5
    return phase + int(numpy.argmax(scores)) * period


def grid_share(onsets, period, phase):
    """The share of onsets within an eighth of a sixteenth note of the
    sixteenth-note grid (a quarter of random ones are)."""
    if len(onsets) == 0:
        return 0.0
    step = period / 4
    distance = numpy.abs((onsets - phase + step / 2) % step - step / 2)
    return float(numpy.mean(distance < step / 8))


def find_tempo(analysis, source):
    """(bpm, the time of a downbeat) as aubio hears the song."""
    rough = rough_period(analysis, source)
    period, strength = refine_period(analysis, rough)
    if strength < LEAST_COHERENCE:
        raise Refusal("the beat is not steady enough to follow (its pulse is %.0f %% of the "
                      "sound's onsets); %s" % (100 * strength, OVERRIDES), source)
    phase = grid_phase(analysis, period)
    on_grid = grid_share(analysis.onsets, period, phase)
    if on_grid < LEAST_ON_GRID:
        raise Refusal("no steady beat: only %d %% of the song's onsets keep to the grid of one "
                      "tempo; %s" % (round(100 * on_grid), OVERRIDES), source)
    bpm = round(60 / listener_tempo(analysis, period, phase), 3)
    return bpm, bar_phase(analysis, 60 / bpm, grid_phase(analysis, 60 / bpm))


# ---- placing the song on the rows ---------------------------------------------------


def first_sound(analysis):
    loud = numpy.nonzero(analysis.level_db > SILENT_DB)[0]
    if len(loud) == 0:
        return None
    return loud[0] * HOP / SAMPLE_RATE, (loud[-1] + 1) * HOP / SAMPLE_RATE


def phrase_offset(analysis, bar, downbeat):
    """Bars (0-3) from the first downbeat to the first phrase start: where
    the loudness changes most from bar to bar, by 4-bar phrase."""
    per_bar = []
    time = downbeat
    while time + bar <= len(analysis.level_db) * HOP / SAMPLE_RATE:
        first, last = int(time * SAMPLE_RATE / HOP), int((time + bar) * SAMPLE_RATE / HOP)
        per_bar.append(10 * math.log10(numpy.mean(10 ** (analysis.level_db[first:last] / 10))
                                       + 1e-12))
        time += bar
    # a song's end into silence is no phrase boundary: levels are floored
    # 30 dB under the loudest bar and changes capped
    per_bar = numpy.maximum(per_bar, max(per_bar, default=0) - 30)
    changes = (numpy.minimum(numpy.abs(numpy.diff(per_bar)), 10) if len(per_bar) > 1
               else numpy.zeros(1))
    scores = [changes[(offset - 1) % 4::4].sum() for offset in range(4)]
    best = int(numpy.argmax(scores))
    return best if scores[best] > 1.25 * scores[0] else 0


def placement(analysis, bpm, downbeat, given, source):
    """(samples to cut from the start (negative: silence to put before),
    downbeat in the result, bars of the show)."""
    beat = 60 / bpm
    bar = BEATS_PER_BAR * beat
    sound = first_sound(analysis)
    if sound is None:
        raise Refusal("the song is silent", source)
    start, end = sound
    if given:
        shift = 0.0
        downbeat = round(downbeat % bar, 3)
        if downbeat >= bar:             # a hair under a bar: the next downbeat
            downbeat = 0.0
    else:
        # the downbeat of the bar the song starts in (a pickup stays before
        # it), moved back to the start of its phrase
        first = downbeat + math.floor((start + beat / 2 - downbeat) / bar) * bar
        row0 = first - (-phrase_offset(analysis, bar, first) % BARS_PER_PHRASE) * bar
        shift = min(max(0.0, start - 0.05), row0)
        downbeat = round(row0 - shift, 3)
        shift = row0 - downbeat
    bars = math.ceil((end - shift - downbeat) / bar - 0.02)
    bars = max(FEWEST_BARS, -(-bars // BARS_PER_PHRASE) * BARS_PER_PHRASE)
    if (end - start) < FEWEST_BARS * bar * 0.75:
        raise Refusal("the song is too short for a show: %.0f s, at least %d bars are needed"
                      % (end - start, FEWEST_BARS), source)
    return round(shift * SAMPLE_RATE), downbeat, bars


def moved(spectra, cut):
    """Per-hop analysis moved as the song is by `cut` samples."""
    shift = int(round(cut / HOP))
    if shift >= 0:
        return spectra[shift:]
    return numpy.concatenate([numpy.zeros((-shift, spectra.shape[1]), dtype=spectra.dtype), spectra])


def placed(audio, cut, frames):
    """The song moved by `cut` samples and padded or cut to `frames`."""
    if cut >= 0:
        audio = audio[cut:]
    else:
        audio = numpy.concatenate([numpy.zeros((-cut, 2), dtype=audio.dtype), audio])
    if len(audio) < frames:
        audio = numpy.concatenate([audio, numpy.zeros((frames - len(audio), 2), dtype=audio.dtype)])
    return audio[:frames]


# ---- loudness and encoding ----------------------------------------------------------


def write_wav(path, audio):
    """32-bit float WAV, as ffmpeg reads it."""
    data = numpy.ascontiguousarray(audio, dtype="<f4").tobytes()
    header = b"".join([b"RIFF", (36 + len(data)).to_bytes(4, "little"), b"WAVEfmt ",
                       (16).to_bytes(4, "little"), (3).to_bytes(2, "little"),
                       (2).to_bytes(2, "little"), SAMPLE_RATE.to_bytes(4, "little"),
                       (SAMPLE_RATE * 8).to_bytes(4, "little"), (8).to_bytes(2, "little"),
                       (32).to_bytes(2, "little"), b"data", len(data).to_bytes(4, "little")])
    with open(path, "wb") as out:
        out.write(header)
        out.write(data)


def chain(gain_db, limit_db):
    return ",".join([f"volume={gain_db:.4f}dB",
                     f"alimiter=limit={10 ** (limit_db / 20):.5f}:attack=2:release=80:level=0"
                     ":latency=1"])


def loudness(path, filters=None, series=False, peak=False):
    """Integrated LUFS (and the momentary readings every 100 ms, and the
    true peak) of `path` after `filters`."""
    graph = (filters + "," if filters else "") + "ebur128" + ("=peak=true" if peak else "")
    log = run(ffmpeg("-i", path, "-af", graph, "-f", "null", "-"),
              "cannot measure the song's loudness", path)[1].decode("utf-8", "replace")
    summary = log[log.rindex("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    result = [integrated]
    if series:
        readings = re.findall(r"t:\s*([\d.]+)\s+TARGET:\S+ LUFS\s+M:\s*(-?[\d.]+|-inf)", log)
        result.append(numpy.array([[float(t), max(-70.0, float(m))] for t, m in readings]))
    if peak:
        result.append(float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1)))
    return result if len(result) > 1 else integrated


def find_gain(path, measured):
    """The gain (dB) whose limited result reads TARGET_LUFS."""
    gains = [TARGET_LUFS - measured]
    errors = [loudness(path, chain(gains[0], LIMIT_DB)) - TARGET_LUFS]
    for _ in range(6):
        if abs(errors[-1]) <= LUFS_TOLERANCE:
            return gains[-1]
        if len(gains) == 1:
            gains.append(gains[0] - errors[0])
        else:
            slope = (errors[-1] - errors[-2]) / (gains[-1] - gains[-2])
            gains.append(gains[-1] - errors[-1] / (slope if slope > 0.05 else 1.0))
        errors.append(loudness(path, chain(gains[-1], LIMIT_DB)) - TARGET_LUFS)
    return gains[-1]


def start_encoder(path, gain_db, limit_db, frames, target):
    """ffmpeg (gain, limiter) into lame, in the background: (ffmpeg, lame)."""
    # the limiter's look-ahead is compensated (latency=1); the length is kept
    level = ffmpeg("-i", path, "-af", chain(gain_db, limit_db) + f",atrim=end_sample={frames}",
                   "-ac", "2", "-ar", str(SAMPLE_RATE), "-c:a", "pcm_s16le", "-map_metadata",
                   "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact", "-f", "wav", "-")
    first = subprocess.Popen(level, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    try:
        second = subprocess.Popen(["lame", "--quiet", "--noreplaygain", "-b", str(BITRATE),
                                   "--cbr", "-q", "3", "-", target], stdin=first.stdout,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    except BaseException:
        stop(first)
        raise
    first.stdout.close()
    return first, second


def finish_encoder(encoder, target):
    first, second = encoder
    try:
        _, complaint = second.communicate()
        first.wait()
    finally:
        for process in encoder:
            stop(process)
    if first.returncode != 0 or second.returncode != 0:
        raise Refusal("cannot encode the song (%s)" % (complaint.decode().strip() or "ffmpeg"),
                      target)


# ---- sections -----------------------------------------------------------------------


def bar_features(momentary, spectra, bar, bars, downbeat):
    """Per bar: loudness (LUFS, energy mean of the momentary readings whose
    window lies in the bar) and fullness (how near every band of the
    spectrum is to its loudest in the song, dB)."""
    centre = momentary[:, 0] - 0.2
    loud = numpy.full(bars, -70.0)
    for index in range(bars):
        inside = (centre >= downbeat + index * bar) & (centre < downbeat + (index + 1) * bar)
        if inside.any():
            loud[index] = 10 * math.log10(numpy.mean(10 ** (momentary[inside, 1] / 10)))
    edges = [1, 4, 8, 16, 32, 64, 128, 256, 513]   # about octaves from 43 Hz
    bands = numpy.stack([spectra[:, a:b].mean(axis=1) for a, b in zip(edges, edges[1:])], axis=1)
    hop_s = HOP / SAMPLE_RATE
    band_db = numpy.full((bars, bands.shape[1]), -120.0)
    for index in range(bars):
        first = int((downbeat + index * bar) / hop_s)
        last = int((downbeat + (index + 1) * bar) / hop_s)
        if last > first and first < len(bands):
            band_db[index] = 20 * numpy.log10(bands[first:last].mean(axis=0) + 1e-9)
    fullness = numpy.maximum(band_db - band_db.max(axis=0), -40.0).mean(axis=1)
    return loud, fullness


def rise_at(momentary, time, beat, bar):
    """The largest loudness rise within a beat of `time`: the momentary
    loudness of the 400 ms after a moment against the quietest of the bar
    before it."""
    times, values = momentary[:, 0], momentary[:, 1]
    best = -99.0
    for moment in numpy.arange(time - beat, time + beat + 1e-9, 0.1):
        after = values[numpy.abs(times - (moment + 0.4)) < 0.051]
        before = values[(times >= moment - bar) & (times <= moment + 1e-6)]
        if len(after) and len(before):
            best = max(best, float(after.max() - before.min()))
    return best


def no_drop(high):
    """A song whose loud parts never rise 6 LU at once has no drop: the
    intro, then its loud parts as builds and its quiet ones as breakdowns,
    then the ending."""
    kinds = ["build" if loud else "breakdown" for loud in high]
    kinds[:2] = ["intro", "intro"]
    kinds[-1] = "ending"
    return kinds


def label(high, rises):
    """Kinds per 4-bar block from which blocks are drop-like and where a
    drop may start."""
    blocks = len(high)
    kinds = [None] * blocks
    index = 2                                  # the intro has two blocks at least
    while index < blocks - 1:                  # the ending has one at least
        if high[index] and rises[index]:
            end = index
            while end < blocks - 1 and high[end]:
                end += 1
            for block in range(index, end):
                kinds[block] = "drop"
            index = end
        else:
            index += 1
    drops = [i for i, kind in enumerate(kinds) if kind == "drop"]
    if not drops:
        return no_drop(high)
    first_drop, last_drop = drops[0], drops[-1]
    for block in range(blocks):
        if kinds[block]:
            continue
        if block < first_drop:
            kinds[block] = "intro"
        elif block > last_drop:
            kinds[block] = "ending"
        else:
            kinds[block] = "breakdown"
    # the one or two phrases before each drop build up to it
    for block in range(1, blocks):
        if kinds[block] == "drop" and kinds[block - 1] != "drop":
            run_start = block - 1
            while run_start > 0 and kinds[run_start - 1] == kinds[block - 1]:
                run_start -= 1
            length = block - run_start
            least = 2 if kinds[block - 1] == "intro" else 1
            building = 2 if length >= least + 3 else (1 if length >= least + 1 else 0)
            for index in range(block - building, block):
                kinds[index] = "build"
    if kinds[-1] == "drop":
        kinds[-1] = "ending"
    return kinds


def sections_from_kinds(kinds):
    """[(name, first_bar, bars)] with the kinds numbered as the built-in
    table names them: drops always, the others from their second on."""
    runs = []
    for block, kind in enumerate(kinds):
        if runs and runs[-1][0] == kind:
            runs[-1][2] += BARS_PER_PHRASE
        else:
            runs.append([kind, block * BARS_PER_PHRASE, BARS_PER_PHRASE])
    counts, named = {}, []
    for kind, first, bars in runs:
        counts[kind] = counts.get(kind, 0) + 1
        number = counts[kind]
        name = kind + str(number) if kind == "drop" or number > 1 else kind
        named.append((name, first, bars))
    return named


def find_sections(momentary, spectra, bpm, downbeat, bars):
    beat = 60 / bpm
    bar = BEATS_PER_BAR * beat
    loud, fullness = bar_features(momentary, spectra, bar, bars, downbeat)
    blocks = bars // BARS_PER_PHRASE
    energy = 10 ** (loud / 10)
    block_loud = numpy.array([10 * math.log10(energy[4 * k:4 * k + 4].mean() + 1e-12)
                              for k in range(blocks)])
    block_full = numpy.array([fullness[4 * k:4 * k + 4].mean() for k in range(blocks)])
    reference = numpy.sort(block_loud)[-2] if blocks > 3 else block_loud.max()
    full_reference = numpy.sort(block_full)[-2] if blocks > 3 else block_full.max()
    high = (block_loud >= reference - 3.0) & (block_full >= full_reference - 6.0)
    rises = [rise_at(momentary, downbeat + 4 * k * bar, beat, bar) >= DROP_RISE_LU
             for k in range(blocks)]
    return sections_from_kinds(label(list(high), rises))


def sections_text(sections, bpm, source_name):
    shown = "".join(c if c.isprintable() else "?" for c in source_name)  # one comment line
    lines = ["# Sections of the show's song (%s), found by new-show." % shown,
             "# %.3f beats a minute, 4 beats a bar, 8 rows a beat: one bar = 32 rows,"
             % bpm,
             "# one 4-bar phrase = 128 rows. Row 0 is the downbeat in tempo.txt.",
             "#",
             "# name       first_row  rows  first_bar  bars  what"]
    what = {"intro": "the song's opening", "build": "rising into the drop",
            "drop": "loudest and fullest", "breakdown": "quieter, between drops",
            "ending": "the song's close"}
    for name, first, bars in sections:
        rows_per_bar = ROWS_PER_BEAT * BEATS_PER_BAR
        lines.append("%-10s %9d %6d %9d %6d   %s" % (name, first * rows_per_bar, bars * rows_per_bar,
                                                    first, bars, what[name.rstrip("0123456789")]))
    return "\n".join(lines) + "\n"


def tempo_text(bpm, downbeat):
    return ("# The show's tempo: beats a minute, and the time in the music (seconds)\n"
            "# of row 0, a downbeat. Written by new-show.\n"
            "bpm %.3f\ndownbeat %.3f\n" % (bpm, downbeat))


# ---- the whole ----------------------------------------------------------------------


def make_song(source, data, scratch, bpm=None, downbeat=None, progress=lambda text: None):
    """Writes the show's song, tempo and sections into `data`; returns
    (bpm, downbeat)."""
    progress("decoding the song")
    audio = decode(source)
    progress("listening for the beat (aubio)")
    analysis = Analysis(audio.mean(axis=1))
    if first_sound(analysis) is None:
        raise Refusal("the song is silent", source)
    if bpm is None:
        bpm, found_downbeat = find_tempo(analysis, source)
    else:
        period = 60 / bpm
        found_downbeat = bar_phase(analysis, period, grid_phase(analysis, period))
    given = downbeat is not None
    cut, downbeat, bars = placement(analysis, bpm, downbeat if given else found_downbeat,
                                    given, source)
    bar = BEATS_PER_BAR * 60 / bpm
    frames = round((downbeat + bars * bar) * SAMPLE_RATE)
    progress("%.3f beats a minute, first downbeat at %.3f s; %d bars" % (bpm, downbeat, bars))
    os.makedirs(scratch, exist_ok=True)
    wav = os.path.join(scratch, "song.wav")
    write_wav(wav, placed(audio, cut, frames))
    del audio
    progress("measuring the loudness")
    measured, momentary = loudness(wav, series=True)
    if not math.isfinite(measured):
        raise Refusal("the song is silent", source)
    gain = find_gain(wav, measured)
    target = os.path.join(data, MUSIC_FILE)
    progress("encoding the sound track (lame)")
    encoder = start_encoder(wav, gain, LIMIT_DB, frames, target)
    try:
        progress("finding the sections")
        sections = find_sections(momentary, moved(analysis.spectra, cut), bpm, downbeat, bars)
    except BaseException:
        for process in encoder:
            stop(process)
        raise
    finish_encoder(encoder, target)
    limit = LIMIT_DB
    for _ in range(3):
        _, peak = loudness(target, peak=True)
        if peak <= MOST_TRUE_PEAK:
            break
        # the encoder's and the inter-sample overshoot: a lower ceiling
        progress("limiting again: the true peak was %.1f dBTP" % peak)
        limit -= peak - MOST_TRUE_PEAK + 0.2
        finish_encoder(start_encoder(wav, gain, limit, frames, target), target)
    else:
        raise Refusal("cannot bring the true peak under %.0f dBTP" % MOST_TRUE_PEAK, source)
    os.remove(wav)
    with open(os.path.join(data, TEMPO_FILE), "w", encoding="utf-8") as out:
        out.write(tempo_text(bpm, downbeat))
    with open(os.path.join(data, SECTIONS_FILE), "w", encoding="utf-8") as out:
        out.write(sections_text(sections, bpm, os.path.basename(source)))
    return bpm, downbeat
