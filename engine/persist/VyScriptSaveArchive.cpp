/*
 * Saves and restores script values that point at engine things by writing names, and arrays by
 * writing their slots. The constructor registers the object as the archive's codec, so the
 * archive's serializeValue can come back here through serializePayload, and an array's slots
 * recurse along that same path. Each routine serves both directions: it gathers names when
 * writing, passes them through the archive, and looks them up when reading. The order of the
 * archive calls is therefore the file layout. The two array tables last as long as this object and
 * decide which array a value is read into.
 */
#include "engine/persist/VyScriptSaveArchive.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include "framework/system/KLog.h"

namespace {

// Arrays nest at most this deep in a save; an array that holds itself would otherwise never end.
constexpr int kMaxArrayDepth = 32;
// A counter outside the class's methods because the recursion passes through the archive, which
// has no depth parameter to hand on.
thread_local int t_arrayDepth = 0;

// Restores the count on each of serializeArray's many returns, so a failed read does not use up
// depth for the next one.
struct DepthGuard {
    DepthGuard() { ++t_arrayDepth; }
    ~DepthGuard() { --t_arrayDepth; }
};

}  // namespace

VyScriptSaveArchive::VyScriptSaveArchive(VySaveArchive &archive, VyScriptContent &content)
    : m_archive(archive), m_content(content) {
    m_archive.setCodec(this);
}

// The archive outlives this object, so its codec pointer is cleared before it can dangle.
VyScriptSaveArchive::~VyScriptSaveArchive() { m_archive.setCodec(nullptr); }

// value.type must be set by the caller, for it selects the layout; only the payload is handled
// here. False means that the archive failed or the type has no payload in this codec.
bool VyScriptSaveArchive::serializePayload(VySaveArchive &archive, ZValue &value) {
    const bool reading = archive.isReading();
    // While reading without resolving, the names are still consumed, which keeps the archive in
    // step, but references become null.
    const bool resolve = reading && archive.isResolving();
    const char *scene = nullptr;
    const char *name = nullptr;
    switch (value.type) {
        case ZValueType::Element:
        case ZValueType::Group: {
            bool element = value.type == ZValueType::Element;
            if (!reading && value.object) {
                if (element) {
                    auto *e = static_cast<ZSceneElement *>(value.object);
                    VyScene *owner = m_content.elementScene(e);
                    scene = owner ? m_content.sceneName(owner) : nullptr;
                    name = m_content.elementName(e);
                } else {
                    auto *g = static_cast<ZSceneGroup *>(value.object);
                    VyScene *owner = m_content.groupScene(g);
                    scene = owner ? m_content.sceneName(owner) : nullptr;
                    name = m_content.groupName(g);
                }
            }
            // Both texts go through even when null, because the reader takes two in any case.
            if (!archive.serializeString(scene) || !archive.serializeString(name)) return false;
            if (!reading) return true;
            VyScene *owner = resolve && scene && name ? m_content.findScene(scene) : nullptr;
            void *found = nullptr;
            if (owner) {
                found = element ? static_cast<void *>(m_content.findElement(owner, name))
                                : static_cast<void *>(m_content.findGroup(owner, name));
            }
            // Assigned even when nothing was found, so a pointer from before the load never
            // remains.
            value.object = found;
            return true;
        }
        case ZValueType::Scene: {
            if (!reading && value.object) name = m_content.sceneName(static_cast<VyScene *>(value.object));
            if (!archive.serializeString(name)) return false;
            if (reading) value.object = resolve && name ? m_content.findScene(name) : nullptr;
            return true;
        }
        case ZValueType::InventoryItem: {
            if (!reading && value.object) name = m_content.itemName(static_cast<VyInventoryItem *>(value.object));
            if (!archive.serializeString(name)) return false;
            if (reading) {
                // The item's name is stored without a scene, so the search starts from the root
                // scene.
                VyScene *root = m_content.rootScene();
                value.object = resolve && name && root ? m_content.findInventoryItem(root, name) : nullptr;
            }
            return true;
        }
        case ZValueType::Sound: {
            if (!reading && value.object) name = m_content.soundName(static_cast<VySound *>(value.object));
            if (!archive.serializeString(name)) return false;
            if (!reading) return true;
            // A sound read back is acquired, so that it is loaded to play.
            VySound *sound = resolve && name ? m_content.getSound(name) : nullptr;
            if (sound) m_content.acquireSoundResource(sound);
            value.object = sound;
            return true;
        }
        case ZValueType::Function:
        case ZValueType::Task:
        case ZValueType::Signal: return serializeScoped(value);
        case ZValueType::Array: return serializeArray(value);
        default: return false;
    }
}

// Goes through a byte so that a flag takes one byte in the file whatever the size of bool. Any
// nonzero byte reads as true, and a failure leaves the flag unchanged.
bool VyScriptSaveArchive::serializeFlag(bool &flag) {
    uint8_t byte = flag ? 1 : 0;
    if (!m_archive.serializeBytes(&byte, 1)) return false;
    flag = byte != 0;
    return true;
}

// Wraps the pointer in a temporary value to reuse the payload layout. It calls serializePayload
// directly, so no type code is stored and the reader must ask for the same type as the writer. On
// failure the pointer is unchanged.
bool VyScriptSaveArchive::serializeReference(void *&object, ZValueType type) {
    ZValue value;
    value.setObject(object, type);
    if (!serializePayload(m_archive, value)) return false;
    object = value.object;
    return true;
}

bool VyScriptSaveArchive::serializeElementRef(ZSceneElement *&element) {
    // A void pointer reference cannot bind to a typed pointer, hence the local copy, written back
    // only on success.
    void *object = element;
    if (!serializeReference(object, ZValueType::Element)) return false;
    element = static_cast<ZSceneElement *>(object);
    return true;
}

bool VyScriptSaveArchive::serializeSceneRef(VyScene *&scene) {
    void *object = scene;
    if (!serializeReference(object, ZValueType::Scene)) return false;
    scene = static_cast<VyScene *>(object);
    return true;
}

bool VyScriptSaveArchive::serializeSoundRef(VySound *&sound) {
    void *object = sound;
    if (!serializeReference(object, ZValueType::Sound)) return false;
    sound = static_cast<VySound *>(object);
    return true;
}

// The key is the value's address, so the value must not move between this call and its reading. A
// value that holds no array records nothing.
void VyScriptSaveArchive::keepArray(const ZValue &value) {
    if (ZScriptArray *array = arrayOf(value)) m_keptArrays[&value] = array;
}

// Stores the owning script's scene and the member's name. The three record types have no common
// base here, so each is cast by value.type before its context and name are taken.
bool VyScriptSaveArchive::serializeScoped(ZValue &value) {
    const bool reading = m_archive.isReading();
    const char *scene = nullptr;
    const char *name = nullptr;
    if (!reading && value.object) {
        VySceneScript *context = nullptr;
        if (value.type == ZValueType::Function) {
            auto *f = static_cast<VyScriptFunction *>(value.object);
            context = f->context;
            name = f->name;
        } else if (value.type == ZValueType::Task) {
            auto *t = static_cast<VyScriptTask *>(value.object);
            context = t->context;
            name = t->name;
        } else {
            auto *s = static_cast<VyScriptSignal *>(value.object);
            context = s->context;
            name = s->name;
        }
        scene = context && context->scene() ? m_content.sceneName(context->scene()) : nullptr;
    }
    if (!m_archive.serializeString(scene) || !m_archive.serializeString(name)) return false;
    if (!reading) return true;
    // Cleared first, so that each early return below leaves null and not a pointer from before the
    // load.
    value.object = nullptr;
    VyScene *owner = m_archive.isResolving() && scene && name ? m_content.findScene(scene) : nullptr;
    VySceneScript *script = owner ? m_content.sceneScript(owner) : nullptr;
    if (!script) return true;
    if (value.type == ZValueType::Function) value.object = script->function(name);
    else if (value.type == ZValueType::Task) value.object = script->task(name);
    else value.object = script->signal(name);
    return true;
}

bool VyScriptSaveArchive::serializeArray(ZValue &value) {
    // Checked before anything is stored or read for this array; 32 levels pass and the 33rd fails
    // the whole operation.
    if (t_arrayDepth >= kMaxArrayDepth) {
        KLog::error("Save", "arrays nest deeper than %d", kMaxArrayDepth);
        return false;
    }
    DepthGuard depth;
    const bool reading = m_archive.isReading();
    auto *array = static_cast<ZScriptArray *>(value.object);
    // A null array is written as count 0, so it reads back as an empty array, not as null.
    int32_t count = !reading && array ? array->count() : 0;
    if (!m_archive.serializeInt(count) || count < 0) return false;
    // New arrays and cells come from the root script, whichever script the value belongs to.
    VySceneScript *script = m_content.rootScript();
    if (reading) {
        // The array the value held is read into, its cells with it, unless this read has filled
        // it already: two values that shared one array before the load get an array each, as
        // they were saved.
        if (!array) {
            // The value may have been emptied before this read; keepArray remembered the array it
            // held.
            const auto kept = m_keptArrays.find(&value);
            if (kept != m_keptArrays.end()) array = kept->second;
        }
        // insert reports false for an array already filled in this read. If two values share one
        // array, the first refills it and the second gets a new one, so the second cannot
        // overwrite the first's slots.
        if (array && !m_readArrays.insert(array).second) array = nullptr;
        if (!array) {
            array = script ? script->newArray() : nullptr;
            if (!array) return false;
            m_readArrays.insert(array);
        }
        value.object = array;
        // It ends as a new one would: the saved count, empty where the save has no value.
        while (array->count() > count) array->removeAt(array->count() - 1);
    }
    // For count 4 with presence bytes 1, 0, 1, 0 read into an empty array, slot 0 is opened and
    // filled, slot 1 is passed over, and opening slot 2 leaves slot 1 empty. The array then has
    // three slots, and the step after the loop opens slot 3.
    for (int i = 0; i < count; ++i) {
        // Slots are opened as they are read, so a damaged count cannot make a reader allocate
        // slots the file never fills.
        uint8_t present = !reading && (*array)[i] ? 1 : 0;
        if (!m_archive.serializeBytes(&present, 1)) return false;
        if (!present) {
            // A reused array may still have a cell here from before the load; it is dropped so
            // that the slot is empty as saved.
            if (reading && i < array->count()) (*array)[i] = nullptr;
            continue;
        }
        if (reading) {
            if (i >= array->count() && !array->insertAt(i)) return false;
            // A cell already in the slot is read into as it is; a new one is taken only where
            // there is none.
            if (!(*array)[i]) {
                ZValue *cell = script ? script->newValues(1) : nullptr;
                if (!cell) return false;
                (*array)[i] = cell;
            }
        }
        // A slot that holds an array comes back into serializeArray from here, one level deeper.
        if (!m_archive.serializeValue(*(*array)[i])) return false;
    }
    // Empty slots at the end still count.
    if (reading && count > array->count() && !array->insertAt(count - 1)) return false;
    return true;
}
