// Synthesises the demo game's sounds.
//
//   vy_makesound <output folder>
//
// Writes <output>/data/sounds/chime.wav (a small bell, 0.8 s), <output>/data/voice/greeting.wav
// (three hummed syllables on a falling pitch, a stand-in for a spoken line, 1.2 s) and
// <output>/data/music/workshop.ogg (a slow arpeggio of four chords, 8 s, made to loop). Mono,
// 22050 Hz. The sounds depend on nothing but this program and the encoder, so every build makes
// the same ones.

#include "tests/support/TestSounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

bool writeFile(const std::filesystem::path &path, const soundtest::Bytes &bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::vector<int16_t> toPcm(const std::vector<float> &samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        out[i] = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, samples[i])) * 32000.0));
    return out;
}

// A bell: a few inharmonic partials, each dying away at its own rate.
std::vector<float> chime() {
    const struct {
        double frequency, level, decay;
    } partials[] = {{1046.5, 0.45, 5.0}, {2093.0, 0.2, 7.0}, {2637.0, 0.15, 9.0}, {3951.0, 0.08, 12.0}};
    std::vector<float> out(size_t(kRate * 0.8));
    for (size_t i = 0; i < out.size(); i++) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const auto &p : partials) v += p.level * std::exp(-p.decay * t) * std::sin(kTwoPi * p.frequency * t);
        out[i] = float(v * std::fmin(1.0, t * 400.0));
    }
    return out;
}

// Three hummed syllables: a buzz of harmonics shaped like a vowel, on a falling pitch.
std::vector<float> greeting() {
    std::vector<float> out(size_t(kRate * 1.2));
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        const double t = double(i) / kRate;
        const double pitch = 180.0 - 40.0 * t;
        phase += kTwoPi * pitch / kRate;
        const double syllable = std::fmod(t, 0.4) / 0.4;
        const double envelope = std::sin(3.14159265 * syllable) * (t < 1.2 ? 1.0 : 0.0);
        // Harmonics near 700 Hz and 1200 Hz ring louder, as in an open vowel.
        double v = 0;
        for (int h = 1; h <= 12; h++) {
            const double f = pitch * h;
            const double weight = std::exp(-std::pow((f - 700.0) / 300.0, 2)) +
                                  0.6 * std::exp(-std::pow((f - 1200.0) / 300.0, 2)) + 0.15 / h;
            v += weight * std::sin(phase * h);
        }
        out[i] = float(0.25 * envelope * v);
    }
    return out;
}

// Four chords, each as a slow arpeggio of soft tones that overlap; the last note fades before the
// end so that the loop joins without a click.
std::vector<float> workshopMusic() {
    const double chords[4][3] = {
        {261.6, 329.6, 392.0}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
    const double noteLength = 2.0 / 3.0;
    std::vector<float> out(size_t(kRate * 8));
    for (int chord = 0; chord < 4; chord++) {
        for (int note = 0; note < 3; note++) {
            const double start = chord * 2.0 + note * noteLength;
            const double frequency = chords[chord][note];
            const size_t first = size_t(start * kRate);
            for (size_t i = first; i < out.size() && i < first + size_t(1.2 * kRate); i++) {
                const double t = double(i - first) / kRate;
                const double envelope = std::fmin(1.0, t * 50.0) * std::exp(-3.0 * t);
                out[i] += float(0.2 * envelope *
                                (std::sin(kTwoPi * frequency * t) + 0.3 * std::sin(kTwoPi * 2.0 * frequency * t)));
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vy_makesound <output folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const soundtest::Bytes music = soundtest::encodeOgg(1, kRate, workshopMusic());
    const bool written = writeFile(root / "data/sounds/chime.wav", soundtest::wav16(1, kRate, toPcm(chime()))) &&
                         writeFile(root / "data/voice/greeting.wav", soundtest::wav16(1, kRate, toPcm(greeting()))) &&
                         !music.empty() && writeFile(root / "data/music/workshop.ogg", music);
    if (!written) {
        std::fprintf(stderr, "vy_makesound: cannot write the sounds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
