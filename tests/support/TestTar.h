/*
 * Builds tar bytes in memory, so a test can make regular archives or headers that contradict their
 * data. The calls for files, folders and long names fill a Header and pass it to add, which
 * appends a 512-byte header block and the padded data to one buffer. Call order is archive order,
 * and end goes last, before the bytes are read or saved.
 */
#pragma once
// A ustar archive written block by block, with control over every header field the reader looks
// at (long names, the prefix field, GNU magic, entry types).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/TestFiles.h"

// A ustar archive built block by block.
class TarWriter {
public:
    struct Header {
        explicit Header(std::string headerName) : name(std::move(headerName)) {}
        std::string name;
        std::string sizeText;  // octal size field as written (empty: from the data)
        char type = '0';
        std::string prefix;
        bool gnuMagic = false;  // "ustar  " instead of "ustar\0" "00"
        long long mtime = 1700000000;
    };

    void add(const Header &header, const std::string &data) {
        char block[512] = {};
        memcpy(block, header.name.data(), std::min<size_t>(header.name.size(), 100));
        snprintf(block + 100, 8, "%07o", 0644);
        snprintf(block + 108, 8, "%07o", 0);
        snprintf(block + 116, 8, "%07o", 0);
        // A given size text is copied as it stands, while the data below is still written and
        // padded by its real length, so the two may differ.
        if (header.sizeText.empty()) {
            snprintf(block + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
        } else {
            memcpy(block + 124, header.sizeText.data(), std::min<size_t>(header.sizeText.size(), 12));
        }
        snprintf(block + 136, 12, "%011llo", static_cast<unsigned long long>(header.mtime));
        block[156] = header.type;
        if (header.gnuMagic) {
            memcpy(block + 257, "ustar  ", 8);
        } else {
            memcpy(block + 257, "ustar", 6);
            memcpy(block + 263, "00", 2);
        }
        memcpy(block + 345, header.prefix.data(), std::min<size_t>(header.prefix.size(), 155));
        // The checksum is taken with its own field filled with blanks, so this must follow the
        // writing of every other field.
        memset(block + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : block) sum += c;
        snprintf(block + 148, 8, "%06o", sum);
        m_bytes.append(block, sizeof block);
        m_bytes += data;
        // Pads to a whole block: 700 bytes get 324 zeros, and 512 bytes get none because of the
        // outer modulo.
        m_bytes.append((512 - data.size() % 512) % 512, '\0');
    }

    void file(const std::string &name, const std::string &data) { add(Header(name), data); }
    void folder(const std::string &name) {
        Header header(name);
        header.type = '5';
        add(header, "");
    }
    void longName(const std::string &name) {
        Header header("././@LongLink");
        header.type = 'L';
        // The terminating null is part of the data and its size. Call this just before adding the
        // entry that the name belongs to.
        add(header, name + '\0');
    }
    void raw(const std::string &bytes) { m_bytes += bytes; }
    void end() { m_bytes.append(1024, '\0'); }

    const std::string &bytes() const { return m_bytes; }
    void save(const std::string &path) const { writeFile(path, m_bytes); }

private:
    std::string m_bytes;
};
