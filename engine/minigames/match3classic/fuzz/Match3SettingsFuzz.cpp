// libFuzzer target for the classic match-3 settings and play: the input gives the properties of
// the settings function (the names the scene reads, with values of every type: numbers of any
// size, texts, elements, arrays of figure and field entries), then the pointer of each tick; the
// board is read and played, drawn without a device, for as many ticks as the input lasts.

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/minigames/match3classic/VyScenesMatch3.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestScenes.h"

#include <memory>
#include <string>

namespace {

using fuzzing::Input;

const char *const kBoardNames[] = {"created",
                                   "table",
                                   "cols",
                                   "rows",
                                   "hintTime",
                                   "movingSpeed",
                                   "figures",
                                   "fields",
                                   "effectThunderbolt",
                                   "effectSelection",
                                   "effectExplosion",
                                   "hintSpecial",
                                   "tutorial1",
                                   "tutorial2",
                                   "tutorial3"};
const char *const kFigureNames[] = {"background", "foreground", "color", "type", "drop_chance"};
const char *const kFieldNames[] = {"figure", "bottom", "top", "type"};

class Builder {
public:
    Builder(VyScenesMatch3 &scene, Input &input) : m_scene(scene), m_input(input) {
        const char *names[] = {"table", "fig_a", "fig_b", "fig_c"};
        for (const char *name : names) {
            const bool table = m_count == 0;
            ZSceneElement *element = scene.pools().element().allocate();
            element->init(&scene, ZStringTable::instance().intern(name));
            element->cells().moveTo(200, 200);
            element->cells().setScale(1, 1);
            element->transform().setBaseSize(table ? 160.0f : 40.0f, table ? 160.0f : 40.0f);
            element->setRenderable(scene.pools().image().allocate());
            scene.elements().append(element);
            m_elements[m_count++] = element;
        }
    }

    // A value of any type for a property.
    void value(ZValue &out, int depth) {
        switch (m_input.byte() % 6) {
            case 0: out.setNumber(m_input.number()); break;
            case 1: out.setText(ZStringTable::instance().intern("text")); break;
            case 2: out.setObject(m_elements[m_input.byte() % m_count], ZValueType::Element); break;
            case 3: entries(out, depth, kFigureNames, 5); break;
            case 4: entries(out, depth, kFieldNames, 4); break;
            default: out.clear(); break;
        }
    }

    void properties(VyScriptFunction &function, const char *const *names, int nameCount, int depth) {
        for (int n = m_input.byte() % 12; n > 0 && m_input.more(); n--) {
            const char *name = ZStringTable::instance().intern(names[m_input.byte() % nameCount]);
            value(function.properties.find(name, true)->value, depth);
        }
    }

private:
    // An array of functions, each with some of the given properties.
    void entries(ZValue &out, int depth, const char *const *names, int nameCount) {
        if (depth > 1) return out.setNumber(1);
        ZScriptArray *array = m_scene.script().newArray();
        if (!array) return out.clear();
        for (int n = m_input.byte() % 40; n > 0 && m_input.more(); n--) {
            VyScriptFunction *entry = m_scene.script().function(("e" + std::to_string(m_functions++)).c_str());
            properties(*entry, names, nameCount, depth + 1);
            array->append(&entry->ownValue);
        }
        out.setObject(array, ZValueType::Array);
    }

    VyScenesMatch3 &m_scene;
    Input &m_input;
    ZSceneElement *m_elements[4] = {};
    int m_count = 0;
    int m_functions = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    static bool once = (ZStringTable::instance().registerPredefinedIdentifiers(), buildTrigTables(), true);
    (void)once;
    if (size > 4096) return 0;
    static StandaloneContent content;
    auto scene = std::make_unique<VyScenesMatch3>(content);
    scene->init();
    Input input(data, size);
    Builder builder(*scene, input);
    VyScriptFunction *settings = scene->script().function("m3");
    builder.properties(*settings, kBoardNames, int(std::size(kBoardNames)), 0);
    scene->variable("#mg_match3Properties")->setObject(settings, ZValueType::Function);
    // The engine's producer makes each tick's input from the button read for it.
    VyInputProducer producer;
    for (int tick = 0; tick < 2000 && (input.more() || tick < 50); tick++) {
        const uint8_t x = input.byte(), y = input.byte();
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool buttons[VyInputSnapshot::kButtonCount] = {((x ^ y) & 1) != 0, false};
        producer.record(keys, buttons, 0);
        content.setTickInput(producer.takeTickAt(float(x) + 100.0f, float(y) + 100.0f));
        scene->update();
        scene->drawBoard();
    }
    return 0;
}
