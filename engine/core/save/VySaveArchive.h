#pragma once
// The reader/writer of every save file. One serialize routine per object serves both directions:
// it calls the archive's operations with references to its fields, and the archive writes them or
// overwrites them with what it reads (isWriting says which).
//
// File: a header (word A, word B = A, the version), then one chunk per operation call. A chunk is
// n data bytes (0..65535), scrambled by a byte stream keyed on the chunk's file offset, and one
// check byte. Integers are little-endian. A save is built in memory first (beginWrite), and only
// then handed to the file sequence (VySaveFile) that replaces the file on disk; a load reads the
// whole file into memory (openForRead, openFromBytes) and takes chunks from there.
//
// References (elements, scenes, items, sounds, script functions, ...) and arrays are stored by
// name; only the layers above know those objects, so their payloads go through the observing
// VySaveValueCodec the owner sets. Without a codec such values fail the call.
//
// Owns its buffers. Main thread; one archive is used by one thread at a time.

#include "engine/core/base/ZValue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VySaveArchive;

// The scrambling constants of the format. Any choice reads what the same choice wrote; the
// defaults are what this program's saves use.
struct VySaveScrambleKey {
    uint32_t multiplier = 0x2C9277B5u;
    uint32_t addend = 0xAC564B05u;
    int shift = 3;  // of the rotation amount, 1..7
};

// Writes and reads the payload of the values the base layer cannot name: references (types 4-11)
// and arrays (14). The value's type is set before the call; a loading codec fills the payload.
// A loading array value still points at the array it held before (null when it held none): the
// codec reads into that one or replaces it.
class VySaveValueCodec {
public:
    virtual ~VySaveValueCodec() = default;
    virtual bool serializePayload(VySaveArchive &archive, ZValue &value) = 0;
};

class VySaveArchive {
public:
    static constexpr int32_t kVersion = 37;
    static constexpr int kMaxChunk = 65535;
    static constexpr int kHeaderSize = 15;

    explicit VySaveArchive(const VySaveScrambleKey &key = VySaveScrambleKey());
    VySaveArchive(const VySaveArchive &) = delete;
    VySaveArchive &operator=(const VySaveArchive &) = delete;

    // Reading: the whole file, or bytes given; true when the header reads and its two words agree.
    // On false nothing is open.
    bool openForRead(const char *path);
    bool openFromBytes(const uint8_t *bytes, size_t size);
    // Writing: starts the memory buffer with a new header (a random word twice, the version).
    // The game writes kVersion; tests and tools write the files of older versions.
    bool beginWrite(int32_t version = kVersion);
    // The bytes of a save begun with beginWrite, to hand to VySaveFile.
    const std::vector<uint8_t> &bytes() const { return m_buffer; }
    // Ends reading or writing; the archive is idle again.
    void close();

    void setCodec(VySaveValueCodec *codec) { m_codec = codec; }
    // Loading archives look references up only while resolving is set.
    void setResolving(bool resolving) { m_resolving = resolving; }

    bool isWriting() const { return m_writing; }
    bool isReading() const { return m_reading; }
    bool isResolving() const { return m_resolving; }
    int32_t fileVersion() const { return m_version; }
    // True when a reading archive has taken every byte.
    bool atEnd() const { return !m_reading || m_readPos >= m_buffer.size(); }

    // One chunk: the primitive under all others. False on a chunk of 65536 bytes or more, a short
    // read, a check byte that differs (the destination keeps its content) or an idle archive.
    bool serializeBytes(void *bytes, int length);
    bool serializeInt(int32_t &value);
    bool serializeFloat(float &value);
    bool serializeUInt64(uint64_t &value);
    // 32-bit length (-1 for null) and the bytes; at most 65535 of them. Texts read are interned.
    bool serializeString(const char *&text);
    // Type code and payload.
    bool serializeValue(ZValue &value);

    // The format's byte stream, shared with tests and tools.
    static void scramble(const VySaveScrambleKey &key, uint32_t position, const uint8_t *in, uint8_t *out, int n);
    static void unscramble(const VySaveScrambleKey &key, uint32_t position, const uint8_t *in, uint8_t *out, int n);
    static uint8_t checkByte(uint32_t position, const uint8_t *scrambled, int n);

private:
    bool readHeader();
    bool readChunk(void *bytes, int length);
    bool writeChunk(const void *bytes, int length);

    VySaveScrambleKey m_key;
    VySaveValueCodec *m_codec = nullptr;  // observed; set by the owner
    bool m_writing = false;
    bool m_reading = false;
    bool m_resolving = false;
    int32_t m_version = kVersion;
    std::vector<uint8_t> m_buffer;  // the save being written, or the file being read
    size_t m_readPos = 0;
    std::vector<uint8_t> m_work;  // one chunk on its way in or out
    std::vector<char> m_text;     // a text read, before it is interned
};
