#pragma once
// Scene files: the record schema, the compiler from the text form (".scene") to the record
// stream, and the reader of that stream (also the compiled form, ".sceneb", as it is on disk).
//
// A record is an opcode word (byte 0 the code letter), an alternative word (byte 0 the index of
// the value list used) and the values: 32-bit little-endian integers and floats, and strings of
// one length byte, the bytes, a NUL and padding to a multiple of 4. The stream has no header and
// ends where the data ends.
//
// open() leaves a stream that has been walked whole against the schema, so a reader that follows
// the schema never passes its end; the read calls check the end all the same and set failed().
// The loader owns its data (VyResourceFile). One thread at a time uses a loader.

#include "engine/core/base/VyResourceFile.h"

#include <cstdint>
#include <string>
#include <vector>

class ZSceneLoader : public VyResourceFile {
public:
    // Longest string a record holds: its length byte is read as a signed number.
    static constexpr int kMaxString = 127;
    // Longest value text of one line of the text form; later bytes of the line are dropped.
    static constexpr int kMaxValueText = 255;

    enum class OpenResult { Opened, Missing, Damaged };

    ZSceneLoader() = default;
    virtual ~ZSceneLoader() = default;

    // path: the text form's name ("folder/name.scene"). The compiled form (the path with "b"
    // appended) is preferred, else the text form is read and compiled. Damaged: the compiled
    // form exists but its records run past its end or break the schema (logged, nothing kept).
    OpenResult open(const char *path);

    // Replaces the data (text form) by its compiled stream. Never fails.
    virtual bool compileText();

    // The schema entry of a code ("Kif,f" for 'K'), or null for a code without one.
    static const char *schemaOf(char code);
    // The value letters of alternative `alternative` of a schema entry (without the code and the
    // ':' marks), or false when the entry has no such alternative.
    static bool alternativeLetters(const char *schema, int alternative, std::string &letters);

    // Compiles a text form into a record stream.
    static std::vector<uint8_t> compile(const char *text, size_t size);
    // Appends a string value; a text longer than kMaxString is cut at a whole UTF-8 character
    // (and logged).
    static void appendString(std::vector<uint8_t> &output, const char *text, size_t length);

    // Walks a stream against the schema: true when every record fits; else the offset of the
    // first record that does not.
    static bool validate(const uint8_t *data, size_t size, size_t *badRecord = nullptr);

    // ---- reading records at the read position ----

    bool atEnd() const { return position >= size || m_failed; }
    // The code letter and the alternative of the next record.
    bool readHeader(char &code, int &alternative);
    int32_t readInt();
    float readFloat();
    // A string: a pointer into the data, valid while the loader lives; "" past the end.
    const char *readString();
    const char *readInternedString();
    // Skips the values of a record of that code and alternative.
    void skipValues(char code, int alternative);
    // A read would have passed the end of the data.
    bool failed() const { return m_failed; }

private:
    bool take(int bytes);
    void setData(const std::vector<uint8_t> &stream);

    bool m_failed = false;
};
