#include "framework/window/KGame.h"

#include "framework/system/KLog.h"
#include "framework/window/KWindow.h"
#include "platform/os/OsFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct BuiltinString {
    const char *id;
    const char *text;
};

constexpr BuiltinString kBuiltinStrings[] = {
    {"BUILTIN_ERR_FILE", "Error opening file: %s"},
    {"BUILTIN_REPORT_CAPTION", "Crash report"},
    {"BUILTIN_ASSERTION", "Assertion failed at %s:%d"},
    {"BUILTIN_CRASH", "Exception 0x%08x (%s)"},
    {"BUILTIN_CRASH_PARAM", "Exception data: 0x%08x"},
    {"BUILTIN_REPORT_BODY", "OS: %s\nRenderer: %s\n\nStack trace:"},
    {"BUILTIN_REPORT_SEND", "Report to developer"},
    {"BUILTIN_REPORT_QUIT", "Quit"},
    {"BUILTIN_REPORT_EMAIL_SUBJECT", "%s crash report"},
};

// Copies `text` into the buffer with its first "%s" replaced by `value` and "%%" read as "%";
// truncated to size - 1 bytes and terminated. The text may come from a game's own table, so it
// is never used as a printf format.
void formatOneString(char *out, size_t size, const char *text, const char *value) {
    size_t used = 0;
    bool substituted = false;
    auto put = [&](char c) {
        if (used + 1 < size) out[used++] = c;
    };
    for (const char *c = text; *c; ++c) {
        if (c[0] == '%' && c[1] == 's' && !substituted) {
            for (const char *v = value; *v; ++v) put(*v);
            substituted = true;
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            put('%');
            ++c;
        } else {
            put(*c);
        }
    }
    out[used] = 0;
}

// A name from the game's data that becomes one folder level. Anything that is not exactly one
// level (separators, "..", control characters) would put the state elsewhere; such a name keeps
// its other characters with the offending ones replaced by '_'.
std::string folderLevel(const char *name) {
    if (name == nullptr) name = "";
    if (OsFiles::isSingleComponent(name)) return name;
    std::string safe(name);
    for (char &c : safe) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..") safe = "_";
    KLog::error("Game", "folder name '%s' is not a single folder name, using '%s'", name, safe.c_str());
    return safe;
}

void appendBounded(char *path, size_t size, const std::string &text) {
    size_t used = strlen(path);
    for (size_t i = 0; i < text.size() && used + 1 < size; ++i) path[used++] = text[i];
    path[used] = 0;
}

}  // namespace

KGame::KGame() : window(nullptr), statePath{}, spareBuffers{}, timeAccumulator(0), lastFrameTime(0), tickCount(0) {}

KGame::~KGame() {
    delete window;
    window = nullptr;
    freeBuffers();
}

const char *KGame::getBuiltinString(const char *id) {
    if (id != nullptr) {
        for (const BuiltinString &entry : kBuiltinStrings) {
            if (strcmp(entry.id, id) == 0) return entry.text;
        }
    }
    KLog::info("Game", "unknown built-in string ID '%s'", id != nullptr ? id : "");
    return nullptr;
}

void KGame::fatalFileError(const char *path) {
    if (path == nullptr) path = "";
    const char *text = getBuiltinString("BUILTIN_ERR_FILE");
    formatOneString(KSystem::alertMessage(), KSystem::kAlertMessageSize, text ? text : "%s", path);
    KLog::info("Game", "error opening file: %s", path);
    const char *quit = getBuiltinString("BUILTIN_REPORT_QUIT");
    KSystem::showAlert(getWindowTitle(), quit ? quit : "Quit");
    fflush(stderr);
    exit(EXIT_FAILURE);
}

void KGame::createStateFolder() {
    statePath[0] = 0;
    appendBounded(statePath, sizeof statePath, KSystem::getUserDataFolder());
    size_t length = strlen(statePath);
    if (length > 1 && statePath[length - 1] == '/') statePath[length - 1] = 0;
    appendBounded(statePath, sizeof statePath, "/" + folderLevel(getCompanyFolderName()));
    OsFiles::createFolder(statePath);  // failure (already there, or not creatable) is not reported
    appendBounded(statePath, sizeof statePath, "/" + folderLevel(getGameFolderName()));
    OsFiles::createFolder(statePath);
    KLog::info("Game", "state path is %s", statePath);
}

void KGame::updateTiming() {
    if (window == nullptr) return;
    window->processEvents();
    lastFrameTime = window->getFrameTime();
    tickCount = takeTicks(timeAccumulator, lastFrameTime);
}

int KGame::takeTicks(double &timeAccumulator, double frameTime) {
    timeAccumulator -= frameTime;
    if (timeAccumulator < -kMaxOwedMilliseconds) timeAccumulator = -kMaxOwedMilliseconds;
    if (timeAccumulator >= 0) return 0;
    int ticks = static_cast<int>(-timeAccumulator * 0.1);
    timeAccumulator += ticks * kTickMilliseconds;
    return ticks;
}

void KGame::freeBuffers() {
    for (void *&buffer : spareBuffers) {
        free(buffer);
        buffer = nullptr;
    }
}
