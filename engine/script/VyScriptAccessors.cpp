// The parameter accessors of compiled statements (VyScriptCommand, see VyScriptCommand.h): what
// every built-in handler reads its parameters through.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

#include "framework/system/KRandom.h"

ZValue *VyScriptCommand::derefParam(VySceneScript &script, ZValue &cell, bool write) {
    // An array slot is the expression a parameter holds most.
    if (cell.type == ZValueType::Indexing && cell.object)
        return script.derefIndexing(*static_cast<const ZValueIndexing *>(cell.object), write);
    return script.deref(cell, write);
}

ZSceneGroup *VyScriptCommand::groupParam(VySceneScript &script) {
    const ZValue *value = param(script, 0);
    if (!value || value->type != ZValueType::Group || !value->object) return nullptr;
    auto *group = static_cast<ZSceneGroup *>(value->object);
    VyScriptContent &content = script.content();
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
    if (variants < 1) return sound;
    auto last = content.lastSoundVariant.find(sound);
    const int previous = last == content.lastSoundVariant.end() ? -1 : last->second;
    int pick = 0;
    if (variants > 1) {
        // The last variant weighs 0.95 against 1 for each other; the one picked last is drawn again.
        do {
            const double r = KRandom::next() * (1.0 / 4294967296.0);
            pick = static_cast<int>(r * (variants - 1 + 0.95));
        } while (pick == previous);
    }
    content.lastSoundVariant[sound] = pick;
    VySound *variant = content.soundVariant(sound, pick);
    return variant ? variant : sound;
}

void VyScriptCommand::reportError(VySceneScript &script, const char *text) { script.reportError(text, source, line); }
