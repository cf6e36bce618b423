#include "framework/window/KWindowClass.h"

#include <cstdint>
#include <string>

#include "framework/system/KSystem.h"
#include "platform/os/OsInstance.h"

namespace {

constexpr char16_t kDefaultName[] = u"__kfw_default_wclass_";
char16_t g_name[KWindowClass::kMaxUnits + 1] = {};
bool g_gameClass = false;
std::string g_utf8;

}  // namespace

const char16_t *KWindowClass::name() { return g_gameClass ? g_name : kDefaultName; }

bool KWindowClass::isGameClass() { return g_gameClass; }

void KWindowClass::setFromFolderName(const char *gameFolderName) {
    if (!gameFolderName) gameFolderName = "";
    char16_t folder[256];
    int n = 0;
    for (; n < 255 && gameFolderName[n]; ++n)
        folder[n] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(gameFolderName[n])));
    folder[n] = 0;

    const char16_t prefix[] = u"__kfw_wclass_";
    const char16_t suffix[] = u"__";
    int length = 0;
    auto append = [&](const char16_t *text) {
        for (; *text && length < kMaxUnits; ++text) g_name[length++] = *text;
    };
    append(prefix);
    append(folder);
    append(suffix);
    g_name[length] = 0;
    g_gameClass = true;

    char utf8[KWindowClass::kMaxUnits * 3 + 1];
    KSystem::wideToUtf8(utf8, g_name, sizeof utf8);
    g_utf8 = utf8;
}

const char *KWindowClass::nameUtf8() {
    if (!g_gameClass) {
        char utf8[64];
        KSystem::wideToUtf8(utf8, kDefaultName, sizeof utf8);
        g_utf8 = utf8;
    }
    return g_utf8.c_str();
}

void KWindowClass::reset() {
    g_gameClass = false;
    g_name[0] = 0;
}

// The running copy of the game holds a lock named after the class name; a second copy finds it
// taken, asks the first to come to the front (and to restore itself when minimised) and ends.
bool KSystem::activateRunningInstance(const char *gameFolderName) {
    KWindowClass::setFromFolderName(gameFolderName);
    return OsInstance::activateRunning(KWindowClass::nameUtf8());
}
