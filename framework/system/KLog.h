#pragma once
// Typed log lines in the system's one format: "Subject: text" for information, with the severity
// suffix ", WARNING" or ", ERROR" for what went wrong. The severity is the function, so a line
// cannot carry a misspelt suffix. Lines go to KSystem::log (time stamp, standard error, the
// memory log) and read exactly like the ones written there by hand:
//
//     KLog::error("Resources", "kind %d is already registered", kind);
//     // 12:00:00: Resources: kind 7 is already registered, ERROR
//
// Any thread. The platform layer does not log.

#include <cstdarg>

enum class KLogSeverity { kInfo, kWarning, kError };

namespace KLog {

void info(const char *subject, const char *format, ...) __attribute__((format(printf, 2, 3)));
void warning(const char *subject, const char *format, ...) __attribute__((format(printf, 2, 3)));
void error(const char *subject, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same with a severity chosen at run time.
void write(KLogSeverity severity, const char *subject, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// "", ", WARNING" or ", ERROR".
const char *suffixOf(KLogSeverity severity);

}  // namespace KLog
