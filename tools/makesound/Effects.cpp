// The demo game's sound effects and its one voice line: the buttons, the adventure's finds and
// doors, and every move and win of the puzzles.

#include "tools/makesound/Sounds.h"

#include <cmath>

namespace makesound {

namespace {

Buffer oneShot(double length) { return Buffer::seconds(length); }

Buffer done(Buffer sound, double peak) {
    normalise(sound, peak);
    edgeFades(sound, 0.0005, 0.01);
    return sound;
}

// A small bell: a few inharmonic partials, each dying away at its own rate.
Buffer chime() {
    Random random;
    Buffer out = oneShot(1.0);
    note(out, Voice::Bell, 0, 84, 0.6, 1.0, random);
    return done(out, 0.8);
}

// Three hummed syllables: a buzz of harmonics shaped like a vowel, on a falling pitch.
Buffer greeting() {
    Buffer out = oneShot(1.2);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        const double t = double(i) / kRate;
        const double pitch = 180.0 - 40.0 * t;
        phase += kTwoPi * pitch / kRate;
        const double syllable = std::fmod(t, 0.4) / 0.4;
        const double envelope = std::sin(3.14159265 * syllable);
        // Harmonics near 700 Hz and 1200 Hz ring louder, as in an open vowel.
        double v = 0;
        for (int h = 1; h <= 12; h++) {
            const double f = pitch * h;
            const double weight = std::exp(-std::pow((f - 700.0) / 300.0, 2)) +
                                  0.6 * std::exp(-std::pow((f - 1200.0) / 300.0, 2)) + 0.15 / h;
            v += weight * std::sin(phase * h);
        }
        out.samples[i] = envelope * v;
    }
    return done(out, 0.8);
}

// A button: a short knock of wood.
Buffer click() {
    Random random;
    Buffer out = oneShot(0.09);
    noiseBurst(out, 0, 0.03, 0.8, 0.0005, 160.0, 0.5, random);
    glide(out, 0, 0.08, 900.0, 700.0, 0.0005, 55.0, 0.8, 0.4);
    return done(out, 0.5);
}

// An option changed: a small bright tick.
Buffer tick() {
    Random random;
    Buffer out = oneShot(0.06);
    glide(out, 0, 0.05, 2400.0, 2200.0, 0.0005, 90.0, 1.0);
    noiseBurst(out, 0, 0.015, 0.95, 0.0005, 300.0, 0.3, random);
    return done(out, 0.4);
}

// A page of the notebook turned: a swish of paper.
Buffer page() {
    Random random;
    Buffer out = oneShot(0.35);
    noiseBurst(out, 0, 0.3, 0.85, 0.12, 9.0, 1.0, random);
    noiseBurst(out, 0.2, 0.12, 0.7, 0.005, 40.0, 0.5, random);
    return done(out, 0.4);
}

// Air rising (a close-up opens) or falling (it closes).
Buffer whoosh(bool rising) {
    Random random;
    Buffer out = oneShot(0.4);
    noiseBurst(out, 0, 0.4, rising ? 0.6 : 0.4, rising ? 0.25 : 0.02, rising ? 4.0 : 9.0, 1.0, random);
    glide(out, 0, 0.35, rising ? 300.0 : 500.0, rising ? 600.0 : 250.0, 0.05, 8.0, 0.25);
    lowPass(out, 3000.0);
    return done(out, rising ? 0.4 : 0.35);
}

// Steps away to another place: three soft footfalls on boards.
Buffer travel() {
    Random random;
    Buffer out = oneShot(0.75);
    for (int step = 0; step < 3; step++) {
        const double at = step * 0.22;
        noiseBurst(out, at, 0.08, 0.3, 0.002, 50.0, 1.0 - 0.2 * step, random);
        glide(out, at, 0.1, 120.0, 80.0, 0.002, 35.0, 0.6 - 0.1 * step);
    }
    return done(out, 0.4);
}

// The hint: a shimmer climbing a pentatonic run.
Buffer hint() {
    Random random;
    Buffer out = oneShot(1.2);
    const int steps[6] = {79, 81, 84, 86, 88, 91};
    for (int i = 0; i < 6; i++) note(out, Voice::Glass, i * 0.06, steps[i], 0.2, 0.5, random);
    reverb(out, 0.7, 0.4);
    return done(out, 0.45);
}

// Something taken into the pocket: two plucked notes up a fourth.
Buffer pickup() {
    Random random;
    Buffer out = oneShot(0.6);
    note(out, Voice::Pluck, 0, 72, 0.12, 0.8, random);
    note(out, Voice::Pluck, 0.08, 77, 0.3, 1.0, random);
    note(out, Voice::Glass, 0.08, 89, 0.2, 0.2, random);
    return done(out, 0.6);
}

// A hidden thing found: a sparkle of glass notes over a soft rising swish.
Buffer found() {
    Random random;
    Buffer out = oneShot(1.3);
    const int steps[5] = {84, 88, 91, 96, 100};
    for (int i = 0; i < 5; i++) note(out, Voice::Glass, i * 0.045, steps[i], 0.25, 0.6 - 0.05 * i, random);
    noiseBurst(out, 0, 0.3, 0.95, 0.1, 10.0, 0.15, random);
    reverb(out, 0.6, 0.4);
    return done(out, 0.6);
}

// Something locked, tried: a latch rattling in its keeper.
Buffer rattle() {
    Random random;
    Buffer out = oneShot(0.45);
    const double hits[6] = {0.0, 0.05, 0.11, 0.15, 0.22, 0.27};
    for (int i = 0; i < 6; i++) {
        noiseBurst(out, hits[i], 0.04, 0.75, 0.0005, 120.0, 0.8 - 0.08 * i, random);
        glide(out, hits[i], 0.06, 1300.0 + 150.0 * (i % 3), 1200.0, 0.0005, 70.0, 0.35, 0.5);
        glide(out, hits[i], 0.05, 160.0, 130.0, 0.001, 60.0, 0.4);
    }
    return done(out, 0.6);
}

// A click that found nothing: a dull little knock.
Buffer miss() {
    Random random;
    Buffer out = oneShot(0.15);
    glide(out, 0, 0.14, 220.0, 160.0, 0.001, 30.0, 1.0, 0.3);
    noiseBurst(out, 0, 0.03, 0.3, 0.0005, 100.0, 0.3, random);
    return done(out, 0.45);
}

// The lantern lit: a match's scratch, then the flame taking with a soft roar.
Buffer lantern() {
    Random random;
    Buffer out = oneShot(1.2);
    noiseBurst(out, 0, 0.12, 0.9, 0.005, 20.0, 0.6, random);
    noiseBurst(out, 0.1, 1.1, 0.25, 0.15, 3.0, 1.0, random);
    for (int i = 0; i < 8; i++) noiseBurst(out, 0.2 + i * 0.11, 0.015, 0.95, 0.0005, 300.0, 0.4, random);
    return done(out, 0.6);
}

// The loft's spare lantern touched: its glass rings, a tin rim rattles once.
Buffer glass() {
    Random random;
    Buffer out = oneShot(0.9);
    note(out, Voice::Glass, 0, 88, 0.5, 0.8, random);
    note(out, Voice::Glass, 0.01, 95, 0.35, 0.35, random);
    noiseBurst(out, 0, 0.03, 0.9, 0.0005, 160.0, 0.35, random);
    glide(out, 0.05, 0.08, 2100.0, 1900.0, 0.0005, 70.0, 0.2, 0.5);
    reverb(out, 0.5, 0.25);
    return done(out, 0.5);
}

// The loft's big gear pushed: iron knocking on boards, a heavy tooth grinding, a low ring.
Buffer clank() {
    Random random;
    Buffer out = oneShot(1.0);
    noiseBurst(out, 0, 0.06, 0.5, 0.0005, 45.0, 1.0, random);
    glide(out, 0, 0.5, 140.0, 110.0, 0.002, 9.0, 0.8, 0.6);
    for (int i = 0; i < 3; i++) noiseBurst(out, 0.12 + i * 0.07, 0.03, 0.8, 0.0005, 120.0, 0.45, random);
    note(out, Voice::Bell, 0.02, 43, 0.8, 0.35, random);
    return done(out, 0.6);
}

// The workshop's wind-up songbird: its spring whirs, then two quick chirps rise, the second higher.
Buffer chirp() {
    Random random;
    Buffer out = oneShot(0.8);
    for (int i = 0; i < 6; i++) noiseBurst(out, i * 0.025, 0.012, 0.9, 0.0005, 400.0, 0.25, random);
    glide(out, 0.18, 0.09, 2400.0, 3600.0, 0.003, 30.0, 0.7, 0.2);
    glide(out, 0.32, 0.12, 2800.0, 4200.0, 0.003, 22.0, 0.8, 0.2);
    reverb(out, 0.3, 0.2);
    return done(out, 0.5);
}

// The game opens: a music box winds up a rising run under a small bell, and the shimmer of the
// lantern's glass rings on in the room.
Buffer opening() {
    Random random;
    Buffer out = oneShot(2.6);
    const int run[6] = {72, 76, 79, 84, 83, 84};
    for (int i = 0; i < 6; i++) note(out, Voice::MusicBox, i * 0.13, run[i], 0.5, 0.7, random);
    note(out, Voice::Bell, 0.66, 96, 1.6, 0.4, random);
    note(out, Voice::Bass, 0.66, 48, 1.4, 0.45, random);
    for (int i = 0; i < 5; i++) note(out, Voice::Glass, 0.7 + i * 0.06, 88 + 3 * i, 0.3, 0.15, random);
    reverb(out, 0.8, 0.4);
    return done(out, 0.7);
}

// The great clock strikes: a deep bell with a long ring in a stone room.
Buffer strike() {
    Random random;
    Buffer out = oneShot(3.5);
    note(out, Voice::Bell, 0, 50, 2.5, 1.0, random);
    note(out, Voice::Bell, 0, 62, 2.0, 0.35, random);
    reverb(out, 1.0, 0.5);
    return done(out, 0.8);
}

// Gears turning (a loop): a ratchet's teeth over a low hum.
Buffer gears() {
    Random random;
    Buffer out = Buffer::seconds(1.6, true);
    for (int i = 0; i < 16; i++) {
        noiseBurst(out, i * 0.1, 0.03, 0.85, 0.0005, 150.0, i % 4 ? 0.5 : 0.9, random);
        glide(out, i * 0.1, 0.04, i % 2 ? 900.0 : 1100.0, 850.0, 0.0005, 100.0, 0.25);
    }
    for (size_t i = 0; i < out.size(); i++) {
        const double t = double(i) / kRate;
        out.samples[i] += 0.15 * std::sin(kTwoPi * 62.5 * t) + 0.05 * std::sin(kTwoPi * 125.0 * t);
    }
    normalise(out, 0.35);
    return out;
}

// The drawer's list done: a major arpeggio on the music box, ending in its chord.
Buffer wellDone() {
    Random random;
    Buffer out = oneShot(1.8);
    const int steps[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; i++) note(out, Voice::MusicBox, i * 0.1, steps[i], 0.3, 0.8, random);
    for (int i = 0; i < 3; i++) note(out, Voice::MusicBox, 0.45, steps[i + 1], 1.0, 0.5, random);
    reverb(out, 0.6, 0.3);
    return done(out, 0.65);
}

// A key turned in a lock: the bolt's clack.
Buffer unlock() {
    Random random;
    Buffer out = oneShot(0.4);
    noiseBurst(out, 0, 0.05, 0.8, 0.0005, 100.0, 0.6, random);
    glide(out, 0.0, 0.06, 1500.0, 1300.0, 0.0005, 80.0, 0.3);
    noiseBurst(out, 0.16, 0.08, 0.6, 0.0005, 60.0, 1.0, random);
    glide(out, 0.16, 0.15, 300.0, 200.0, 0.001, 30.0, 0.7, 0.5);
    return done(out, 0.6);
}

// Two gems slid past each other: two glassy clicks.
Buffer swap() {
    Random random;
    Buffer out = oneShot(0.25);
    note(out, Voice::Glass, 0, 83, 0.05, 0.7, random);
    note(out, Voice::Glass, 0.07, 86, 0.05, 0.6, random);
    noiseBurst(out, 0, 0.12, 0.7, 0.03, 25.0, 0.2, random);
    return done(out, 0.45);
}

// A swap that makes no line: the gems bump and slide back.
Buffer swapBack() {
    Random random;
    Buffer out = oneShot(0.3);
    glide(out, 0, 0.12, 330.0, 260.0, 0.002, 25.0, 1.0, 0.4);
    glide(out, 0.12, 0.15, 260.0, 200.0, 0.002, 25.0, 0.8, 0.4);
    return done(out, 0.45);
}

// Three or more of a kind gone: a bright chord of glass.
Buffer match() {
    Random random;
    Buffer out = oneShot(0.9);
    const int steps[3] = {79, 83, 86};
    for (int i = 0; i < 3; i++) note(out, Voice::Glass, i * 0.03, steps[i], 0.3, 0.6, random);
    note(out, Voice::Bell, 0.09, 91, 0.2, 0.25, random);
    reverb(out, 0.5, 0.3);
    return done(out, 0.55);
}

// A marble or bead fired: a short thwip.
Buffer shoot() {
    Random random;
    Buffer out = oneShot(0.2);
    glide(out, 0, 0.18, 900.0, 300.0, 0.002, 18.0, 1.0);
    noiseBurst(out, 0, 0.06, 0.9, 0.001, 60.0, 0.3, random);
    return done(out, 0.5);
}

// A marble or bead coming to rest against others: a small clack of stone.
Buffer land() {
    Random random;
    Buffer out = oneShot(0.12);
    noiseBurst(out, 0, 0.03, 0.85, 0.0005, 200.0, 0.6, random);
    glide(out, 0, 0.08, 1900.0, 1700.0, 0.0005, 70.0, 0.6);
    return done(out, 0.45);
}

// Beads or marbles burst: a pop and a spray of tinkles.
Buffer burst() {
    Random random;
    Buffer out = oneShot(0.7);
    glide(out, 0, 0.08, 500.0, 1500.0, 0.001, 30.0, 1.0);
    noiseBurst(out, 0, 0.15, 0.9, 0.001, 30.0, 0.6, random);
    const int steps[4] = {91, 96, 88, 93};
    for (int i = 0; i < 4; i++) note(out, Voice::Glass, 0.03 + i * 0.04, steps[i], 0.1, 0.3, random);
    return done(out, 0.6);
}

// What hung below falls: a whistle dropping away.
Buffer fall() {
    Random random;
    Buffer out = oneShot(0.6);
    glide(out, 0, 0.55, 1200.0, 250.0, 0.01, 3.0, 0.6);
    noiseBurst(out, 0.45, 0.1, 0.6, 0.001, 50.0, 0.5, random);
    return done(out, 0.4);
}

// The wheel jams: a grinding slide down and a heavy clunk.
Buffer jam() {
    Random random;
    Buffer out = oneShot(1.1);
    glide(out, 0, 0.7, 220.0, 70.0, 0.02, 2.0, 0.8, 1.0);
    for (int i = 0; i < 12; i++) noiseBurst(out, i * 0.055, 0.04, 0.6, 0.001, 80.0, 0.5, random);
    noiseBurst(out, 0.7, 0.3, 0.3, 0.001, 15.0, 1.0, random);
    glide(out, 0.7, 0.35, 90.0, 55.0, 0.001, 10.0, 1.0);
    return done(out, 0.65);
}

// A pin picked up and put down: a high and a low wooden tap.
Buffer pin(bool up) {
    Random random;
    Buffer out = oneShot(0.12);
    glide(out, 0, 0.1, up ? 1400.0 : 700.0, up ? 1600.0 : 600.0, 0.0005, 45.0, 1.0, 0.3);
    noiseBurst(out, 0, 0.02, 0.8, 0.0005, 200.0, 0.3, random);
    return done(out, 0.4);
}

// A puzzle solved: a fanfare of brass up the major chord, the bell on top.
Buffer solve() {
    Random random;
    Buffer out = oneShot(2.6);
    const int steps[4] = {67, 72, 76, 79};
    for (int i = 0; i < 3; i++) note(out, Voice::Brass, i * 0.14, steps[i], 0.12, 0.5, random);
    for (int i = 0; i < 4; i++) note(out, Voice::Brass, 0.42, steps[i], 1.0, 0.4, random);
    note(out, Voice::Bell, 0.42, 84, 1.0, 0.35, random);
    note(out, Voice::Bass, 0.42, 48, 1.0, 0.5, random);
    for (int i = 0; i < 5; i++) note(out, Voice::Glass, 0.5 + i * 0.05, 91 + 2 * i, 0.2, 0.15, random);
    reverb(out, 0.7, 0.35);
    return done(out, 0.8);
}

// The marble chain rolling (a loop): a soft rumble with a clack now and then.
Buffer rolling() {
    Random random;
    Buffer out = Buffer::seconds(2.0, true);
    for (size_t i = 0; i < out.size(); i++) out.samples[i] = random.noise();
    lowPass(out, 180.0);
    lowPass(out, 220.0);
    normalise(out, 1.0);
    for (int i = 0; i < 10; i++) noiseBurst(out, i * 0.2 + 0.07 * (i % 3), 0.02, 0.85, 0.0005, 250.0, 0.35, random);
    normalise(out, 0.25);
    return out;
}

}  // namespace

std::vector<Effect> effects() {
    return {
        {"voice/greeting.wav", greeting()},  {"sounds/chime.wav", chime()},
        {"sounds/click.wav", click()},       {"sounds/tick.wav", tick()},
        {"sounds/page.wav", page()},         {"sounds/open.wav", whoosh(true)},
        {"sounds/close.wav", whoosh(false)}, {"sounds/travel.wav", travel()},
        {"sounds/hint.wav", hint()},         {"sounds/pickup.wav", pickup()},
        {"sounds/found.wav", found()},       {"sounds/rattle.wav", rattle()},
        {"sounds/miss.wav", miss()},         {"sounds/lantern.wav", lantern()},
        {"sounds/strike.wav", strike()},     {"sounds/gears.wav", gears()},
        {"sounds/welldone.wav", wellDone()}, {"sounds/unlock.wav", unlock()},
        {"sounds/swap.wav", swap()},         {"sounds/swap_back.wav", swapBack()},
        {"sounds/match.wav", match()},       {"sounds/shoot.wav", shoot()},
        {"sounds/land.wav", land()},         {"sounds/burst.wav", burst()},
        {"sounds/fall.wav", fall()},         {"sounds/jam.wav", jam()},
        {"sounds/pin_up.wav", pin(true)},    {"sounds/pin_down.wav", pin(false)},
        {"sounds/solve.wav", solve()},       {"sounds/rolling.wav", rolling()},
        {"sounds/glass.wav", glass()},       {"sounds/clank.wav", clank()},
        {"sounds/opening.wav", opening()},   {"sounds/chirp.wav", chirp()},
    };
}

}  // namespace makesound
