/*
 * Gives the framework its operating-system services by putting the platform layer's clock, files,
 * dialogs and processes behind one static class. Path functions fix the data path on first use,
 * join names under it and, when no buffer is given, answer in one scratch buffer per thread, so
 * the next such call on that thread overwrites the result. The timer and the data path are each
 * set once, by initialize or by whichever call needs them first. Messages pass through log, which
 * writes them to standard error and keeps the start of the run in memory under one lock. Dialogs
 * tell the window layer before and after they show, and fall back to the log.
 */
#include "framework/system/KSystem.h"

#include "framework/system/KTextEncoding.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsProcess.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the memory log and its fill count, and keeps lines on standard error whole. It is not
// recursive, so nothing may call log while holding it.
std::mutex g_logLock;
// Filled from front to back without wrapping, so bytes below g_memoryLogUsed do not change once
// written.
char g_memoryLog[KSystem::kMemoryLogSize];
int g_memoryLogUsed = 0;

std::atomic<bool> g_started{false};
// log runs inside this once-block, so it must take its time stamp without calling initTimer or
// getMilliseconds, or the first call would wait on itself.
std::once_flag g_timerOnce;
uint64_t g_timerStart = 0;

std::once_flag g_dataPathOnce;
char g_dataPath[KSystem::kPathSize];

char g_osDescription[KSystem::kOsDescriptionSize];
char g_alertMessage[KSystem::kAlertMessageSize];
std::atomic<KSystem::ModalHook> g_modalHook{nullptr};

// Result buffer of the path operations that are given no buffer of their own.
thread_local char t_scratchPath[KSystem::kPathSize];

// Copies at most size - 1 bytes and terminates; data separators ('\\') become '/'.
void copyPath(char *dest, const char *src, size_t size) {
    // size must be at least 1. With size 4, "a\bcd" becomes "a/b".
    size_t i = 0;
    for (; src[i] != 0 && i + 1 < size; ++i) dest[i] = src[i] == '\\' ? '/' : src[i];
    dest[i] = 0;
}

// "<first>/<second>" into a path buffer, truncated to size - 1 bytes and terminated.
void joinPath(char *out, size_t size, const char *first, const char *second) {
    // Parts are read while out is being written, so neither may lie inside out.
    size_t used = 0;
    for (const char *part : {first, "/", second}) {
        for (; *part != 0 && used + 1 < size; ++part) out[used++] = *part;
    }
    out[used] = 0;
}

// The current directory is read once; changing it later does not move the data path.
void fixDataPath() {
    std::call_once(g_dataPathOnce, [] {
        if (!OsFiles::currentDirectory(g_dataPath, sizeof g_dataPath)) {
            // Too long for a path buffer (or gone): every data name stays relative to it all the same.
            strcpy(g_dataPath, ".");
        }
        size_t length = strlen(g_dataPath);
        // The length test keeps a root path "/" from becoming empty.
        if (length > 1 && g_dataPath[length - 1] == '/') g_dataPath[length - 1] = 0;
    });
}

// Brackets a modal box with the hook calls. The hook is read once, so the closing call reaches the
// same function as the opening one even if setModalHook runs while the box is open.
class ModalScope {
public:
    ModalScope() : hook_(g_modalHook.load()) {
        if (hook_) hook_(true);
    }
    ~ModalScope() {
        if (hook_) hook_(false);
    }

private:
    KSystem::ModalHook hook_;
};

}  // namespace

void KSystem::initialize() {
    // The exchange lets exactly one caller through, even when several threads arrive together.
    if (g_started.exchange(true)) return;
    OsProcess::tuneAllocator();

    OsProcess::systemDescription(g_osDescription, sizeof g_osDescription);
    log("System: running on %s", g_osDescription);
    initTimer();
    fixDataPath();
    log("System: data path is %s", g_dataPath);
}

void KSystem::warmHeap(size_t bytes) { OsProcess::warmHeap(bytes); }

void KSystem::faultInBlocks(const std::vector<size_t> &sizes) { OsProcess::faultInBlocks(sizes); }

void KSystem::initTimer() {
    std::call_once(g_timerOnce, [] {
        g_timerStart = OsClock::monotonicNanoseconds();
        log("System: using high-performance counter");
    });
}

int KSystem::getMilliseconds() {
    initTimer();
    // Whole milliseconds, rounded down: 2,999,999 ns gives 2.
    return static_cast<int>((OsClock::monotonicNanoseconds() - g_timerStart) / 1000000u);
}

const char *KSystem::makeDataFilePath(const char *name, char *buffer) {
    fixDataPath();
    char *out = buffer != nullptr ? buffer : t_scratchPath;
    if (name == nullptr) name = "";
    // Without this skip, joinPath's own separator would double the leading one: ":music\a.ogg"
    // becomes "<data path>/music/a.ogg".
    if (name[0] == '/' || name[0] == ':' || name[0] == '\\') ++name;
    joinPath(out, kPathSize, g_dataPath, name);
    for (char *c = out; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    return out;
}

const char *KSystem::resolveRelativePath(const char *relativePath, const char *baseFolder) {
    char base[kPathSize];
    char relative[kPathSize];
    // Both inputs are copied before anything is written, because either may point into the scratch
    // path that receives the result.
    copyPath(base, baseFolder != nullptr ? baseFolder : "", sizeof base);
    copyPath(relative, relativePath != nullptr ? relativePath : "", sizeof relative);

    const char *rest = relative;
    // "/game/data" with "../x.png" gives "/game/x.png". A base with no slash left stays as it is,
    // so "a/b" with "../../../c" gives "a/c". The base should come without a trailing slash, which
    // would otherwise count as the level to cut.
    while (strncmp(rest, "../", 3) == 0) {
        if (char *slash = strrchr(base, '/')) *slash = 0;
        rest += 3;
    }
    joinPath(t_scratchPath, kPathSize, base, rest);
    return t_scratchPath;
}

const char *KSystem::getDataPath() {
    fixDataPath();
    return g_dataPath;
}

int KSystem::utf8ToWide(char16_t *dest, const char *src, int destUnits) {
    if (dest == nullptr || destUnits <= 0) return 0;
    int written = 0;
    if (src != nullptr) {
        int position = 0;
        // Stopping two units short leaves room for a CR LF or a surrogate pair and the terminator.
        while (written < destUnits - 2) {
            uint32_t c = KTextEncoding::decodeChar(KTextEncoding::kEncodingUtf8, src, position);
            if (c == 0) break;
            if (c == '\n') {
                dest[written++] = u'\r';
                dest[written++] = u'\n';
            } else if (c > 0xFFFF) {
                KTextEncoding::encodeChar(dest, written, c, KTextEncoding::kEncodingUtf16);
            } else {
                dest[written++] = static_cast<char16_t>(c);
            }
        }
    }
    dest[written] = 0;
    // Bytes, not units: "a\n" becomes three units plus the terminator, so 8.
    return (written + 1) * 2;
}

int KSystem::wideToUtf8(char *dest, const char16_t *src, int destBytes) {
    if (dest == nullptr || destBytes <= 0) return 0;
    int used = 0;
    if (src != nullptr) {
        for (int i = 0; src[i] != 0 && used < destBytes - 2;) {
            uint32_t c = src[i++];
            // Looking at src[i] after the increment stays in bounds: the unit before it was not
            // zero, so at worst this is the terminator.
            if (c >= 0xD800 && c <= 0xDBFF && src[i] >= 0xDC00 && src[i] <= 0xDFFF) {
                // Ten bits come from each half: D83D DE00 gives 0xF400 | 0x200, plus 0x10000,
                // which is 0x1F600.
                c = (((c - 0xD800) << 10) | (src[i] - 0xDC00)) + 0x10000;
                ++i;
            }
            // Each character is built here first, so one that does not fit is left out whole. With
            // destBytes 5, "ab" followed by a three-byte character stops at "ab" and returns 3.
            char bytes[4];
            int length = 0;
            if (c == '\n') {
                bytes[length++] = '\r';
                bytes[length++] = '\n';
            } else {
                KTextEncoding::encodeChar(bytes, length, c, KTextEncoding::kEncodingUtf8);
            }
            if (used + length > destBytes - 1) break;  // would not fit before the terminator
            memcpy(dest + used, bytes, length);
            used += length;
        }
    }
    dest[used] = 0;
    return used + 1;
}

FILE *KSystem::openFileUtf8(const char *fileName, const char *mode) { return OsFiles::openFile(fileName, mode); }

const char *KSystem::getUserDataFolder() {
    // The empty name makes the fallback end in a separator, unlike the one in getDocumentsFolder.
    if (!OsFiles::userDataFolder(t_scratchPath, sizeof t_scratchPath)) makeDataFilePath("", t_scratchPath);
    return t_scratchPath;
}

const char *KSystem::getDocumentsFolder() {
    if (!OsFiles::documentsFolder(t_scratchPath, sizeof t_scratchPath)) {
        fixDataPath();
        copyPath(t_scratchPath, g_dataPath, sizeof t_scratchPath);
    }
    return t_scratchPath;
}

bool KSystem::createFolder(const char *path) { return OsFiles::createFolder(path); }

bool KSystem::copyFile(const char *source, const char *destination) { return OsFiles::copyFile(source, destination); }
bool KSystem::flushFileToDisk(FILE *file) { return OsFiles::flushToDisk(file); }
bool KSystem::replaceFile(const char *source, const char *destination) {
    return OsFiles::replaceFile(source, destination);
}
bool KSystem::removeFile(const char *path) { return OsFiles::removeFile(path); }

bool KSystem::isOpenableUrl(const char *url) {
    std::string path;
    const char *why = nullptr;
    // The path and the reason are only needed to call findDocument; the answer is whether either
    // check accepts the URL.
    return OsProcess::isOpenableUrl(url) || OsProcess::findDocument(url, path, why);
}

void KSystem::openUrl(const char *url) {
    if (url == nullptr) return;
    if (OsProcess::isOpenableUrl(url)) {
        if (!OsProcess::openUrl(url)) log("System: cannot start xdg-open for '%s', ERROR", url);
        return;
    }
    // Not a web or mail address: a document of the game folder, or nothing.
    std::string path;
    const char *why = "";
    if (!OsProcess::findDocument(url, path, why)) {
        log("System: not opening '%s': %s, WARNING", url, why);
        return;
    }
    if (!OsProcess::openDocument(url)) log("System: cannot start xdg-open for '%s', ERROR", url);
}

void KSystem::showWarning(const char *caption, const char *text) {
    if (caption == nullptr) caption = "";
    if (text == nullptr) text = "";
    bool shown = false;
    if (OsDialogs::hasDisplay()) {
        // The scope ends with this block, so the hook has been told the box closed before any
        // fallback line is logged.
        ModalScope scope;
        shown = OsDialogs::showMessageBox(caption, text);
    }
    if (!shown) log("System: %s: %s, WARNING", caption, text);
}

int KSystem::showAlert(const char *caption, const char *buttonText) {
    if (caption == nullptr) caption = "";
    bool shown = false;
    if (OsDialogs::hasDisplay()) {
        ModalScope scope;
        beep();
        // The message is read from the shared buffer, which must stay unchanged until the box
        // closes.
        shown = OsDialogs::showMessageBox(caption, g_alertMessage, buttonText);
    }
    if (!shown) log("System: %s: %s", caption, g_alertMessage);
    return 0;
}

char *KSystem::alertMessage() { return g_alertMessage; }

void KSystem::beep() { OsDialogs::beep(); }

void KSystem::listDirectory(const char *folder, ListCallback callback, void *user) {
    if (folder == nullptr || callback == nullptr) return;
    char resolved[kPathSize];
    // When no resolved name is found, the folder is listed under the name as given.
    if (!OsFiles::resolvePathCase(folder, resolved, sizeof resolved)) {
        OsFiles::listDirectory(folder, callback, user);
        return;
    }
    OsFiles::listDirectory(resolved, callback, user);
}

void KSystem::log(const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    OsClock::TimeOfDay now = OsClock::localTimeOfDay();
    // Room for the longest line: 10 characters of time stamp, 2047 of text, the newline and the
    // terminator make 2059, so a truncated message still ends its line.
    char line[2060];
    int length = snprintf(line, sizeof line, "%02d:%02d:%02d: %s\n", now.hour, now.minute, now.second, text);
    if (length < 0) return;
    // snprintf returns the length it wanted, not what it stored, so it is capped before being used
    // as a byte count.
    if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;

    std::lock_guard<std::mutex> lock(g_logLock);
    int room = kMemoryLogSize - g_memoryLogUsed;
    // The line that reaches the end is cut: with 8190 bytes used, only 2 more are kept. Later
    // lines go to standard error alone.
    int copied = length < room ? length : room;
    if (copied > 0) {
        memcpy(g_memoryLog + g_memoryLogUsed, line, copied);
        g_memoryLogUsed += copied;
    }
    fwrite(line, 1, length, stderr);
}

int KSystem::memoryLogSize() {
    std::lock_guard<std::mutex> lock(g_logLock);
    return g_memoryLogUsed;
}

// Use memoryLogSize as the length when reading this, since no terminator is stored.
const char *KSystem::memoryLog() { return g_memoryLog; }

int KSystem::getOsId() { return 0; }

const char *KSystem::getOsDescription() { return g_osDescription; }

void KSystem::setModalHook(ModalHook hook) { g_modalHook = hook; }
