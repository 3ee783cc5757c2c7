#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The seams of the browser edition's pre-rendered songs.

    tests/web/song_seams.py --songs build-web/songs

The page loops a song as its one pass with the tail (what sounds on past the
pass's end) laid over the pass's start, which is what the desktop's
synthesizer sounds like when it turns a song back to its start. The test
builds the loop from the shipped Ogg Vorbis file as the page does and looks
at the seam, per channel:

- click: the largest sample-to-sample step in the 5 ms around the seam,
  against the 99.9th percentile of such steps over the whole loop;
- gap: the level in the 100 ms around the seam against the level the
  synthesizer has at the same place when it plays three passes without a
  break (NAME.ref.wav, from render-songs).

The synthesizer starts notes on its 64-frame blocks, so a pass that is not a
whole number of blocks long starts its notes a few frames apart from one
pass to the next: the passes are the same music, not the same samples. For
a song whose pass is whole blocks the loop must also equal the unbroken
render sample for sample (up to the rounding of two renders) around the
seam, and that is checked too.
"""
import argparse
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

WINDOW = 2205  # 100 ms either side at 22,050 Hz


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            raise SystemExit(f"{path}: expected 16-bit stereo")
        a = array.array("h")
        a.frombytes(w.readframes(w.getnframes()))
    return a  # interleaved l r


def loop_of(once, pass_frames):
    """The page's loop: the pass, with everything after it added at its start."""
    loop = array.array("i", once[:2 * pass_frames])
    for i in range(2 * pass_frames, len(once)):
        loop[(i - 2 * pass_frames) % (2 * pass_frames)] += once[i]
    return loop


def around_seam(loop, pass_frames, n):
    return list(loop[2 * pass_frames - 2 * n:]) + list(loop[:2 * n])


def channel(samples, ch):
    return samples[ch::2]


def rms(xs):
    return math.sqrt(sum(v * v for v in xs) / max(1, len(xs)))


def db(v):
    return 20 * math.log10(max(v, 1e-3) / 32768)


def measure(name, L, once, ref, decoded):
    loop = loop_of(decoded, L)
    result = {}
    # Click: steps at the seam against the steps everywhere.
    worst_ratio = 0.0
    for ch in (0, 1):
        x = channel(loop, ch)
        steps = sorted(abs(x[i + 1] - x[i]) for i in range(len(x) - 1))
        typical = max(1, steps[int(0.999 * (len(steps) - 1))])
        w = 110  # 5 ms
        seam = list(x[L - w:]) + list(x[:w])
        seam_step = max(abs(seam[i + 1] - seam[i]) for i in range(len(seam) - 1))
        worst_ratio = max(worst_ratio, seam_step / typical)
    result["click"] = worst_ratio
    # Gap: the level at the seam against the unbroken render's there.
    around = around_seam(loop, L, WINDOW // 2)
    reference = list(ref[4 * L - WINDOW:4 * L + WINDOW])
    result["gap_db"] = db(rms(around)) - db(rms(reference))
    # Whole blocks: sample for sample.
    result["exact"] = None
    if L % 64 == 0:
        lossless = around_seam(loop_of(once, L), L, WINDOW)
        result["exact"] = max(abs(a - b) for a, b in zip(lossless, ref[4 * L - 2 * WINDOW:4 * L + 2 * WINDOW]))
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--songs", required=True)
    args = ap.parse_args()
    failed = False
    with open(os.path.join(args.songs, "manifest.txt")) as f:
        songs = [line.split() for line in f if line.strip()]
    tmp = tempfile.mkdtemp(prefix="turncoat-seams-")
    print("song  pass (s)  seam step / 99.9% step  level at seam vs unbroken  sample for sample")
    for name, key, frames, tail in songs:
        L = int(frames)
        once = read_wav(os.path.join(args.songs, name + ".wav"))
        ref = read_wav(os.path.join(args.songs, name + ".ref.wav"))
        decoded_path = os.path.join(tmp, name + ".wav")
        subprocess.run(["oggdec", "-Q", "-o", decoded_path, os.path.join(args.songs, name + ".ogg")], check=True)
        decoded = read_wav(decoded_path)
        if L < 2 * WINDOW or len(ref) < 6 * L:
            print(f"{name}  too short to loop; not measured")
            continue
        m = measure(name, L, once, ref, decoded)
        ok = m["click"] <= 1.0 and m["gap_db"] >= -3.0 and (m["exact"] is None or m["exact"] <= 2)
        failed |= not ok
        exact = "n/a (not whole blocks)" if m["exact"] is None else f"max diff {m['exact']}"
        print(f"{name}  {L / 22050:8.2f}  {m['click']:10.2f}              {m['gap_db']:+8.1f} dB                 {exact}"
              + ("" if ok else "   <- a seam"))
    if failed:
        print("song_seams: a looping song has a seam the synthesizer does not have", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
