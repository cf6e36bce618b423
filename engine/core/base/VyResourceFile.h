#pragma once
// An in-memory copy of one whole data file, read through the archive chain (mounted packs first,
// then the game folder). The data is followed by a NUL, so a text file is one C string.
// Derived readers (the scene-file loader) walk it with position.

#include <memory>

class VyResourceFile {
public:
    VyResourceFile() = default;
    VyResourceFile(const VyResourceFile &) = delete;
    VyResourceFile &operator=(const VyResourceFile &) = delete;
    ~VyResourceFile();

    // Reads the data file name (relative to the data folder) whole, under the file-access lock.
    // False when it cannot be opened; a file whose size cannot be obtained reads as empty.
    bool readFile(const char *name);

    // Frees the data; size and position 0.
    void release();

    int size = 0;
    int position = 0;
    char *data = nullptr;  // size + 1 bytes, data[size] == 0; owned
};
