#pragma once
// Static operating-system services of the framework: start-up, clock, file names under the data
// path, UTF-8/UTF-16 conversion, the application-data folder, URLs, dialogs, directory listing and
// the log. Internally everything is UTF-8; UTF-16 text is char16_t.

#include <cstdint>
#include <cstdio>

class KSystem {
public:
    static constexpr int kPathSize = 260;
    static constexpr int kMemoryLogSize = 8192;
    static constexpr int kAlertMessageSize = 1024;

    using ListCallback = bool (*)(const char *name, bool isFolder, void *user);

    // One-time start-up; later calls do nothing. Called explicitly at the start of main.
    static void initialize();
    static void initTimer();
    static bool isInitialized();

    // Milliseconds since the timer started.
    static int getMilliseconds();

    // The full file name of a data file under the data path. Results go to `buffer` (260 chars)
    // or, when it is null, to this thread's scratch path.
    static const char *makeDataFilePath(const char *name, char *buffer = nullptr);
    static const char *resolveRelativePath(const char *relativePath, const char *baseFolder);
    static const char *getDataPath();

    // Conversions into caller buffers; the results are the bytes written including the terminator.
    static int utf8ToWide(char16_t *dest, const char *src, int destUnits);
    static int wideToUtf8(char *dest, const char16_t *src, int destBytes);

    static FILE *openFileUtf8(const char *fileName, const char *mode);
    static const char *getUserDataFolder();

    static void openUrl(const char *url);
    static void showWarning(const char *caption, const char *text);
    static int showAlert(const char *caption, const char *buttonText);
    static char *alertMessage();  // written by the caller of showAlert first
    static void beep();

    static void listDirectory(const char *folder, ListCallback callback, void *user);

    // Appends one time-stamped line "%02d:%02d:%02d: %s\n" to the log.
    static void log(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // The in-memory log (the first 8192 bytes of the run; not NUL-terminated).
    static int memoryLogSize();
    static const char *memoryLog();

    // Operating-system probe results.
    static int getOsId();
    static const char *getOsDescription();
};
