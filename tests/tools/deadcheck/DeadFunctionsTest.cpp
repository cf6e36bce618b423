// The dead-function check on small sets of files made by the test: a planted dead function is
// named with its file and line; what is called, taken by address, overridden and called through
// its base, or allowed, passes; a use counts only for the functions its file can see.

#include "tools/deadcheck/DeadFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

using deadcheck::findDeadFunctions;
using deadcheck::Finding;
using deadcheck::SourceFile;

// "function: never defined" or "function: never used", one a finding.
std::vector<std::string> findings(const std::vector<SourceFile> &files, const std::set<std::string> &allowed = {}) {
    // Flattens the findings to text in the order the check returns them. Paths and lines are
    // dropped here, so the tables below compare names and reasons only.
    std::vector<std::string> out;
    for (const Finding &finding : findDeadFunctions(files, allowed).findings)
        out.push_back(finding.function + (finding.neverDefined ? ": never defined" : ": never used"));
    return out;
}

// A runtime header and its source, and a test that may use them; both include the header.
std::vector<SourceFile> tree(const char *header, const char *source, const char *test = "") {
    // The flag at the end of each entry tells whether the file's own functions are judged; the
    // test file's are not, but its text still counts as use. The added include pushes the source
    // and test text down by one line, while the header text keeps its line numbers.
    return {{"engine/x/Thing.h", header, true},
            {"engine/x/Thing.cpp", std::string("#include \"Thing.h\"\n") + source, true},
            {"tests/x/ThingTest.cpp", std::string("#include \"engine/x/Thing.h\"\n") + test, false}};
}

// Each row plants code in the three files of tree and lists the findings expected. Being used does
// not excuse a missing body: lost is called by the test and still reported as never defined. A
// definition is no use either, so spare is reported although its body exists. A pure virtual needs
// no body, so pure is reported only because nothing calls it.
TEST(DeadFunctions, NamesWhatIsDeadAndPassesWhatIsUsed) {
    // The expected names carry the innermost class but not outer classes or namespaces: open in
    // Box's nested Lid is reported as Lid::open, and the unused function in namespace vy simply as
    // unused.
    struct Case {
        const char *what;
        const char *header;
        const char *source;
        const char *test;
        std::vector<std::string> dead;
    } const cases[] = {
        {"a member declared and never defined",
         "class Thing {\npublic:\n    void draw();\n    void lost(int a);\n};",
         "void Thing::draw() {}",
         "void f(Thing &t) { t.draw(); t.lost(1); }",
         {"Thing::lost: never defined"}},
        {"a member defined and never called",
         "class Thing {\npublic:\n    int count() const { return 1; }\n    void spare();\n};",
         "void Thing::spare() {}",
         "int g(Thing &t) { return t.count(); }",
         {"Thing::spare: never used"}},
        {"a free function, declared in a namespace and defined with it written",
         "namespace vy {\nbool startsWith(const char *a, const char *b);\nint unused(int x);\n}",
         "bool vy::startsWith(const char *a, const char *b) { return a == b; }\nnamespace vy {\nint unused(int x) { "
         "return x; "
         "}\n}",
         "static bool h() { return vy::startsWith(\"\", \"\"); }",
         {"unused: never used"}},
        {"only a test calls it: used",
         "struct Thing {\n    int forTests() const;\n};",
         "int Thing::forTests() const { return 2; }",
         "TEST(Thing, Counts) { Thing t; EXPECT_EQ(t.forTests(), 2); }",
         {}},
        {"an override reached through its base's name, a callback taken by address, a name in a macro",
         "struct Base {\n    virtual ~Base() = default;\n    virtual void tick() = 0;\n};\nstruct Thing : Base {\n"
         "    void tick() override;\n    static void onEvent(int);\n    static void viaMacro();\n};",
         "void Thing::tick() {}\nvoid Thing::onEvent(int) {}\nvoid Thing::viaMacro() {}\n#define RUN() "
         "Thing::viaMacro()\n"
         "void run(Base &b) { b.tick(); listen(&Thing::onEvent); }",
         "void run(Base &b);\nTEST(Thing, Runs) { run(thing); }",
         {}},
        {"a virtual nothing calls, in its base and its override",
         "struct Base {\n    virtual void idle() {}\n};\nstruct Thing : Base {\n    void idle() override {}\n};",
         "",
         "",
         {"Base::idle: never used", "Thing::idle: never used"}},
        {"constructors, destructors, operators, deleted and pure functions are not judged",
         "class Thing {\npublic:\n    Thing();\n    explicit Thing(int);\n    ~Thing();\n    Thing(const Thing &) = "
         "delete;\n"
         "    bool operator==(const Thing &) const;\n    operator bool() const;\n    virtual void pure() = 0;\n};",
         "Thing::Thing() : m_a{1}, m_b(2) {}\nThing::~Thing() {}\n",
         "",
         {"Thing::pure: never used"}},
        {"variables, function pointers, aliases and macro calls declare no function",
         "struct Thing {\n    void (*callback)(int);\n    std::function<void(int)> listener;\n    int table[4];\n};\n"
         "using Maker = Thing *(*)(int);\nconst Colour kInk(0.1f, 1);\nVY_DECLARE(Thing)\nint g_count = f(2);",
         "TEST_F(Fixture, Draws) { Thing t; }\nstatic auto pick = [](int a) { return a; };",
         "",
         {}},
        {"a comment or a string that names a function is no use",
         "int spoken();",
         "int spoken() { return 0; }\n// spoken() is for later\nconst char *k = \"spoken()\";",
         "",
         {"spoken: never used"}},
        {"an out-of-class template member and a nested class's member",
         "template <typename T> struct Box {\n    T take();\n    struct Lid {\n        void open();\n    };\n};\n"
         "template <typename T> T Box<T>::take() { return T(); }",
         "void Box<int>::Lid::open() {}\nint use() { Box<int> b; return b.take(); }",
         "int use();\nint main() { return use(); }",
         {"Lid::open: never used"}},
        {"a body's nested brackets, lambdas and initialisers do not hide what follows it",
         "",
         "int first() { return a[b[c]]; }\nint second() { auto f = [&] { return 1; }; int x{f()}; return x; }\n"
         "struct Holder {\n    Holder() : m_a{1}, m_b(2) {}\n    int third() const;\n};\nint Holder::third() const { "
         "return 3; }",
         "int first();\nint main() { return first(); }",
         {"second: never used", "Holder::third: never used"}},
        {"files that are not checked only count as uses",
         "",
         "",
         "static void helperOnlyInTests() {}\nstruct Fake { void lonely(); };",
         {}},
    };
    // The whole lists are compared, so an extra finding or a changed order fails the row as surely
    // as a missing one. An empty list means that nothing may be reported.
    for (const Case &c : cases) EXPECT_EQ(findings(tree(c.header, c.source, c.test)), c.dead) << c.what;
}

// Functions of one name in several classes: a use counts for those declared in a file of the
// user's translation units (what it includes, and for a header what the units including it see).
TEST(DeadFunctions, AUseCountsOnlyForTheFunctionsItsFileCanSee) {
    // Two unrelated classes share the member name reset, so the name alone can't tell which one a
    // call means. The rows below vary the includes around such calls to show which of the two is
    // kept alive.
    const SourceFile lamp = {"engine/x/Lamp.h", "#pragma once\nstruct Lamp {\n    void reset() {}\n};", true};
    const SourceFile door = {"engine/x/Door.h", "#pragma once\nstruct Door {\n    void reset() {}\n};", true};
    // Visibility decides, not the type of the object. With only Lamp.h included, l.reset() leaves
    // Door::reset dead; with both headers included, the same call keeps both alive. Each.h
    // includes nothing itself, so its call reaches what RoomTest.cpp sees, which is Door.
    // HallTest.cpp sees Lamp but does not include Each.h, so Lamp::reset stays dead.
    struct Case {
        const char *what;
        std::vector<SourceFile> files;
        std::vector<std::string> dead;
    } const cases[] = {
        {"a member whose name only another class's users write",
         {lamp, door, {"tests/x/RoomTest.cpp", "#include \"engine/x/Lamp.h\"\nvoid room(Lamp &l) { l.reset(); }", false}},
         {"Door::reset: never used"}},
        {"both classes seen where the name is written: both count",
         {lamp,
          door,
          {"tests/x/RoomTest.cpp",
           "#include \"engine/x/Lamp.h\"\n#include \"engine/x/Door.h\"\nvoid room(Lamp &l) { l.reset(); }", false}},
         {}},
        {"seen through a header that includes them, found next to the includer or from the top",
         {lamp,
          door,
          {"engine/y/House.h", "#pragma once\n#include \"../x/Door.h\"\n#include \"engine/x/Lamp.h\"", true},
          {"tests/y/HouseTest.cpp", "#include \"engine/y/House.h\"\nvoid t(Door &d, Lamp &l) { d.reset(); l.reset(); }",
           false}},
         {}},
        {"a header's template reaches what the units that include it see, and no more",
         {lamp,
          door,
          {"engine/x/Each.h", "#pragma once\ntemplate <typename T> void resetAll(T &t) { t.reset(); }", true},
          {"tests/x/RoomTest.cpp",
           "#include \"engine/x/Door.h\"\n#include \"engine/x/Each.h\"\nvoid room(Door &d) { resetAll(d); }", false},
          {"tests/x/HallTest.cpp", "#include \"engine/x/Lamp.h\"\nvoid hall(Lamp &l) {}", false}},
         {"Lamp::reset: never used"}},
        {"a virtual counts through any base, wherever its name is written",
         {{"engine/x/Base.h", "#pragma once\nstruct Base {\n    virtual void reset() = 0;\n};", true},
          {"engine/x/Mirror.h", "#pragma once\n#include \"Base.h\"\nstruct Mirror : Base {\n    void reset() {}\n};",
           true},
          {"tests/x/UseTest.cpp", "#include \"engine/x/Base.h\"\nvoid use(Base &b) { b.reset(); }", false}},
         {}},
        {"two files' own helpers of one name are two functions",
         {{"engine/x/A.cpp", "namespace {\nint parse() { return 1; }\n}\nint a() { return parse(); }", true},
          {"engine/x/B.cpp", "namespace {\nint parse() { return 2; }\n}\nint b() { return 0; }", true},
          {"tests/x/T.cpp", "int a();\nint b();\nint t() { return a() + b(); }", false}},
         {"parse: never used"}},
        {"a namespace's function declared in a header and defined with its namespace written",
         {{"engine/x/Pick.h", "#pragma once\nnamespace Pick {\nint best(int a);\n}", true},
          {"engine/x/Pick.cpp", "#include \"Pick.h\"\nint Pick::best(int a) { return a; }", true},
          {"tests/x/UseTest.cpp", "#include \"engine/x/Pick.h\"\nint use() { return Pick::best(2); }", false}},
         {}},
        {"a free function's prototype and its body in files that do not see each other",
         {{"engine/x/Pick.h", "#pragma once\nint best(int a);", true},
          {"engine/x/Pick.cpp", "int best(int a) { return a; }", true},
          {"tests/x/UseTest.cpp", "#include \"engine/x/Pick.h\"\nint use() { return best(2); }", false}},
         {}},
        {"a file that includes what the scan cannot find may see anything",
         {lamp,
          door,
          {"tests/x/RoomTest.cpp", "#include \"engine/x/Lamp.h\"\n#include \"Elsewhere.h\"\nvoid room(Door &d) { d.reset(); }",
           false}},
         {}},
        {"an include a macro names may be anything",
         {lamp, door, {"tests/x/RoomTest.cpp", "#include THE_REST\nvoid room(Door &d) { d.reset(); }", false}},
         {}},
        {"a name in a macro's body counts wherever the macro may be expanded",
         {lamp, door, {"tests/x/RoomTest.cpp", "#define RESET(x) x.reset()\n", false}},
         {}},
    };
    // Where visibility can't be settled, the check must stay silent rather than report a live
    // function: an include that is not among the files, an include named by a macro, or a call
    // inside a macro's body counts for both classes. Virtual functions also cross the include
    // limits, so b.reset() on Base keeps Mirror::reset alive although UseTest.cpp never includes
    // Mirror.h.
    for (const Case &c : cases) EXPECT_EQ(findings(c.files), c.dead) << c.what;
}

TEST(DeadFunctions, AFindingNamesItsFileAndLine) {
    const std::vector<Finding> found =
        findDeadFunctions(tree("#pragma once\n\nclass Thing {\n    void lost();\n};\n", ""), {}).findings;
    // Stops the test here when the count is wrong, since the lines below index the first element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "engine/x/Thing.h");
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].function, "Thing::lost");
    EXPECT_TRUE(found[0].neverDefined);
}

// Covers how allow-list entries match functions and how entries that match nothing are returned.
// Nothing in the planted files calls these functions, so whatever the list does not cover has to
// show up as a finding.
TEST(DeadFunctions, TheAllowListKeepsWhatItNamesAndItsStaleEntriesAreNamed) {
    const auto files =
        tree("struct Thing {\n    void byLibrary();\n    void other();\n};\nvoid byData();\n"
             "struct Face {\n    virtual void slotA() = 0;\n    virtual void slotB() = 0;\n};\n"
             "struct Text : Face {\n    void slotA() override {}\n    void slotB() override {}\n    void own() {}\n};",
             "void Thing::byLibrary() {}\nvoid Thing::other() {}\nvoid byData() {}");
    // Parsing drops comments and the blanks around a name. Face::* covers both slots of the base
    // and also their overrides in Text, although Text is not listed. Text::own overrides nothing,
    // so it is still reported, as is Thing::other.
    EXPECT_EQ(findings(files, deadcheck::parseAllowList("# why\nThing::byLibrary  # a library calls it\n  byData\n"
                                                        "Face::*\n")),
              (std::vector<std::string>{"Thing::other: never used", "Text::own: never used"}));
    // An entry without a class matches a member by its bare name: byLibrary covers
    // Thing::byLibrary, and own covers Text::own. Allowing Face::slotA spares Text::slotA too, but
    // leaves slotB reported in both classes.
    EXPECT_EQ(findings(files, {"Thing::other", "byLibrary", "byData", "Face::slotA", "own"}),
              (std::vector<std::string>{"Face::slotB: never used", "Text::slotB: never used"}));
    // Thing::* matches existing members and so is not stale, while Thing::gone and Gone::* match
    // nothing. Stale entries come back separately from the findings, so the findings can be empty
    // while the stale list is not.
    const deadcheck::Result result =
        findDeadFunctions(files, {"Thing::*", "byData", "Face::*", "Text::own", "Thing::gone", "Gone::*"});
    EXPECT_TRUE(result.findings.empty());
    EXPECT_EQ(result.staleAllowances, (std::vector<std::string>{"Gone::*", "Thing::gone"}));
}

// Damaged or unfinished text ends the scan without a crash.
TEST(DeadFunctions, UnfinishedTextIsScannedToItsEnd) {
    // The fragments break off inside classes, parameter lists, bodies, initialisers and lambdas,
    // or close brackets that were never opened. Each one serves as header, source and test at
    // once, so it is scanned both as judged code and as plain use.
    for (const char *text : {"class A {", "void f(", "int f() {", "struct { void g(); ", "}}}; template <", "operator",
                             "void f() : a{", "A::~", "friend", ":: ( ) ;", "( ( (", "x = [](", ", , = ;"}) {
        // The result is ignored on purpose of the test: what matters is that the call returns.
        findDeadFunctions(tree(text, text, text), {});
    }
}

// The program on a planted tree: it fails and names the dead function and its file.
TEST(DeadFunctions, TheCheckFailsOnAPlantedDeadFunction) {
    // Runs the built checker as a separate process on files on disk, so its folder walk,
    // allow-list reading, message text and exit status are tested together. The main function
    // calls kept but not planted, which leaves one dead function.
    TempFolder root;
    root.write("engine/x/Thing.h", "#pragma once\nstruct Thing {\n    int kept();\n    int planted();\n};\n");
    root.write("engine/x/Thing.cpp",
               "#include \"Thing.h\"\nint Thing::kept() { return 1; }\nint Thing::planted() { return 2; }\n");
    root.write("app/main.cpp", "#include \"engine/x/Thing.h\"\nint main() { Thing t; return t.kept(); }\n");
    root.write("allowed.txt", "# none\n");
    // Kept as a lambda because the same command runs twice, with only the allow list changed in
    // between.
    const auto run = [&] {
        // The paths are quoted in case they contain spaces, and standard error is merged into the
        // output so that messages on either stream are captured.
        const std::string command =
            std::string("\"") + VY_DEADCHECK + "\" \"" + root.path() + "\" \"" + (root / "allowed.txt") + "\" 2>&1";
        std::string output;
        FILE *pipe = popen(command.c_str(), "r");
        char buffer[512];
        // Reads until the program closes its output, which has to come before pclose so that the
        // program is never cut off while still writing.
        for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        // This is a wait status rather than the bare exit code, so the checks below only compare
        // it with zero. A pipe that could not be opened gives -1, which counts as a failure too;
        // the message check then tells it apart from a real finding.
        const int status = pipe ? pclose(pipe) : -1;
        return std::make_pair(status, output);
    };
    auto [status, output] = run();
    EXPECT_NE(status, 0) << output;
    // The place named is the declaration on the header's fourth line, not the body in Thing.cpp.
    EXPECT_NE(output.find("Dead-function check: engine/x/Thing.h:4: Thing::planted is defined but its name is used "
                          "nowhere, ERROR"),
              std::string::npos)
        << output;
    // A function that is in use must not appear in the output at all.
    EXPECT_EQ(output.find("kept"), std::string::npos) << output;

    // Replaces the earlier list and leaves the sources alone, so the changed outcome can only come
    // from the new entry.
    root.write("allowed.txt", "Thing::planted  # the test says so\n");
    std::tie(status, output) = run();
    EXPECT_EQ(status, 0) << output;
    // A declaration and its body count as one function, so kept and planted make two, and main is
    // not counted. The three files are the header and the two sources; the allow list lies in the
    // same folder but is not among them.
    EXPECT_NE(output.find("Dead-function check: 2 functions in 3 files"), std::string::npos) << output;
}

}  // namespace
