#!/usr/bin/env python3
"""Compares two 32-bit float WAV files sample by sample: the Windows renderer's output against the
Linux renderer's. Fails when their formats or lengths differ or any sample differs by more than the
bound. The two builds use different C runtimes, whose sin and exp may round differently."""
import struct
import sys

BOUND = 1.5e-5
FLOAT_FORMAT = 3
EXTENSIBLE_FORMAT = 0xFFFE


def read_float_wav(path):
    """Returns (channels, sample rate, samples interleaved) of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    fmt = samples = None
    at = 12
    while at + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, at)
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = list(struct.unpack_from("<HHIIHH", body))
            if fmt[0] == EXTENSIBLE_FORMAT:
                fmt[0] = struct.unpack_from("<H", body, 24)[0]  # the sub-format's code
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no format or no data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag != FLOAT_FORMAT or bits != 32:
        raise ValueError(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
    return channels, rate, struct.unpack(f"<{len(samples) // 4}f", samples)


def main():
    if len(sys.argv) != 3:
        print("usage: compare-wav.py EXPECTED.wav ACTUAL.wav", file=sys.stderr)
        return 2
    expected_path, actual_path = sys.argv[1:]
    expected = read_float_wav(expected_path)
    actual = read_float_wav(actual_path)
    if expected[:2] != actual[:2] or len(expected[2]) != len(actual[2]):
        print(f"{actual_path}: {actual[0]} channels at {actual[1]} Hz, {len(actual[2])} samples; "
              f"expected {expected[0]} at {expected[1]} Hz, {len(expected[2])}", file=sys.stderr)
        return 1
    peak = max(map(abs, expected[2]), default=0.0)
    worst = max((abs(a - b) for a, b in zip(expected[2], actual[2])), default=0.0)
    print(f"{actual_path}: {len(actual[2]) // actual[0]} frames, peak {peak:.3f}, "
          f"largest difference {worst:.3g} (bound {BOUND:g})")
    if peak == 0.0:
        print(f"{expected_path} is silent: nothing was compared", file=sys.stderr)
        return 1
    return 0 if worst <= BOUND else 1


if __name__ == "__main__":
    sys.exit(main())
