// The include check on small module trees made by the test: declared includes pass; an include
// of an undeclared module, or one that goes up a layer, or up a room inside a module, fails with a
// line that names it, whether it is written from the root or from the including file's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

struct Module {
    const char *target;
    const char *dir;
    const char *deps;   // CMake list
    const char *rooms;  // CMake list, lowest first
};

// The modules of every tree: one per layer, engine subsystems of several ranks (persist declares
// objects, a rank above it, which its includes still may not reach), a module in rooms, and a tool
// outside the layers.
const Module kModules[] = {
    {"os", "platform/os", "", ""},
    {"system", "framework/system", "os", ""},
    {"window", "framework/window", "system;os", ""},
    {"engine", "engine/core/engine", "system", ""},
    {"script", "engine/script", "engine;system", ""},
    {"persist", "engine/persist", "engine;script;objects", ""},
    {"objects", "engine/objects", "engine;script", ""},
    {"content", "engine/content", "objects;script", "scenefiles;draw;element;scene;components;package"},
    {"builtins", "engine/objects/builtins", "objects;script", ""},
    {"gameplay", "engine/gameplay", "figure;builtins;objects;persist", ""},
    {"figure", "engine/figure", "objects;builtins", ""},
    {"program", "app", "script;engine", ""},
    {"packer", "tools/pack", "", ""},
};

struct Result {
    int status = -1;
    std::string output;
};

// Writes the table and the files into a fresh tree and runs the check on it.
Result check(const TempFolder &tree, const std::vector<std::pair<std::string, std::string>> &files) {
    std::string table = "set(VY_MODULES";
    for (const Module &m : kModules) table += std::string(" ") + m.target;
    table += ")\n";
    for (const Module &m : kModules) {
        table += std::string("set(VY_MODULE_DIR_") + m.target + " \"" + m.dir + "\")\n";
        table += std::string("set(VY_MODULE_DEPS_") + m.target + " \"" + m.deps + "\")\n";
        table += std::string("set(VY_MODULE_ROOMS_") + m.target + " \"" + m.rooms + "\")\n";
        tree.write(std::string(m.dir) + "/Base.h", "#pragma once\n");
    }
    tree.write("table.cmake", table);
    for (const auto &[path, text] : files) tree.write(path, text);

    const std::string command = std::string("\"") + VY_CMAKE_COMMAND + "\" -DVY_ROOT=\"" + tree.path() +
                                "\" -DVY_MODULE_TABLE=\"" + (tree / "table.cmake") + "\" -P \"" + VY_INCLUDE_CHECK +
                                "\" 2>&1";
    Result result;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    result.status = pclose(pipe);
    return result;
}

TEST(IncludeCheck, DeclaredIncludesOnTheirLayerOrBelowPass) {
    TempFolder tree;
    const Result result = check(
        tree,
        {
            {"framework/system/KSystem.cpp", "#include \"framework/system/Base.h\"\n#include \"platform/os/Base.h\"\n"},
            {"engine/core/engine/VyEngine.cpp", "#include \"framework/system/Base.h\"\n#include \"Local.h\"\n"},
            {"engine/script/VyScript.h",
             "  #  include \"engine/core/engine/Base.h\"\n#include <vector>\n#include <system_error>\n"},
            {"framework/system/KThread.cpp", "#include <pthread.h>\n#include <SDL2/SDL.h>\n"},
            {"engine/objects/VyObject.cpp", "#include \"engine/script/Base.h\"  // a comment\n"},
            {"engine/objects/detail/VyPart.h", "#include \"engine/core/engine/Base.h\"\n"},
            {"engine/figure/VyFigure.cpp",
             "#include \"engine/objects/Base.h\"\n#include \"engine/objects/builtins/Base.h\"\n"},
            {"engine/objects/builtins/VyBuiltins.cpp", "#include \"engine/objects/Base.h\"\n"},
            {"engine/gameplay/VyScene.cpp",
             "#include \"engine/figure/Base.h\"\n#include \"engine/objects/builtins/Base.h\"\n"
             "#include \"engine/persist/Base.h\"\n"},
            {"app/main.cpp", "#include \"engine/script/Base.h\"\n#include \"tests/support/Anything.h\"\n"},
            {"tools/pack/pack.cpp", "#include \"app/Base.h\"\n"},
            // Inside a module in rooms: down a room, in the room, the module's own folder; test
            // glue outside the rooms includes any room.
            {"engine/content/scene/VyScene.cpp",
             "#include \"engine/content/element/ZSceneElement.h\"\n#include \"engine/content/scene/VySceneHost.h\"\n"
             "#include \"engine/content/Base.h\"\n#include \"VySceneHost.h\"\n"},
            {"engine/content/package/VyContent.h",
             "#include \"engine/content/components/VySceneStack.h\"\n#include \"engine/content/scenefiles/Paths.h\"\n"},
            {"engine/content/fuzz/SceneFuzz.cpp", "#include \"engine/content/package/VyContent.h\"\n"},
            // Written from the including file's folder: down a room, and in its own folder.
            {"engine/content/scene/VySceneInput.cpp",
             "#include \"../element/ZSceneElement.h\"\n#include \"./VySceneHost.h\"\n"
             "#include \"../scene/../draw/VyDrawState.h\"\n"},
        });
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Include check: 26 files, every include declared"), std::string::npos)
        << result.output;
}

// One planted bad include per case; the check fails and names it.
TEST(IncludeCheck, APlantedBadIncludeFailsTheCheck) {
    struct Case {
        const char *file;
        const char *text;
        const char *line;
    } const cases[] = {
        {"engine/core/engine/VyEngine.cpp", "#include \"platform/os/Base.h\"\n",
         "engine/core/engine/VyEngine.cpp: \"platform/os/Base.h\" is in platform/os, which engine/core/engine does "
         "not declare in its DEPS, ERROR"},
        {"framework/system/KSystem.cpp", "#include \"framework/window/Base.h\"\n",
         "framework/system/KSystem.cpp: \"framework/window/Base.h\" is in framework/window, which framework/system "
         "does not declare in its DEPS, ERROR"},
        {"framework/window/KWindow.h", "#include \"engine/core/engine/Base.h\"\n",
         "framework/window/KWindow.h: \"engine/core/engine/Base.h\" goes up a layer into engine/core/engine, ERROR"},
        {"engine/core/engine/VyEngine.h", "#include \"engine/script/Base.h\"\n",
         "\"engine/script/Base.h\" goes up a layer into engine/script, ERROR"},
        {"engine/script/VyScript.cpp", "#include \"app/Base.h\"\n", "\"app/Base.h\" goes up a layer into app, ERROR"},
        {"engine/objects/VyObject.cpp", "#include \"engine/persist/Base.h\"\n",
         "\"engine/persist/Base.h\" is in engine/persist, which engine/objects does not declare in its DEPS, ERROR"},
        // Between engine subsystems: up a rank, declared or not.
        {"engine/script/VyScript.cpp", "#include \"engine/objects/Base.h\"\n",
         "engine/script/VyScript.cpp: \"engine/objects/Base.h\" goes up a layer into engine/objects, ERROR"},
        {"engine/persist/VyStore.cpp", "#include \"engine/objects/Base.h\"\n",
         "engine/persist/VyStore.cpp: \"engine/objects/Base.h\" goes up a layer into engine/objects, ERROR"},
        {"engine/objects/VyObject.cpp", "#include \"engine/objects/builtins/Base.h\"\n",
         "\"engine/objects/builtins/Base.h\" goes up a layer into engine/objects/builtins, ERROR"},
        {"engine/figure/VyFigure.cpp", "#include \"engine/gameplay/Base.h\"\n",
         "\"engine/gameplay/Base.h\" goes up a layer into engine/gameplay, ERROR"},
        {"engine/objects/detail/VyPart.cpp", "#include \"engine/figure/Base.h\"\n",
         "engine/objects/detail/VyPart.cpp: \"engine/figure/Base.h\" goes up a layer into engine/figure, ERROR"},
        // The figure tree ranks above the built-ins.
        {"engine/objects/builtins/VyBuiltins.cpp", "#include \"engine/figure/Base.h\"\n",
         "engine/objects/builtins/VyBuiltins.cpp: \"engine/figure/Base.h\" goes up a layer into engine/figure, ERROR"},
        {"engine/core/engine/VyEngine.cpp", "#include <SDL2/SDL.h>\n",
         "engine/core/engine/VyEngine.cpp: <SDL2/SDL.h> is a platform header, which engine/core/engine reaches only "
         "through the framework, ERROR"},
        {"engine/script/VyScript.cpp", "#  include <unistd.h>\n", "<unistd.h> is a platform header"},
        {"app/main.cpp", "#include <GL/gl.h>\n", "<GL/gl.h> is a platform header"},
        {"engine/objects/VyObject.cpp", "#include <sys/stat.h>\n", "<sys/stat.h> is a platform header"},
        // Inside a module in rooms: up a room, by one or by several.
        {"engine/content/element/ZSceneElement.h", "#include \"engine/content/scene/VyScene.h\"\n",
         "engine/content/element/ZSceneElement.h: \"engine/content/scene/VyScene.h\" goes up a room into "
         "engine/content/scene, ERROR"},
        {"engine/content/scenefiles/ZSceneLoader.cpp", "#  include \"engine/content/package/VyContent.h\"\n",
         "engine/content/scenefiles/ZSceneLoader.cpp: \"engine/content/package/VyContent.h\" goes up a room into "
         "engine/content/package, ERROR"},
        {"engine/content/components/VySceneStack.cpp", "#include \"engine/content/package/VyContent.h\"\n",
         "\"engine/content/package/VyContent.h\" goes up a room into engine/content/package, ERROR"},
        {"app/main.cpp", "#include \"framework/window/Base.h\"\n",
         "\"framework/window/Base.h\" is in framework/window, which app does not declare in its DEPS, ERROR"},
        // Written from the including file's folder: held to the same rules as from the root.
        {"engine/content/element/ZSceneElement.cpp", "#include \"../scene/VyScene.h\"\n",
         "engine/content/element/ZSceneElement.cpp: \"../scene/VyScene.h\" goes up a room into "
         "engine/content/scene, ERROR"},
        {"engine/content/draw/VyDrawState.cpp", "#include \"./../package/VyContent.h\"\n",
         "\"./../package/VyContent.h\" goes up a room into engine/content/package, ERROR"},
        {"engine/script/VyScript.cpp", "#include \"../objects/Base.h\"\n",
         "engine/script/VyScript.cpp: \"../objects/Base.h\" goes up a layer into engine/objects, ERROR"},
        {"framework/system/KSystem.cpp", "#include \"../../platform/../framework/window/Base.h\"\n",
         "\"../../platform/../framework/window/Base.h\" is in framework/window, which framework/system does not "
         "declare in its DEPS, ERROR"},
        {"framework/system/KSystem.cpp", "#include \"../../../outside/Base.h\"\n",
         "framework/system/KSystem.cpp: \"../../../outside/Base.h\" goes outside the source tree, ERROR"},
    };
    for (const Case &c : cases) {
        TempFolder tree;
        const Result result = check(tree, {{c.file, std::string("#include \"Base.h\"\n") + c.text}});
        EXPECT_NE(result.status, 0) << c.file << "\n" << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << c.file << "\n" << result.output;
        EXPECT_NE(result.output.find("Include check: 1 bad includes"), std::string::npos) << result.output;
    }
}

TEST(IncludeCheck, WithoutATableTheCheckFails) {
    const std::string command =
        std::string("\"") + VY_CMAKE_COMMAND + "\" -P \"" + VY_INCLUDE_CHECK + "\" > /dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
