// Compiling and linking a scene script of 40 tasks with their handlers into a fresh content (the
// per-scene cost of a content load), and reading and writing array slots through x[i] and x[i,j]
// expressions (the cost every built-in pays to read such a parameter).
#include <benchmark/benchmark.h>

#include <string>

#include "tests/engine/script/TestContent.h"

namespace {

std::string sceneScript() {
    std::string text = "init {\n  set #count 0\n  set #slots_00 1\n}\n";
    for (int i = 0; i < 40; i++) {
        const std::string n = std::to_string(i);
        text += "task take_" + n + " $item_" + n + " {\n  on_click 1 {\n    add #count 1\n    set #slots[" + n +
                "] $item_" + n + "\n    if #count >= 3 {\n      signal !!done\n    } else {\n      after 0.5 {\n" +
                "        complete @take_" + n + "\n      }\n    }\n  }\n}\n";
    }
    return text;
}

void BM_CompileAndLinkScene(benchmark::State &state) {
    const std::string text = sceneScript();
    VyScriptRuntime runtime;
    for (auto _ : state) {
        TestContent content(runtime);
        content.addScene("game");
        TestScene *scene = content.addScene("kitchen");
        scene->script->compileText(text.c_str(), scene->script->topBlock, "kitchen", false);
        scene->script->link();
        benchmark::DoNotOptimize(scene->script->topBlock.commands.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileAndLinkScene);

void BM_DerefArraySlots(benchmark::State &state) {
    VyScriptRuntime runtime;
    TestContent content(runtime);
    content.addScene("game");
    VySceneScript &script = *content.addScene("kitchen")->script;
    script.compileText("set #grid[3,4] #grid[#i]", script.topBlock, "bench", false);
    script.link();
    script.variable("#i")->value->setNumber(34.0f);
    VyScriptCommand &command = *script.topBlock.commands[0];
    for (auto _ : state) {
        ZValue *target = script.deref(command.parameters[0], true);
        ZValue *source = script.deref(command.parameters[1], false);
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(BM_DerefArraySlots);

}  // namespace
