/*
 * Reads and writes a save as a run of chunks in memory, each scrambled by its position and
 * followed by a check byte. The same serialize calls serve both directions, and the mode set on
 * opening decides whether a value is stored or replaced, so reading must repeat the calls in the
 * order of writing. Numbers, texts and values all come down to serializeBytes; kinds held as
 * objects hand their payload to the codec.
 */
#include "engine/core/save/VySaveArchive.h"

#include "engine/core/base/ZStringTable.h"
#include "framework/system/KLog.h"
#include "framework/system/KRandom.h"
#include "framework/system/KSystem.h"

#include <cstdio>
#include <cstring>

namespace {

// Larger files are not saves of this program; reading stops before allocating for them.
constexpr long kMaxFileSize = 256L * 1024 * 1024;
// The memory buffer of a save grows in steps of this size.
constexpr size_t kBufferStep = 4u * 1024 * 1024;

// XORs the four bytes of the word into one: 0x01020304 gives 0x04.
uint8_t foldKey(uint32_t key) { return static_cast<uint8_t>(key ^ (key >> 8) ^ (key >> 16) ^ (key >> 24)); }

// A rotation of 0 to 7 bits drawn from the key byte itself: with shift 3, 0xB5 gives (0x16 ^ 0xB5)
// & 7 = 3.
int rotationOf(const VySaveScrambleKey &key, uint8_t c) { return ((c >> (key.shift & 7)) ^ c) & 7; }

uint8_t rotateLeft(uint8_t b, int r) { return r == 0 ? b : static_cast<uint8_t>((b << r) | (b >> (8 - r))); }
uint8_t rotateRight(uint8_t b, int r) { return r == 0 ? b : static_cast<uint8_t>((b >> r) | (b << (8 - r))); }

bool carriesNoPayload(ZValueType type) {
    switch (type) {
        case ZValueType::Number:
        case ZValueType::Text:
        case ZValueType::Element:
        case ZValueType::Group:
        case ZValueType::Scene:
        case ZValueType::InventoryItem:
        case ZValueType::Sound:
        case ZValueType::Function:
        case ZValueType::Task:
        case ZValueType::Signal:
        case ZValueType::Array:
        case ZValueType::UInt64: return false;
        // A code read from a file that matches no listed kind lands here too and counts as having
        // no payload.
        default: return true;
    }
}

}  // namespace

VySaveArchive::VySaveArchive(const VySaveScrambleKey &key) : m_key(key) {}

void VySaveArchive::scramble(const VySaveScrambleKey &key, uint32_t position, const uint8_t *in, uint8_t *out, int n) {
    // Adding the multiplier per byte equals computing the word afresh for position + i, so a
    // byte's key depends only on its offset in the buffer. The arithmetic wraps at 32 bits in both
    // directions alike.
    uint32_t word = position * key.multiplier + key.addend;
    for (int i = 0; i < n; ++i) {
        uint8_t c = foldKey(word);
        out[i] = rotateLeft(static_cast<uint8_t>(in[i] ^ c), rotationOf(key, c));
        word += key.multiplier;
    }
}

void VySaveArchive::unscramble(const VySaveScrambleKey &key, uint32_t position, const uint8_t *in, uint8_t *out,
                               int n) {
    uint32_t word = position * key.multiplier + key.addend;
    for (int i = 0; i < n; ++i) {
        uint8_t c = foldKey(word);
        // Undoes scramble in reverse order: the rotation first, then the XOR.
        out[i] = static_cast<uint8_t>(rotateRight(in[i], rotationOf(key, c)) ^ c);
        word += key.multiplier;
    }
}

uint8_t VySaveArchive::checkByte(uint32_t position, const uint8_t *scrambled, int n) {
    // Starting from the position ties the check to the chunk's place as well as its bytes. At
    // position 300 (0x12C) an empty chunk's check is 0x2C ^ 0x01 = 0x2D. The key plays no part.
    uint8_t check = foldKey(position);
    for (int i = 0; i < n; ++i) check ^= scrambled[i];
    return check;
}

bool VySaveArchive::openForRead(const char *path) {
    close();
    FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    long size = ok ? ftell(file) : -1;
    ok = ok && size >= 0 && size <= kMaxFileSize && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        m_buffer.resize(static_cast<size_t>(size));
        // An empty file passes here and is then refused by readHeader.
        ok = size == 0 || fread(m_buffer.data(), 1, m_buffer.size(), file) == m_buffer.size();
    }
    fclose(file);
    if (!ok) {
        KLog::error("Save", "cannot read '%s'", path);
        m_buffer.clear();
        return false;
    }
    // The mode must be set before readHeader, since serializeBytes fails when neither reading nor
    // writing.
    m_reading = true;
    m_resolving = true;
    if (readHeader()) return true;
    KLog::error("Save", "'%s' is not a save file", path);
    close();
    return false;
}

bool VySaveArchive::openFromBytes(const uint8_t *bytes, size_t size) {
    close();
    if (bytes == nullptr && size > 0) return false;
    // The bytes are copied, so the caller may let its own go afterwards.
    if (size > 0) m_buffer.assign(bytes, bytes + size);
    m_reading = true;
    m_resolving = true;
    if (readHeader()) return true;
    close();
    return false;
}

bool VySaveArchive::readHeader() {
    int32_t a = 0;
    int32_t b = 0;
    int32_t version = 0;
    // The two words were written equal but scrambled at different positions, 0 and 5. As the check
    // byte ignores the key, this comparison is what can catch a wrong one. Each number takes 4
    // bytes and a check byte, so the header is 15 bytes long.
    if (!serializeInt(a) || !serializeInt(b) || !serializeInt(version) || a != b) return false;
    m_version = version;
    return true;
}

bool VySaveArchive::beginWrite(int32_t version) {
    close();
    m_buffer.reserve(kBufferStep);
    m_writing = true;
    m_resolving = false;
    m_version = version;
    int32_t word = static_cast<int32_t>(KRandom::next() & 0x7FFFFFFFu);
    return serializeInt(word) && serializeInt(word) && serializeInt(version);
}

void VySaveArchive::close() {
    m_writing = false;
    m_reading = false;
    m_resolving = false;
    m_readPos = 0;
    // Clearing a vector keeps its capacity, so the next save reuses the memory. The version and
    // the codec also stay.
    m_buffer.clear();
}

bool VySaveArchive::serializeBytes(void *bytes, int length) {
    // An empty chunk is allowed, even with a null pointer, and still takes its check byte.
    if (length < 0 || length > kMaxChunk || (bytes == nullptr && length > 0)) return false;
    if (m_writing) return writeChunk(bytes, length);
    if (m_reading) return readChunk(bytes, length);
    return false;
}

bool VySaveArchive::writeChunk(const void *bytes, int length) {
    // The chunk's offset is its position. Reading arrives at the same number because both sides
    // advance by length + 1.
    uint32_t position = static_cast<uint32_t>(m_buffer.size());
    size_t start = m_buffer.size();
    // Room is added in fixed steps; the resize below still grows the buffer if a step is not
    // enough.
    if (m_buffer.capacity() < start + length + 1) m_buffer.reserve(m_buffer.capacity() + kBufferStep);
    m_buffer.resize(start + length + 1);
    uint8_t *out = m_buffer.data() + start;
    scramble(m_key, position, static_cast<const uint8_t *>(bytes), out, length);
    out[length] = checkByte(position, out, length);
    return true;
}

bool VySaveArchive::readChunk(void *bytes, int length) {
    if (m_buffer.size() - m_readPos < static_cast<size_t>(length) + 1) return false;
    uint32_t position = static_cast<uint32_t>(m_readPos);
    const uint8_t *in = m_buffer.data() + m_readPos;
    // Checked before anything is unscrambled, so a damaged chunk leaves the caller's bytes and the
    // read position as they were.
    if (checkByte(position, in, length) != in[length]) return false;
    m_work.resize(static_cast<size_t>(length));
    unscramble(m_key, position, in, m_work.data(), length);
    if (length > 0) memcpy(bytes, m_work.data(), static_cast<size_t>(length));
    m_readPos += static_cast<size_t>(length) + 1;
    return true;
}

bool VySaveArchive::serializeInt(int32_t &value) {
    uint8_t b[4];
    uint32_t u = static_cast<uint32_t>(value);
    // The bytes go lowest first, whatever the machine's own order. When writing, the value is
    // rebuilt unchanged.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    if (!serializeBytes(b, 4)) return false;
    u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[i]) << (8 * i);
    value = static_cast<int32_t>(u);
    return true;
}

bool VySaveArchive::serializeFloat(float &value) {
    int32_t bits;
    // The bit pattern is copied, not converted, so the value returns exactly.
    memcpy(&bits, &value, sizeof bits);
    if (!serializeInt(bits)) return false;
    memcpy(&value, &bits, sizeof bits);
    return true;
}

bool VySaveArchive::serializeUInt64(uint64_t &value) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    if (!serializeBytes(b, 8)) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    value = v;
    return true;
}

bool VySaveArchive::serializeString(const char *&text) {
    if (m_writing) {
        size_t size = text ? strlen(text) : 0;
        // A length of -1 stands for null, apart from 0 for an empty text. The cap keeps a huge
        // size from turning negative in the cast and passing for null.
        int32_t length = text ? static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size) : -1;
        if (!serializeInt(length)) return false;
        if (length > kMaxChunk) {
            KLog::error("Save", "a text of %d bytes is too long to save", length);
            return false;
        }
        return length < 0 || serializeBytes(const_cast<char *>(text), length);
    }
    int32_t length = 0;
    // The length comes from the file, so it is bounded before any memory is sized by it.
    if (!serializeInt(length) || length < -1 || length > kMaxChunk) return false;
    if (length < 0) {
        text = nullptr;
        return true;
    }
    m_text.resize(static_cast<size_t>(length) + 1);
    if (!serializeBytes(m_text.data(), length)) return false;
    m_text[static_cast<size_t>(length)] = 0;
    // m_text is reused by the next text read, so the caller gets the table's string, not a pointer
    // into the buffer.
    text = ZStringTable::instance().intern(m_text.data());
    return true;
}

bool VySaveArchive::serializeValue(ZValue &value) {
    int32_t code = static_cast<int32_t>(value.type);
    if (!serializeInt(code)) return false;
    ZValueType type = static_cast<ZValueType>(code);
    if (m_reading) {
        // An array read over the array a value holds is read into that array (the codec decides
        // whether it may be), so a save loaded again takes no new arrays and cells.
        void *heldArray = value.type == ZValueType::Array && type == ZValueType::Array ? value.object : nullptr;
        // Comes after the held array's pointer was taken, as the value is emptied here.
        value.clear();
        // Kinds that carry nothing (blocks, variables, raw tokens, ...) only live while a script
        // runs; one read back would point nowhere, so it reads as an empty value.
        if (carriesNoPayload(type)) return true;
        value.setObject(heldArray, type);
    } else if (carriesNoPayload(type)) {
        // The type code is already written, and a reader meeting it stops at the same point, so
        // both stay in step.
        return true;
    }
    switch (type) {
        case ZValueType::Number: return serializeFloat(value.number);
        case ZValueType::Text: return serializeString(value.text);
        case ZValueType::UInt64: return serializeUInt64(value.integer64);
        default:
            if (m_codec) return m_codec->serializePayload(*this, value);
            // Without a codec the payload cannot be read, so the value does not keep a type with
            // nothing behind it.
            if (m_reading) value.clear();
            return false;
    }
}
