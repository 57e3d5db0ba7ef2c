"""Minimal Standard MIDI File writer (format 1), enough for the score.

Usage:
    song = smf.Song(ticks_per_beat=480, bpm=175)
    part = song.part(channel=0, program=19, name="organ", volume=100, pan=64)
    part.note(start_tick, length_ticks, pitch, velocity)
    part.control(tick, controller, value)
    song.write("out.mid")

Every channel gets its own track; track 0 carries the tempo and the name.
Events at the same tick are written note-offs first, so a note repeated
back to back restarts cleanly. The output depends only on the calls made,
so the same score always gives the same bytes.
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
    """The events of one MIDI channel."""

    def __init__(self, channel, name):
        self.channel = channel
        self.name = name
        self.events = []  # (tick, order, bytes); order puts note-offs first

    def _add(self, tick, order, status, *data):
        assert tick >= 0, f"{self.name}: event before the start"
        self.events.append((tick, order, bytes([status | self.channel, *data])))

    def program(self, tick, number):
        self._add(tick, 1, PROGRAM, number)

    def control(self, tick, controller, value):
        self._add(tick, 1, CONTROL, controller, max(0, min(127, int(value))))

    def note(self, start, length, pitch, velocity):
        assert 0 <= pitch <= 127, f"{self.name}: pitch {pitch} out of range"
        assert length > 0, f"{self.name}: empty note"
        self._add(start, 2, NOTE_ON, pitch, max(1, min(127, int(velocity))))
        self._add(start + length, 0, NOTE_OFF, pitch, 0)

    def track_bytes(self):
        body = b"\x00\xFF\x03" + _varlen(len(self.name)) + self.name.encode()
        now = 0
        for tick, _order, data in sorted(self.events, key=lambda e: (e[0], e[1])):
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
        if channel != 9:
            part.program(0, program)
        elif program:
            part.program(0, program)  # drum kit number on the percussion channel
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
