// libFuzzer target for the strategy guide scene's lines and pages: the input gives the script
// numbers the scene reads (the step and screenshot limits) and the pages the player turns to
// (numbers of any size), then the rest is the guide document; the scene is built, opened and its
// pages turned.

#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/guide/VySceneStrategyGuide.h"
#include "fuzz/FuzzSupport.h"
#include "tests/engine/minigames/guide/GuideXml.h"
#include "tests/support/TestScenes.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool prepared = [] {
        ZStringTable::instance().registerPredefinedIdentifiers();
        std::string scene = guideRecord("sg_title", 100, 40, 400, 30) + guideRecord("sg_text", 100, 200, 400, 300) +
                            guideRecord("sg_toc_title", 100, 40, 400, 30) +
                            guideRecord("sg_toc_text", 100, 100, 400, 20);
        for (int k = 1; k <= 5; ++k) scene += guideRecord("sg_image_0" + std::to_string(k), 600, 100 * k, 80, 60);
        writeGameFile("data/guide_fuzz/guide.scene", scene);
        return true;
    }();
    (void)prepared;
    if (size > (1u << 16)) return 0;
    fuzzing::Input input(data, size);
    const float steps = input.number(), images = input.number();
    struct Turn {
        uint8_t kind;
        float chapter, page;
    } turns[16];
    for (Turn &turn : turns) {
        turn.kind = input.byte();
        turn.chapter = input.number();
        turn.page = input.number();
    }
    writeGameFile(VySceneStrategyGuide::kDocument, input.rest());

    static StandaloneContent content;
    auto scene = std::make_unique<VySceneStrategyGuide>(content);
    ZStringTable &strings = ZStringTable::instance();
    {
        VyScene::Identity named = scene->identity();
        named.folder = strings.intern("data/guide_fuzz");
        named.localName = named.fullName = strings.intern("guide");
        scene->setIdentity(named);
    }
    scene->build();
    scene->script().compileText("", scene->script().topBlock, "fuzz", false);
    scene->init();
    scene->script().link();
    scene->script().runInit();
    scene->variable("#e_limit_guide_steps")->setNumber(steps);
    scene->variable("#e_limit_guide_imgs")->setNumber(images);
    scene->onContentLoaded();
    scene->enter();
    scene->open();
    for (const Turn &turn : turns) {
        switch (turn.kind % 4) {
            case 0: scene->nextPage(); break;
            case 1: scene->prevPage(); break;
            case 2: scene->gotoToc(); break;
            default: scene->gotoPage(turn.chapter, turn.page); break;
        }
        scene->update();
    }
    scene->leave();
    return 0;
}
