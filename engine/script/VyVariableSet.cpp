/*
 * Finds or makes named script values and moves them to and from an archive. A lookup interns the
 * name first, so making, finding and loading meet on one record per name. Names ending in an
 * underscore and two digits share their value cell with a slot of an array held by the base name,
 * which is made through the same lookup. Loading uses that lookup too, while saving walks the list
 * in order.
 */
#include "engine/script/VyVariableSet.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptArchive.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZStringTable.h"

#include <cctype>
#include <cstring>

VyVariableSet::VyVariableSet(VyScriptRuntime &runtime) : m_runtime(runtime) { variables.setGrowStep(50); }

VyVariableSet::~VyVariableSet() { variables.clear(); }

VyScriptVariable *VyVariableSet::variable(const char *name) {
    const char *interned = ZStringTable::instance().intern(name);
    if (!interned) return nullptr;
    if (VyScriptVariable *existing = variables.find(interned)) return existing;
    return create(interned);
}

VyScriptVariable *VyVariableSet::create(const char *interned) {
    VyScriptVariable *created = m_runtime.allocateVariable();
    ZValue *cell = m_values.allocate();
    if (!created || !cell) return nullptr;
    created->name = interned;
    created->value = cell;
    created->serialize = true;
    variables.append(created);

    // name_NN: the slot of the base name's array is bound once, when the variable is made.
    size_t length = strlen(interned);
    // "score_07" has length 8, so the base is "score" and the slot 7; "_07" stays a plain variable
    // because its base would be empty.
    if (length <= 3 || interned[length - 3] != '_' || !isdigit(static_cast<unsigned char>(interned[length - 2])) ||
        !isdigit(static_cast<unsigned char>(interned[length - 1])))
        return created;
    size_t baseLength = length - 3;
    if (baseLength > static_cast<size_t>(VySceneScript::kMaxBaseName)) return created;
    char base[VySceneScript::kMaxBaseName + 1];
    memcpy(base, interned, baseLength);
    base[baseLength] = 0;
    // This can recurse: "a_01_02" makes "a_01", which makes "a". Each base is three characters
    // shorter, so it ends.
    VyScriptVariable *array = variable(base);
    if (!array) return created;
    if (array->value->type != ZValueType::Array) {
        ZScriptArray *slots = m_runtime.allocateArray();
        if (!slots) return created;
        // A base that held anything but an array loses that value here.
        array->value->setObject(slots, ZValueType::Array);
    }
    int slot = (interned[length - 2] - '0') * 10 + (interned[length - 1] - '0');
    // The slot holds the cell itself, not a copy, so a write through x[7] is seen by x_07 and the
    // other way round.
    arrayOf(*array->value)->setAt(slot, cell);
    return created;
}

void VyVariableSet::reset() {
    if (ownValue) ownValue->clear();
    for (VyScriptVariable *each : variables) each->value->clear();
}

bool VyVariableSet::serialize(VyScriptArchive &archive) {
    const int version = archive.version();
    // Versions up to 9 store nothing here, 10 to 29 only the own name, 30 and later the variables
    // as well.
    if (version <= 9) return true;

    const char *name = ownValue && ownValue->isText() ? ownValue->text : nullptr;
    if (!archive.serializeString(name)) return false;
    // A saved null name (an empty slot) comes back as a text without a text, as it was saved.
    if (archive.isLoading() && ownValue) ownValue->setText(name);
    if (version < 30) return true;

    if (archive.isLoading()) {
        while (!archive.atEnd()) {
            char marker = 0;
            if (!archive.serializeBytes(&marker, 1)) return false;
            if (marker == kEndMarker) break;
            if (marker != kVariableMarker) continue;
            const char *variableName = nullptr;
            if (!archive.serializeString(variableName)) return false;
            VyScriptVariable *loaded = variableName ? variable(variableName) : nullptr;
            // The value has to be read even when no variable can take it, or the next marker would
            // be read from its bytes.
            ZValue scratch;
            if (!archive.serializeValue(loaded ? *loaded->value : scratch)) return false;
        }
        return true;
    }

    for (VyScriptVariable *each : variables) {
        if (!each->serialize) continue;
        char marker = kVariableMarker;
        const char *variableName = each->name;
        if (!archive.serializeBytes(&marker, 1) || !archive.serializeString(variableName) ||
            !archive.serializeValue(*each->value))
            return false;
    }
    char end = kEndMarker;
    return archive.serializeBytes(&end, 1);
}
