/*
 * Turns the tokens of a source text into a list of named definitions, then compares such lists
 * across files. The scanner gathers tokens into a statement until a semicolon or a brace, and
 * declaration() sorts that statement into alias, type, function or variable and records it under
 * the namespaces open at that point. The macros that survive to the end of the text are appended
 * to what the scanner found. findClashes() does this for each file in turn and matches its names
 * against those of the files before it.
 */
#include "tools/unitycheck/UnityNames.h"

#include "tools/cpptokens/CppTokens.h"

#include <map>
#include <set>

namespace unitycheck {
namespace {

using cpptokens::isIdentifier;
using cpptokens::Token;

// Reads the statements at namespace scope and keeps the definitions among them.
class Scanner {
public:
    explicit Scanner(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    // Moves m_found out on return, so a Scanner is good for one call.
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
                // Braces of bodies, types and initialisers are jumped over below, so a closing
                // brace met here ends a namespace or extern block. The check covers a stray one.
                if (!m_namespaces.empty()) m_namespaces.pop_back();
                statement.clear();
            } else if (text == "{") {
                if (openNamespace(statement)) {
                    statement.clear();
                    continue;
                }
                // A statement with a brace can pass through declaration() twice. "int a{1};" comes
                // first as "int a" with body set, which records nothing, then as "int a {}" at the
                // semicolon, which records a.
                const bool ends = declaration(statement, true);
                // Lands on the closing brace itself; the loop's ++i then steps past it, so it
                // never pops a namespace.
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
        // With no matching brace the last token is returned, which ends the caller's loop.
        return m_tokens.size() - 1;
    }

    // "namespace a::b {", "namespace {", "inline namespace v {", "extern "C" {": a scope whose
    // names belong to the enclosing namespace, or to the named one.
    bool openNamespace(const std::vector<Token> &statement) {
        std::vector<std::string> words;
        for (const Token &token : statement) words.push_back(token.text);
        // Only this copy of the words loses "inline"; the statement stays whole for declaration().
        if (!words.empty() && words[0] == "inline") words.erase(words.begin());
        if (words.size() == 2 && words[0] == "extern" && words[1] == "\"\"") {
            // The empty entry gives the block's closing brace something to pop; without it the
            // enclosing namespace would be closed too early.
            m_namespaces.emplace_back();
            return true;
        }
        if (words.empty() || words[0] != "namespace") return false;
        std::string name;
        // "a::b" becomes one entry, because a single brace closes both levels.
        for (size_t i = 1; i < words.size(); ++i) name += words[i];
        m_namespaces.push_back(name);
        return true;
    }

    // Joins the open scopes and leaves out empty ones: with "a", "" and "b" open, f becomes
    // "a::b::f". This is what makes anonymous names of two files meet.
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
                // Counts nested angle brackets, so "template <class T, class U = V<T>>" written
                // with separate closing tokens ends at the outer one.
                int depth = 0;
                for (++i; i < statement.size(); ++i) {
                    depth += statement[i].text == "<" ? 1 : statement[i].text == ">" ? -1 : 0;
                    if (depth == 0) break;
                }
                ++i;
                more = true;
            } else if (statement[i].text == "[[") {
                while (i < statement.size() && statement[i].text != "]]") ++i;
                // May step beyond the end when the attribute is not closed; the loop condition and
                // the size check after it handle that.
                ++i;
                more = true;
            }
        }
        // Nothing is left to name. A brace after an empty statement is still skipped as a block of
        // its own.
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
            // Specialisations are left out: hash<A> and hash<B> would otherwise both be recorded
            // as "hash" and clash.
            const bool specialised = at + 1 < statement.size() && statement[at + 1].text == "<";
            // Requiring body leaves out forward declarations, and also keeps a type from being
            // recorded again when its statement reaches the semicolon.
            if (body && at < statement.size() && isIdentifier(statement[at].text) && !specialised)
                add(statement[at].text, "", statement[at].line);
            return false;
        }
        return functionOrVariable(statement, i, body);
    }

    bool functionOrVariable(const std::vector<Token> &statement, size_t start, bool body) {
        // Depth inside template arguments. In "std::function<void(int)> f" the parenthesis lies at
        // depth 1, so the search runs on and f is taken as the name, not void.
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
            // Only a "<" right after an identifier opens template arguments.
            if (text == "<" && stop > start && isIdentifier(statement[stop - 1].text)) ++angle;
            if (text == ">" && angle > 0) --angle;
            if (angle == 0 && (text == "(" || text == "=" || text == "[" || text == "{}")) break;
        }
        if (stop == start) return body;
        const bool function = stop < statement.size() && statement[stop].text == "(";
        const Token &name = statement[stop - 1];
        // A name after "::" or "~" is defined outside its class or namespace, as in "void A::f()
        // {", and is not recorded.
        const bool member = stop >= 2 && (statement[stop - 2].text == "::" || statement[stop - 2].text == "~");
        if (function && !body) return false;  // a prototype
        // Returning function rather than false still lets the brace end the statement, so an
        // unrecorded body does not run into the next definition. Operators with a symbol, such as
        // ==, leave here.
        if (!isIdentifier(name.text) || member || name.text == "operator") return function;
        // A macro call with a block, such as "CASE(x) {", has a single token before the
        // parenthesis.
        if (stop - start < 2) return function;  // a call or an expression, not a declaration
        if (function) {
            add(name.text + "(" + parameterTypes(statement, stop) + ")", "", name.line);
            return true;
        }
        if (body) return false;  // a braced initialiser: the statement goes on to its end
        add(name.text, "", name.line);
        // More declarators: "int a = 1, b = 2;"
        int depth = 0;
        // Commas inside parentheses or brackets do not separate declarators: in "int a = f(1, b),
        // c[2];" b is passed over at depth 1 and c is recorded.
        for (size_t i = stop; i + 1 < statement.size(); ++i) {
            const std::string &text = statement[i].text;
            depth += text == "(" || text == "[" ? 1 : (text == ")" || text == "]") && depth > 0 ? -1 : 0;
            if (depth != 0 || text != ",") continue;
            size_t at = i + 1;
            while (at < statement.size() && (statement[at].text == "*" || statement[at].text == "&")) ++at;
            if (at >= statement.size() || !isIdentifier(statement[at].text)) continue;
            // The statement comes without its semicolon, so ";" stands in for its end.
            const std::string after = at + 1 < statement.size() ? statement[at + 1].text : ";";
            if (after == "=" || after == "," || after == "[" || after == "{}" || after == ";")
                add(statement[at].text, "", statement[at].line);
        }
        return false;
    }

    // The parameter list from its "(": the types, each without its name and default value.
    static std::string parameterTypes(const std::vector<Token> &statement, size_t open) {
        // For "(const std::string &name, int n = 3)" the result is "const std::string&, int". It
        // starts with one empty parameter, so "()" gives an empty string.
        std::vector<std::vector<std::string>> parameters(1);
        int depth = 0;
        bool defaultValue = false;
        for (size_t i = open + 1; i < statement.size(); ++i) {
            const std::string &text = statement[i].text;
            if (text == "(" || text == "<" || text == "[" || text == "{}") ++depth;
            if (text == ")" || text == ">" || text == "]") {
                // A closing parenthesis at depth 0 is the list's own.
                if (depth == 0) break;
                --depth;
            }
            // A comma at a greater depth, as in "std::map<int, int>", stays part of the type.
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
            // The last word is dropped only if what precedes it can end a type. A lone "int" has
            // one word and "std::string" has "::" before its last, so both stay whole, and so does
            // the const of "char *const".
            if (n >= 2 && isIdentifier(words[n - 1]) && words[n - 1] != "const") {
                const std::string &before = words[n - 2];
                if (isIdentifier(before) || before == "*" || before == "&" || before == "&&" || before == ">")
                    words.pop_back();
            }
            if (!out.empty()) out += ", ";
            for (size_t w = 0; w < words.size(); ++w) {
                // A space goes only between two identifiers.
                const bool glue = w == 0 || !isIdentifier(words[w]) || !isIdentifier(words[w - 1]);
                out += (glue ? "" : " ") + words[w];
            }
        }
        return out;
    }

    // using Name = type; (a using-declaration or using namespace defines nothing)
    void alias(const std::vector<Token> &statement, size_t at) {
        // The "=" is what tells an alias from "using a::b" and "using namespace a".
        if (at + 1 >= statement.size() || statement[at + 1].text != "=" || !isIdentifier(statement[at].text)) return;
        add(statement[at].text, "= " + joined(statement, at + 2, statement.size()), statement[at].line);
    }

    // typedef type Name; (the last name before the end)
    void typedefAlias(const std::vector<Token> &statement, size_t at) {
        if (statement.size() < at + 3 || !isIdentifier(statement.back().text)) return;
        add(statement.back().text, "= " + joined(statement, at + 1, statement.size() - 1), statement.back().line);
    }

    // Puts one space after each token, so aliases that differ only in layout compare equal.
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
    cpptokens::Tokens tokens = cpptokens::tokenize(source);
    std::vector<Definition> found = Scanner(std::move(tokens.tokens)).definitions();
    // Macros still defined at the end of the text.
    std::map<std::string, Definition> macros;
    for (const cpptokens::Macro &macro : tokens.macros) {
        // The last #define of a name wins and an #undef removes it. The "#" keeps a macro apart
        // from a variable of the same name, and the "#define " prefix keeps the meaning non-empty
        // even for a macro without a body.
        if (macro.defined) macros[macro.name] = {"#" + macro.name, "#define " + macro.body, macro.line};
        else macros.erase(macro.name);
    }
    for (auto &[name, macro] : macros) found.push_back(macro);
    return found;
}

std::vector<Clash> findClashes(const std::vector<SourceFile> &files) {
    struct Seen {
        // Points into the caller's files, which stay unchanged during the call.
        const SourceFile *file;
        Definition definition;
    };
    // Holds the first file to define each name. If A, B and C all define f, the clashes are A with
    // B and A with C, not B with C.
    std::map<std::string, Seen> first;
    std::vector<Clash> clashes;
    for (const SourceFile &file : files) {
        std::set<std::string> own;  // a name the file itself defines twice is the compiler's to judge
        for (Definition &definition : namespaceScopeDefinitions(file.text)) {
            if (!own.insert(definition.name).second) continue;
            const auto [at, added] = first.try_emplace(definition.name, Seen{&file, definition});
            const Definition &earlier = at->second.definition;
            // An empty meaning (function, variable or type) clashes on the name alone; an alias or
            // macro clashes only if the texts differ.
            if (!added && (earlier.meaning.empty() || earlier.meaning != definition.meaning))
                clashes.push_back({definition.name, at->second.file->path, earlier.line, file.path, definition.line});
        }
    }
    return clashes;
}

}  // namespace unitycheck
