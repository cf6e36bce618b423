// Script-object built-ins that need no store: dump and reset_obj. Both walk objects held in
// members and arrays; an object or array met again on the way (a cycle) is not walked twice.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kLineCapacity = 500;

// Yields null for a missing parameter as well as for a value of another type, so callers need a
// single test.
VyScriptObject *objectAt(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Object ? static_cast<VyScriptObject *>(value->object) : nullptr;
}

// The objects and arrays being walked, so that a cycle ends the walk.
struct Walk {
    std::vector<const void *> path;

    // False means what is already open further up the path; the caller must then skip both the
    // descent and leave(). Only ancestors are on the path, so an object held by two sibling
    // members is walked under each of them.
    bool enter(const void *what) {
        if (std::find(path.begin(), path.end(), what) != path.end()) return false;
        path.push_back(what);
        return true;
    }
    void leave() { path.pop_back(); }
};

// Lists one object depth first, a line per member, with the prefix growing by "- " at each level:
// member a of the dumped object starts with " - a : ", and member b of the object in a with " - -
// b : ".
class Dumper {
public:
    explicit Dumper(VySceneScript &script) : m_content(script.content()) {}

    void dump(VyScriptObject &object) {
        char line[kLineCapacity];
        snprintf(line, sizeof line, "Dumping object: %s (properties: %d) Value: ", object.name ? object.name : "",
                 object.properties.count());
        appendValueText(object.ownValue, line, sizeof line, &m_content);
        m_content.reportEngineError(line);
        // The path is empty here, so enter cannot fail and its result needs no test; a member that
        // leads back to this object is then not opened again.
        m_walk.enter(&object);
        listObject(" - ", object);
        m_walk.leave();
    }

private:
    // Emits a line of at most 499 bytes, cut at a whole character.
    void emit(std::string line) {
        if (line.size() > kLineCapacity - 1) line.resize(utf8CutLength(line.c_str(), kLineCapacity - 1));
        m_content.reportEngineError(line.c_str());
    }

    void listObject(const std::string &prefix, VyScriptObject &object) {
        for (ZNamedValue *property : object.properties.values()) {
            if (!property) continue;
            const ZValue &value = property->value;
            char text[kLineCapacity];
            text[0] = 0;
            ZScriptArray *array = arrayOf(value);
            if (array) snprintf(text, sizeof text, "Array (%d)", array->count() - 1);
            else appendValueText(value, text, sizeof text, &m_content);
            // Written before the walk is asked, so a member that closes a cycle still shows its
            // own line, only without the contents below it.
            emit(prefix + (property->name ? property->name : "") + " : " + text);
            if (VyScriptObject *inner = scriptObjectOf(value)) {
                if (m_walk.enter(inner)) {
                    listObject(prefix + "- ", *inner);
                    m_walk.leave();
                }
            } else if (array && m_walk.enter(array)) {
                listArray(prefix + "- ", *array);
                m_walk.leave();
            }
        }
    }

    // An empty slot is skipped but still counts in the index shown. An array inside the array gets
    // no line of its own: its elements follow directly under a longer prefix.
    void listArray(const std::string &prefix, ZScriptArray &array) {
        for (int i = 0; i < array.count(); i++) {
            const ZValue *slot = array[i];
            if (!slot) continue;
            if (VyScriptObject *inner = scriptObjectOf(*slot)) {
                emit(prefix + " [" + std::to_string(i) + "] Object:\t" + (inner->name ? inner->name : ""));
                if (m_walk.enter(inner)) {
                    listObject(prefix + "- ", *inner);
                    m_walk.leave();
                }
            } else if (ZScriptArray *inner = arrayOf(*slot)) {
                if (m_walk.enter(inner)) {
                    listArray(prefix + "- ", *inner);
                    m_walk.leave();
                }
            } else {
                char text[kLineCapacity] = "";
                appendValueText(*slot, text, sizeof text, &m_content);
                emit(prefix + " [" + std::to_string(i) + "]: " + text);
            }
        }
    }

    VyScriptContent &m_content;
    Walk m_walk;
};

void runDump(VySceneScript &script, VyScriptCommand &command) {
    if (VyScriptObject *object = objectAt(script, command, 0)) Dumper(script).dump(*object);
}

// Empties the members of an object and of the objects it holds (directly or in arrays).
void resetObject(VyScriptObject &object, Walk &walk) {
    // An object still being emptied further up is left to that call, which ends a cycle such as A
    // to B to A.
    if (!walk.enter(&object)) return;
    for (ZNamedValue *property : object.properties.values()) {
        if (!property) continue;
        // Copied before the member is cleared, since the descent below still needs the object or
        // array it held.
        ZValue value = property->value;
        property->value.clear();
        if (VyScriptObject *inner = scriptObjectOf(value)) {
            resetObject(*inner, walk);
        } else if (ZScriptArray *array = arrayOf(value)) {
            // The array keeps its elements; only objects directly in it are emptied, and arrays
            // nested in it are not opened.
            for (ZValue *slot : *array) {
                if (VyScriptObject *inner = slot ? scriptObjectOf(*slot) : nullptr) resetObject(*inner, walk);
            }
        }
    }
    // The member list goes only after the loop, which is still iterating over it. The object's own
    // value stays.
    object.properties.clear();
    walk.leave();
}

void runResetObject(VySceneScript &script, VyScriptCommand &command) {
    Walk walk;
    if (VyScriptObject *object = objectAt(script, command, 0)) resetObject(*object, walk);
}

}  // namespace

void installScriptObjectBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::dump, runDump);
    runtime.setHandler(ZId::reset_obj, runResetObject);
}
