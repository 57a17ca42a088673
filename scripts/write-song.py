#!/usr/bin/env python3
"""Writes a short Standard MIDI File (type 1, a tempo change, chords held with the sustain pedal)
for comparing renders: python3 write-song.py OUT.mid"""
import struct
import sys

TICKS_PER_QUARTER = 480


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) in any order; returns the MTrk chunk with an end-of-track event."""
    body = b""
    now = 0
    for tick, message in sorted(events, key=lambda e: e[0]):
        body += variable_length(tick - now) + message
        now = tick
    body += variable_length(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def tempo(bpm):
    return b"\xff\x51\x03" + struct.pack(">I", round(60_000_000 / bpm))[1:]


def beat(quarters):
    return round(quarters * TICKS_PER_QUARTER)


def main():
    conductor = [(0, tempo(120)), (0, b"\xff\x58\x04\x04\x02\x18\x08"), (beat(8), tempo(90))]
    playing = [(beat(0.5), b"\xb0\x40\x7f")]  # sustain pedal down
    for start, note, velocity in [(0, 60, 100), (2, 57, 80), (4, 65, 110), (6, 67, 70), (8, 62, 90),
                                  (10, 64, 100), (12, 60, 60)]:
        playing += [(beat(start), bytes([0x90, note, velocity])), (beat(start + 1.5), bytes([0x80, note, 0]))]
    playing += [(beat(13), b"\xb0\x40\x00")]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, TICKS_PER_QUARTER)
    with open(sys.argv[1], "wb") as f:
        f.write(header + track(conductor) + track(playing))


if __name__ == "__main__":
    main()
