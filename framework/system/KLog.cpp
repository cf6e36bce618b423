/*
 * Builds one log line from a subject, a printf-style text and a severity, and passes it to
 * KSystem::log. The three variadic functions only unpack their arguments and fix the severity;
 * write does the formatting for them all.
 */
#include "framework/system/KLog.h"

#include <cstdio>
#include <cstring>

#include "framework/system/KSystem.h"

namespace KLog {

const char *suffixOf(KLogSeverity severity) {
    switch (severity) {
        case KLogSeverity::kWarning: return ", WARNING";
        case KLogSeverity::kError: return ", ERROR";
        default: return "";
    }
}

void write(KLogSeverity severity, const char *subject, const char *format, va_list args) {
    // KSystem::log keeps 2047 characters of a line: a longer text is cut so that the subject and
    // the suffix stay whole.
    constexpr size_t kLineSize = 2048;
    if (!subject) subject = "";
    const char *suffix = suffixOf(severity);
    const size_t frame = strlen(subject) + 2 + strlen(suffix);
    char text[kLineSize];
    // For "Sound" and ", ERROR" the frame is 5 + 2 + 7 = 14, so text gets 2034 bytes with its
    // terminator and the line is at most 2047 characters. When the subject alone fills the line,
    // room for the terminator remains and the text is empty.
    const size_t room = frame < kLineSize - 1 ? kLineSize - frame : 1;
    vsnprintf(text, room, format ? format : "", args);
    KSystem::log("%s: %s%s", subject, text, suffix);
}

void info(const char *subject, const char *format, ...) {
    va_list args;
    va_start(args, format);
    write(KLogSeverity::kInfo, subject, format, args);
    va_end(args);
}

void warning(const char *subject, const char *format, ...) {
    va_list args;
    va_start(args, format);
    write(KLogSeverity::kWarning, subject, format, args);
    va_end(args);
}

void error(const char *subject, const char *format, ...) {
    va_list args;
    va_start(args, format);
    write(KLogSeverity::kError, subject, format, args);
    va_end(args);
}

}  // namespace KLog
