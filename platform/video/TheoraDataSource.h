#pragma once
// Where a clip reads its file from. The engine implements this over its archive chain, so movies
// inside data packs play like loose files.
//
// Threads: a clip calls its source from the thread that creates the clip and afterwards from the
// player's worker threads, never from two threads at once. The source must not rely on the calling
// thread: an implementation that shares state with other readers (the engine's archive chain) takes
// its file-access lock around each call.

#include <cstdint>
#include <string>

class TheoraDataSource {
public:
    virtual ~TheoraDataSource();

    // Reads up to `count` bytes at the current position into `buffer`; answers the number of bytes
    // the position advanced, 0 at the end of the file.
    virtual int read(void *buffer, int count) = 0;

    // The text that names the source in log lines.
    virtual std::string name() const = 0;

    // Absolute position from the start of the file.
    virtual void seek(uint64_t position) = 0;

    // Size of the whole file in bytes.
    virtual uint64_t size() = 0;

    // The current position.
    virtual uint64_t tell() = 0;
};
