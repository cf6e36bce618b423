#include "tools/deadcheck/DeadFunctions.h"

#include "tools/cpptokens/CppTokens.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

namespace deadcheck {
namespace {

namespace fs = std::filesystem;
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
    bool isVirtual = false;  // declared virtual, override, final or pure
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
    bool isVirtual = false;     // marked "virtual", "override" or "final", or pure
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
    std::set<std::string> namespaces;  // the names of the namespaces opened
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
            for (size_t at = start + 1; first == "namespace" && at < n; ++at)
                if (isIdentifier(text(at))) namespaces.insert(text(at));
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
        functions.push_back({scope, text(signature.name), m_t[m_statement[signature.name]].line, kind,
                             signature.overrides, signature.isVirtual || kind == Kind::kPure});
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
            for (size_t word = start; word < front; ++word) signature.isVirtual |= text(word) == "virtual";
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
            if (word == "override" || word == "final") signature.isVirtual = true;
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

// Which files a name written in each file may reach. A function is called or named only where
// its declaration is seen: in a translation unit that includes the file declaring it. A name in a
// file F may therefore reach the functions declared in any file of a unit F is part of: the files
// F includes (directly or not), and, for a file others include, the files of every unit that
// includes it (a header's templates, inline bodies and macros are read there). A file that
// includes what the scan cannot find (a file elsewhere, a macro's name) may see anything, and so
// may every file of its units.
class Visibility {
public:
    Visibility(const std::vector<SourceFile> &files, const std::vector<std::vector<cpptokens::Include>> &includes)
        : m_count(files.size()), m_words((files.size() + 63) / 64), m_everything(files.size(), false) {
        std::map<std::string, size_t> byPath;
        for (size_t i = 0; i < m_count; ++i) byPath[files[i].path] = i;
        std::vector<std::vector<size_t>> edges(m_count);
        std::vector<bool> included(m_count, false), unresolved(m_count, false);
        for (size_t i = 0; i < m_count; ++i) {
            const fs::path folder = fs::path(files[i].path).parent_path();
            for (const cpptokens::Include &include : includes[i]) {
                if (!include.quoted) {
                    unresolved[i] = unresolved[i] || include.path.empty();  // named by a macro
                    continue;
                }
                // Next to the including file first, then from the top of the tree.
                auto found = byPath.find((folder / include.path).lexically_normal().generic_string());
                if (found == byPath.end()) found = byPath.find(fs::path(include.path).lexically_normal().generic_string());
                if (found == byPath.end()) {
                    unresolved[i] = true;
                    continue;
                }
                edges[i].push_back(found->second);
                included[found->second] = true;
            }
        }
        std::vector<std::vector<uint64_t>> closures(m_count, std::vector<uint64_t>(m_words, 0));
        std::vector<bool> closureUnresolved(m_count, false);
        for (size_t i = 0; i < m_count; ++i) {
            std::vector<size_t> pending = {i};
            set(closures[i], i);
            while (!pending.empty()) {
                const size_t at = pending.back();
                pending.pop_back();
                if (unresolved[at]) closureUnresolved[i] = true;
                for (size_t next : edges[at])
                    if (!test(closures[i], next)) {
                        set(closures[i], next);
                        pending.push_back(next);
                    }
            }
        }
        m_reach = closures;
        for (size_t root = 0; root < m_count; ++root) {
            if (included[root]) continue;  // its units are those of the files that include it
            for (size_t i = 0; i < m_count; ++i) {
                if (!test(closures[root], i)) continue;
                if (closureUnresolved[root]) m_everything[i] = true;
                for (size_t w = 0; w < m_words; ++w) m_reach[i][w] |= closures[root][w];
            }
        }
        for (size_t i = 0; i < m_count; ++i)
            if (closureUnresolved[i]) m_everything[i] = true;
    }

    // A name written in file `from` may reach what file `declaring` declares.
    bool reaches(size_t from, size_t declaring) const { return m_everything[from] || test(m_reach[from], declaring); }

private:
    static void set(std::vector<uint64_t> &bits, size_t i) { bits[i / 64] |= uint64_t(1) << (i % 64); }
    static bool test(const std::vector<uint64_t> &bits, size_t i) { return (bits[i / 64] >> (i % 64)) & 1; }

    size_t m_count;
    size_t m_words;
    std::vector<bool> m_everything;
    std::vector<std::vector<uint64_t>> m_reach;
};

}  // namespace

Result findDeadFunctions(const std::vector<SourceFile> &files, const std::set<std::string> &allowed) {
    struct Site {
        size_t file;
        Function function;
    };
    std::vector<Site> sites;
    // The files each name is used in (in file order, each once), and the names that macro
    // bodies use: a macro may be expanded anywhere.
    std::unordered_map<std::string, std::vector<size_t>> uses;
    std::set<std::string> macroUses;
    // Names some class declares virtual: a call through any base reaches every override, so
    // such a name counts wherever it is used.
    std::set<std::string> virtualNames;
    std::vector<std::vector<cpptokens::Include>> includes(files.size());
    std::set<std::string> namespaces;
    // The files with a prototype of a free function of each name (any file: a test may declare
    // what it calls itself).
    std::map<std::string, std::vector<size_t>> freePrototypes;
    for (size_t f = 0; f < files.size(); ++f) {
        const SourceFile &file = files[f];
        cpptokens::Tokens tokens = cpptokens::tokenize(file.text);
        Scanner scanner(tokens.tokens);
        scanner.scan();
        const std::vector<bool> &declarators = scanner.declarators();
        for (size_t i = 0; i < tokens.tokens.size(); ++i) {
            if (declarators[i] || !isIdentifier(tokens.tokens[i].text)) continue;
            std::vector<size_t> &where = uses[tokens.tokens[i].text];
            if (where.empty() || where.back() != f) where.push_back(f);
        }
        for (const cpptokens::Macro &macro : tokens.macros) {
            for (const Token &token : cpptokens::tokenize(macro.body).tokens) {
                if (isIdentifier(token.text)) macroUses.insert(token.text);
            }
        }
        includes[f] = std::move(tokens.includes);
        namespaces.insert(scanner.namespaces.begin(), scanner.namespaces.end());
        for (Function &function : scanner.functions) {
            if (function.isVirtual) virtualNames.insert(function.name);
            if (function.scope.empty() && function.kind == Kind::kPrototype) freePrototypes[function.name].push_back(f);
            if (file.checked) sites.push_back({f, std::move(function)});
        }
    }
    const Visibility visibility(files, includes);

    // One function is its places of one name ("Class::name" for a member, the name for a free
    // function, also one defined with its namespace written: "vy::startsWith") whose files see
    // each other; places that do not are functions of their own (two files' helpers of one
    // name), except that a free function's prototypes go with every body of the name.
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < sites.size(); ++i) {
        const Function &function = sites[i].function;
        byName[namespaces.contains(function.scope) ? function.name : fullName(function)].push_back(i);
    }
    std::vector<size_t> group(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) group[i] = i;
    const auto root = [&](size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    for (const auto &[name, places] : byName) {
        for (size_t a = 0; a < places.size(); ++a)
            for (size_t b = a + 1; b < places.size(); ++b) {
                const size_t fa = sites[places[a]].file, fb = sites[places[b]].file;
                const bool prototypeAndBody = sites[places[a]].function.scope.empty() &&
                                              (sites[places[a]].function.kind == Kind::kDefinition) !=
                                                  (sites[places[b]].function.kind == Kind::kDefinition);
                if (fa == fb || visibility.reaches(fa, fb) || visibility.reaches(fb, fa) || prototypeAndBody)
                    group[root(places[a])] = root(places[b]);
            }
    }
    std::map<size_t, std::vector<size_t>> declaredIn;  // group -> its files
    for (size_t i = 0; i < sites.size(); ++i) {
        declaredIn[root(i)].push_back(sites[i].file);
        const Function &function = sites[i].function;
        if (function.scope.empty() || namespaces.contains(function.scope))
            for (size_t file : freePrototypes[function.name]) declaredIn[root(i)].push_back(file);
    }
    const auto isUsed = [&](size_t site) {
        const Function &function = sites[site].function;
        if (macroUses.contains(function.name)) return true;
        const auto found = uses.find(function.name);
        if (found == uses.end()) return false;
        if (virtualNames.contains(function.name)) return true;
        const std::vector<size_t> &declaring = declaredIn[root(site)];
        for (size_t from : found->second)
            for (size_t at : declaring)
                if (visibility.reaches(from, at)) return true;
        return false;
    };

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
    std::set<size_t> judged;
    for (size_t i = 0; i < sites.size(); ++i) {
        const Site &site = sites[i];
        const Function &function = site.function;
        const std::string name = fullName(function);
        names.insert(function.name);
        names.insert(name);
        names.insert(function.scope + "::*");
        if (!judged.insert(root(i)).second) continue;  // judged at its first place
        ++result.functions;
        if (isAllowed(function)) continue;
        const bool hasBody = function.scope.empty() ? definedNames.contains(function.name) : defined.contains(name);
        if (function.kind == Kind::kPrototype && !hasBody) {
            result.findings.push_back({files[site.file].path, function.line, name, true});
        } else if (!isUsed(i)) {
            result.findings.push_back({files[site.file].path, function.line, name, false});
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
