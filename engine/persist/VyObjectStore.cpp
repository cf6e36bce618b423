/*
 * Turns a script object's property tree into the entries of an XML store and back. Saving runs
 * from the built-in's handler through saveToStore to Writer, which recurses into nested objects
 * and formats other values with formatStoreValue. Loading runs through loadFromStore to readStore,
 * which recurses likewise and hands plain text to parseStoredValue. Both directions depend on one
 * entry format, so a change to the type number, the text form or the slot keys on one side needs
 * its match on the other. The script learns the outcome from status properties on the object
 * itself, set before and after the file work.
 */
#include "engine/persist/VyObjectStore.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/save/XMLDataStore.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptLanguageBuiltins.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The arguments deprecated_save gets: the object's name, the store's version and the number 1.
constexpr int kFormalCount = 3;
// Entries read from one store: a store is small, and a damaged one must not take minutes.
constexpr int kMaxEntries = 4096;

const char *intern(const char *text) { return ZStringTable::instance().intern(text); }

// Gives the cell itself, so writing through the result changes the object. Callers skip the
// property when this is null.
ZValue *property(VyScriptObject &object, const char *name) {
    ZNamedValue *found = object.properties.find(intern(name), true);
    return found ? &found->value : nullptr;
}

void setNumber(VyScriptObject &object, const char *name, float number) {
    if (ZValue *cell = property(object, name)) cell->setNumber(number);
}

// "<type>|<text form>" of a value; the text form keeps two decimals of a number.
std::string formatStoreValue(const ZValue &value, VyScriptContent *content) {
    // Sized by the store's limit for one entry, so the type prefix and the value's text together
    // never exceed it.
    char text[XMLDataStore::kMaxDataLength + 1];
    const int length = std::snprintf(text, sizeof text, "%d|", static_cast<int>(value.type));
    text[sizeof text - 1] = 0;
    if (length > 0 && size_t(length) < sizeof text) appendValueText(value, text, sizeof text, content);
    return text;
}

// Writes one object tree, depth first. m_path holds the objects now open, from the root to the
// current one, so it catches a cycle but not sharing: an object held by two properties side by
// side is written twice and reads back as two objects.
class Writer {
public:
    explicit Writer(VyScriptContent *content) : m_content(content) {}

    void write(VyScriptObject &object, XMLDataStore &store) {
        if (std::find(m_path.begin(), m_path.end(), &object) != m_path.end() ||
            int(m_path.size()) >= VyObjectStore::kMaxDepth) {
            KLog::warning("Store", "object '%s' holds itself; the inner one is not written",
                          object.name ? object.name : "");
            return;
        }
        m_path.push_back(&object);
        for (ZNamedValue *entry : object.properties.values()) {
            if (!entry || !entry->name) continue;
            // These two tell how the last load or save went and are no part of the data; written
            // out, they would come back as stale status.
            if (std::strcmp(entry->name, "is_loaded") == 0 || std::strcmp(entry->name, "is_saved") == 0) continue;
            writeValue(entry->name, entry->value, store);
        }
        m_path.pop_back();
    }

private:
    void writeValue(const char *key, const ZValue &value, XMLDataStore &store) {
        // An object or array value with a null pointer has nothing to walk and falls through to
        // the plain form at the end.
        if (value.type == ZValueType::Object && value.object) {
            std::unique_ptr<XMLDataStore> sub = store.subStore(key);
            if (sub) write(*static_cast<VyScriptObject *>(value.object), *sub);
            return;
        }
        if (value.type == ZValueType::Array && value.object) {
            ZScriptArray &array = *static_cast<ZScriptArray *>(value.object);
            // Empty slots get no entry, and the number in the key preserves the gaps: filled slots
            // 0 and 2 of "items" become "items.0" and "items.2". A slot that is itself an array is
            // not walked but takes the plain form.
            for (int j = 0; j < array.count(); j++) {
                const ZValue *slot = array[j];
                if (!slot) continue;
                char slotKey[100];
                std::snprintf(slotKey, sizeof slotKey, "%s.%d", key, j);
                if (slot->type == ZValueType::Object && slot->object) {
                    std::unique_ptr<XMLDataStore> sub = store.subStore(slotKey);
                    if (sub) write(*static_cast<VyScriptObject *>(slot->object), *sub);
                } else {
                    store.setValue(slotKey, formatStoreValue(*slot, m_content).c_str());
                }
            }
            return;
        }
        store.setValue(key, formatStoreValue(value, m_content).c_str());
    }

    VyScriptContent *m_content;
    std::vector<const VyScriptObject *> m_path;
};

// A scene named by a stored text, or null.
VyScene *sceneNamed(VyScriptContent &content, const std::string &name) {
    const char *known = ZStringTable::instance().find(name.c_str());
    return known ? content.findScene(known) : nullptr;
}

// Leaves out as it was when the type is not handled or a needed scene, group or sound is not
// found, so a property keeps its present value when its entry cannot be used. For "1|2.50" the bar
// is at index 1, atoi stops there and gives type 1, and the text is "2.50".
void parseStoredValue(VySceneScript &script, const std::string &data, ZValue &out) {
    const size_t bar = data.find('|');
    // The type is the number the text starts with, so an entry without '|' ("1") is its own type.
    const int type = std::atoi(data.c_str());
    const std::string text = bar == std::string::npos ? data : data.substr(bar + 1);
    VyScriptContent &content = script.content();
    // Drops one leading character and splits the rest at its first colon: "#hall:door" gives scene
    // "hall" and member "door". Without a colon it returns false and the entry changes nothing.
    auto splitAtColon = [&](std::string &scene, std::string &member) {
        const std::string rest = text.size() > 1 ? text.substr(1) : std::string();
        const size_t colon = rest.find(':');
        if (colon == std::string::npos) return false;
        scene = rest.substr(0, colon);
        member = rest.substr(colon + 1);
        return true;
    };
    // Groups, scenes and sounds have two characters before the name, so "##hall" gives "hall"; a
    // text of two characters or fewer gives an empty name.
    const std::string afterPrefix = text.size() > 2 ? text.substr(2) : std::string();
    switch (type) {
        case 1: out.setNumber(scriptLeadingNumber(text.c_str())); break;
        case 2: out.setText(intern(text.c_str())); break;
        case 4: {
            std::string sceneName, elementName;
            VyScene *scene = splitAtColon(sceneName, elementName) ? sceneNamed(content, sceneName) : nullptr;
            if (!scene) break;
            const char *known = ZStringTable::instance().find(elementName.c_str());
            // Once the scene is found the cell is overwritten, with a null element if the name is
            // unknown; an unknown scene leaves the cell alone.
            out.setObject(known ? content.findElement(scene, known) : nullptr, ZValueType::Element);
            break;
        }
        case 5: {
            // A group's entry names no scene, so the group is sought in the scene of the script
            // that loads it.
            VyScene *own = script.scene();
            const char *known = ZStringTable::instance().find(afterPrefix.c_str());
            if (ZSceneGroup *group = own && known ? content.findGroup(own, known) : nullptr)
                out.setObject(group, ZValueType::Group);
            break;
        }
        case 6:
            if (VyScene *scene = sceneNamed(content, afterPrefix)) out.setObject(scene, ZValueType::Scene);
            break;
        case 8:
            if (VySound *sound = content.getSound(intern(afterPrefix.c_str()))) {
                content.acquireSoundResource(sound);
                out.setObject(sound, ZValueType::Sound);
            }
            break;
        case 9:
        case 10:
        case 11: {
            std::string sceneName, member;
            VyScene *scene = splitAtColon(sceneName, member) ? sceneNamed(content, sceneName) : nullptr;
            VySceneScript *owner = scene ? content.sceneScript(scene) : nullptr;
            if (!owner) break;
            // The member is looked up in the script of the scene the entry names, which need not
            // be the loading one.
            if (type == 9) out.setObject(owner->function(member.c_str()), ZValueType::Function);
            else if (type == 10) out.setObject(owner->task(member.c_str()), ZValueType::Task);
            else out.setObject(owner->signal(member.c_str()), ZValueType::Signal);
            break;
        }
        case 21: {
            // Parsed as a 64-bit integer because a float cannot hold every such number exactly.
            // Zero, which is also the result for text without digits, leaves the cell alone.
            const uint64_t number = std::strtoull(text.c_str(), nullptr, 10);
            if (number != 0) {
                out.integer64 = number;
                out.type = ZValueType::UInt64;
            }
            break;
        }
        default: break;  // inventory items and kinds that live only while a script runs
    }
}

// A new unnamed object of the context.
VyScriptObject *newObject(VySceneScript &script) {
    VyScriptObject *made = script.objectPool.allocate();
    if (!made) return nullptr;
    // The context is what gives later saves and loads of this object their content and pools;
    // readValue is an object value that refers back to the object itself.
    made->context = &script;
    made->readValue.setObject(made, ZValueType::Object);
    return made;
}

// One entry copied out of the store. When isStore is set, the contents are reached through
// subStore with the entry's key, not through data.
struct Entry {
    std::string data;
    bool isStore = false;
};

void readStore(VyScriptObject &object, XMLDataStore &store, VySceneScript &script, int depth) {
    // The object given to loadFromStore is at depth 0, so levels 0 to 31 are read, as many as
    // Writer's path admits.
    if (depth >= VyObjectStore::kMaxDepth) {
        KLog::warning("Store", "stores nest deeper than %d; the inner ones are not read", VyObjectStore::kMaxDepth);
        return;
    }
    // Entries are copied first so that array slots can be found by key whatever their order. byKey
    // keeps the first of two equal keys, since emplace does not replace, and holds indexes, which
    // stay valid while the vector grows.
    std::vector<std::pair<std::string, Entry>> entries;
    std::map<std::string, size_t> byKey;
    const int count = std::min(store.valueCount(), kMaxEntries);
    if (count < store.valueCount())
        KLog::warning("Store", "a store holds %d entries; the first %d are read", store.valueCount(), kMaxEntries);
    for (int i = 0; i < count; i++) {
        std::string key;
        Entry entry;
        if (!store.valueAt(i, key, entry.data, entry.isStore)) continue;
        byKey.emplace(key, entries.size());
        entries.emplace_back(std::move(key), std::move(entry));
    }
    // Names of arrays already handled. The first slot met reads the whole array: with "items.4"
    // and then "items.0", the first entry brings in both and the second is passed over.
    std::set<std::string> arraysRead;
    for (const auto &[key, entry] : entries) {
        // The last dot counts, so "a.b.3" is slot 3 of "a.b". A key with a dot is taken for a slot
        // whatever follows the dot.
        const size_t dot = key.rfind('.');
        if (dot != std::string::npos) {
            const std::string name = key.substr(0, dot);
            if (!arraysRead.insert(name).second) continue;
            ZValue *cell = property(object, name.c_str());
            // A new array replaces what the cell held, so slots absent from the store do not
            // survive from before the load.
            ZScriptArray *array = cell ? script.newArray() : nullptr;
            if (!array) continue;
            cell->setObject(array, ZValueType::Array);
            // Only the slots the store holds are read; the slots between stay empty.
            for (int n = 0; n < VyObjectStore::kMaxArraySlots; n++) {
                const auto found = byKey.find(name + "." + std::to_string(n));
                if (found == byKey.end()) continue;
                const Entry &slot = entries[found->second].second;
                if (!slot.isStore && slot.data.empty()) continue;
                ZValue *value = script.newValues(1);
                // If no value or slot can be had, the array ends here and keeps the slots read so
                // far.
                if (!value || !array->insertAt(n)) break;
                (*array)[n] = value;
                if (slot.isStore) {
                    VyScriptObject *child = newObject(script);
                    std::unique_ptr<XMLDataStore> sub = child ? store.subStore(found->first.c_str()) : nullptr;
                    if (!sub) continue;
                    value->setObject(child, ZValueType::Object);
                    readStore(*child, *sub, script, depth + 1);
                } else {
                    parseStoredValue(script, slot.data, *value);
                }
            }
            continue;
        }
        ZValue *cell = property(object, key.c_str());
        if (!cell) continue;
        if (entry.isStore) {
            VyScriptObject *child = newObject(script);
            std::unique_ptr<XMLDataStore> sub = child ? store.subStore(key.c_str()) : nullptr;
            if (!sub) continue;
            // The new child takes the place of any object the property held; that object is not
            // modified. It is attached before it is filled, so it stays in place even if the depth
            // limit stops the reading.
            cell->setObject(child, ZValueType::Object);
            readStore(*child, *sub, script, depth + 1);
        } else {
            parseStoredValue(script, entry.data, *cell);
        }
    }
}

void callDeprecatedSave(VyScriptObject &object, int version) {
    VySceneScript *script = object.context;
    VyScriptFunction *function = script ? script->function("deprecated_save") : nullptr;
    VyScriptCommand *declaration = function ? function->declaration : nullptr;
    // Parameter 0 is passed over and the formals are parameters 1 to 3, so at least four must be
    // declared.
    if (!declaration || declaration->parameterCount() <= kFormalCount) return;
    ZValue arguments[kFormalCount];
    arguments[0].setText(object.name);
    arguments[1].setNumber(static_cast<float>(version));
    arguments[2].setNumber(1.0f);
    // All formals are checked before one is assigned, so an incomplete declaration leaves them all
    // untouched.
    for (int i = 0; i < kFormalCount; i++)
        if (declaration->parameters[i + 1].isNone()) return;
    for (int i = 0; i < kFormalCount; i++)
        if (ZValue *formal = script->deref(declaration->parameters[i + 1], true)) *formal = arguments[i];
    // The values travel in the formals assigned above, so this must come after the assignments.
    function->call(false, 0);
}

}  // namespace

bool VyObjectStore::saveToStore(VyScriptObject &object, const char *storeName, const char *folder,
                                bool advanceRevision) {
    XMLDataStore store(storeName, folder ? folder : "");
    // Reset first, so that a save that fails leaves 0 and not the 1 of an earlier success.
    setNumber(object, "is_saved", 0.0f);
    ZValue *revision = property(object, "save_revision");
    const float current = revision && revision->isNumber() ? revision->number : 0.0f;
    // Done before writing, so that the file and the object agree: 4 becomes 5 in both. A revision
    // that is not a number becomes 1, or 0 when not advancing. A failed save does not take the
    // step back.
    if (revision) revision->setNumber(advanceRevision ? (revision->isNumber() ? current + 1.0f : 1.0f) : current);
    store.clear();
    Writer(object.context ? &object.context->content() : nullptr).write(object, store);
    // Must precede save to reach the file; loadFromStore asks isOldVersion to decide whether
    // deprecated_save is called.
    store.markSaveVersion();
    const bool written = store.save();
    if (written) setNumber(object, "is_saved", 1.0f);
    return written;
}

bool VyObjectStore::loadFromStore(VyScriptObject &object, const char *storeName, const char *folder) {
    setNumber(object, "is_loaded", 0.0f);
    XMLDataStore store(storeName, folder ? folder : "");
    if (!store.load()) {
        // A missing or unreadable store (the latter already kept aside) starts empty on disk.
        store.clear();
        store.save();
        return false;
    }
    if (object.context) readStore(object, store, *object.context, 0);
    setNumber(object, "is_loaded", 1.0f);
    // Comes last, so that deprecated_save finds the properties filled and "is_loaded" already 1.
    if (store.isOldVersion()) callDeprecatedSave(object, store.saveVersion());
    return true;
}

namespace {

// Null for a value of another type; an object value may hold null too, so callers test the result
// once for both.
VyScriptObject *objectParam(VySceneScript &script, VyScriptCommand &command) {
    const ZValue *value = command.param(script, 0);
    return value && value->type == ZValueType::Object ? static_cast<VyScriptObject *>(value->object) : nullptr;
}

const char *textParam(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->isText() ? value->text : nullptr;
}

// Exactly 1 turns a flag on; 0, 2, a text or an absent parameter all count as off.
bool isOne(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->isNumber() && value->number == 1.0f;
}

// The scene's folder when the flag is 1, else the per-user state folder.
const char *storeFolder(VySceneScript &script, VyScriptCommand &command, int flag) {
    // With the flag on but no scene, the choice still falls back to the state folder.
    VyScene *scene = script.scene();
    return isOne(script, command, flag) && scene ? script.content().sceneFolder(scene) : script.content().stateFolder();
}

// Parameters are object, store name, advance flag and folder flag, in that order. Without an
// object or a name nothing is written.
void runObjectToStore(VySceneScript &script, VyScriptCommand &command) {
    VyScriptObject *object = objectParam(script, command);
    const char *name = textParam(script, command, 1);
    if (!object || !name) return;
    VyObjectStore::saveToStore(*object, name, storeFolder(script, command, 3), isOne(script, command, 2));
}

// There is no advance flag here, so the folder flag is parameter 2, not 3 as in runObjectToStore.
void runStoreToObject(VySceneScript &script, VyScriptCommand &command) {
    VyScriptObject *object = objectParam(script, command);
    const char *name = textParam(script, command, 1);
    if (!object || !name) return;
    VyObjectStore::loadFromStore(*object, name, storeFolder(script, command, 2));
}

}  // namespace

void VyObjectStore::installBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::obj_to_store, runObjectToStore);
    runtime.setHandler(ZId::store_to_obj, runStoreToObject);
}
