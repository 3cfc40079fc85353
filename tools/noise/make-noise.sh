#!/usr/bin/env bash
# Regenerates the three noise recordings in resources/noise/ from fixed seeds.
# Needs sox, lame and python3 (Debian packages). Every run gives the same files.
#
#   noiseLoop1.mp3  tape hiss, stereo, 256 kbit/s, 589 audio frames (about 15.4 s)
#   noiseLoop2.mp3  vinyl crackle on surface noise and rumble, mono, 160 kbit/s, 295 frames (about 7.7 s)
#   noiseLoop3.mp3  mains hum with rectifier buzz and a little sizzle, mono, 160 kbit/s, 589 frames
#
# The plug-in skips 2048 decoded samples at either end and crossfades half a second
# across the seam, so each recording only needs to be steady; the hum's partials are
# tuned to the loop length the plug-in cuts so the crossfade neither swells nor cancels.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../resources/noise}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

rate=44100
frame=1152
# lame adds 576 samples in front and pads the end to whole frames: 576 + N + 576.
long=$((589 * frame - 1152))
short=$((295 * frame - 1152))
# The decoded length is the audio frame count times 1152; the loop is 26146 samples shorter.
longLoop=$((589 * frame - 26146))

python="${PYTHON:-python3}"

synth() { sox -R -D -r "$rate" -n "$@"; }

# Slot 1: tape hiss. Two independent tracks with a little crosstalk, bright but not harsh,
# the head bump and a breath of low-end modulation noise underneath.
synth -c 2 -b 32 -e float "$work/hiss-white.wav" synth "${long}s" whitenoise whitenoise gain -12 \
    highpass 350 highpass 350 equalizer 4500 0.8q +5 equalizer 11000 1.2q +2 lowpass 15500 lowpass 15500 \
    remix 1v0.96,2v0.18 2v0.96,1v0.18
synth -c 2 -b 32 -e float "$work/hiss-low.wav" synth "${long}s" brownnoise brownnoise gain -12 \
    lowpass 120 highpass 25 equalizer 90 1q +4 vol 0.08
sox -R -D -m "$work/hiss-white.wav" "$work/hiss-low.wav" -b 16 "$work/hiss.wav" gain -n -8

# Slot 2: vinyl. Dull surface noise, turntable rumble, and crackle with occasional pops.
"$python" "$here/noiseparts.py" crackle "$work/crackle.f32" "$short"
sox -R -D -t f32 -r "$rate" -c 1 "$work/crackle.f32" -b 32 -e float "$work/crackle.wav" \
    gain -12 highpass 700 lowpass 9000 equalizer 2500 1q +3
synth -c 1 -b 32 -e float "$work/surface.wav" synth "${short}s" pinknoise gain -12 \
    highpass 180 lowpass 6500 lowpass 9000 equalizer 900 0.7q +3 vol 0.10
synth -c 1 -b 32 -e float "$work/rumble.wav" synth "${short}s" brownnoise gain -12 \
    lowpass 35 lowpass 35 highpass 12 vol 0.12
sox -R -D -m "$work/crackle.wav" "$work/surface.wav" "$work/rumble.wav" -b 16 "$work/vinyl.wav" gain -n -3

# Slot 3: hum. Eighty partials of 50 Hz with the buzz of a rectifier, plus sizzle: noise
# gated by a peaky 100.05 Hz wave (1480 whole cycles over the loop), plus a faint hiss.
IFS='|' read -r partials humSynth humRemix < <("$python" "$here/noiseparts.py" hum "$longLoop")
# shellcheck disable=SC2086
sox -R -D -r "$rate" -c "$partials" -n -c 1 -b 32 -e float "$work/hum-tone.wav" synth "${long}s" $humSynth \
    remix "$humRemix" gain -12
sizzleRate=$("$python" -c "print('%.9f' % (1480 * $rate / $longLoop))")
synth -c 1 -b 32 -e float "$work/sizzle.wav" synth "${long}s" whitenoise synth "${long}s" exp amod "$sizzleRate" 0 0 50 20 \
    gain -12 highpass 2500 lowpass 7500 vol 0.25
synth -c 1 -b 32 -e float "$work/hum-hiss.wav" synth "${long}s" whitenoise gain -12 highpass 500 lowpass 12000 vol 0.01
sox -R -D -m "$work/hum-tone.wav" "$work/sizzle.wav" "$work/hum-hiss.wav" -b 16 "$work/hum.wav" gain -n -9

encode() {
    lame --quiet --noreplaygain --resample 44.1 --cbr -q 0 "$@"
}
encode -b 256 -m j "$work/hiss.wav" "$out/noiseLoop1.mp3"
encode -b 160 -m m "$work/vinyl.wav" "$out/noiseLoop2.mp3"
encode -b 160 -m m "$work/hum.wav" "$out/noiseLoop3.mp3"

ls -l "$out"/noiseLoop*.mp3
