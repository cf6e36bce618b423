// The game description (game.xml) and the screen layout computed from it.

#include <charconv>
#include <cstring>
#include <utility>

#include <pugixml.hpp>

#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/VyResourceFile.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

namespace {

// Only the first character counts, so "1", "true" and "Yes" all read as true, while "0", "on" and
// an empty text read as false.
bool readBool(const char *text) {
    return text[0] == '1' || text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y';
}

// A decimal number the same way in every locale; 0 when the text holds none.
float readFloat(const char *text, float whenEmpty) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    if (!*text) return whenEmpty;
    // std::from_chars accepts a minus sign but no plus sign, so "+1.5" would fail without this
    // step.
    if (*text == '+') ++text;
    float value = 0.0f;
    const auto result = std::from_chars(text, text + strlen(text), value);
    // Text after the number is ignored, so "12px" gives 12. Text with no number at its start, or
    // one out of float's range, gives 0 and not whenEmpty.
    return result.ec == std::errc() ? value : 0.0f;
}

// A name that becomes one level of the state folder: not empty, not "." or "..", no separator and
// no control character.
bool isSingleFolderLevel(const std::string &name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The unsigned type matters: with a signed char the bytes of UTF-8 letters would be negative,
    // fall below 0x20 and be refused.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

// Needs data.pak mounted first, as the constructor does. Whichever way it fails, gameInfo holds
// the defaults and the caller can go on.
bool VyGame::readGameDescription() {
    VyResourceFile file;
    if (!file.readFile("game.xml")) {
        gameInfo = GameInfo{};
        KLog::error("Game",
                    "no game.xml in data.pak or the game folder %s (the current directory); the game runs "
                    "with default settings",
                    KSystem::getDataPath());
        return false;
    }
    if (parseGameDescription(file.data, static_cast<size_t>(file.size), gameInfo)) return true;
    KLog::error("Game", "the game.xml found for the game folder %s cannot be used; the game runs with default settings",
                KSystem::getDataPath());
    return false;
}

bool VyGame::parseGameDescription(const char *text, size_t size, GameInfo &info) {
    info = GameInfo{};
    pugi::xml_document document;
    // A null text never reaches pugixml: the default-constructed result counts as a failure with
    // offset 0, and the log then says "no text".
    const pugi::xml_parse_result parsed =
        text ? document.load_buffer(text, size, pugi::parse_default, pugi::encoding_auto) : pugi::xml_parse_result();
    if (!text || !parsed) {
        KLog::error("Game", "cannot load game.xml: not well-formed XML (%s at byte %lld)",
                    text ? parsed.description() : "no text", static_cast<long long>(parsed.offset));
        return false;
    }
    const pugi::xml_node root = document.child("Game");
    if (!root) {
        KLog::error("Game", "game.xml has no \"Game\" element");
        return false;
    }

    // An absent element keeps its default, and of two elements with the same name the later one
    // wins. Unknown names are passed over without a log line.
    for (const pugi::xml_node &element : root.children()) {
        if (element.type() != pugi::node_element) continue;
        const char *name = element.name();
        // An element without text gives an empty string, not null. An empty ScreenWidth therefore
        // sets 0 instead of keeping the default, and an empty FontScale sets -1, which
        // createWindow takes as no scale given.
        const char *value = element.child_value();
        if (strcmp(name, "CollectorsEdition") == 0) info.collectorsEdition = readBool(value);
        else if (strcmp(name, "ScreenWidth") == 0) info.screenWidth = readFloat(value, 0.0f);
        else if (strcmp(name, "ScreenHeight") == 0) info.screenHeight = readFloat(value, 0.0f);
        else if (strcmp(name, "WideScreen") == 0) info.wideScreen = readBool(value);
        else if (strcmp(name, "WideScreenWidth") == 0) info.wideScreenWidth = readFloat(value, 0.0f);
        else if (strcmp(name, "HDResolution") == 0) info.hdResolution = readBool(value);
        else if (strcmp(name, "iPhone") == 0) info.iPhone = readBool(value);
        else if (strcmp(name, "FontScale") == 0) info.fontScale = readFloat(value, -1.0f);
        else if (strcmp(name, "ForceEngineFonts") == 0) info.forceEngineFonts = readBool(value);
        else if (strcmp(name, "RuntimeSoundLoading") == 0) info.runtimeSoundLoading = readBool(value);
        else if (strcmp(name, "PortraitMode") == 0) info.portraitMode = readBool(value);
        else if (strcmp(name, "GameName") == 0) info.gameName = value;
        else if (strcmp(name, "SafeGameName") == 0) info.safeGameName = value;
        else if (strcmp(name, "GameVersion") == 0) info.gameVersion = value;
    }

    // The safe name becomes a folder level of the per-user state: anything else would put the
    // state somewhere else.
    if (!isSingleFolderLevel(info.safeGameName)) {
        KLog::error("Game", "SafeGameName '%s' is not a single folder name, using '%s'", info.safeGameName.c_str(),
                    GameInfo{}.safeGameName.c_str());
        // Only the name falls back; the other values read stay in force and the description still
        // counts as good.
        info.safeGameName = GameInfo{}.safeGameName;
    }
    return true;
}

void VyGame::computeScreenLayout() {
    // Reads the member wideScreen, not gameInfo.wideScreen, so the constructor copies the flag
    // before calling this. The offsets stay 0 until planWindow gives up wide screen.
    layout.visibleWidth = wideScreen ? gameInfo.wideScreenWidth : gameInfo.screenWidth;
    layout.visibleHeight = gameInfo.screenHeight;
    layout.wideScreenWidth = gameInfo.wideScreenWidth;
    layout.offsetX = 0.0f;
    layout.offsetY = 0.0f;
    // The description gives landscape sizes, so portrait swaps them: 1024 by 768 becomes 768 by
    // 1024. The swap comes before the centre is computed, which is then 384, 512.
    if (gameInfo.portraitMode) std::swap(layout.visibleWidth, layout.visibleHeight);
    layout.centreX = layout.visibleWidth * 0.5f;
    layout.centreY = layout.visibleHeight * 0.5f;
}
