#pragma once
// The video player's view of one movie file, read through the framework's archive chain, so that
// movies inside the data packs play like loose files.
//
// Threads: the player calls a source from the thread that creates the clip and afterwards from
// its worker threads, one at a time. Every call takes the file-access lock, because the content
// loader and the sound refill thread read through the same chain.

#include "platform/video/TheoraDataSource.h"

#include <cstdint>
#include <string>

class KResourceFile;

class VyTheoraFrameworkDataSource : public TheoraDataSource {
public:
    // path: the data file name the source stands for ("data/movies/intro.ogv").
    explicit VyTheoraFrameworkDataSource(const char *path);
    ~VyTheoraFrameworkDataSource() override;
    VyTheoraFrameworkDataSource(const VyTheoraFrameworkDataSource &) = delete;
    VyTheoraFrameworkDataSource &operator=(const VyTheoraFrameworkDataSource &) = delete;

    // Opens the path, resolved under the data folder, as a stream of the archive chain and takes
    // the file's size from the chain's file information (0 when that lookup fails). False when
    // the file cannot be opened.
    bool open();
    bool isOpen() const { return m_file != nullptr; }

    // Reads up to count bytes at the current position; answers the bytes the position advanced,
    // never more than the stored size leaves from the position before the read (0 at or past it,
    // and 0 without an open file).
    int read(void *buffer, int count) override;
    // The path the source was made with (the player logs it).
    std::string name() const override { return m_name; }
    // Absolute position from the start of the file; nothing without an open file.
    void seek(uint64_t position) override;
    uint64_t size() override { return m_size; }
    // The current position; 0 without an open file.
    uint64_t tell() override;

    const char *path() const { return m_path.c_str(); }

private:
    KResourceFile *m_file = nullptr;  // owned
    std::string m_path;
    std::string m_name;
    uint32_t m_size = 0;
};
