#pragma once
// Number parsers and the line, token and brace readers that the configuration loader, the script
// compiler and the font, atlas, particle and shader readers build on.

#include <cstring>
#include <memory>

// True when text begins with prefix (every text begins with the empty prefix); false for a null text.
inline bool startsWith(const char *text, const char *prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Integer reading of a text: an optional '-', then every character up to the first whose value as
// a signed byte is 32 or less counts as a digit (value x 10 + (c - '0'), unchecked). "1.5" gives
// 85; the empty text and null give 0. Overflow wraps.
int parseInt(const char *text);

// Float reading in single precision: an optional '-', an integer part up to a '.' or a character
// of 32 or less, then after a '.' every further character up to one of 32 or less adds
// (c - '0') / d with d growing tenfold. No exponent. Never locale-dependent.
float parseFloat(const char *text);

// Reads a text line by line: a line ends at CR, LF or CR LF; a last line without an end counts.
class ZLineReader {
public:
    static constexpr int kMaxLine = 16384;  // longer lines are cut

    ZLineReader() = default;
    ZLineReader(const ZLineReader &) = delete;
    ZLineReader &operator=(const ZLineReader &) = delete;

    // Replaces the text with a copy of the argument (none for null); position, last character and
    // line count 0.
    void setText(const char *text);

    // The next line into line(); false at the end of the text.
    bool readLine();

    char *line() { return m_line; }
    const char *line() const { return m_line; }
    // Lines read so far: 1 after the first line.
    int linesRead() const { return m_linesRead; }

private:
    std::unique_ptr<char[]> m_text;
    int m_position = 0;
    char m_last = 0;
    char m_line[kMaxLine + 1] = {};
    int m_lineLength = 0;
    int m_linesRead = 0;
};

// Splits a text (not owned) into tokens: runs of characters that are neither below 32 as signed
// bytes (control characters and every byte from 0x80) nor the separator.
class ZTokenReader {
public:
    static constexpr int kMaxToken = 1023;  // longer tokens are cut

    explicit ZTokenReader(const char *text = nullptr, char separator = ' ') : m_separator(separator), m_text(text) {}

    void setText(const char *text) {
        m_text = text;
        m_position = 0;
    }
    void setSeparator(char separator) { m_separator = separator; }

    // The next token into token(); false when the text has no further token.
    bool nextToken();
    char *token() { return m_token; }

    // parseInt of the next token, or fallback when there is none.
    int nextInt(int fallback);

    // One to four numbers times scale: "a", "a b", "a : c [d]" or "a b : c [d]". Missing ones
    // follow the given ones: b = a, c = a, d = b, and d = c when only c follows the ':'. Nothing
    // changes when there is no first number.
    void readRanges(float scale, float &a, float &b, float &c, float &d);

    // One or two numbers divided by 255; the second defaults to the first. Nothing changes when
    // there is no number.
    void readColorRange(float &low, float &high);

private:
    char m_separator;
    const char *m_text;
    int m_position = 0;
    char m_token[kMaxToken + 1] = {};
};

// The script compiler's tokenizer: words separated by blanks, split at '{' and '}' so that every
// brace is a word of its own, and one null word at the end of every line.
class ZBraceTokenizer {
public:
    ZBraceTokenizer() = default;
    ZBraceTokenizer(const ZBraceTokenizer &) = delete;
    ZBraceTokenizer &operator=(const ZBraceTokenizer &) = delete;

    void setText(const char *text);

    // The next word into token() (null at a line end); false at the end of the text.
    bool nextToken();
    const char *token() const { return m_token; }

    // The number of the line the current word came from (counting from 1).
    int lineNumber() const { return m_lines.linesRead(); }

private:
    ZLineReader m_lines;
    ZTokenReader m_tokens;
    char *m_token = nullptr;
    char *m_split = nullptr;  // where a word was cut, holding a NUL until the next call
    char m_saved = 0;         // the character that was there
    bool m_needLine = true;
};
