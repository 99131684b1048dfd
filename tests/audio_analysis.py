"""What a recording of the speaker holds, as a list of tones: the raw file
that SDL's disk audio driver writes (SDL_AUDIODRIVER=disk,
SDL_DISKAUDIOFILE=path) for the program's 48000 Hz, signed 16-bit, mono
stream. Shared by the terminal's and the window's sound tests.

  samples = read_raw(path)
  heard = tones(samples)                  # [Tone(hz, ms, start_ms), ...]
  wanted = logged_tones(script_output)    # the headless machine's tone log
  problems = compare(heard, wanted)       # [] when they agree

A tone is a stretch of steady square wave: its frequency is counted from
the wave's zero crossings, its duration from its first sample to its last
(a run of silence or a change of frequency ends it). Tones that follow each
other at the same frequency cannot be told apart in sound (the wave goes on
without a break), so compare() merges neighbours of the same frequency on
both sides, whatever the pause between them, and compares the merged
lists: the same frequencies in the same order, each for the same total time.
"""
import array
import collections
import re

RATE = 48000
TIMER_CLOCK = 1193182

Tone = collections.namedtuple("Tone", "hz ms start_ms")

# A stretch of this many quiet samples is silence between tones; inside a
# tone a sample is quiet only where an edge passes through its middle.
SILENT_RUN = 3
# Quiet: under this share of the loudest sample of the recording.
QUIET = 0.05
# Two tones are one frequency within this ratio.
SAME_HZ = 0.01


def timer_hz(hz):
    """The frequency the PC's timer makes for a requested one."""
    divisor = min(max(round(TIMER_CLOCK / hz), 1), 65536)
    return TIMER_CLOCK / divisor


def read_raw(path):
    """The samples of a raw recording (signed 16-bit, the machine's byte order)."""
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 2])
    return samples


def _regions(samples, quiet):
    """(first, last) sample of each stretch of sound."""
    found, start, last, run = [], None, None, 0
    for i, value in enumerate(samples):
        if abs(value) > quiet:
            if start is None:
                start = i
            last, run = i, 0
        elif start is not None:
            run += 1
            if run >= SILENT_RUN:
                found.append((start, last))
                start, run = None, 0
    if start is not None:
        found.append((start, last))
    return found


def _crossings(samples, first, last, quiet):
    """Where the wave changes sign between first and last, interpolated."""
    at, previous = [], None
    for i in range(first, last + 1):
        value = samples[i]
        if abs(value) <= quiet:
            continue
        if previous is not None and (value > 0) != (samples[previous] > 0):
            a, b = samples[previous], value
            at.append(previous + (i - previous) * a / (a - b))
        previous = i
    return at


def _steady_parts(at, first, last):
    """Splits a stretch of sound where its half period changes: (from, to, crossings) each."""
    parts, begin, halves = [], 0, []
    for k in range(1, len(at)):
        half = at[k] - at[k - 1]
        if halves:
            mean = sum(halves) / len(halves)
            if abs(half - mean) > 1.0 + 0.03 * mean:
                parts.append((begin, k - 1))
                begin, halves = k - 1, []
        halves.append(half)
    parts.append((begin, len(at) - 1))
    steady = []
    for n, (i, j) in enumerate(parts):
        start = first if n == 0 else at[i]
        end = last + 1 if n == len(parts) - 1 else at[j]
        steady.append((start, end, at[i:j + 1]))
    return steady


def tones(samples, rate=RATE):
    """The tones of a recording, in order."""
    loudest = max((abs(v) for v in samples), default=0)
    quiet = loudest * QUIET
    found = []
    for first, last in _regions(samples, quiet):
        at = _crossings(samples, first, last, quiet)
        for start, end, crossed in _steady_parts(at, first, last):
            if len(crossed) >= 2:
                hz = (len(crossed) - 1) / 2 / ((crossed[-1] - crossed[0]) / rate)
            else:
                # Less than a period: a tone too short or too low to measure.
                hz = 0.0
            found.append(Tone(hz, (end - start) * 1000 / rate, start * 1000 / rate))
    return merged(found)


def same_hz(a, b):
    return abs(a - b) <= SAME_HZ * max(a, b)


def merged(found):
    """Neighbours of the same frequency joined into one tone."""
    out = []
    for tone in found:
        if out and same_hz(out[-1].hz, tone.hz):
            out[-1] = out[-1]._replace(ms=out[-1].ms + tone.ms)
        else:
            out.append(tone)
    return out


def logged_tones(text):
    """The tones of qmx-script --tones output ("tone HZ MS START" lines), at
    the timer's frequencies, merged as the sound would be."""
    found = []
    for hz, ms, start in re.findall(r"^tone (-?\d+) (\d+) (\d+)$", text, re.M):
        if int(hz) > 0 and int(ms) > 0:
            found.append(Tone(timer_hz(int(hz)), float(ms), float(start)))
    return merged(found)


def compare(heard, wanted, ms_tolerance=0.5):
    """What differs between two lists of merged tones: a list of texts."""
    problems = []
    if len(heard) != len(wanted):
        problems.append("%d tones heard, %d wanted" % (len(heard), len(wanted)))
    for n, (got, want) in enumerate(zip(heard, wanted)):
        if not same_hz(got.hz, want.hz) or abs(got.ms - want.ms) > ms_tolerance:
            problems.append("tone %d: %.1f Hz for %.2f ms, wanted %.1f Hz for %.2f ms"
                            % (n + 1, got.hz, got.ms, want.hz, want.ms))
    return problems


def describe(found):
    """The tones as text, one a line."""
    return "\n".join("%8.1f Hz %8.2f ms at %9.2f ms" % (t.hz, t.ms, t.start_ms) for t in found)
