#pragma once
// Static operating-system services of the framework: start-up, clock, file names under the data
// path, UTF-8/UTF-16 conversion, the application-data folder, URLs, dialogs, directory listing and
// the log. Internally everything is UTF-8 with '/' separators; UTF-16 text is char16_t.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class KSystem {
public:
    static constexpr int kPathSize = 260;
    static constexpr int kMemoryLogSize = 8192;
    static constexpr int kAlertMessageSize = 1024;
    static constexpr int kOsDescriptionSize = 256;

    using ListCallback = bool (*)(const char *name, bool isFolder, void *user);

    // The renderer the factories of pictures, batches and shaders build for: -1 until the
    // application sets it before it creates the window.
    static inline int rendererType = -1;

    // One-time start-up (system probe, timer, data path); later calls do nothing. Called
    // explicitly at the start of main.
    static void initialize();
    static void initTimer();
    // For a program that draws frames, after initialize: about `bytes` of heap memory faulted in
    // by a lowest-priority thread, so the first pictures and textures do not pay for fresh pages.
    static void warmHeap(size_t bytes);
    // Room for blocks of these sizes faulted in on the calling thread, where the heap will place
    // the next blocks of those sizes.
    static void faultInBlocks(const std::vector<size_t> &sizes);
    // What the game warms: more than the pictures and textures the opening scenes add to the heap
    // before any are given back, the loader's decoding included, since every thread shares the
    // heap (the demo's walkthrough: 56 MiB leaves its texture uploads no fresh pages to fault in;
    // 40 did not, and 28 or 42 gave the play a higher peak, the heap growing past them in small
    // pages).
    static constexpr size_t kWarmHeapBytes = 56u << 20;

    // Milliseconds since the timer started.
    static int getMilliseconds();

    // The full file name of a data file under the data path: one leading '/', ':' or '\\' of the
    // name is skipped, the result is "<data path>/<name>" with every '\\' turned into '/' (259
    // characters at most). Results go to `buffer` (260 chars) or, when it is null, to this
    // thread's scratch path.
    static const char *makeDataFilePath(const char *name, char *buffer = nullptr);
    // "<base>/<path>" after each leading "../" of the path has cut the last level off the base;
    // in this thread's scratch path.
    static const char *resolveRelativePath(const char *relativePath, const char *baseFolder);
    // The current folder at start-up, no trailing separator.
    static const char *getDataPath();

    // Conversions into caller buffers (sizes in units of the destination). Each line feed becomes
    // CR LF; the result is always NUL-terminated and the return value is the bytes written
    // including the terminator (0 when the destination has no room at all).
    static int utf8ToWide(char16_t *dest, const char *src, int destUnits);
    static int wideToUtf8(char *dest, const char16_t *src, int destBytes);

    // fopen() of a UTF-8 name; loose files are found whatever the case of the name. Null on failure.
    static FILE *openFileUtf8(const char *fileName, const char *mode);
    // The per-user application-data folder, created when missing (scratch path); the data path
    // and a separator when there is none.
    static const char *getUserDataFolder();

    // The user's documents folder, created when missing (scratch path); the data path when there
    // is none. Folder creation (one level; true when it exists afterwards) and file copy (true when
    // every byte was written) go with it.
    static const char *getDocumentsFolder();
    static bool createFolder(const char *path);
    static bool copyFile(const char *source, const char *destination);
    // Durable file replacement for saves: flush a written file to the disk, move a file onto a
    // name (replacing it in one step), delete a file (true when gone afterwards).
    static bool flushFileToDisk(FILE *file);
    static bool replaceFile(const char *source, const char *destination);
    static bool removeFile(const char *path);

    // Opens an http:, https: or mailto: URL, or a document of the game folder (a relative name
    // that leads to a regular file inside it which is no program), with the desktop's handler;
    // anything else is logged and refused.
    static void openUrl(const char *url);
    // Whether openUrl opens the URL (its scheme, in any case, is http, https or mailto, or it
    // names such a document).
    static bool isOpenableUrl(const char *url);
    // A warning box with one button; without a display the text goes to the log instead.
    static void showWarning(const char *caption, const char *text);
    // The alert box: shows alertMessage() with one button; 0 when it was closed or the button
    // pressed (also when there is no display to show it on).
    static int showAlert(const char *caption, const char *buttonText);
    static char *alertMessage();  // written by the caller of showAlert first
    static void beep();

    // Calls the callback for each entry of the folder ("." and ".." included) until it returns
    // false; nothing when the folder or the callback is null or the folder cannot be read.
    static void listDirectory(const char *folder, ListCallback callback, void *user);

    // Appends one time-stamped line "%02d:%02d:%02d: %s\n" to the log (and to standard error).
    static void log(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // The in-memory log (the first 8192 bytes of the run; not NUL-terminated).
    static int memoryLogSize();
    static const char *memoryLog();

    // Operating-system probe results: id 0 (no Windows version applies) and a description line.
    static int getOsId();
    static const char *getOsDescription();

    // Seam to the window layer: called with true before a modal box is shown and with false after
    // it closed, so that the game can leave full screen and show a hidden cursor for the box and
    // restore both afterwards. Null (the default) does nothing.
    using ModalHook = void (*)(bool entering);
    static void setModalHook(ModalHook hook);

    // Single-instance check, run before the window exists (defined with the window, in
    // framework/window): fixes the game's window class name from the game folder name and, when
    // another copy of the game runs, asks it to come to the front and returns true.
    static bool activateRunningInstance(const char *gameFolderName);
};
