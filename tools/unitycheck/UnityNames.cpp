#include "tools/unitycheck/UnityNames.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

namespace unitycheck {
namespace {

struct Token {
    std::string text;
    int line = 0;
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifier(const std::string &text) { return !text.empty() && isIdentifierStart(text[0]); }

// Splits C++ text into identifiers, numbers and punctuation; comments go, a string or character
// literal becomes one token "\"\"", and preprocessor lines feed the macro table instead.
class Lexer {
public:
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
                directive();
            } else {
                lineStart = false;
                const int line = m_line;
                if (std::string token = next(); !token.empty()) out.push_back({std::move(token), line});
            }
        }
        return out;
    }

    // Macros defined and not undefined by the end of the text, with their lines and bodies.
    std::map<std::string, Definition> macros;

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

    // A whole directive, continuation lines included; #define and #undef keep the macro table.
    void directive() {
        const int line = m_line;
        std::string text;
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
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
        if (word != "define" && word != "undef") return;
        at = text.find_first_not_of(" \t", wordEnd == std::string::npos ? text.size() : wordEnd);
        if (at == std::string::npos) return;
        size_t nameEnd = at;
        while (nameEnd < text.size() && isIdentifierChar(text[nameEnd])) ++nameEnd;
        const std::string name = text.substr(at, nameEnd - at);
        if (word == "undef") {
            macros.erase(name);
            return;
        }
        std::string body = text.substr(nameEnd);
        const size_t first = body.find_first_not_of(" \t");
        body = first == std::string::npos ? "" : body.substr(first, body.find_last_not_of(" \t") - first + 1);
        macros[name] = {"#" + name, "#define " + body, line};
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
        for (const std::string_view pair : {"::", "->", "&&", "[[", "]]"}) {
            if (startsWith(pair)) {
                m_pos += pair.size();
                return std::string(pair);
            }
        }
        ++m_pos;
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
            const std::string close = ")" + std::string(m_text.substr(m_pos, open - m_pos)) + "\"";
            const size_t end = m_text.find(close, open);
            const size_t stop = end == std::string_view::npos ? m_text.size() : end + close.size();
            for (; m_pos < stop; ++m_pos) m_line += m_text[m_pos] == '\n';
            return;
        }
        while (m_pos < m_text.size() && m_text[m_pos] != quote && m_text[m_pos] != '\n') {
            m_pos += m_text[m_pos] == '\\' ? 2 : 1;
        }
        ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

// Reads the statements at namespace scope and keeps the definitions among them.
class Scanner {
public:
    explicit Scanner(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::vector<Definition> definitions() {
        // A type is taken at its opening brace, a function at its body (which ends the statement),
        // a variable at the end of the statement, where a braced initialiser stands as "{}".
        std::vector<Token> statement;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const std::string &text = m_tokens[i].text;
            if (text == ";") {
                declaration(statement, false);
                statement.clear();
            } else if (text == "}") {
                if (!m_namespaces.empty()) m_namespaces.pop_back();
                statement.clear();
            } else if (text == "{") {
                if (openNamespace(statement)) {
                    statement.clear();
                    continue;
                }
                const bool ends = declaration(statement, true);
                i = closingBrace(i);
                if (ends) {
                    statement.clear();
                } else {
                    statement.push_back({"{}", m_tokens[i].line});
                }
            } else {
                statement.push_back(m_tokens[i]);
            }
        }
        return std::move(m_found);
    }

private:
    size_t closingBrace(size_t open) const {
        int depth = 0;
        for (size_t i = open; i < m_tokens.size(); ++i) {
            if (m_tokens[i].text == "{") ++depth;
            if (m_tokens[i].text == "}" && --depth == 0) return i;
        }
        return m_tokens.size() - 1;
    }

    // "namespace a::b {", "namespace {", "inline namespace v {", "extern "C" {": a scope whose
    // names belong to the enclosing namespace, or to the named one.
    bool openNamespace(const std::vector<Token> &statement) {
        std::vector<std::string> words;
        for (const Token &token : statement) words.push_back(token.text);
        if (!words.empty() && words[0] == "inline") words.erase(words.begin());
        if (words.size() == 2 && words[0] == "extern" && words[1] == "\"\"") {
            m_namespaces.emplace_back();
            return true;
        }
        if (words.empty() || words[0] != "namespace") return false;
        std::string name;
        for (size_t i = 1; i < words.size(); ++i) name += words[i];
        m_namespaces.push_back(name);
        return true;
    }

    std::string qualified(const std::string &name) const {
        std::string out;
        for (const std::string &space : m_namespaces) {
            if (!space.empty()) out += space + "::";
        }
        return out + name;
    }

    void add(std::string name, std::string meaning, int line) {
        m_found.push_back({qualified(name), std::move(meaning), line});
    }

    // Takes the definition a statement makes, if any. `body` tells whether the statement reached
    // an opening brace; the result is whether that brace ends it (a function's body).
    bool declaration(const std::vector<Token> &statement, bool body) {
        size_t i = 0;
        // template <...> and [[attributes]] in front
        for (bool more = true; more && i < statement.size();) {
            more = false;
            if (statement[i].text == "template" && i + 1 < statement.size() && statement[i + 1].text == "<") {
                int depth = 0;
                for (++i; i < statement.size(); ++i) {
                    depth += statement[i].text == "<" ? 1 : statement[i].text == ">" ? -1 : 0;
                    if (depth == 0) break;
                }
                ++i;
                more = true;
            } else if (statement[i].text == "[[") {
                while (i < statement.size() && statement[i].text != "]]") ++i;
                ++i;
                more = true;
            }
        }
        if (i >= statement.size()) return body;
        const std::string &first = statement[i].text;
        if (first == "using") return alias(statement, i + 1), false;
        if (first == "typedef") return typedefAlias(statement, i), false;
        if (first == "extern" || first == "friend" || first == "static_assert" || first == "namespace") return false;
        if (first == "class" || first == "struct" || first == "union" || first == "enum") {
            size_t at = i + 1;
            if (first == "enum" && at < statement.size() &&
                (statement[at].text == "class" || statement[at].text == "struct"))
                ++at;
            while (at < statement.size() && statement[at].text == "[[") {
                while (at < statement.size() && statement[at].text != "]]") ++at;
                ++at;
            }
            const bool specialised = at + 1 < statement.size() && statement[at + 1].text == "<";
            if (body && at < statement.size() && isIdentifier(statement[at].text) && !specialised)
                add(statement[at].text, "", statement[at].line);
            return false;
        }
        return functionOrVariable(statement, i, body);
    }

    bool functionOrVariable(const std::vector<Token> &statement, size_t start, bool body) {
        int angle = 0;
        size_t stop = start;
        for (; stop < statement.size(); ++stop) {
            const std::string &text = statement[stop].text;
            if (text == "operator") {  // its symbol, then its parameters
                while (stop + 1 < statement.size() && statement[stop + 1].text != "(") ++stop;
                if (stop + 3 < statement.size() && statement[stop + 2].text == ")" && statement[stop + 3].text == "(")
                    stop += 2;  // operator()
                continue;
            }
            if (text == "<" && stop > start && isIdentifier(statement[stop - 1].text)) ++angle;
            if (text == ">" && angle > 0) --angle;
            if (angle == 0 && (text == "(" || text == "=" || text == "[" || text == "{}")) break;
        }
        if (stop == start) return body;
        const bool function = stop < statement.size() && statement[stop].text == "(";
        const Token &name = statement[stop - 1];
        const bool member = stop >= 2 && (statement[stop - 2].text == "::" || statement[stop - 2].text == "~");
        if (function && !body) return false;  // a prototype
        if (!isIdentifier(name.text) || member || name.text == "operator") return function;
        if (stop - start < 2) return function;  // a call or an expression, not a declaration
        if (function) {
            add(name.text + "(" + parameterTypes(statement, stop) + ")", "", name.line);
            return true;
        }
        if (body) return false;  // a braced initialiser: the statement goes on to its end
        add(name.text, "", name.line);
        // More declarators: "int a = 1, b = 2;"
        int depth = 0;
        for (size_t i = stop; i + 1 < statement.size(); ++i) {
            const std::string &text = statement[i].text;
            depth += text == "(" || text == "[" ? 1 : (text == ")" || text == "]") && depth > 0 ? -1 : 0;
            if (depth != 0 || text != ",") continue;
            size_t at = i + 1;
            while (at < statement.size() && (statement[at].text == "*" || statement[at].text == "&")) ++at;
            if (at >= statement.size() || !isIdentifier(statement[at].text)) continue;
            const std::string after = at + 1 < statement.size() ? statement[at + 1].text : ";";
            if (after == "=" || after == "," || after == "[" || after == "{}" || after == ";")
                add(statement[at].text, "", statement[at].line);
        }
        return false;
    }

    // The parameter list from its "(": the types, each without its name and default value.
    static std::string parameterTypes(const std::vector<Token> &statement, size_t open) {
        std::vector<std::vector<std::string>> parameters(1);
        int depth = 0;
        bool defaultValue = false;
        for (size_t i = open + 1; i < statement.size(); ++i) {
            const std::string &text = statement[i].text;
            if (text == "(" || text == "<" || text == "[" || text == "{}") ++depth;
            if (text == ")" || text == ">" || text == "]") {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && text == ",") {
                parameters.emplace_back();
                defaultValue = false;
            } else if (depth == 0 && text == "=") {
                defaultValue = true;
            } else if (!defaultValue) {
                parameters.back().push_back(text);
            }
        }
        std::string out;
        for (std::vector<std::string> &words : parameters) {
            const size_t n = words.size();
            if (n >= 2 && isIdentifier(words[n - 1]) && words[n - 1] != "const") {
                const std::string &before = words[n - 2];
                if (isIdentifier(before) || before == "*" || before == "&" || before == "&&" || before == ">")
                    words.pop_back();
            }
            if (!out.empty()) out += ", ";
            for (size_t w = 0; w < words.size(); ++w) {
                const bool glue = w == 0 || !isIdentifier(words[w]) || !isIdentifier(words[w - 1]);
                out += (glue ? "" : " ") + words[w];
            }
        }
        return out;
    }

    // using Name = type; (a using-declaration or using namespace defines nothing)
    void alias(const std::vector<Token> &statement, size_t at) {
        if (at + 1 >= statement.size() || statement[at + 1].text != "=" || !isIdentifier(statement[at].text)) return;
        add(statement[at].text, "= " + joined(statement, at + 2, statement.size()), statement[at].line);
    }

    // typedef type Name; (the last name before the end)
    void typedefAlias(const std::vector<Token> &statement, size_t at) {
        if (statement.size() < at + 3 || !isIdentifier(statement.back().text)) return;
        add(statement.back().text, "= " + joined(statement, at + 1, statement.size() - 1), statement.back().line);
    }

    static std::string joined(const std::vector<Token> &statement, size_t from, size_t to) {
        std::string out;
        for (size_t i = from; i < to; ++i) out += statement[i].text + " ";
        return out;
    }

    std::vector<Token> m_tokens;
    std::vector<std::string> m_namespaces;  // empty for an anonymous namespace or an extern "C" block
    std::vector<Definition> m_found;
};

}  // namespace

std::vector<Definition> namespaceScopeDefinitions(std::string_view source) {
    Lexer lexer(source);
    std::vector<Definition> found = Scanner(lexer.tokens()).definitions();
    for (auto &[name, macro] : lexer.macros) found.push_back(macro);
    return found;
}

std::vector<Clash> findClashes(const std::vector<SourceFile> &files) {
    struct Seen {
        const SourceFile *file;
        Definition definition;
    };
    std::map<std::string, Seen> first;
    std::vector<Clash> clashes;
    for (const SourceFile &file : files) {
        std::set<std::string> own;  // a name the file itself defines twice is the compiler's to judge
        for (Definition &definition : namespaceScopeDefinitions(file.text)) {
            if (!own.insert(definition.name).second) continue;
            const auto [at, added] = first.try_emplace(definition.name, Seen{&file, definition});
            const Definition &earlier = at->second.definition;
            if (!added && (earlier.meaning.empty() || earlier.meaning != definition.meaning))
                clashes.push_back({definition.name, at->second.file->path, earlier.line, file.path, definition.line});
        }
    }
    return clashes;
}

}  // namespace unitycheck
