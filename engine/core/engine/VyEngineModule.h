#pragma once
// An engine module: one subsystem that attaches to every engine the game builds (resources,
// media, localisation, then content, script, scene objects, gameplay, mini-games). The program
// lists its modules once, in order, in app/VyProgramModules.cpp; the game hands a fresh list to
// each engine it builds (a restart builds a new engine, and with it new modules), and the engine
// owns them. Every step has an empty default, so a module overrides only what it needs.
//
// The engine calls, in list order unless said otherwise:
//   attach      in the engine's constructor, right after the resource manager exists: register
//               the module's resource kinds (nothing is loaded yet; game.cfg is read after it);
//   start       in VyEngine::init, after the texture format is chosen and before the engine
//               batch and the content list (localisation reads its texts here);
//   loadAtlasMaps  when the engine reads data/atlas/atlas.cfg: at start-up when atlases are on
//               and the content list is not empty, and after every HD/SD pack switch;
//   createContent  the first module that returns a content builds the package (on the loader
//               thread for a switch: see VyEngineContent.h for what it may use there);
//   frame       once per active engine frame, after the input poll, before the content update;
//   frameDrawn  after the content drew that frame, before it is presented (the back buffer holds
//               the whole frame: screenshots are read here, never by drawing inside a tick);
//   pause / resume  when the game window loses or regains the focus (after the content's own);
//   optionsApplied  after the engine applied the player's options (volumes follow them);
//   stop        in reverse list order, after the contents were deleted and before the resource
//               manager goes. The module object itself is deleted after the resource manager,
//               so what resources refer to (the video manager) may live until then.
// All on the main thread.
//
// How a new module attaches (a module of engine/script, say):
//
//     // engine/script/VyScriptModule.h
//     class VyScriptModule final : public VyEngineModule {
//     public:
//         const char *moduleName() const override { return "script"; }
//         void start(VyEngine &engine) override;   // built-in tables, ...
//         void stop(VyEngine &engine) override;
//         void frame(VyEngine &engine) override;
//     };
//
//     // app/VyProgramModules.cpp, after the modules it uses:
//     modules.push_back(std::make_unique<VyScriptModule>());
//
// and its CMakeLists.txt names the modules it includes in DEPS (vy_core_engine at least). Another
// module is reached through the engine: engine.module<VyLocale>() (null when the list has none).

#include <memory>
#include <vector>

#include "engine/core/engine/VyEngineContent.h"

class VyEngine;

class VyEngineModule {
public:
    VyEngineModule() = default;
    VyEngineModule(const VyEngineModule &) = delete;
    VyEngineModule &operator=(const VyEngineModule &) = delete;
    virtual ~VyEngineModule() = default;

    // A short name for log lines and tests.
    virtual const char *moduleName() const = 0;

    virtual void attach(VyEngine &engine) {}
    virtual void start(VyEngine &engine) {}
    virtual void stop(VyEngine &engine) {}

    virtual void loadAtlasMaps(VyEngine &engine) {}
    // A new, not yet loaded, content package of a folder and an (interned) name; null when this
    // module builds none.
    virtual std::unique_ptr<VyEngineContent> createContent(VyEngine &engine, const char *folder, const char *name) {
        return nullptr;
    }

    virtual void frame(VyEngine &engine) {}
    virtual void frameDrawn(VyEngine &engine) {}
    virtual void pause(VyEngine &engine) {}
    virtual void resume(VyEngine &engine) {}
    virtual void optionsApplied(VyEngine &engine) {}
};

// The modules of one engine, in start order.
using VyEngineModuleList = std::vector<std::unique_ptr<VyEngineModule>>;
// Makes the program's module list; the game calls it for every engine it builds.
using VyEngineModuleFactory = VyEngineModuleList (*)();
