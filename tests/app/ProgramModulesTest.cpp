// The program's own module list, started as the game starts it: every command of the built-in
// catalogue has its handler.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/VyProgramModules.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptBuiltins.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRuntime.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestWindow.h"

// Builds an engine from the program's module list, starts the modules, then scans the runtime's
// main command table for entries whose handler is still the placeholder
// scriptCommandNoModuleProvides.
TEST(ProgramModules, EveryBuiltInCommandIsInstalled) {
    gameFolder();
    if (!testWindow(64, 64)) GTEST_SKIP() << "no OpenGL device";
    ZStringTable::instance().registerPredefinedIdentifiers();
    std::unique_ptr<VyEngine> engine = TestEngineBuilder().with(vyProgramModules()).make();
    for (const auto &module : engine->modules()) module->start(*engine);
    const VyScriptModule *script = engine->module<VyScriptModule>();
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->runtime(), nullptr);

    // Names are gathered instead of failing at the first one, so a single failed run prints the
    // whole list, sorted and without repeats.
    std::set<std::string> missing;
    // The table carries no length here: the walk relies on its end record, which is not itself
    // checked for a handler.
    for (const VyScriptCommandDescription *record = script->runtime()->mainTable(); !record->isEnd(); record++)
        if (record->handler == scriptCommandNoModuleProvides) missing.insert(record->name);
    EXPECT_EQ(missing, std::set<std::string>{});
}
