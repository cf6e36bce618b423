#include "framework/system/KSystem.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

// Start-up skeleton: the log and the clock. The remaining services are filled in with the
// operating-system layer.

namespace {

std::mutex g_logLock;
char g_memoryLog[KSystem::kMemoryLogSize];
int g_memoryLogUsed = 0;

bool g_started = false;
std::chrono::steady_clock::time_point g_timerStart;
bool g_timerStarted = false;

}  // namespace

void KSystem::initialize() {
    if (g_started) return;
    g_started = true;
    initTimer();
}

bool KSystem::isInitialized() { return g_started; }

void KSystem::initTimer() {
    if (g_timerStarted) return;
    g_timerStarted = true;
    g_timerStart = std::chrono::steady_clock::now();
}

int KSystem::getMilliseconds() {
    auto elapsed = std::chrono::steady_clock::now() - g_timerStart;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void KSystem::log(const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char line[2060];
    int length = snprintf(line, sizeof line, "%02d:%02d:%02d: %s\n", local.tm_hour, local.tm_min,
                          local.tm_sec, text);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;

    std::lock_guard<std::mutex> lock(g_logLock);
    int room = kMemoryLogSize - g_memoryLogUsed;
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

const char *KSystem::memoryLog() { return g_memoryLog; }
