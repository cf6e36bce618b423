// The parameter accessors of compiled statements (VyScriptCommand, see VyScriptCommand.h): what
// every built-in handler reads its parameters through.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

// The out-of-line half of param(), which answers variables and plain values itself and sends only
// the expression types here.
ZValue *VyScriptCommand::derefParam(VySceneScript &script, ZValue &cell, bool write) {
    // An array slot is the expression a parameter holds most.
    if (cell.type == ZValueType::Indexing && cell.object)
        return script.derefIndexing(*static_cast<const ZValueIndexing *>(cell.object), write);
    // An Indexing cell without an object also lands here, along with the member, scene object and
    // script object cells.
    return script.deref(cell, write);
}

ZSceneGroup *VyScriptCommand::groupParam(VySceneScript &script) {
    const ZValue *value = param(script, 0);
    if (!value || value->type != ZValueType::Group || !value->object) return nullptr;
    auto *group = static_cast<ZSceneGroup *>(value->object);
    VyScriptContent &content = script.content();
    // The marking happens on reading the parameter, so a handler that calls this marks the whole
    // group even if it then changes nothing.
    const int count = content.groupElementCount(group);
    for (int i = 0; i < count; i++) {
        if (ZSceneElement *element = content.groupElement(group, i)) content.markElement(element);
    }
    return group;
}

VySound *VyScriptCommand::soundParam(VySceneScript &script, int index) {
    const ZValue *value = param(script, index);
    if (!value || value->type != ZValueType::Sound || !value->object) return nullptr;
    auto *sound = static_cast<VySound *>(value->object);
    VyScriptContent &content = script.content();
    const int variants = content.soundVariantCount(sound);
    // A sound without variants stands for itself.
    if (variants < 1) return sound;
    // Each call asks for a new pick, so a handler that needs the same variant twice must keep the
    // returned pointer.
    const int pick = content.pickSoundVariant(sound, variants);
    VySound *variant = content.soundVariant(sound, pick);
    return variant ? variant : sound;
}

void VyScriptCommand::reportError(VySceneScript &script, const char *text) { script.reportError(text, source, line); }
