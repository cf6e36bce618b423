#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The module makes the engine's runtime at start (with the main table registered) and drops it
// at stop; a restarted engine's module makes a new one.
TEST(ScriptModule, StartMakesTheRuntimeStopDropsIt) {
    for (int run = 0; run < 2; run++) {
        std::unique_ptr<VyEngine> engine = TestEngineBuilder().with<VyScriptModule>().make();
        auto *script = engine->module<VyScriptModule>();
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->moduleName(), "script");
        EXPECT_EQ(script->runtime(), nullptr);

        script->start(*engine);
        ASSERT_NE(script->runtime(), nullptr);
        EXPECT_EQ(script->runtime()->commands().tableCount(), 1);
        EXPECT_NE(script->runtime()->commands().find(ZId::goto_), nullptr);
        script->stop(*engine);
        EXPECT_EQ(script->runtime(), nullptr);
    }
}

}  // namespace
