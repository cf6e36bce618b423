#pragma once
// The running system and other programs: a description of the operating system and opening URLs
// with the desktop's handler.

#include <cstddef>

class OsProcess {
public:
    // Sets the C library's allocator for a program that draws frames: freed memory stays with the
    // process up to a generous amount instead of going back to the system at each free (and being
    // faulted in again by the next allocation), and blocks below 16 MiB come from the heap rather than
    // from their own mappings. Call once at start-up, before other threads run.
    static void tuneAllocator();

    // A one-line description of the running system, e.g. "Linux 6.1.0-18-amd64 (x86_64)".
    static bool systemDescription(char *out, size_t outSize);

    // True for the URLs that may be handed to the desktop: those starting with "http:", "https:" or
    // "mailto:" (scheme in any case).
    static bool isOpenableUrl(const char *url);

    // Starts "xdg-open" (found through PATH) with the URL as its one argument; no shell is involved,
    // so no character of the URL is interpreted. Refuses (false) URLs that isOpenableUrl rejects and
    // reports false when the program cannot be started. With waitForExit the call returns when the
    // opener has ended, true only when it ended with status 0; otherwise the opener is left running
    // and reaped in the background.
    static bool openUrl(const char *url, bool waitForExit = false);
};
