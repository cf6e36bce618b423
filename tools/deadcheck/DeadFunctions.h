#pragma once
// Dead functions in the runtime's sources: a member or free function that is declared but never
// defined, and one that is defined but whose name is never used anywhere (called, taken as a
// pointer, named in a macro).
//
// The scan reads the text (tools/cpptokens), not the compiled code. Declarations are read at
// namespace and class scope, function bodies skipped. A function counts as used when its name
// appears outside a function's own declarator in a file that can see it: one of a translation
// unit that includes a file declaring it (the files a file includes, directly or not, and for an
// included file those of every unit including it, where its templates and inline bodies are
// read). So a callback taken by address and a function only the tests call count, and of two
// classes' functions of one name only the one whose users write the name does. A virtual's name
// counts wherever it is written (a call through any base reaches it), and so does a name in a
// macro's body; a file with an include the scan cannot find may see anything. Places of one name
// in files that do not see each other are separate functions (two files' own helpers).
// Constructors, destructors and operators are not checked. What nothing in the sources names (a
// function reached only by a library calling a virtual it defines, or one the game data names)
// stands in an allow-list.
//
// Plain functions over values; any thread.

#include <set>
#include <string>
#include <vector>

namespace deadcheck {

struct SourceFile {
    std::string path;
    std::string text;
    bool checked = false;  // its functions are checked; every file's names count as uses
};

struct Finding {
    std::string path;
    int line = 0;
    std::string function;       // "Class::name" for a member, "name" for a free function
    bool neverDefined = false;  // else never used
};

struct Result {
    std::vector<Finding> findings;             // in the order of the files, then of their lines
    std::vector<std::string> staleAllowances;  // allow-list entries that name no function of a checked file
    int functions = 0;                         // functions of checked files seen
};

// The allow-list names "Class::name" (one class's member), "name" (a free function, or every
// function of that name) or "Class::*" (every member of a class: an interface kept whole); an
// override of an allowed member is allowed with it.
Result findDeadFunctions(const std::vector<SourceFile> &files, const std::set<std::string> &allowed);

// The entries of an allow-list's text: one a line, "#" to the end of a line is a comment.
std::set<std::string> parseAllowList(const std::string &text);

}  // namespace deadcheck
