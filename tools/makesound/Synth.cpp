// The instruments, filters, room and levels of the demo game's synthesiser.

#include "tools/makesound/Synth.h"

#include <algorithm>
#include <cmath>

namespace makesound {

namespace {

// A held note's level: a linear attack, full while held, then an exponential release.
double held(double t, double attack, double length, double release) {
    if (t < 0) return 0;
    // The attack keeps rising past `length` when a note is shorter than its attack, and the
    // release multiplies whatever level was reached, so the level never jumps at the changeover.
    const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    if (t <= length) return rise;
    // The release has fallen to exp(-4), about 0.018, once `release` seconds have passed;
    // sustained() renders 1.5 times that long, down to about 0.0025.
    return rise * std::exp(-(t - length) / std::max(release, 0.001) * 4.0);
}

long frameOf(double seconds) { return std::lround(seconds * kRate); }

// Plucked string: a burst of noise circulating in a delay as long as one period, a little
// duller each time round.
void pluck(Buffer &out, double at, double hz, double length, double level, Random &random) {
    // The two taps averaged below lie one frame apart and so delay by half a frame more than
    // `period`; taking 0.5 off here keeps the whole loop at kRate / hz. For 440 Hz that is 50.11
    // frames, with a period of 49.61.
    const double period = double(kRate) / hz - 0.5;
    const double ring = std::clamp(3.0 - hz / 400.0, 0.6, 3.0);
    // The string goes round hz times a second, so after `ring` seconds this gain alone has brought
    // it to 0.001 of its start. High notes ring for less time: 1.9 s at 440 Hz.
    const double gain = std::pow(0.001, 1.0 / (hz * ring));
    const long total = frameOf(length + ring);
    std::vector<double> y(size_t(total), 0.0);
    // The seed must cover the farthest tap: with a period of 49.61 it is 51 frames, so the first
    // computed frame reads back to position 0.39 and not before the start.
    const long seed = long(std::ceil(period)) + 1;
    double smooth = 0;
    for (long n = 0; n < total; n++) {
        if (n < seed) {
            smooth = 0.5 * smooth + 0.5 * random.noise();
            y[size_t(n)] = smooth;
            continue;
        }
        // Reads between two frames, since the period is rarely whole. Frame n is not computed yet,
        // so a tap that would need it falls back on the earlier neighbour.
        auto tap = [&](double position) {
            const long i = long(std::floor(position));
            const double f = position - double(i);
            const double a = i >= 0 ? y[size_t(i)] : 0.0;
            const double b = i + 1 >= 0 && i + 1 < n ? y[size_t(i + 1)] : a;
            return a + (b - a) * f;
        };
        // Averaging neighbouring frames is what takes off the high end a little on each trip
        // round.
        y[size_t(n)] = gain * 0.5 * (tap(double(n) - period) + tap(double(n) - period - 1.0));
    }
    const long start = frameOf(at);
    for (long n = 0; n < total; n++) {
        const double t = double(n) / kRate;
        const double release = t > length ? std::exp(-(t - length) * 12.0) : 1.0;
        out.add(start + n, level * y[size_t(n)] * release);
    }
}

// `ratio` multiplies the note's frequency, and `decay` is the rate per second in exp(-decay * t).
struct Partial {
    double ratio, level, decay;
};

// Struck partials, each dying away at its own rate; the note is damped after `length` plus a ring.
void struck(Buffer &out, double at, double hz, double length, double level, const std::vector<Partial> &partials,
            double ring, double attack) {
    const long start = frameOf(at);
    const long total = frameOf(length + ring);
    for (long n = 0; n < total; n++) {
        const double t = double(n) / kRate;
        // The damping is scaled by `ring`, so it reaches exp(-5), under 0.01, at the last frame
        // whatever the ring, and the cut there is barely heard.
        const double damp = t > length ? std::exp(-(t - length) * 5.0 / ring) : 1.0;
        double v = 0;
        for (const Partial &p : partials) {
            // Partials close to half the sample rate would fold back as false pitches. The limit
            // is 9922.5 Hz, so a bell loses its 8.93 partial above about 1111 Hz. The list need
            // not be sorted, hence `continue`.
            if (hz * p.ratio >= kRate * 0.45) continue;
            v += p.level * std::exp(-p.decay * t) * std::sin(kTwoPi * hz * p.ratio * t);
        }
        out.add(start + n, level * v * damp * std::min(1.0, t / attack));
    }
}

// Harmonics 1..count with the given weights, held with an attack and a release, with vibrato.
void sustained(Buffer &out, double at, double hz, double length, double level, const std::vector<double> &weights,
               double attack, double release, double vibrato, double detune, Random &random, double breath) {
    const long start = frameOf(at);
    const long total = frameOf(length + release * 1.5);
    // A detune of 0.004 at 440 Hz gives voices at 438.24, 440 and 441.76 Hz, which beat slowly
    // against each other. Without detune only the middle ratio is used.
    const double voices[3] = {1.0 - detune, 1.0, 1.0 + detune};
    const int voiceCount = detune > 0 ? 3 : 1;
    double phase[3] = {0, 0, 0};
    double noiseLevel = 0;
    for (long n = 0; n < total; n++) {
        const double t = double(n) / kRate;
        const double wobble = 1.0 + vibrato * std::min(1.0, t / 0.4) * std::sin(kTwoPi * 5.0 * t);
        double v = 0;
        for (int k = 0; k < voiceCount; k++) {
            const int voice = voiceCount == 1 ? 1 : k;
            // The vibrato changes the pitch from frame to frame, so the phase is summed step by
            // step; working it out from t alone would bend the pitch wrongly as t grows.
            phase[k] += kTwoPi * hz * voices[voice] * wobble / kRate;
            for (size_t h = 0; h < weights.size(); h++) {
                if (hz * double(h + 1) >= kRate * 0.45) break;
                v += weights[h] * std::sin(phase[k] * double(h + 1));
            }
        }
        v /= voiceCount;
        // Noise is drawn only for voices with breath. All notes share one generator, so adding,
        // removing or reordering draws changes the noise in every later sound that uses it.
        if (breath > 0) {
            noiseLevel = 0.8 * noiseLevel + 0.2 * random.noise();
            v += breath * noiseLevel;
        }
        out.add(start + n, level * v * held(t, attack, length, release));
    }
}

}  // namespace

Buffer Buffer::seconds(double length, bool loop) {
    Buffer buffer;
    // At least one frame is kept, because add() takes the remainder by the buffer's size when it
    // loops.
    buffer.samples.assign(size_t(std::max(1L, frameOf(length))), 0.0);
    buffer.loop = loop;
    return buffer;
}

void Buffer::add(long i, double v) {
    const long n = long(samples.size());
    // The remainder of a negative number is negative in C++, hence the second step: with 100
    // frames, -1 becomes 99 and 250 becomes 50.
    if (loop) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) samples[size_t(i)] += v;
}

void Buffer::mix(const Buffer &other, double at, double level) {
    const long start = frameOf(at);
    for (size_t i = 0; i < other.size(); i++) add(start + long(i), other.samples[i] * level);
}

// Equal temperament from A4: note 69 is 440 Hz, 60 is about 261.63 Hz, and fractions of a semitone
// work too.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void note(Buffer &out, Voice voice, double at, double midi, double length, double level, Random &random) {
    const double hz = midiHz(midi);
    switch (voice) {
        case Voice::Pluck: pluck(out, at, hz, length, level, random); break;
        case Voice::Bell:
            struck(out, at, hz, length, level,
                   {{1.0, 1.0, 1.1}, {2.0, 0.5, 1.8}, {2.76, 0.35, 2.6}, {5.4, 0.15, 4.0}, {8.93, 0.06, 6.0}}, 2.5,
                   0.002);
            break;
        case Voice::MusicBox:
            struck(out, at, hz, length, level, {{1.0, 1.0, 2.2}, {2.0, 0.12, 4.0}, {4.1, 0.1, 7.0}, {6.9, 0.04, 11.0}},
                   1.2, 0.001);
            break;
        case Voice::Glass:
            struck(out, at, hz, length, level, {{1.0, 1.0, 3.0}, {2.32, 0.45, 5.0}, {4.25, 0.25, 8.0}}, 0.8, 0.001);
            break;
        case Voice::Marimba:
            struck(out, at, hz, length, level, {{1.0, 1.0, 5.0}, {3.93, 0.25, 14.0}, {9.2, 0.06, 30.0}}, 0.6, 0.001);
            break;
        case Voice::Bass:
            struck(out, at, hz, length, level, {{1.0, 1.0, 1.4}, {2.0, 0.4, 2.5}, {3.0, 0.12, 4.0}}, 0.25, 0.006);
            break;
        case Voice::Pad:
            sustained(out, at, hz, length, level, {1.0, 0.35, 0.18, 0.08, 0.04}, 0.45, 0.7, 0.0, 0.004, random, 0.0);
            break;
        case Voice::Flute:
            sustained(out, at, hz, length, level, {1.0, 0.22, 0.08}, 0.06, 0.15, 0.004, 0.0, random, 0.03);
            break;
        case Voice::Brass:
            sustained(out, at, hz, length, level, {1.0, 0.7, 0.5, 0.35, 0.22, 0.12, 0.06}, 0.04, 0.18, 0.003, 0.002,
                      random, 0.0);
            break;
    }
}

void noiseBurst(Buffer &out, double at, double length, double brightness, double attack, double decay, double level,
                Random &random) {
    const long start = frameOf(at);
    const long total = frameOf(length);
    // The clamp at 0.97 lets some noise through even at brightness 0, where the filter would
    // otherwise stay at zero.
    const double smooth = std::clamp(1.0 - brightness, 0.0, 0.97);
    double low = 0, previous = 0;
    for (long n = 0; n < total; n++) {
        const double t = double(n) / kRate;
        const double white = random.noise();
        low = smooth * low + (1.0 - smooth) * white;
        // Bright noise loses its lowest part, dark noise its highest.
        const double v = brightness > 0.5 ? low - 0.7 * previous : low;
        previous = low;
        const double envelope = std::min(1.0, t / std::max(attack, 0.0005)) * std::exp(-decay * t);
        // The last 5 ms, about 110 frames, fade out in a straight line, so a burst whose decay is
        // still loud at `length` does not end in a click.
        const double tail = std::min(1.0, (double(total - n)) / (0.005 * kRate));
        out.add(start + n, level * v * envelope * tail);
    }
}

void glide(Buffer &out, double at, double length, double fromHz, double toHz, double attack, double decay, double level,
           double harmonics) {
    const long start = frameOf(at);
    const long total = frameOf(length);
    double phase = 0;
    for (long n = 0; n < total; n++) {
        const double t = double(n) / kRate;
        // The pitch moves by equal ratios in equal times, as the ear hears it: from 2000 to 1900
        // Hz the halfway point is about 1949 Hz. Both ends must be above zero.
        const double hz = fromHz * std::pow(toHz / fromHz, t / length);
        phase += kTwoPi * hz / kRate;
        const double envelope = std::min(1.0, t / std::max(attack, 0.0005)) * std::exp(-decay * t);
        const double tail = std::min(1.0, (double(total - n)) / (0.005 * kRate));
        const double v = std::sin(phase) + harmonics * (0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
        out.add(start + n, level * v * envelope * tail);
    }
}

void lowPass(Buffer &buffer, double cutoff) {
    const double a = std::exp(-kTwoPi * cutoff / kRate);
    double state = 0;
    // A loop is filtered twice round, so that its start hears its end.
    const int passes = buffer.loop ? 2 : 1;
    std::vector<double> out(buffer.size());
    for (int pass = 0; pass < passes; pass++) {
        for (size_t i = 0; i < buffer.size(); i++) {
            // Reads the untouched samples and writes to `out`, so the second pass filters the
            // original again rather than filtering twice. Only `state` carries over, and the
            // second pass overwrites the first's output.
            state = (1.0 - a) * buffer.samples[i] + a * state;
            out[i] = state;
        }
    }
    buffer.samples = out;
}

void highPass(Buffer &buffer, double cutoff) {
    // The copy keeps the loop flag, so the part taken away is also filtered round the join.
    Buffer low = buffer;
    lowPass(low, cutoff);
    for (size_t i = 0; i < buffer.size(); i++) buffer.samples[i] -= low.samples[i];
}

void reverb(Buffer &buffer, double room, double wet) {
    const int combLengths[4] = {558, 594, 638, 678};
    const int allpassLengths[2] = {278, 220};
    // Feedback stays between 0.7 and 0.95; at 1 or more the echoes would never die away.
    const double feedback = 0.7 + 0.25 * std::clamp(room, 0.0, 1.0);
    std::vector<std::vector<double>> combs;
    // The unequal lengths keep the echoes from falling together. Room 0.5 scales them by 1.1,
    // making the first 613 frames, about 28 ms.
    for (int length : combLengths) combs.emplace_back(size_t(length * (0.8 + 0.6 * room)), 0.0);
    std::vector<std::vector<double>> allpasses;
    for (int length : allpassLengths) allpasses.emplace_back(size_t(length), 0.0);
    size_t combAt[4] = {0, 0, 0, 0}, allpassAt[2] = {0, 0};
    double damped[4] = {0, 0, 0, 0};
    std::vector<double> out(buffer.size());
    // A loop goes round three times, so that its start hears the tail of its end.
    const int passes = buffer.loop ? 3 : 1;
    for (int pass = 0; pass < passes; pass++) {
        for (size_t i = 0; i < buffer.size(); i++) {
            const double in = buffer.samples[i] * 0.25;
            double sum = 0;
            for (int c = 0; c < 4; c++) {
                std::vector<double> &line = combs[size_t(c)];
                // The slot is read before it is overwritten, so it holds what went in one full
                // line length ago.
                const double delayed = line[combAt[c]];
                damped[c] = 0.7 * delayed + 0.3 * damped[c];
                line[combAt[c]] = in + feedback * damped[c];
                combAt[c] = (combAt[c] + 1) % line.size();
                sum += delayed;
            }
            for (int p = 0; p < 2; p++) {
                std::vector<double> &line = allpasses[size_t(p)];
                const double delayed = line[allpassAt[p]];
                // The line must take the incoming `sum` before the next statement replaces it with
                // this stage's output.
                line[allpassAt[p]] = sum + 0.5 * delayed;
                sum = delayed - 0.5 * sum;
                allpassAt[p] = (allpassAt[p] + 1) % line.size();
            }
            // With wet 0.4 the dry sound stays at 0.8. The output is as long as the input, so a
            // one-shot's tail is cut at its end unless the buffer has silence there.
            out[i] = buffer.samples[i] * (1.0 - wet * 0.5) + wet * sum;
        }
    }
    buffer.samples = out;
}

void normalise(Buffer &buffer, double peak) {
    double loudest = 0;
    for (double v : buffer.samples) loudest = std::max(loudest, std::fabs(v));
    // A silent buffer is left as it is, which avoids dividing by zero.
    if (loudest <= 0) return;
    for (double &v : buffer.samples) v *= peak / loudest;
}

void edgeFades(Buffer &buffer, double in, double out) {
    const size_t inFrames = size_t(frameOf(in)), outFrames = size_t(frameOf(out));
    const size_t n = buffer.size();
    for (size_t i = 0; i < n; i++) {
        double gain = 1.0;
        if (i < inFrames) gain = double(i) / double(inFrames);
        // The very last frame gets gain 0: a fade of four frames ends 0.75, 0.5, 0.25, 0. Where
        // the fades overlap in a short sound the smaller gain wins, and a fade of zero frames
        // never reaches its division.
        if (n - i <= outFrames) gain = std::min(gain, double(n - i - 1) / double(outFrames));
        buffer.samples[i] *= gain;
    }
}

std::vector<float> toFloat(const Buffer &buffer) {
    std::vector<float> out(buffer.size());
    // Peaks beyond full scale are flattened here, not scaled down.
    for (size_t i = 0; i < buffer.size(); i++) out[i] = float(std::clamp(buffer.samples[i], -1.0, 1.0));
    return out;
}

std::vector<int16_t> toPcm(const Buffer &buffer) {
    std::vector<int16_t> out(buffer.size());
    // Scaling by 32767 keeps both signs even, so -1 becomes -32767 and the result always fits 16
    // bits.
    for (size_t i = 0; i < buffer.size(); i++)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(buffer.samples[i], -1.0, 1.0) * 32767.0));
    return out;
}

}  // namespace makesound
