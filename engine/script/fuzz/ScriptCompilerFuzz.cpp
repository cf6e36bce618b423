// libFuzzer target (clang): any bytes as a script text, tokenized, parsed and linked in a small
// in-memory content, then every compiled parameter dereferenced and turned into text. Nothing
// may crash, hang, leak or read out of bounds, whatever the text. Links vy_script and its
// dependencies and uses the tests' in-memory content (tests/engine/script/TestContent.h).

#include "tests/engine/script/TestContent.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void visit(VySceneScript &script, VyScriptBlock &block, TestContent &content, int depth) {
    for (VyScriptCommand *command : block.commands) {
        for (int i = 0; i < command->parameterCount(); i++) {
            ZValue &cell = command->parameters[i];
            if (cell.type == ZValueType::Block && cell.object && depth < 200) {
                visit(script, *static_cast<VyScriptBlock *>(cell.object), content, depth + 1);
                continue;
            }
            char text[256] = "";
            if (ZValue *read = script.deref(cell, false)) appendValueText(*read, text, sizeof text, &content);
            script.deref(cell, true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VyScriptRuntime runtime;
    const std::string text(reinterpret_cast<const char *>(data), size);

    TestContent content(runtime);
    content.addScene("game");
    TestScene *kitchen = content.addScene("kitchen");
    content.addScene("hall");
    content.addElement(kitchen, "door");
    content.addGroup(kitchen, "shelf");
    VySceneScript &script = *kitchen->script;

    // Half the text is compiled at the front, the way generated texts are.
    const size_t half = text.size() / 2;
    script.compileText(text.c_str(), script.topBlock, "fuzz", false);
    script.compileText(text.c_str() + half, script.topBlock, "fuzz", true);
    script.link();
    visit(script, script.topBlock, content, 0);
    return 0;
}
