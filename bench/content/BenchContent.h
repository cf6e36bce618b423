#pragma once
// The script side of a content for the content benchmarks: scenes built outside any content
// package, one script runtime for the program.
#include "engine/content/VySceneScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

class VyScene;

class BenchContent : public VySceneScriptContent {
public:
    BenchContent() : VySceneScriptContent(runtime()) {}
    VyScene *findScene(const char *) override { return nullptr; }
    VyScene *rootScene() override { return nullptr; }

private:
    static VyScriptRuntime &runtime() {
        static VyScriptRuntime instance;
        return instance;
    }
};
