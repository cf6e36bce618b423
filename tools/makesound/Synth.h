#pragma once
// The demo game's small synthesiser: a mono buffer of samples, the instruments that play notes
// into it (plucked strings, bells, a music box, a soft pad, a flute, a bass, a marimba, noise
// bursts), a plain reverb, and the levels the finished sounds are brought to. A buffer can be
// a loop: notes that run past its end carry on from its start, so that it joins without a click.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/common/XorShift.h"

namespace makesound {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// The sounds' generator: every build makes the same noise.
struct Random : vytools::XorShift32 {
    Random() : XorShift32{0x2545F491u} {}
    // -1 .. 1
    double noise() { return double(next() & 0xFFFFFF) / double(0x800000) - 1.0; }
};

struct Buffer {
    std::vector<double> samples;
    bool loop = false;

    static Buffer seconds(double length, bool loop = false);
    size_t size() const { return samples.size(); }
    // Adds v at frame i: past the end, a loop wraps to its start and a plain buffer drops it.
    void add(long i, double v);
    // Adds other's samples from the frame at `at` seconds, scaled by level.
    void mix(const Buffer &other, double at = 0.0, double level = 1.0);
};

double midiHz(double note);

// The instruments. Each adds one note of `length` seconds starting at `at` seconds.
enum class Voice { Pluck, Bell, MusicBox, Pad, Flute, Bass, Marimba, Brass, Glass };
void note(Buffer &out, Voice voice, double at, double midi, double length, double level, Random &random);

// A burst of noise through a band of brightness (0 dark .. 1 bright), shaped by an attack and an
// exponential decay (per second).
void noiseBurst(Buffer &out, double at, double length, double brightness, double attack, double decay, double level,
                Random &random);
// A tone sliding from one pitch to another, with an attack and an exponential decay.
void glide(Buffer &out, double at, double length, double fromHz, double toHz, double attack, double decay, double level,
           double harmonics = 0.0);

// A one-pole filter over the whole buffer: cutoff in Hz (a loop is filtered round its join).
void lowPass(Buffer &buffer, double cutoff);
void highPass(Buffer &buffer, double cutoff);
// A plain room: parallel combs into allpasses, `wet` of it mixed in (a loop's tail comes round).
void reverb(Buffer &buffer, double room, double wet);
// Brings the loudest sample to `peak` (0..1).
void normalise(Buffer &buffer, double peak);
// Fades the first and last `seconds` of a one-shot sound in and out.
void edgeFades(Buffer &buffer, double in, double out);

std::vector<float> toFloat(const Buffer &buffer);
std::vector<int16_t> toPcm(const Buffer &buffer);

}  // namespace makesound
