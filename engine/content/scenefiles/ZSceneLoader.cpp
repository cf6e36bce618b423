#include "engine/content/scenefiles/ZSceneLoader.h"

#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "framework/system/KLog.h"

#include <array>
#include <cstring>

namespace {

// Code letter, then the value letters; ':' after a letter ends that value at ':' instead of a
// blank in the text form; ',' separates alternative value lists.
const char *const kSchema[] = {
    "Os",        "pfiif",
    "Tiffiffii", "Ps",
    "Is",        "mi",
    "ff",        "si",
    "df",        "wf",
    "hf",        "Wf",
    "Hf",        "Uf",
    "Vf",        "qi",
    "Qi",        "uf",
    "vf",        "Fs",
    "Xi",        "Yi",
    "Zi",        "Ri",
    "Si",        "Ai",
    "Bi",        "ri",
    "gi",        "bi",
    "Ei",        "Kif,f",
    "ts",        "Giifffiifiii",
    "Cs:i:i,s",  "cs",
    "Ls",        "Diffifffiifffiiffi",
    "",
};

// Where the value letters of an alternative of a schema entry begin (they run to the next ',' or
// the end, ':' marks among them); null when the entry has no such alternative.
const char *alternativeStart(const char *schema, int alternative) {
    if (!schema || alternative < 0) return nullptr;
    const char *list = schema + 1;
    for (int i = 0; i < alternative; i++) {
        list = std::strchr(list, ',');
        if (!list) return nullptr;
        list++;
    }
    return list;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// The text after the last line break when it holds more than blanks (a line the compiler leaves
// out), else null.
const char *unfinishedLine(const char *text, size_t size) {
    size_t start = size;
    while (start > 0 && !isLineEnd(text[start - 1])) start--;
    for (size_t i = start; i < size; i++)
        if (!isBlank(text[i]) && text[i] != '\0') return text + start;
    return nullptr;
}
// Control bytes end tokens; bytes from 0x80 up are text (UTF-8), not control bytes.
bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

bool startsNumber(const char *token) {
    if (token[0] == '-') token++;
    return token[0] >= '0' && token[0] <= '9';
}

void appendWord(std::vector<uint8_t> &output, uint32_t word) {
    for (int i = 0; i < 4; i++) output.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The tokens of one line's value text, taken one by one with the separator of each value.
class LineTokens {
public:
    explicit LineTokens(const std::string &text) : m_text(text) {}

    bool next(char separator, std::string &token) {
        token.clear();
        while (m_position < m_text.size()) {
            char c = m_text[m_position++];
            if (isControl(c) || c == separator) {
                if (!token.empty()) break;
                continue;
            }
            token.push_back(c);
        }
        return !token.empty();
    }

private:
    const std::string &m_text;
    size_t m_position = 0;
};

// Length of text without a last UTF-8 character that a cut left incomplete.
size_t wholeCharacters(const char *text, size_t length) {
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) start--;
    if (start == 0) return length;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length - (start - 1) < needed ? start - 1 : length;
}

// A value text longer than a line may hold keeps its first bytes, ending on a whole character.
void cutValueText(std::string &value, size_t dropped) {
    const size_t kept = wholeCharacters(value.data(), value.size());
    KLog::warning("Scene", "a line of %zu bytes is cut to %zu bytes (\"%.32s...\")", value.size() + dropped, kept,
                  value.c_str());
    value.resize(kept);
}

// Reads one value of the line into the output; false when the token is missing or not a number.
bool compileValue(std::vector<uint8_t> &output, char code, char letter, char separator, const std::string &text,
                  LineTokens &tokens) {
    if (letter == 's' && code == 'I') {
        ZSceneLoader::appendString(output, text.data(), text.size());
        return true;
    }
    std::string token;
    if (!tokens.next(separator, token)) return false;
    if (letter == 's') {
        ZSceneLoader::appendString(output, token.data(), token.size());
        return true;
    }
    if (!startsNumber(token.c_str())) return false;
    if (letter == 'i') appendWord(output, static_cast<uint32_t>(parseInt(token.c_str())));
    else appendWord(output, floatBits(parseFloat(token.c_str())));
    return true;
}

// Compiles one line (code and value text) onto the output; every known code gives one record.
void compileLine(std::vector<uint8_t> &output, char code, const std::string &text) {
    const char *schema = ZSceneLoader::schemaOf(code);
    if (!schema) return;
    const size_t start = output.size();
    const char *list = schema + 1;
    for (int alternative = 0;; alternative++) {
        output.resize(start);
        appendWord(output, static_cast<uint8_t>(code));
        appendWord(output, static_cast<uint32_t>(alternative));
        const char *end = std::strchr(list, ',');
        const bool last = end == nullptr;
        if (last) end = list + std::strlen(list);

        LineTokens tokens(text);
        bool failed = false;
        bool complete = true;
        for (const char *letter = list; letter < end; letter++) {
            if (*letter == ':') continue;
            if (failed) {  // the last alternative is completed with defaults
                if (*letter == 's') ZSceneLoader::appendString(output, "", 0);
                else appendWord(output, 0);
                continue;
            }
            const char separator = letter[1] == ':' ? ':' : ' ';
            if (compileValue(output, code, *letter, separator, text, tokens)) continue;
            if (!last) {
                complete = false;
                break;
            }
            failed = true;
            letter--;  // this letter gets its default too
        }
        if (complete) return;
        list = end + 1;
    }
}

}  // namespace

const char *ZSceneLoader::schemaOf(char code) {
    // The entry of each code byte, found once: every record of a file asks.
    static const std::array<const char *, 256> byCode = [] {
        std::array<const char *, 256> table{};
        for (const char *const *entry = kSchema; **entry; entry++) {
            const char *&slot = table[static_cast<unsigned char>((*entry)[0])];
            if (!slot) slot = *entry;
        }
        return table;
    }();
    return byCode[static_cast<unsigned char>(code)];
}

bool ZSceneLoader::alternativeLetters(const char *schema, int alternative, std::string &letters) {
    letters.clear();
    const char *list = alternativeStart(schema, alternative);
    if (!list) return false;
    for (; *list && *list != ','; list++)
        if (*list != ':') letters.push_back(*list);
    return true;
}

void ZSceneLoader::appendString(std::vector<uint8_t> &output, const char *text, size_t length) {
    if (length > static_cast<size_t>(kMaxString)) {
        const size_t cut = wholeCharacters(text, kMaxString);
        KLog::warning("Scene", "a text of %zu bytes is cut to %zu bytes (\"%.*s...\")", length, cut,
                      static_cast<int>(cut < 32 ? cut : 32), text);
        length = cut;
    }
    output.push_back(static_cast<uint8_t>(length));
    output.insert(output.end(), text, text + length);
    const size_t padded = (length + 2 + 3) & ~size_t{3};
    output.insert(output.end(), padded - 1 - length, 0);  // the NUL and the padding
}

std::vector<uint8_t> ZSceneLoader::compile(const char *text, size_t size) {
    std::vector<uint8_t> output;
    output.reserve(1024);
    enum { LineStart, AfterCode, Value } state = LineStart;
    size_t dropped = 0;  // bytes of the current line past the longest value text
    char code = 0;
    std::string value;
    // Editors may put a UTF-8 byte-order mark before the first line; it is no record code.
    size_t start = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) start = 3;
    for (size_t i = start; i < size; i++) {
        const char c = text[i];
        switch (state) {
            case LineStart:
                if (isLineEnd(c) || isBlank(c)) break;
                code = c;
                state = AfterCode;
                break;
            case AfterCode:
                if (isBlank(c)) break;
                if (isLineEnd(c)) {
                    state = LineStart;
                    break;
                }
                value.assign(1, c);
                state = Value;
                break;
            case Value:
                if (isLineEnd(c)) {
                    if (dropped > 0) cutValueText(value, dropped);
                    compileLine(output, code, value);
                    state = LineStart;
                    dropped = 0;
                } else if (value.size() < static_cast<size_t>(kMaxValueText)) {
                    value.push_back(c);
                } else {
                    dropped++;
                }
                break;
        }
    }
    // Text after the last line break is never compiled.
    return output;
}

bool ZSceneLoader::validate(const uint8_t *data, size_t size, size_t *badRecord) {
    size_t at = 0;
    while (at < size) {
        const size_t record = at;
        auto bad = [&] {
            if (badRecord) *badRecord = record;
            return false;
        };
        if (size - at < 8) return bad();
        const char code = static_cast<char>(data[at]);
        const int alternative = data[at + 4];
        at += 8;
        const char *schema = schemaOf(code);
        if (!schema) continue;  // an unknown record is its header alone
        const char *letters = alternativeStart(schema, alternative);
        if (!letters) return bad();
        for (; *letters && *letters != ','; letters++) {
            const char letter = *letters;
            if (letter == ':') continue;
            if (letter != 's') {
                if (size - at < 4) return bad();
                at += 4;
                continue;
            }
            if (size - at < 4) return bad();
            const int length = static_cast<int8_t>(data[at]);
            if (length < 0) return bad();
            const size_t padded = (static_cast<size_t>(length) + 2 + 3) & ~size_t{3};
            if (size - at < padded || data[at + 1 + length] != 0) return bad();
            at += padded;
        }
    }
    return true;
}

void ZSceneLoader::setData(const std::vector<uint8_t> &stream) {
    release();
    data = new char[stream.size() + 1];
    if (!stream.empty()) std::memcpy(data, stream.data(), stream.size());
    data[stream.size()] = 0;
    size = static_cast<int>(stream.size());
    position = 0;
    m_failed = false;
}

bool ZSceneLoader::compileText() {
    std::vector<uint8_t> stream = compile(data ? data : "", data ? static_cast<size_t>(size) : 0);
    setData(stream);
    return true;
}

ZSceneLoader::OpenResult ZSceneLoader::open(const char *path) {
    m_failed = false;
    if (!path) return OpenResult::Missing;
    std::string compiled = std::string(path) + "b";
    if (readFile(compiled.c_str())) {
        size_t bad = 0;
        if (!validate(reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(size), &bad)) {
            KLog::error("Scene", "%s is damaged or cut short at byte %zu", compiled.c_str(), bad);
            release();
            return OpenResult::Damaged;
        }
        return OpenResult::Opened;
    }
    if (!readFile(path)) return OpenResult::Missing;
    // A text form ending inside a line was most likely cut short (a copy that stopped): its last
    // line and whatever followed it are missing from the scene, which the player would otherwise
    // see only as elements gone without a word.
    if (const char *cut = data ? unfinishedLine(data, static_cast<size_t>(size)) : nullptr)
        KLog::warning("Scene", "%s ends inside a line (\"%.32s\"), which is not read: the file may be cut short", path,
                      cut);
    compileText();
    return OpenResult::Opened;
}

bool ZSceneLoader::take(int bytes) {
    if (m_failed || position < 0 || bytes > size - position) {
        m_failed = true;
        return false;
    }
    position += bytes;
    return true;
}

bool ZSceneLoader::readHeader(char &code, int &alternative) {
    code = 0;
    alternative = 0;
    const int at = position;
    if (!take(8)) return false;
    code = data[at];
    alternative = static_cast<unsigned char>(data[at + 4]);
    return true;
}

int32_t ZSceneLoader::readInt() {
    const int at = position;
    if (!take(4)) return 0;
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) word |= static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    return static_cast<int32_t>(word);
}

float ZSceneLoader::readFloat() {
    const uint32_t bits = static_cast<uint32_t>(readInt());
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

const char *ZSceneLoader::readString() {
    if (m_failed || position >= size) {
        m_failed = true;
        return "";
    }
    const int at = position;
    const int length = static_cast<signed char>(data[at]);
    if (length < 0) {
        m_failed = true;
        return "";
    }
    const int padded = (length + 2 + 3) & ~3;
    if (!take(padded) || data[at + 1 + length] != 0) {
        m_failed = true;
        return "";
    }
    return data + at + 1;
}

const char *ZSceneLoader::readInternedString() { return ZStringTable::instance().intern(readString()); }

void ZSceneLoader::skipValues(char code, int alternative) {
    std::string letters;
    if (!alternativeLetters(schemaOf(code), alternative, letters)) return;
    for (char letter : letters) {
        if (letter == 's') readString();
        else readInt();
    }
}
