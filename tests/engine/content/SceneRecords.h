/*
 * Appends codes, integers, floats and strings to one byte vector in call order, each padded to a
 * multiple of four bytes and with numbers little-endian, and returns itself so that a stream can
 * be chained.
 */
#pragma once
// Builds record streams by hand, as a compiled scene file holds them, for the content tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SceneRecords {
public:
    SceneRecords &record(char code, int alternative = 0) {
        word(static_cast<uint8_t>(code));
        word(static_cast<uint32_t>(alternative));
        return *this;
    }
    SceneRecords &i(int32_t value) {
        word(static_cast<uint32_t>(value));
        return *this;
    }
    SceneRecords &f(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        word(bits);
        return *this;
    }
    SceneRecords &s(const std::string &text) {
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Length byte, text and at least one zero fill whole words: "ab" takes 4 bytes, "abc" 8.
        // The single length byte allows at most 255 characters.
        const size_t padded = (text.size() + 2 + 3) & ~size_t{3};
        bytes.insert(bytes.end(), padded - 1 - text.size(), 0);
        return *this;
    }

    std::string str() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;

private:
    void word(uint32_t value) {
        for (int k = 0; k < 4; k++) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
};
