"""Minimal Standard MIDI File writer (format 1), enough for the score.

Usage:
    song = smf.Song(ticks_per_beat=480, bpm=175)
    part = song.part(channel=0, program=19, name="organ", volume=100, pan=64)
    part.note(start_tick, length_ticks, pitch, velocity)
    part.control(tick, controller, value)
    song.write("out.mid")

    part.silence(start_tick, end_tick)

Every channel gets its own track; track 0 carries the tempo and the name.
The output depends only on the calls made, so the same score always gives
the same bytes.
"""

import struct

NOTE_OFF, NOTE_ON, CONTROL, PROGRAM = 0x80, 0x90, 0xB0, 0xC0
CC_VOLUME, CC_PAN, CC_EXPRESSION, CC_REVERB, CC_CHORUS = 7, 10, 11, 91, 93


def _varlen(value):
    """MIDI variable-length quantity: 7 bits per byte, high bit = more."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def _chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + body


class Part:
    """The notes and controller changes of one MIDI channel."""

    def __init__(self, channel, name):
        self.channel = channel
        self.name = name
        self.controls = []  # (tick, status, data...)
        self.notes = []     # [start, length, pitch, velocity]

    def program(self, tick, number):
        self.controls.append((tick, PROGRAM | self.channel, number))

    def control(self, tick, controller, value):
        self.controls.append((tick, CONTROL | self.channel, controller, max(0, min(127, int(value)))))

    def note(self, start, length, pitch, velocity):
        assert start >= 0, f"{self.name}: note before the start"
        assert 0 <= pitch <= 127, f"{self.name}: pitch {pitch} out of range"
        assert length > 0, f"{self.name}: empty note"
        self.notes.append([start, length, pitch, max(1, min(127, int(velocity)))])

    def silence(self, start, end):
        """No sound from `start` to `end`: notes there are dropped, notes
        sounding into it end at `start`."""
        kept = []
        for note in self.notes:
            if start <= note[0] < end:
                continue
            if note[0] < start < note[0] + note[1]:
                note[1] = start - note[0]
            kept.append(note)
        self.notes = kept

    def track_bytes(self):
        # Note-offs sort before everything else at their tick, so a note
        # repeated back to back restarts cleanly.
        events = [(tick, 1, bytes(data)) for tick, *data in self.controls]
        for start, length, pitch, velocity in self.notes:
            events.append((start, 2, bytes([NOTE_ON | self.channel, pitch, velocity])))
            events.append((start + length, 0, bytes([NOTE_OFF | self.channel, pitch, 0])))
        body = b"\x00\xFF\x03" + _varlen(len(self.name)) + self.name.encode()
        now = 0
        for tick, _order, data in sorted(events, key=lambda e: (e[0], e[1])):
            body += _varlen(tick - now) + data
            now = tick
        return body + b"\x00\xFF\x2F\x00"


class Song:
    def __init__(self, ticks_per_beat, bpm, title="song"):
        self.ticks_per_beat = ticks_per_beat
        # MIDI stores the tempo as whole microseconds per beat; the rounding
        # moves a 175 BPM grid by well under a millisecond over three minutes.
        self.tempo_us = round(60_000_000 / bpm)
        self.title = title
        self.parts = []

    def part(self, channel, program, name, volume=100, pan=64, reverb=40, chorus=0):
        part = Part(channel, name)
        part.program(0, program)  # on channel 9 (percussion) this picks the kit
        part.control(0, CC_VOLUME, volume)
        part.control(0, CC_PAN, pan)
        part.control(0, CC_EXPRESSION, 127)
        part.control(0, CC_REVERB, reverb)
        part.control(0, CC_CHORUS, chorus)
        self.parts.append(part)
        return part

    def write(self, path):
        tempo = b"\x00\xFF\x51\x03" + self.tempo_us.to_bytes(3, "big")
        meter = b"\x00\xFF\x58\x04\x04\x02\x18\x08"
        title = b"\x00\xFF\x03" + _varlen(len(self.title)) + self.title.encode()
        conductor = title + tempo + meter + b"\x00\xFF\x2F\x00"
        data = _chunk(b"MThd", struct.pack(">HHH", 1, 1 + len(self.parts), self.ticks_per_beat))
        data += _chunk(b"MTrk", conductor)
        for part in self.parts:
            data += _chunk(b"MTrk", part.track_bytes())
        with open(path, "wb") as out:
            out.write(data)
