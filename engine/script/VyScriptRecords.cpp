/*
 * Resolves the built-in member names of functions, tasks, signals and script objects to the value
 * cells inside those records, so a caller reads or writes the record's own storage.
 */
#include "engine/script/VyScriptRecords.h"

#include "engine/script/VySceneScript.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"

namespace {

ZValue *contextSceneValue(VySceneScript *context) { return context ? &context->sceneValue : nullptr; }

}  // namespace

// Names are compared by pointer, here and in the task and signal versions, so memberName must be
// the interned handle; equal text at another address finds nothing.
ZValue *VyScriptFunction::getMember(const char *memberName) {
    if (memberName == ZId::name) return &nameValue;
    if (memberName == ZId::scene) return contextSceneValue(context);
    if (memberName == ZId::is_defined) return &isDefined;
    return nullptr;
}

ZValue *VyScriptTask::getMember(const char *memberName) {
    if (memberName == ZId::element) return &elementValue;
    if (memberName == ZId::name) return &nameValue;
    if (memberName == ZId::is_enabled) return &isEnabled;
    if (memberName == ZId::is_completed) return &isCompleted;
    if (memberName == ZId::scene) return contextSceneValue(context);
    return nullptr;
}

ZValue *VyScriptSignal::getMember(const char *memberName) {
    if (memberName == ZId::name) return &nameValue;
    if (memberName == ZId::scene) return contextSceneValue(context);
    if (memberName == ZId::active) return &active;
    return nullptr;
}

ZValue *VyScriptObject::getMember(const char *memberName, bool create) {
    // Interning first lets callers pass plain text, since the property lookup is given the
    // interned handle.
    const char *interned = ZStringTable::instance().intern(memberName);
    if (!interned) return nullptr;
    ZNamedValue *member = properties.find(interned, create);
    return member ? &member->value : nullptr;
}
