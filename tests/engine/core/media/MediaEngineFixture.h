#pragma once
// An engine for the media tests: the game object (options), the engine object with the media
// module and a stand-in content, a resource manager with the sound and video kinds registered,
// and the module's video manager. Sounds play into a mixer the test drives.

#include "MediaTestSupport.h"

#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/engine/VyResourceManager.h"
#include "framework/sound/KSound.h"
#include "platform/dsound/DSound.h"

#include <memory>
#include <string>
#include <vector>

namespace mediatest {

// The content the engine plays sounds for: only its transition visibility matters here.
class StandInContent : public VyEngineContent {
public:
    const char *contentName() const override { return "main"; }
    float transitionVisibility() const override { return visibility; }
    float visibility = 1.0f;
};

class MediaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dsound::setOutput(outputKind());
        game = std::make_unique<VyGame>();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyMedia>());
        engine = std::make_unique<VyEngine>(game.get(), std::move(modules));
        media().createVideoManager();
        auto standIn = std::make_unique<StandInContent>();
        content = standIn.get();
        engine->packages().setCurrentContent(std::move(standIn));
        listenToReports();
    }
    void TearDown() override {
        if (manager) {
            engine->replaceResourceManager(std::move(saved));  // the test's manager goes first
            manager = nullptr;
        }
        engine.reset();  // deletes the content and the video manager, shuts the sound down
        game.reset();
        KSound::shutdown();
        dsound::setOutput(dsound::Output::Audio);
    }

    // The engine's error reports are collected in `reports`.
    void listenToReports() {
        engine->hooks().errorCallback = [](const char *text, void *user) {
            static_cast<MediaEngineTest *>(user)->reports.emplace_back(text);
        };
        engine->hooks().errorUserData = this;
    }

    virtual dsound::Output outputKind() const { return dsound::Output::Manual; }

    // The manager, made once the test has written volumes.cfg (it is read at construction), with
    // the media kinds; the engine's own manager waits aside until the test ends.
    VyResourceManager &resources() {
        if (!manager) {
            saved = engine->replaceResourceManager(std::make_unique<VyResourceManager>(engine.get()));
            VyMedia::registerKinds(*engine->resourceManager());
            manager = engine->resourceManager();
        }
        return *manager;
    }

    VyMedia &media() { return *engine->module<VyMedia>(); }

    // Plays `frames` frames of output through the mixer.
    static void mix(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        if (dsound::Device *device = dsound::Device::current()) device->mix(out.data(), frames);
    }

    std::unique_ptr<VyGame> game;
    std::unique_ptr<VyEngine> engine;
    VyResourceManager *manager = nullptr;      // the engine's while the test runs
    std::unique_ptr<VyResourceManager> saved;  // the manager the engine was built with
    StandInContent *content = nullptr;         // owned by the engine
    std::vector<std::string> reports;          // the engine's error reports
};

}  // namespace mediatest
