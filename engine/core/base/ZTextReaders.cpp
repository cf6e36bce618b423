/*
 * Turns text into lines, lines into words and words into numbers. The line reader walks its own
 * copy of the text and the token reader walks text it only borrows; both copy what they find into
 * fixed buffers inside themselves, so a result holds only until the next read. The brace tokenizer
 * chains the two, feeding each line to the token reader and cutting the resulting words in place.
 * The number parsers report no errors.
 */
#include "engine/core/base/ZTextReaders.h"

#include <cstdint>
#include <cstring>

namespace {

// Characters of value 32 or less as signed bytes end a number: NUL, blanks, control characters
// and every byte from 0x80.
inline bool endsNumber(char c) { return static_cast<signed char>(c) <= 32; }

}  // namespace

int parseInt(const char *text) {
    if (!text) return 0;
    bool negative = *text == '-';
    if (negative) text++;
    // Unsigned arithmetic makes overflow wrap instead of being undefined, and lets "-2147483648"
    // come out exactly.
    uint32_t value = 0;
    for (; !endsNumber(*text); text++) value = value * 10u + static_cast<uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

float parseFloat(const char *text) {
    if (!text) return 0.0f;
    bool negative = *text == '-';
    if (negative) text++;
    float value = 0.0f;
    for (; !endsNumber(*text) && *text != '.'; text++) value = value * 10.0f + static_cast<float>(*text - '0');
    if (*text == '.') {
        text++;
        float divisor = 1.0f;
        for (; !endsNumber(*text); text++) {
            divisor *= 10.0f;
            // "2.75" adds 7 / 10, then 5 / 100.
            value += static_cast<float>(*text - '0') / divisor;
        }
    }
    return negative ? -value : value;
}

// ---- ZLineReader ----

void ZLineReader::setText(const char *text) {
    m_text.reset();
    if (text) {
        size_t length = strlen(text);
        m_text.reset(new char[length + 1]);
        memcpy(m_text.get(), text, length + 1);
    }
    m_position = 0;
    m_last = 0;
    m_line[0] = 0;
    m_lineLength = 0;
    m_linesRead = 0;
}

bool ZLineReader::readLine() {
    if (!m_text || m_text[m_position] == 0) return false;
    m_lineLength = 0;
    for (;;) {
        char c = m_text[m_position];
        if (c == 0) break;
        m_position++;
        char previous = m_last;
        m_last = c;
        // m_last outlives the call: "a\r\nb" returns "a" at the CR, and the next call skips the LF
        // here. Otherwise every CR LF would yield an extra empty line.
        if (c == '\n' && previous == '\r') continue;  // CR LF ends one line
        if (c == '\r' || c == '\n') {
            m_line[m_lineLength] = 0;
            m_linesRead++;
            return true;
        }
        // Excess characters are still consumed, so the next call starts on the next line.
        if (m_lineLength < kMaxLine) m_line[m_lineLength++] = c;
    }
    m_line[m_lineLength] = 0;
    // Reached when only the LF of a final CR LF was left: no line, and none counted.
    if (m_lineLength == 0) return false;
    m_linesRead++;
    return true;
}

// ---- ZTokenReader ----

bool ZTokenReader::nextToken() {
    if (!m_text || m_text[m_position] == 0) return false;
    int length = 0;
    for (;;) {
        char c = m_text[m_position];
        if (c == 0) break;
        m_position++;
        if (static_cast<signed char>(c) < 32 || c == m_separator) {
            if (length > 0) break;
            continue;
        }
        if (length < kMaxToken) m_token[length++] = c;
    }
    m_token[length] = 0;
    return length > 0;
}

int ZTokenReader::nextInt(int fallback) { return nextToken() ? parseInt(m_token) : fallback; }

void ZTokenReader::readRanges(float scale, float &a, float &b, float &c, float &d) {
    if (!nextToken()) return;
    a = parseFloat(m_token) * scale;
    if (!nextToken()) {
        b = c = d = a;
        return;
    }
    if (strcmp(m_token, ":") == 0) {
        b = a;
    } else {
        b = parseFloat(m_token) * scale;
        // The colon must be a token of its own. In "1 2 3" the 3 is consumed and dropped, giving 1
        // 2 1 2.
        if (!nextToken() || strcmp(m_token, ":") != 0) {
            c = a;
            d = b;
            return;
        }
    }
    if (!nextToken()) {
        c = a;
        d = b;
        return;
    }
    c = parseFloat(m_token) * scale;
    d = nextToken() ? parseFloat(m_token) * scale : c;
}

void ZTokenReader::readColorRange(float &low, float &high) {
    if (!nextToken()) return;
    low = parseFloat(m_token) / 255.0f;
    high = nextToken() ? parseFloat(m_token) / 255.0f : low;
}

// ---- ZBraceTokenizer ----

void ZBraceTokenizer::setText(const char *text) {
    m_lines.setText(text);
    m_tokens.setText(nullptr);
    m_tokens.setSeparator(' ');
    m_token = nullptr;
    m_split = nullptr;
    m_saved = 0;
    m_needLine = true;
}

bool ZBraceTokenizer::nextToken() {
    m_token = nullptr;
    char *word;
    // The rest of a cut word still lies in the token reader's buffer, so it must be used up before
    // that reader moves on.
    if (m_split) {
        *m_split = m_saved;
        word = m_split;
        m_split = nullptr;
    } else {
        if (m_needLine) {
            if (!m_lines.readLine()) return false;
            m_tokens.setText(m_lines.line());
            m_needLine = false;
        }
        if (!m_tokens.nextToken()) {
            m_needLine = true;
            return true;  // the line's end
        }
        word = m_tokens.token();
    }
    // A leading brace is cut after itself, other words before their first brace: "a{b}" gives "a",
    // "{", "b", "}".
    char *end = (word[0] == '{' || word[0] == '}') ? word + 1 : strpbrk(word, "{}");
    if (end && *end) {
        m_saved = *end;
        *end = 0;
        m_split = end;
    }
    m_token = word;
    return true;
}
