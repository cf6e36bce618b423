#pragma once
// The running system and other programs: a description of the operating system and opening URLs
// and the game's documents with the desktop's handler.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class OsProcess {
public:
    // Sets the C library's allocator for a program that draws frames: freed memory stays with the
    // process up to a generous amount instead of going back to the system at each free (and being
    // faulted in again by the next allocation), blocks below 32 MiB (a picture of 2048 x 2048 and
    // its device copy among them) come from the heap rather than from their own mappings, and all
    // threads share that one heap. Call once at start-up, before
    // other threads run.
    static void tuneAllocator();

    // Faults in about `bytes` of the heap ahead of need without holding up the calling thread: the
    // heap grows by that much here and keeps it as free memory, which a thread at the lowest
    // priority has faulted in before it calls whenWarm (when given; at once when nothing could be
    // warmed). Memory touched for the first time is slow to fault in on some virtual machines (a
    // 3 MiB texture took 13 ms); memory the process already holds is not. The heap grows no larger
    // for it than what the program holds at a time, if that is more. Call after tuneAllocator, from
    // the thread that will draw.
    static void warmHeap(size_t bytes, std::function<void()> whenWarm = nullptr);
    // The same on the calling thread, which it holds up until the pages are in: for a thread that
    // works ahead of the one that will take the memory (the next blocks carved from the heap's top
    // find their pages there). Safe while other threads take and give back blocks.
    static void faultInHeapTop(size_t bytes);
    // The same for blocks of these sizes, taken and given straight back: wherever the heap places
    // them (in room it holds or at its top), the next blocks of those sizes take those places, and
    // find their pages in.
    static void faultInBlocks(const std::vector<size_t> &sizes);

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

    // A document of the game folder (the current folder) that a link names: a relative name ("\"
    // read as "/", found whatever the case of its letters) without a ".." component, that leads,
    // symbolic links followed, to a regular file inside the game folder that nobody may execute.
    // Its full path with every link resolved; otherwise false, with why it is refused (a phrase
    // for the log).
    static bool findDocument(const char *name, std::string &path, const char *&why);
    // Starts the desktop's opener, as openUrl does, with the full path of the document findDocument
    // finds for the name; false when it finds none or the opener cannot be started.
    static bool openDocument(const char *name, bool waitForExit = false);
};
