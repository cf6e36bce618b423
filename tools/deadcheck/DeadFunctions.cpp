#include "tools/deadcheck/DeadFunctions.h"

#include "tools/cpptokens/CppTokens.h"

#include <map>
#include <optional>

namespace deadcheck {
namespace {

using cpptokens::isIdentifier;
using cpptokens::Token;

// Words that stand before "(" without naming a function.
const std::set<std::string> kNotNames = {
    "__attribute__", "__declspec", "alignas",  "alignof",  "asm",      "auto",    "bool",      "char",
    "const",         "decltype",   "delete",   "double",   "explicit", "float",   "if",        "int",
    "long",          "new",        "noexcept", "requires", "return",   "short",   "signed",    "sizeof",
    "static_assert", "switch",     "throw",    "typeid",   "unsigned", "void",    "volatile",  "while",
    "for",           "catch",      "char8_t",  "char16_t", "char32_t", "wchar_t", "co_return", "co_await",
    "co_yield",
};

enum class Kind { kPrototype, kDefinition, kPure, kNoBody };

struct Function {
    std::string scope;  // the class it belongs to, "" for a free function
    std::string name;
    int line = 0;
    Kind kind = Kind::kPrototype;
    bool overrides = false;
};

// A function's declarator in a statement: where its name and parameters are.
struct Signature {
    size_t name = 0;        // statement positions
    size_t close = 0;       // the parameters' ")"
    std::string qualifier;  // the last class or namespace written before the name ("A::B::f": "B")
    bool special = false;   // constructor, destructor or operator
    bool friendOf = false;  // a friend declaration names another scope's function
    Kind kind = Kind::kPrototype;
    bool initialisers = false;  // a constructor's ":" list follows the parameters
    bool overrides = false;     // marked "override"
};

// Reads one file's declarations at namespace and class scope; function bodies are skipped.
class Scanner {
public:
    explicit Scanner(const std::vector<Token> &tokens) : m_t(tokens), m_declarator(tokens.size(), false) {}

    void scan() {
        size_t i = 0;
        while (i < m_t.size()) scope(i, "");  // a stray "}" ends nothing at the top
    }

    std::vector<Function> functions;
    const std::vector<bool> &declarators() const { return m_declarator; }

private:
    const std::string &text(size_t statementAt) const { return m_t[m_statement[statementAt]].text; }

    // From after an opening brace (or the file's start) to after its closing one.
    void scope(size_t &i, const std::string &className) {
        std::vector<size_t> statement;
        const bool inClass = !className.empty();
        while (i < m_t.size()) {
            const std::string &word = m_t[i].text;
            if (word == ";") {
                m_statement = statement;
                declaration(className);
                statement.clear();
                ++i;
            } else if (word == "}") {
                ++i;
                return;
            } else if (word == "{") {
                m_statement = statement;
                if (brace(i, className)) statement.clear();
                else statement.push_back(i - 1);  // the group's "}" stands for it
            } else if (word == "(" || word == "[") {
                const size_t end = closing(i);
                for (; i <= end && i < m_t.size(); ++i) statement.push_back(i);
            } else if (inClass && (word == "public" || word == "private" || word == "protected") &&
                       i + 1 < m_t.size() && m_t[i + 1].text == ":") {
                statement.clear();
                i += 2;
            } else {
                statement.push_back(i++);
            }
        }
    }

    // The closing bracket of the group that opens at `open` (or the last token). "]]" closes two
    // brackets: "a[b[c]]".
    size_t closing(size_t open) const {
        int depth = 0;
        for (size_t i = open; i < m_t.size(); ++i) {
            const std::string &word = m_t[i].text;
            if (word == "(" || word == "[" || word == "{") ++depth;
            if (word == "[[") depth += 2;
            if (word == ")" || word == "]" || word == "}") --depth;
            if (word == "]]") depth -= 2;
            if (depth <= 0) return i;
        }
        return m_t.size() - 1;
    }

    // At an opening brace that ends m_statement so far. Moves past the braces; true when the
    // statement ends with them (a body, a namespace), false when it goes on (an initialiser).
    bool brace(size_t &i, const std::string &className) {
        size_t start = leadingSkipped();
        const size_t n = m_statement.size();
        std::string first = start < n ? text(start) : "";
        if (first == "inline" && start + 1 < n && text(start + 1) == "namespace") first = text(++start);
        if (first == "namespace" || (first == "extern" && start + 1 < n && text(start + 1) == "\"\"" && n == 2)) {
            ++i;
            scope(i, "");
            return true;
        }
        const std::optional<Signature> signature = find(className);
        if ((first == "class" || first == "struct" || first == "union") && !signature) {
            size_t at = start + 1;
            while (at < n && (text(at) == "[[" || text(at) == "alignas")) at = skipGroup(at);
            // "class Outer::Inner": the last name
            while (at + 2 < n && isIdentifier(text(at)) && text(at + 1) == "::") at += 2;
            const std::string name = at < n && isIdentifier(text(at)) ? text(at) : std::string("<anonymous>");
            ++i;
            scope(i, name);
            return false;  // "} name;" may follow
        }
        if (first == "enum") {
            i = closing(i) + 1;
            return false;
        }
        if (signature) {
            const std::string &before = n ? text(n - 1) : "";
            // A member initialiser's braces ("m_a{1}"), not the body.
            if (signature->initialisers && (isIdentifier(before) || before == ">")) {
                i = closing(i) + 1;
                return false;
            }
            record(*signature, className, Kind::kDefinition);
            i = closing(i) + 1;
            return true;
        }
        const bool bodyAfterCall = n && text(n - 1) == ")" && !hasTopLevel("=");  // TEST(a, b) { ... }
        i = closing(i) + 1;
        return bodyAfterCall;
    }

    void declaration(const std::string &className) {
        const std::optional<Signature> signature = find(className);
        if (signature) record(*signature, className, signature->kind);
    }

    void record(const Signature &signature, const std::string &className, Kind kind) {
        m_declarator[m_statement[signature.name]] = true;
        if (signature.special || signature.friendOf) return;
        if (className.empty() && signature.qualifier.empty() && text(signature.name) == "main") return;
        const std::string scope = !signature.qualifier.empty() ? signature.qualifier : className;
        functions.push_back(
            {scope, text(signature.name), m_t[m_statement[signature.name]].line, kind, signature.overrides});
    }

    bool hasTopLevel(const char *word) const {
        int depth = 0;
        for (size_t at = 0; at < m_statement.size(); ++at) {
            const std::string &w = text(at);
            if (w == "(" || w == "[") ++depth;
            if ((w == ")" || w == "]") && depth > 0) --depth;
            if (depth == 0 && w == word) return true;
        }
        return false;
    }

    // The statement position after a group opening at `at` ("(...)", "[[...]]", "<...>"), or after
    // the word at `at` and the group following it ("alignas(8)").
    size_t skipGroup(size_t at) const {
        const size_t n = m_statement.size();
        if (at < n && isIdentifier(text(at))) ++at;
        if (at >= n) return n;
        const std::string open = text(at);
        const std::string close = open == "(" ? ")" : open == "[[" ? "]]" : open == "<" ? ">" : "";
        if (close.empty()) return at;
        int depth = 0;
        for (; at < n; ++at) {
            if (text(at) == open) ++depth;
            if (text(at) == close && --depth == 0) return at + 1;
        }
        return n;
    }

    // Past "template <...>" and "[[...]]" in front of the statement.
    size_t leadingSkipped() const {
        size_t at = 0;
        const size_t n = m_statement.size();
        while (at < n) {
            if (text(at) == "template" && at + 1 < n && text(at + 1) == "<") at = skipGroup(at);
            else if (text(at) == "[[") at = skipGroup(at);
            else break;
        }
        return at;
    }

    // The function the statement declares, if it declares one.
    std::optional<Signature> find(const std::string &className) const {
        size_t start = leadingSkipped();
        const size_t n = m_statement.size();
        if (start >= n) return std::nullopt;
        const std::string &first = text(start);
        if (first == "using" || first == "typedef" || first == "static_assert" || first == "extern" ||
            first == "namespace" || first == "return")
            return std::nullopt;
        Signature signature;
        if (first == "friend") {
            signature.friendOf = true;
            ++start;
        }
        int angle = 0;
        for (size_t at = start; at < n; ++at) {
            const std::string &word = text(at);
            if (word == "operator") {
                size_t open = at + 1;
                while (open < n && text(open) != "(") ++open;
                if (open + 2 < n && text(open + 1) == ")" && text(open + 2) == "(") open += 2;  // operator()
                if (open >= n) return std::nullopt;
                signature.name = at;
                signature.special = true;
                return finish(signature, open);
            }
            if (word == "<" && at > start && isIdentifier(text(at - 1))) ++angle;
            if (word == ">" && angle > 0) --angle;
            if (angle > 0) continue;
            if (word == "=" || word == "{") return std::nullopt;  // a variable and its initialiser
            if (word != "(") continue;
            const size_t close = matching(at);
            if (at == start || !isIdentifier(text(at - 1)) || kNotNames.contains(text(at - 1))) {
                // Not a name before the group: an attribute or a type in front ("__attribute__((x))",
                // "decltype(auto)"), or a pointer's declarator ("void (*f)(int)"). Read on past it.
                at = close;
                continue;
            }
            size_t name = at - 1;
            // Qualifiers: "A::B::name", "Box<T>::name".
            size_t front = name;
            while (front >= start + 2 && text(front - 1) == "::") {
                size_t q = front - 2;
                if (text(q) == ">") {
                    int depth = 0;
                    for (; q > start; --q) {
                        if (text(q) == ">") ++depth;
                        if (text(q) == "<" && --depth == 0) break;
                    }
                    if (q == start) break;
                    --q;
                }
                if (!isIdentifier(text(q))) break;
                if (signature.qualifier.empty()) signature.qualifier = text(q);
                front = q;
            }
            const bool destructor = front > start && text(front - 1) == "~";
            const bool constructor = text(name) == className || text(name) == signature.qualifier;
            if (!destructor && !constructor && front == start) {
                // Nothing before the name: a macro's call ("TEST(a, b)", "VY_THING(x)"), unless
                // the statement goes on to declare something after it.
                start = close + 1;
                at = close;
                signature.qualifier.clear();
                continue;
            }
            signature.name = name;
            signature.special = destructor || constructor;
            if (destructor) return finish(signature, at);
            // "Colour kInk(0.1f, 1);" declares a variable, whose arguments are values; "R (*real)(A)"
            // a pointer to a function.
            if (at + 1 < n) {
                const std::string &argument = text(at + 1);
                if (argument == "\"\"" || argument == "{" || argument == "&" || argument == "-" || argument == "*" ||
                    argument == "nullptr" || argument == "true" || argument == "false" || argument == "this" ||
                    (!argument.empty() && std::isdigit(static_cast<unsigned char>(argument[0]))))
                    return std::nullopt;
            }
            return finish(signature, at);
        }
        return std::nullopt;
    }

    size_t matching(size_t open) const {
        int depth = 0;
        for (size_t at = open; at < m_statement.size(); ++at) {
            if (text(at) == "(") ++depth;
            if (text(at) == ")" && --depth == 0) return at;
        }
        return m_statement.size() - 1;
    }

    // What follows the parameters: "= 0", "= delete", "= default", a constructor's ":" list.
    std::optional<Signature> finish(Signature signature, size_t open) const {
        signature.close = matching(open);
        const size_t n = m_statement.size();
        for (size_t at = signature.close + 1; at < n; ++at) {
            const std::string &word = text(at);
            if (word == "override") signature.overrides = true;
            if (word == "=" && at + 1 < n) {
                const std::string &value = text(at + 1);
                if (value == "0") signature.kind = Kind::kPure;
                else if (value == "delete" || value == "default") signature.kind = Kind::kNoBody;
                break;
            }
            if (word == ":") {
                signature.initialisers = true;
                break;
            }
        }
        return signature;
    }

    const std::vector<Token> &m_t;
    std::vector<bool> m_declarator;
    std::vector<size_t> m_statement;  // token positions of the statement being read
};

std::string fullName(const Function &function) {
    return function.scope.empty() ? function.name : function.scope + "::" + function.name;
}

}  // namespace

Result findDeadFunctions(const std::vector<SourceFile> &files, const std::set<std::string> &allowed) {
    struct Site {
        const SourceFile *file;
        Function function;
    };
    std::vector<Site> sites;
    std::map<std::string, int> uses;
    for (const SourceFile &file : files) {
        const cpptokens::Tokens tokens = cpptokens::tokenize(file.text);
        Scanner scanner(tokens.tokens);
        scanner.scan();
        const std::vector<bool> &declarators = scanner.declarators();
        for (size_t i = 0; i < tokens.tokens.size(); ++i) {
            if (!declarators[i] && isIdentifier(tokens.tokens[i].text)) ++uses[tokens.tokens[i].text];
        }
        // A name in a macro's body is used wherever the macro is.
        for (const cpptokens::Macro &macro : tokens.macros) {
            for (const Token &token : cpptokens::tokenize(macro.body).tokens) {
                if (isIdentifier(token.text)) ++uses[token.text];
            }
        }
        if (!file.checked) continue;
        for (Function &function : scanner.functions) sites.push_back({&file, std::move(function)});
    }

    // Where each function has a body: "Class::name" for a member; any function of the name for a
    // free one, which may be defined with its namespace written ("vy::startsWith").
    std::set<std::string> defined;
    std::set<std::string> definedNames;
    for (const Site &site : sites) {
        if (site.function.kind != Kind::kDefinition) continue;
        defined.insert(fullName(site.function));
        definedNames.insert(site.function.name);
    }

    // An entry names a function ("Class::name", "name") or a whole class ("Class::*"); an override
    // is allowed with an allowed function of its name in another class.
    std::set<std::string> allowedMembers;
    for (const std::string &entry : allowed) {
        const size_t colons = entry.rfind("::");
        if (colons != std::string::npos) allowedMembers.insert(entry.substr(colons + 2));
    }
    for (const Site &site : sites) {
        if (allowed.contains(site.function.scope + "::*")) allowedMembers.insert(site.function.name);
    }
    const auto isAllowed = [&](const Function &function) {
        return allowed.contains(fullName(function)) || allowed.contains(function.name) ||
               allowed.contains(function.scope + "::*") ||
               (function.overrides && allowedMembers.contains(function.name));
    };

    Result result;
    std::set<std::string> names;  // every function's name and full name, for the allow-list
    std::set<std::string> judged;
    for (const Site &site : sites) {
        const Function &function = site.function;
        const std::string name = fullName(function);
        names.insert(function.name);
        names.insert(name);
        names.insert(function.scope + "::*");
        if (!judged.insert(name).second) continue;  // judged at its first place
        ++result.functions;
        if (isAllowed(function)) continue;
        const bool hasBody = function.scope.empty() ? definedNames.contains(function.name) : defined.contains(name);
        if (function.kind == Kind::kPrototype && !hasBody) {
            result.findings.push_back({site.file->path, function.line, name, true});
        } else if (uses[function.name] == 0) {
            result.findings.push_back({site.file->path, function.line, name, false});
        }
    }
    for (const std::string &entry : allowed) {
        if (!names.contains(entry)) result.staleAllowances.push_back(entry);
    }
    return result;
}

std::set<std::string> parseAllowList(const std::string &text) {
    std::set<std::string> entries;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line = line.substr(0, line.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos) entries.insert(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
        start = end + 1;
    }
    return entries;
}

}  // namespace deadcheck
