// libFuzzer target for the untangle scene: the input gives the pins (anywhere, now and then far
// away or not a number), the string templates' sizes, the "#UNTANGLE_..." settings, the strings
// between pins, the ticks in which pins move (each checked for tangles and drawn without a
// device), and the strings of a save read back into the scene (a count of any size, names of pins
// or of nothing).

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/minigames/untangle/VySceneUntangle.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestScenes.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kSettings[] = {"#UNTANGLE_LOW_ANGLE", "#UNTANGLE_KEEP_STRINGS", "#UNTANGLE_STRETCH_STRINGS",
                                 "#UNTANGLE_BLOCK_CHECK"};

// The strings of a save written after the scene's own data, then read back as a load reads them.
bool restoreStrings(VySceneUntangle &scene, VySceneScriptContent &content, fuzzing::Input &input,
                    const std::vector<ZSceneElement *> &pins) {
    VySaveArchive writer;
    if (!writer.beginWrite()) return false;
    {
        // The scene's own data starts with its code and name, which a load reads before the scene.
        VyScriptSaveArchive archive(writer, content);
        if (!scene.VyScene::serialize(archive)) return false;
        const uint8_t kind = input.byte();
        int32_t count = kind < 240 ? kind % 40 : int32_t(uint32_t(input.byte()) << 24 | uint32_t(input.byte()) << 8);
        if (!writer.serializeInt(count)) return false;
        for (int32_t i = 0; i < count && i < 64; i++) {
            for (int end = 0; end < 2; end++) {
                const uint8_t which = input.byte();
                const std::string text = which < 200 && !pins.empty() ? std::string(pins[which % pins.size()]->name())
                                         : which < 230                ? "untangle_pin_" + std::to_string(which)
                                                                      : std::string();
                const char *pin = which == 255 ? nullptr : text.c_str();
                if (!writer.serializeString(pin)) return false;
            }
        }
    }
    VySaveArchive reader;
    const std::vector<uint8_t> &bytes = writer.bytes();
    if (!reader.openFromBytes(bytes.data(), bytes.size())) return false;
    reader.setResolving(true);
    VyScriptSaveArchive archive(reader, content);
    char code = 0;
    const char *name = nullptr;
    return archive.serializeBytes(&code, 1) && archive.serializeString(name) && scene.serialize(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool prepared = (ZStringTable::instance().registerPredefinedIdentifiers(), buildTrigTables(),
                                  VySceneUntangle::installBuiltins(testScriptRuntime()), true);
    (void)prepared;
    if (size > 4096) return 0;
    fuzzing::Input input(data, size);
    static StandaloneContent content;
    auto scene = std::make_unique<VySceneUntangle>(content);
    {
        VyScene::Identity named = scene->identity();
        named.localName = named.fullName = ZStringTable::instance().intern("mg_untangle");
        scene->setIdentity(named);
    }

    std::vector<ZSceneElement *> pins;
    for (int i = 0, count = input.byte() % 10; i < count; i++) {
        const std::string name = "untangle_pin_" + std::to_string(i);
        const float x = input.number() * 4.0f, y = input.number() * 3.0f;
        pins.push_back(&addTestElement(*scene, name.c_str(), x, y, 10, 10, 5, "pin.png"));
    }
    for (const char *name : {"untangle_string", "untangle_string_tangled"})
        addTestElement(*scene, name, 0, 0, input.number() + 16.0f, 4, 3, "string.png");
    const std::string script = "fun on_untangle_game_over {\n add #over 1\n}\n";
    scene->script().compileText(script.c_str(), scene->script().topBlock, "fuzz", false);
    scene->init();
    scene->script().link();
    scene->script().runInit();
    for (int n = input.byte() % 6; n > 0; n--)
        scene->variable(kSettings[input.byte() % std::size(kSettings)])->setNumber(input.number());
    scene->start();

    for (int n = input.byte() % 24; n > 0 && !pins.empty(); n--) {
        ZSceneElement *a = pins[input.byte() % pins.size()];
        ZSceneElement *b = pins[input.byte() % pins.size()];
        scene->newUntangleString(a, b);
    }
    for (int tick = 0, ticks = input.byte() % 64; tick < ticks; tick++) {
        const uint8_t action = input.byte();
        if (!pins.empty()) {
            ZSceneElement &pin = *pins[action % pins.size()];
            pin.cells().moveTo(input.number() * 4.0f, input.number() * 3.0f);
        }
        if (action == 255) scene->restart();
        scene->update();
        scene->drawStrings();
    }
    restoreStrings(*scene, content, input, pins);
    scene->update();
    scene->drawStrings();
    return 0;
}
