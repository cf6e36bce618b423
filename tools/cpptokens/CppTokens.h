#pragma once
// C++ text as tokens, for the checks that read the project's sources (the unity check, the
// dead-function check): identifiers, numbers and punctuation with their lines. Comments go, a
// string or character literal becomes one token "\"\"", and preprocessor lines are left out of the
// tokens; #define and #undef are kept apart, with a macro's body as text, and so are the files an
// #include names. Preprocessor conditions are not evaluated.
//
// Plain functions over values; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace cpptokens {

struct Token {
    std::string text;
    int line = 0;
};

// One #define (defined, with its body: parameters and replacement, blanks trimmed) or #undef.
struct Macro {
    bool defined = true;
    std::string name;
    std::string body;
    int line = 0;
};

// One #include: the path between its quotes or angle brackets, empty when a macro names the file.
struct Include {
    std::string path;
    bool quoted = false;  // "path", else <path> or a macro
};

struct Tokens {
    std::vector<Token> tokens;
    std::vector<Macro> macros;      // in the order of the text
    std::vector<Include> includes;  // in the order of the text
};

Tokens tokenize(std::string_view text);

bool isIdentifierStart(char c);
bool isIdentifierChar(char c);
bool isIdentifier(const std::string &text);

}  // namespace cpptokens
