#pragma once
// The names a source file defines at namespace scope, and the clashes between the files of one
// target when they are compiled as one (a unity build, which CI uses to compile less): a helper, a
// constant or a type that two files each keep in their anonymous namespace is a redefinition there.
//
// The scan reads the text (tools/cpptokens), not the compiled code: comments, literals and
// function bodies are skipped; names in the anonymous namespace count as the enclosing
// namespace's; a function is told apart by its parameter types; an alias (using, typedef) or a
// macro clashes only when the two files give it different meanings. Preprocessor conditions are
// not evaluated.
//
// Plain functions over values; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace unitycheck {

// A definition at namespace scope: "ns::name" for a variable or a type, "ns::name(param types)"
// for a function, "#name" for a macro still defined at the end of the file.
struct Definition {
    std::string name;
    std::string meaning;  // an alias's or a macro's text (never empty): the same text twice does not clash
    int line = 0;
};

std::vector<Definition> namespaceScopeDefinitions(std::string_view source);

struct SourceFile {
    std::string path;
    std::string text;
};

// One name that two files of a target define.
struct Clash {
    std::string name;
    std::string firstPath;
    int firstLine = 0;
    std::string secondPath;
    int secondLine = 0;
};

std::vector<Clash> findClashes(const std::vector<SourceFile> &files);

}  // namespace unitycheck
