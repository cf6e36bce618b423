// The player's options and options.cfg.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app/VyGame.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/core/save/VySaveWriter.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

namespace {

struct OptionKey {
    const char *key;
    VyGame::Option option;
    bool isSwitch;  // 0 or 1; else a volume 0.0 .. 1.0
};

// In the order the file is written.
constexpr OptionKey kOptionKeys[] = {
    {"fullscreen", VyGame::kFullscreen, true},  {"hardware_cursor", VyGame::kHardwareCursor, true},
    {"music", VyGame::kMusic, false},           {"sfx", VyGame::kSfx, false},
    {"voice", VyGame::kVoice, false},           {"fixed_aspect_ratio", VyGame::kFixedAspectRatio, true},
    {"hd_graphics", VyGame::kHdGraphics, true},
};

template <class T>
T clamp01(T value) {
    return value < T(0) ? T(0) : value > T(1) ? T(1) : value;
}

int switchOf(const ZValue &value) { return value.isNumber() ? roundToInt(value.number) : 0; }

bool isBlankOrComment(const char *line) {
    while (*line == ' ' || *line == '\t' || *line == '\r') line++;
    return *line == 0 || *line == ';';
}

// What the options file writes: digits, a sign or a point first, after blanks.
bool startsNumber(const char *value) {
    while (*value == ' ' || *value == '\t') value++;
    if (*value == '-' || *value == '+') value++;
    if (*value == '.') value++;
    return *value >= '0' && *value <= '9';
}

// The whole file; false when it exists but cannot be read (a missing file is an empty text).
bool readWhole(const std::string &path, std::string &text, bool &exists) {
    errno = 0;
    FILE *file = std::fopen(path.c_str(), "rb");  // the player's file: its exact name
    exists = file || errno != ENOENT;
    if (!file) return !exists;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    const bool read = !ferror(file);
    fclose(file);
    return read;
}

}  // namespace

void VyGame::setDefaultOptions() {
    options[kFullscreen].setNumber(1.0f);
    options[kHardwareCursor].setNumber(0.0f);
    options[kMusic].setNumber(0.75f);
    options[kSfx].setNumber(0.75f);
    options[kVoice].setNumber(0.75f);
    options[kFixedAspectRatio].setNumber(0.0f);
    options[kHdGraphics].setNumber(1.0f);
    options[kMusicFadeOff].setNumber(0.0f);
}

int VyGame::optionSwitch(Option option) const { return switchOf(options[option]); }

float VyGame::optionVolume(Option option) const { return options[option].numberOr0(); }

std::string VyGame::optionsPath() const {
    if (!statePath[0]) return {};
    std::string path = statePath;
    path += collectorsEdition ? "/CE/options.cfg" : "/options.cfg";
    if (path.size() >= KSystem::kPathSize) path.resize(KSystem::kPathSize - 1);
    return path;
}

int VyGame::parseOptions(const char *text, ZValue (&values)[kOptionCount], int *damagedCount) {
    ZLineReader reader;
    reader.setText(text);
    int firstDamaged = 0;
    int damaged = 0;
    auto noteDamage = [&](int number) {
        if (!firstDamaged) firstDamaged = number;
        damaged++;
    };
    for (int number = 1; reader.readLine(); number++) {
        char *line = reader.line();
        char *equals = strchr(line, '=');
        if (!equals) {
            if (!isBlankOrComment(line)) noteDamage(number);
            continue;
        }
        *equals = 0;
        const char *value = equals + 1;
        for (const OptionKey &entry : kOptionKeys) {
            if (strcmp(line, entry.key) != 0) continue;
            // A value that is no number leaves the option as it was.
            if (!startsNumber(value)) noteDamage(number);
            else if (entry.isSwitch) values[entry.option].setNumber(static_cast<float>(clamp01(parseInt(value))));
            else values[entry.option].setNumber(clamp01(parseFloat(value)));
            break;
        }
    }
    if (damagedCount) *damagedCount = damaged;
    return firstDamaged;
}

std::string VyGame::formatOptions(const ZValue (&values)[kOptionCount]) {
    std::string text;
    for (const OptionKey &entry : kOptionKeys) {
        char number[64];
        std::to_chars_result written;
        if (entry.isSwitch) {
            written = std::to_chars(number, number + sizeof number, switchOf(values[entry.option]));
        } else {
            const double volume = values[entry.option].numberOr0();
            written = std::to_chars(number, number + sizeof number, volume, std::chars_format::fixed, 3);
        }
        text += entry.key;
        text += '=';
        text.append(number, written.ptr);
        text += '\n';
    }
    return text;
}

void VyGame::loadOptions() {
    std::string path = optionsPath();
    if (path.empty()) return;
    std::string text;
    bool exists = false;
    bool read = readWhole(path, text, exists);
    if (read && !exists) {
        // A write stopped between its two moves leaves the previous file in .bak alone.
        path += ".bak";
        read = readWhole(path, text, exists);
        if (!exists) return;
        if (read) KLog::info("Options", "'%s' read in place of the missing options file", path.c_str());
    }
    if (!read) {
        KLog::error("Options", "'%s' cannot be read; the default options stand", path.c_str());
        return;
    }
    if (text.find('\0') != std::string::npos) {
        KLog::error("Options", "'%s' is damaged (not text); the default options stand", path.c_str());
        return;
    }
    // One damaged line costs the player that line only: the others are read.
    int damaged = 0;
    if (const int line = parseOptions(text.c_str(), options, &damaged)) {
        if (damaged > 1)
            KLog::error("Options", "'%s' is damaged at line %d and %d more; those lines are skipped", path.c_str(),
                        line, damaged - 1);
        else KLog::error("Options", "'%s' is damaged at line %d; that line is skipped", path.c_str(), line);
    }
}

bool VyGame::saveOptions() {
    const std::string path = optionsPath();
    if (path.empty()) return false;
    const std::string text = formatOptions(options);
    // While the engine runs its save writer replaces the file on a thread of its own: flushing it
    // to a busy disk held up the frame that asked (the first content's start-up does) for up to
    // two hundred milliseconds.
    if (engine) {
        engine->saveWriter().replace(path, std::vector<uint8_t>(text.begin(), text.end()));
        return true;
    }
    return VySaveFile::replace(path, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}
