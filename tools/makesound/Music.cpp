// The demo game's music: one loop of eight bars for the title and for each area. Each has a key,
// a chord a bar, a melody written out note by note, a bass and an accompaniment of its own; the
// loop is rendered round (what sounds past its end comes in at its start), so that it joins
// without a click.

#include "tools/makesound/Sounds.h"

#include <cmath>
#include <sstream>
#include <string>

namespace makesound {

namespace {

struct Key {
    int tonic;  // MIDI note of the tonic
    bool minor;

    // MIDI note of a scale step counted from the tonic (7 is the octave; negative goes below).
    int step(int degree) const {
        static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
        static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
        const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
        const int index = degree - octave * 7;
        return tonic + 12 * octave + (minor ? kMinor : kMajor)[index];
    }
};

struct Song {
    Key key;
    double bpm;
    int beatsPerBar;
    std::vector<int> chords;  // the scale step each bar's triad is built on
    const char *melody;       // "step:beats" (beats 1 when left out), "r:beats" a rest, "|" between bars

    double beat() const { return 60.0 / bpm; }
    double bar() const { return beat() * beatsPerBar; }
    double length() const { return bar() * double(chords.size()); }
};

// Plays the melody `octaves` above the key's tonic.
void playMelody(Buffer &out, const Song &song, Voice voice, int octaves, double level, Random &random) {
    std::istringstream words(song.melody);
    std::string word;
    double at = 0;
    while (words >> word) {
        if (word == "|") continue;
        const size_t colon = word.find(':');
        const std::string pitch = word.substr(0, colon);
        const double beats = colon == std::string::npos ? 1.0 : std::stod(word.substr(colon + 1));
        if (pitch != "r") {
            const int midi = song.key.step(std::stoi(pitch)) + 12 * octaves;
            note(out, voice, at, midi, beats * song.beat() * 0.92, level, random);
        }
        at += beats * song.beat();
    }
}

int chordTone(const Song &song, int bar, int tone, int octaves) {
    return song.key.step(song.chords[size_t(bar)] + 2 * tone) + 12 * octaves;
}

// A bass note on the first beat of each bar and, in four, its fifth on the third.
void playBass(Buffer &out, const Song &song, Voice voice, int octaves, double level, Random &random) {
    for (size_t bar = 0; bar < song.chords.size(); bar++) {
        const double start = double(bar) * song.bar();
        const int root = chordTone(song, int(bar), 0, octaves);
        if (song.beatsPerBar == 4) {
            note(out, voice, start, root, song.beat() * 1.8, level, random);
            note(out, voice, start + 2 * song.beat(), chordTone(song, int(bar), 2, octaves) - 12, song.beat() * 1.8,
                 level * 0.8, random);
        } else {
            note(out, voice, start, root, song.bar() * 0.9, level, random);
        }
    }
}

// The triad held through each bar.
void playPad(Buffer &out, const Song &song, int octaves, double level, Random &random) {
    for (size_t bar = 0; bar < song.chords.size(); bar++)
        for (int tone = 0; tone < 3; tone++)
            note(out, Voice::Pad, double(bar) * song.bar(), chordTone(song, int(bar), tone, octaves), song.bar() * 0.98,
                 level, random);
}

// The triad's notes broken into even steps of `steps` a beat, up and back down.
void playArpeggio(Buffer &out, const Song &song, Voice voice, int octaves, int steps, double level, Random &random) {
    static const int kShape[6] = {0, 1, 2, 3, 2, 1};
    const double step = song.beat() / steps;
    for (size_t bar = 0; bar < song.chords.size(); bar++) {
        const int count = song.beatsPerBar * steps;
        for (int i = 0; i < count; i++) {
            const int tone = kShape[i % 6];
            const int midi = chordTone(song, int(bar), tone % 3, octaves) + (tone == 3 ? 12 : 0);
            note(out, voice, double(bar) * song.bar() + i * step, midi, step * 1.5, level * (i % steps ? 0.75 : 1.0),
                 random);
        }
    }
}

// Beats 2 and 3 of a waltz: the triad struck together.
void playWaltzChords(Buffer &out, const Song &song, Voice voice, int octaves, double level, Random &random) {
    for (size_t bar = 0; bar < song.chords.size(); bar++)
        for (int beat = 1; beat < 3; beat++)
            for (int tone = 0; tone < 3; tone++)
                note(out, voice, double(bar) * song.bar() + beat * song.beat() + tone * 0.012,
                     chordTone(song, int(bar), tone, octaves), song.beat() * 0.8, level, random);
}

// A clock's tick and tock on every beat.
void playClockwork(Buffer &out, const Song &song, double level, Random &random) {
    const int beats = int(song.chords.size()) * song.beatsPerBar;
    for (int i = 0; i < beats; i++) {
        const double at = i * song.beat();
        noiseBurst(out, at, 0.04, 0.9, 0.0005, 120.0, level, random);
        glide(out, at, 0.05, i % 2 ? 1500.0 : 2000.0, i % 2 ? 1400.0 : 1900.0, 0.0005, 90.0, level * 0.5);
    }
}

// A soft shaker on every off-beat.
void playShaker(Buffer &out, const Song &song, double level, Random &random) {
    const int beats = int(song.chords.size()) * song.beatsPerBar;
    for (int i = 0; i < beats; i++)
        noiseBurst(out, (i + 0.5) * song.beat(), 0.09, 0.95, 0.01, 45.0, level * (i % 2 ? 1.0 : 0.7), random);
}

// Wind through the roof: dark noise that swells and falls twice a loop.
void playWind(Buffer &out, double level, Random &random) {
    Buffer wind = Buffer::seconds(double(out.size()) / kRate, true);
    for (size_t i = 0; i < wind.size(); i++) wind.samples[i] = random.noise();
    lowPass(wind, 400.0);
    lowPass(wind, 500.0);
    for (size_t i = 0; i < wind.size(); i++) {
        const double phase = double(i) / double(wind.size());
        wind.samples[i] *= 0.6 + 0.4 * std::sin(kTwoPi * 2.0 * phase);
    }
    normalise(wind, level);
    out.mix(wind);
}

// A bell tolled on the first beat of every other bar.
void playTolls(Buffer &out, const Song &song, double level, Random &random) {
    for (size_t bar = 0; bar < song.chords.size(); bar += 2)
        note(out, Voice::Bell, double(bar) * song.bar(), chordTone(song, int(bar), 0, 1), song.bar(), level, random);
}

Buffer finish(Buffer track, double room, double wet) {
    highPass(track, 40.0);
    reverb(track, room, wet);
    normalise(track, 0.7);
    return track;
}

}  // namespace

Buffer titleMusic() {
    const Song song{
        {62, false}, 92, 3, {0, 5, 3, 4, 0, 5, 1, 4}, "4:2 2 | 7:2 5 | 5 4 3 | 4:3 | 2 4 7 | 9:2 7 | 5 3 1 | 4:2 r"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Flute, 1, 0.5, random);
    playMelody(out, song, Voice::MusicBox, 2, 0.12, random);
    playWaltzChords(out, song, Voice::Pluck, 0, 0.16, random);
    playBass(out, song, Voice::Bass, -1, 0.5, random);
    playPad(out, song, 0, 0.06, random);
    return finish(out, 0.8, 0.35);
}

Buffer workshopMusic() {
    const Song song{{65, false},
                    84,
                    4,
                    {0, 4, 5, 3, 0, 4, 3, 4},
                    "2:1.5 4:0.5 4 2 | 8 6 4:2 | 5:1.5 7:0.5 9 7 | 7 5 3:2 | 2 4 7:1.5 6:0.5 | 8:2 6 4 | "
                    "5 7 5 3 | 4:3 r"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Flute, 0, 0.45, random);
    playArpeggio(out, song, Voice::Pluck, -1, 2, 0.22, random);
    playBass(out, song, Voice::Bass, -2, 0.5, random);
    playPad(out, song, -1, 0.05, random);
    return finish(out, 0.6, 0.3);
}

Buffer drawerMusic() {
    const Song song{{60, false},
                    108,
                    3,
                    {0, 3, 0, 4, 5, 3, 4, 0},
                    "4 2 4 | 5 3 5 | 7:2 4 | 6 8 6 | 5 7 9 | 8 7 5 | "
                    "4 6 8 | 7:2 r"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::MusicBox, 1, 0.5, random);
    playArpeggio(out, song, Voice::MusicBox, 0, 2, 0.16, random);
    playBass(out, song, Voice::Marimba, -1, 0.35, random);
    playPad(out, song, 0, 0.04, random);
    return finish(out, 0.5, 0.3);
}

Buffer loftMusic() {
    const Song song{{57, true},
                    66,
                    4,
                    {0, 5, 2, 6, 0, 5, 3, 4},
                    "4:3 2 | 7:2 r:2 | 6 4 2:2 | 1:4 | 4:2 7:2 | 9:3 7 | 7:2 5 3 | 4:4"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Flute, 1, 0.4, random);
    playPad(out, song, 0, 0.1, random);
    playBass(out, song, Voice::Pluck, -1, 0.3, random);
    playWind(out, 0.12, random);
    return finish(out, 0.9, 0.4);
}

Buffer towerMusic() {
    const Song song{{50, true},
                    60,
                    4,
                    {0, 3, 5, 4, 0, 3, 6, 4},
                    "7:2 4:2 | 5:3 3 | 7:2 9:2 | 8:4 | 9:2 7:2 | 10:2 7:2 | "
                    "8:2 6:2 | 4:4"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Flute, 1, 0.35, random);
    playPad(out, song, 1, 0.1, random);
    playBass(out, song, Voice::Bass, 0, 0.45, random);
    playTolls(out, song, 0.3, random);
    return finish(out, 1.0, 0.45);
}

Buffer worksMusic() {
    const Song song{{55, false},
                    100,
                    4,
                    {0, 3, 1, 4, 0, 5, 3, 4},
                    "4:0.5 2:0.5 4:0.5 7:0.5 4 2 | 5:0.5 3:0.5 5:0.5 7:0.5 5:2 | 3 5 8 5 | 6 8 4:2 | "
                    "7:0.5 6:0.5 7:0.5 9:0.5 7 4 | 9 7 5:2 | 3 5 7 10 | 8:2 6 r"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Pluck, 1, 0.45, random);
    playArpeggio(out, song, Voice::Marimba, 0, 2, 0.2, random);
    playBass(out, song, Voice::Bass, -1, 0.5, random);
    playClockwork(out, song, 0.1, random);
    return finish(out, 0.5, 0.25);
}

Buffer puzzlesMusic() {
    const Song song{{52, true},
                    96,
                    4,
                    {0, 3, 6, 2, 0, 5, 3, 4},
                    "4:1.5 2:0.5 4:2 | 5:1.5 3:0.5 5:2 | 6 8 10:2 | 9:1.5 8:0.5 6:2 | 7:1.5 4:0.5 2:2 | 5 7 9:2 | "
                    "10:1.5 7:0.5 5:2 | 4:2 r:2"};
    Random random;
    Buffer out = Buffer::seconds(song.length(), true);
    playMelody(out, song, Voice::Flute, 1, 0.35, random);
    playArpeggio(out, song, Voice::Marimba, 1, 2, 0.22, random);
    playBass(out, song, Voice::Bass, -1, 0.45, random);
    playShaker(out, song, 0.05, random);
    return finish(out, 0.5, 0.25);
}

}  // namespace makesound
