/*
 * Splits C++ text into tokens that carry their line numbers, and collects macros and includes on
 * the side. The Lexer makes one pass: tokens() drops blanks and comments, hands a # at the start
 * of a line to directive(), and leaves the rest to next(). The helpers share m_pos and m_line, so
 * whatever moves past a newline has to count it, or later tokens get wrong lines. Nothing is
 * preprocessed: both branches of a conditional yield tokens, and macros are recorded but not
 * expanded. Damaged text raises no error; an open comment or raw string simply runs to the end.
 */
#include "tools/cpptokens/CppTokens.h"

#include <cctype>
#include <cstring>

namespace cpptokens {

// The cast matters: the <cctype> functions have undefined behaviour for negative values, which a
// plain char can hold for bytes above 127.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Looks at the first character alone, so it expects one token from the lexer: a number such as
// 3.14f or the "" of a literal fails there.
bool isIdentifier(const std::string &text) { return !text.empty() && isIdentifierStart(text[0]); }

namespace {

// Splits the text; preprocessor lines feed the macro list instead of the tokens.
class Lexer {
public:
    // Keeps a view, not a copy, so the text has to outlive the lexer.
    explicit Lexer(std::string_view text) : m_text(text) {}

    std::vector<Token> tokens() {
        std::vector<Token> out;
        bool lineStart = true;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                lineStart = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (startsWith("//")) {
                skipLineComment();
            } else if (startsWith("/*")) {
                skipBlockComment();
            } else if (c == '#' && lineStart) {
                // Blanks and comments leave lineStart set, so an indented # still opens a
                // directive; after a token on the same line it is an ordinary character.
                directive();
            } else {
                lineStart = false;
                // Taken before next(), since a raw string may move m_line on; the token keeps the
                // line it starts on.
                const int line = m_line;
                if (std::string token = next(); !token.empty()) out.push_back({std::move(token), line});
            }
        }
        return out;
    }

    // Both lists are filled while tokens() runs and are empty before it.
    std::vector<Macro> macros;
    std::vector<Include> includes;

private:
    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }

    void skipLineComment() {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
    }

    void skipBlockComment() {
        const size_t end = m_text.find("*/", m_pos + 2);
        const size_t stop = end == std::string_view::npos ? m_text.size() : end + 2;
        for (; m_pos < stop; ++m_pos) m_line += m_text[m_pos] == '\n';
    }

    // A whole directive, continuation lines included; #define and #undef keep the macro table,
    // #include the list of included files.
    void directive() {
        const int line = m_line;
        std::string text;
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
            // A backslash right before the newline joins the lines. The newline that ends the
            // directive is left in place for tokens() to count.
            if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') {
                m_pos += 2;
                ++m_line;
                text += ' ';
            } else if (startsWith("/*")) {
                skipBlockComment();
                text += ' ';
            } else if (startsWith("//")) {
                skipLineComment();
            } else {
                text += m_text[m_pos++];
            }
        }
        size_t at = text.find_first_not_of(" \t", 1);
        if (at == std::string::npos) return;
        const size_t wordEnd = text.find_first_of(" \t", at);
        const std::string word = text.substr(at, wordEnd == std::string::npos ? std::string::npos : wordEnd - at);
        at = text.find_first_not_of(" \t", wordEnd == std::string::npos ? text.size() : wordEnd);
        if (word == "include") {
            include(at == std::string::npos ? std::string() : text.substr(at));
            return;
        }
        if (word != "define" && word != "undef") return;
        if (at == std::string::npos) return;
        size_t nameEnd = at;
        while (nameEnd < text.size() && isIdentifierChar(text[nameEnd])) ++nameEnd;
        // The name stops at the first character that cannot belong to it, so the parameters of a
        // function-like macro fall into the body: SAME(x) ((x) + 1) gives the name SAME and the
        // body (x) ((x) + 1).
        const std::string name = text.substr(at, nameEnd - at);
        if (word == "undef") {
            // An #undef is an entry of its own, in text order, so a reader of the list can tell
            // whether a macro was still defined at the end.
            macros.push_back({false, name, "", line});
            return;
        }
        std::string body = text.substr(nameEnd);
        const size_t first = body.find_first_not_of(" \t");
        body = first == std::string::npos ? "" : body.substr(first, body.find_last_not_of(" \t") - first + 1);
        macros.push_back({true, name, body, line});
    }

    // The file an #include names, from the text after the word.
    void include(const std::string &target) {
        const char open = target.empty() ? '\0' : target[0];
        const size_t close = open == '"' ? target.find('"', 1) : open == '<' ? target.find('>', 1) : std::string::npos;
        // An #include without a quoted or bracketed name, such as one that names a macro, still
        // leaves an entry, with an empty path. For "a/b.h" the closing quote is at 6, and
        // substr(1, 5) gives a/b.h.
        if (close == std::string::npos) includes.push_back({"", false});
        else includes.push_back({target.substr(1, close - 1), open == '"'});
    }

    // One token from the current place; empty when there is none (a stray character).
    std::string next() {
        const char c = m_text[m_pos];
        if (isIdentifierStart(c)) {
            const size_t start = m_pos;
            while (m_pos < m_text.size() && isIdentifierChar(m_text[m_pos])) ++m_pos;
            const std::string_view word = m_text.substr(start, m_pos - start);
            if (m_pos < m_text.size() && (m_text[m_pos] == '"' || m_text[m_pos] == '\'') &&
                (word == "u8" || word == "u" || word == "U" || word == "L" || word.ends_with("R"))) {
                // m_pos stands on the quote here, as literal() requires. The prefix is swallowed
                // with the literal, so L"x" and "x" give the same token.
                literal(word.ends_with("R"));
                return "\"\"";
            }
            return std::string(word);
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && m_pos + 1 < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            const size_t start = m_pos;
            while (m_pos < m_text.size()) {
                const char d = m_text[m_pos];
                // A sign belongs to the number only right after an exponent letter: 1.5e-3 stays
                // whole, while 1-2 ends at the minus.
                const bool sign = (d == '+' || d == '-') && std::strchr("eEpP", m_text[m_pos - 1]);
                if (!isIdentifierChar(d) && d != '.' && d != '\'' && !sign) break;
                ++m_pos;
            }
            return std::string(m_text.substr(start, m_pos - start));
        }
        if (c == '"' || c == '\'') {
            literal(false);
            return "\"\"";
        }
        // Other operators come out one character at a time: == is two tokens, and so is the >>
        // that closes nested template lists.
        for (const std::string_view pair : {"::", "->", "&&", "[[", "]]"}) {
            if (startsWith(pair)) {
                m_pos += pair.size();
                return std::string(pair);
            }
        }
        ++m_pos;
        // An unprintable byte gives no token, but m_pos has already moved, so the loop in tokens()
        // still advances.
        return std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string();
    }

    // A string or character literal from its opening quote; a raw string to its delimiter.
    void literal(bool raw) {
        const char quote = m_text[m_pos++];
        if (raw) {
            const size_t open = m_text.find('(', m_pos);
            if (open == std::string_view::npos) {
                m_pos = m_text.size();
                return;
            }
            // The delimiter is what stands between the quote and the parenthesis. For R"x(})" {)x"
            // the end mark is )x", so the )" inside does not close the string.
            const std::string close = ")" + std::string(m_text.substr(m_pos, open - m_pos)) + "\"";
            const size_t end = m_text.find(close, open);
            const size_t stop = end == std::string_view::npos ? m_text.size() : end + close.size();
            for (; m_pos < stop; ++m_pos) m_line += m_text[m_pos] == '\n';
            return;
        }
        while (m_pos < m_text.size() && m_text[m_pos] != quote && m_text[m_pos] != '\n') {
            // Skipping the escaped character keeps \" from ending the literal. The step of 2 may
            // pass the end of the text, so m_pos has to be tested with < and not for equality.
            m_pos += m_text[m_pos] == '\\' ? 2 : 1;
        }
        ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

}  // namespace

Tokens tokenize(std::string_view text) {
    Lexer lexer(text);
    Tokens out;
    // Has to run before the two moves below, because this call fills the lists they take.
    out.tokens = lexer.tokens();
    out.macros = std::move(lexer.macros);
    out.includes = std::move(lexer.includes);
    return out;
}

}  // namespace cpptokens
