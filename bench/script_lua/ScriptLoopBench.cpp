// One loop of 10^6 iterations (arithmetic, a comparison, a function call, an array write) in the
// script language and in Lua 5.4 (with locals), timed side by side; the counter "ratio" is the
// script's time over Lua's, meant to stay within two.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZProducer.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <memory>

namespace {

constexpr int kIterations = 1000000;

const char kScript[] = R"(fun bump %x {
  add #sum %x
}
fun loop {
  set #sum 0
  set #big 0
  for #i 1 1000000 1 {
    math #v #i * 2 + 1
    if #v > 1000 {
      add #big 1
    }
    call &bump #v
    math #k #i % 100
    set #a[#k] #v
  }
}
)";

const char kLua[] = R"(local sum, big = 0, 0
local a = {}
local function bump(x)
  sum = sum + x
end
for i = 1, 1000000 do
  local v = i * 2 + 1
  if v > 1000 then
    big = big + 1
  end
  bump(v)
  a[i % 100] = v
end
return big
)";

// A content of one scene without elements: enough to compile and run scripts.
class LoopContent final : public VyScriptContent {
public:
    explicit LoopContent(VyScriptRuntime &runtime) : VyScriptContent(runtime) {
        script = std::make_unique<VySceneScript>(*this, scene(), values);
    }
    ~LoopContent() override { script.reset(); }

    VyScene *scene() { return reinterpret_cast<VyScene *>(&m_sceneTag); }

    VyScene *findScene(const char *) override { return nullptr; }
    VyScene *rootScene() override { return scene(); }
    VySceneScript *sceneScript(VyScene *) override { return script.get(); }
    const char *sceneName(VyScene *) override { return "bench"; }
    const char *sceneShortName(VyScene *) override { return "bench"; }
    const char *sceneFolder(VyScene *) override { return ""; }
    VyScene *parentScene(VyScene *) override { return nullptr; }
    int sceneFlags(VyScene *) override { return 0; }
    ZValue *sceneMember(VyScene *, const char *) override { return nullptr; }
    ZValue *sceneProperty(VyScene *, const char *, bool) override { return nullptr; }
    ZSceneElement *findElement(VyScene *, const char *) override { return nullptr; }
    ZSceneGroup *findGroup(VyScene *, const char *) override { return nullptr; }
    VyInventoryItem *findInventoryItem(VyScene *, const char *) override { return nullptr; }
    const char *elementName(ZSceneElement *) override { return nullptr; }
    VyScene *elementScene(ZSceneElement *) override { return nullptr; }
    ZValue *elementSelfValue(ZSceneElement *) override { return nullptr; }
    void markElement(ZSceneElement *) override {}
    ZValue *elementMember(ZSceneElement *, const char *) override { return nullptr; }
    ZValue *elementProperty(ZSceneElement *, const char *, bool) override { return nullptr; }
    const char *groupName(ZSceneGroup *) override { return nullptr; }
    ZValue *groupSelfValue(ZSceneGroup *) override { return nullptr; }
    const char *itemName(VyInventoryItem *) override { return nullptr; }
    ZValue *itemMember(VyInventoryItem *, const char *) override { return nullptr; }
    ZValue *itemProperty(VyInventoryItem *, const char *, bool) override { return nullptr; }

    ZProducer<ZValue> values;
    std::unique_ptr<VySceneScript> script;

private:
    int m_sceneTag = 0;  // stands for the one scene: only its address is used
};

// Lua with locals is the floor: each iteration runs the script loop, then the Lua loop; the
// reported time is the script's, the counter "ratio" the script's time over Lua's.
void BM_ScriptLoop(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    VyScriptRuntime runtime;
    LoopContent content(runtime);
    VySceneScript &script = *content.script;
    script.compileText(kScript, script.topBlock, "bench", false);
    script.link();
    VyScriptFunction *loop = script.function("loop");

    lua_State *lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, kLua) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);

    Clock::duration ours{}, floor{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        loop->call(true, 0);
        benchmark::DoNotOptimize(script.variable("#big")->value->number);
        const Clock::time_point middle = Clock::now();
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_pop(lua, 1);
        floor += Clock::now() - middle;
        ours += middle - start;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * kIterations);
    const double floorSeconds = std::chrono::duration<double>(floor).count();
    state.counters["lua_ms"] = floorSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = floorSeconds > 0 ? std::chrono::duration<double>(ours).count() / floorSeconds : 0.0;
}
BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
