// The unity check's scan: pairs of small source files and the names that would clash if they were
// compiled as one file.

#include "tools/unitycheck/UnityNames.h"

#include <gtest/gtest.h>

namespace {

using unitycheck::Clash;
using unitycheck::findClashes;

// clashes is compared as a whole list, so the count and the order of the names matter as well as
// the names.
struct Case {
    const char *what;
    const char *first;
    const char *second;
    std::vector<std::string> clashes;
};

// Scans the two texts as a.cpp and b.cpp and keeps the names alone; the paths and lines of a clash
// have their own test below.
std::vector<std::string> clashNames(const char *first, const char *second) {
    std::vector<std::string> names;
    for (const Clash &clash : findClashes({{"a.cpp", first}, {"b.cpp", second}})) names.push_back(clash.name);
    return names;
}

TEST(UnityNames, NamesTwoFilesBothDefine) {
    // A function's name carries its parameter types without parameter names or defaults, so the
    // two startsWith helpers meet while the two area overloads do not. A macro's name gets a
    // leading #. Clashes come in the order in which the second file defines them: a::b::y stands
    // before a::x although the first file defines x earlier. An anonymous namespace adds nothing
    // to a name, which is why the x inside a's anonymous namespace meets a::x, while b::x is a
    // different name.
    const Case cases[] = {
        {"a helper in both anonymous namespaces",
         "namespace {\nbool startsWith(const char *text, const char *prefix) { return true; }\n}",
         "namespace {\nbool startsWith(const char *s, const char *p = nullptr) {\n return false; }\n}",
         {"startsWith(const char*, const char*)"}},
        {"an overload with other parameter types",
         "namespace { int area(int w) { return w; } }",
         "namespace { int area(const std::vector<int> &sides, int n) { return n; } }",
         {}},
        {"static functions and a templated one",
         "static void run() {}\ntemplate <typename T> T twice(T v) { return v; }",
         "static void run() {}\ntemplate <typename T> T twice(T x) { return x; }",
         {"run()", "twice(T)"}},
        {"constants, every declarator",
         "namespace {\nconstexpr float kPi = 3.14f;\nconstexpr int kA = 1, kB = 2;\n}",
         "constexpr float kPi = 3.14159f;\nconst int kC = 0, kB = f(1, 2);",
         {"kPi", "kB"}},
        {"a variable with a braced or lambda initialiser",
         "int g_count{0};\nauto g_pick = [](int a) { return a; };\nconst Colour kInk{0.1f, 1}, kBrass{0.9f, 1};",
         "namespace { int g_count = 1; const auto g_pick = [] {}; }\nconst Colour kBrass{0.8f, 1}, kDark{f(1, 2)};",
         {"g_count", "g_pick", "kBrass"}},
        {"types, not their forward declarations",
         "namespace { struct World { int x; };\nclass Fixture : public Base {};\nenum class Mode : int { A };\nstruct "
         "Later; }",
         "struct World {};\nclass Fixture final {};\nenum class Mode { B };\nstruct Later;",
         {"World", "Fixture", "Mode"}},
        {"aliases clash only with another meaning",
         "using Clock = std::chrono::steady_clock;\ntypedef int Id;\nusing Row = int;",
         "using Clock = std::chrono::steady_clock;\ntypedef long Id;\nusing namespace std;\nusing std::swap;",
         {"Id"}},
        {"macros clash only with another body, and not once undefined",
         "#define SAME(x) ((x) + 1)\n#define OTHER 1\n#define GONE 1\n#undef GONE",
         "#define SAME(x) ((x) + 1)\n#define OTHER \\\n  2\n#define GONE 2\n#undef GONE",
         {"#OTHER"}},
        {"function bodies, members and class bodies are not namespace scope",
         "int f() { int local = 1; struct Local {}; return local; }\nstruct A { int member; void m(); };\nvoid A::m() "
         "{}",
         "int g() { int local = 2; struct Local {}; return local; }\nstruct B { int member; void m(); };\nvoid B::m() "
         "{}\n"
         "A::~A() {}\nTEST(Suite, Name) { int local; }",
         {}},
        {"comments and literals hide what they hold",
         "// int hidden = 1;\n/* void gone() {} */\nconst char *k1 = \"int fake = 2; {\";\nauto raw = R\"x(})\" "
         "{)x\";\nchar c = '{';",
         "int hidden = 3;\nvoid gone() {}\nint fake = 4;",
         {}},
        {"the namespace is part of the name",
         "namespace a { int x = 1; }\nnamespace a::b { int y = 1; }",
         "namespace b { int x = 1; }\nnamespace a {\nnamespace b { int y = 2; }\n}\nnamespace a { namespace { int x; } "
         "}",
         {"a::b::y", "a::x"}},
        {"operators and prototypes end their statements",
         "bool operator==(const P &a, const P &b) { return true; }\nint later() { return 1; }\nvoid proto(int);",
         "bool operator()(int) const;\nbool operator<(const P &a, const P &b) { return false; }\nint later() { return "
         "2; }\n"
         "void proto(int);",
         {"later()"}},
        {"an extern \"C\" block is the enclosing namespace, an extern declaration defines nothing",
         "extern \"C\" {\nint exported(void) { return 0; }\n}\nextern int shared;",
         "extern \"C\" int exported(void);\nint exported(void) { return 1; }\nextern int shared;",
         {"exported(void)"}},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and c.what tells which one failed.
    for (const Case &c : cases) EXPECT_EQ(clashNames(c.first, c.second), c.clashes) << c.what;
}

// Covers what clashNames drops: the path and line of both definitions, and a name that one file
// defines twice.
TEST(UnityNames, AClashNamesBothPlacesAndAFileMayRepeatItself) {
    const std::vector<Clash> clashes =
        findClashes({{"one.cpp", "\n\nint kept = 1;\n"},
                     {"two.cpp", "#ifdef WIN32\nint twice = 1;\n#else\nint twice = 2;\n#endif\nint kept = 2;\n"},
                     {"three.cpp", "int twice = 3;"}});
    // An ASSERT, because the lines below index both clashes and must not run on a shorter list.
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0].name, "kept");
    EXPECT_EQ(clashes[0].firstPath, "one.cpp");
    EXPECT_EQ(clashes[0].firstLine, 3);
    EXPECT_EQ(clashes[0].secondPath, "two.cpp");
    EXPECT_EQ(clashes[0].secondLine, 6);
    EXPECT_EQ(clashes[1].name, "twice");
    EXPECT_EQ(clashes[1].firstPath, "two.cpp");
    EXPECT_EQ(clashes[1].secondPath, "three.cpp");
}

// Damaged or unfinished text ends the scan without a crash.
TEST(UnityNames, UnfinishedTextIsScannedToItsEnd) {
    // Each text breaks off inside a different construct, or closes braces that were never opened,
    // so that each kind of open state meets the end of the input.
    for (const char *text : {"namespace {", "int f() {", "const char *s = \"open", "auto r = R\"x(never closed",
                             "/* open comment", "#define", "}}}; template <", "struct", "x = [](", ", , = ;"}) {
        // The same text stands in both files, so a name in it may clash with itself. The bound of
        // one leaves open whether an unfinished definition counts as a definition.
        EXPECT_TRUE(findClashes({{"a.cpp", text}, {"b.cpp", text}}).size() <= 1) << text;
    }
}

}  // namespace
