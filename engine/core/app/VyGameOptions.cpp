// The player's options and options.cfg.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/app/VyGame.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZTextReaders.h"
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

void VyGame::parseOptions(const char *text, ZValue (&values)[kOptionCount]) {
    ZLineReader reader;
    reader.setText(text);
    while (reader.readLine()) {
        char *line = reader.line();
        char *equals = strchr(line, '=');
        if (!equals) continue;
        *equals = 0;
        const char *value = equals + 1;
        for (const OptionKey &entry : kOptionKeys) {
            if (strcmp(line, entry.key) != 0) continue;
            if (entry.isSwitch) values[entry.option].setNumber(static_cast<float>(clamp01(parseInt(value))));
            else values[entry.option].setNumber(clamp01(parseFloat(value)));
            break;
        }
    }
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
    const std::string path = optionsPath();
    if (path.empty()) return;
    FILE *file = KSystem::openFileUtf8(path.c_str(), "rb");
    if (!file) return;
    std::vector<char> text;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.insert(text.end(), block, block + got);
    fclose(file);
    text.push_back(0);
    parseOptions(text.data(), options);
}

bool VyGame::saveOptions() {
    const std::string path = optionsPath();
    if (path.empty()) return false;
    FILE *file = KSystem::openFileUtf8(path.c_str(), "w");
    if (!file) return false;
    const std::string text = formatOptions(options);
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}
