/*
 * Keeps the named records of one scene's scripts and turns parsed expressions into value cells.
 * Names are interned first, so a lookup compares pointers; a missing record is then allocated from
 * a pool and appended to its list. deref is the entry for expressions: it hands index, property
 * and scene::name forms to their own helpers, which call deref again on their parts. Its write
 * flag decides whether missing slots and members are made on the way. The lists hold bare pointers
 * into the pools, so teardown drops closures first and clears the lists while the pools still
 * stand.
 */
#include "engine/script/VySceneScript.h"

#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptIntern.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZStringTable.h"
#include "framework/system/KRandom.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// NN of a name ending in "_" and two digits (longer than 3 characters), else -1.
int aliasSlot(const char *name, size_t length) {
    // The base must have at least one character: "a_07" gives slot 7, while "_07" is a plain name.
    if (length <= 3 || name[length - 3] != '_') return -1;
    // isdigit is undefined for negative values other than EOF, which a signed char above 127 would
    // become, so both characters go through unsigned char.
    unsigned char tens = static_cast<unsigned char>(name[length - 2]);
    unsigned char ones = static_cast<unsigned char>(name[length - 1]);
    if (!isdigit(tens) || !isdigit(ones)) return -1;
    return (tens - '0') * 10 + (ones - '0');
}

}  // namespace

VySceneScript::VySceneScript(VyScriptContent &content, VyScene *scene, ZProducer<ZValue> &valuePool)
    : m_content(content), m_scene(scene), m_values(valuePool) {
    variables.setGrowStep(50);
    functions.setGrowStep(50);
    tasks.setGrowStep(50);
    signals.setGrowStep(10);
    objects.setGrowStep(10);
    sceneValue.setObject(scene, ZValueType::Scene);
    // The variable takes the member sceneValue as its cell, so no pool cell is made for it. A name
    // starting with '#' resolves without asking the content for its current block.
    variable("#scene", &sceneValue);
    escapeFunction = function("on_escape");
    dummyClickFunction = function("on_dummy_click");
    // Joining comes last, so that the content lists a context whose scene value and two built-in
    // functions are already in place.
    m_content.addScript(this);
}

VySceneScript::~VySceneScript() {
    // Acquisitions of the scripts go back before anything else goes.
    releaseSounds();
    // Closures elsewhere that would reach this context's tasks or signals go first, while those
    // still exist; then this context's own closures.
    m_content.forgetScript(this);
    // Leaving the list comes before the loop, which is meant to reach the other contexts; this
    // one's own closures are deleted further down.
    m_content.removeScript(this);
    for (VySceneScript *other : m_content.scripts()) {
        if (other) other->forgetContext(*this);
    }
    // These closures may point at tasks, signals and blocks in this context's pools. The pools are
    // members and are destroyed after this body ends, so the records are still there while the
    // closures are deleted.
    deleteClosures(timedClosures);
    deleteClosures(waitingClosures);

    // The lists only point into the pools, which free everything as they go.
    variables.clear();
    functions.clear();
    tasks.clear();
    signals.clear();
    objects.clear();
    includeFolders.clear();
    topBlock.commands.clear();
}

VyScriptRuntime &VySceneScript::runtime() const { return m_content.runtime(); }

bool VySceneScript::ownsCell(const ZValue *cell) const {
    return parameterPool.holds(cell) || indexingPool.holds(cell) || propertyPool.holds(cell) ||
           sceneObjectPool.holds(cell);
}

bool VySceneScript::ownsRecord(const void *address) const {
    // The null test makes an absent pointer count as not owned. reachedBy relies on it, since it
    // passes closure fields without testing them.
    return address && (ownsCell(static_cast<const ZValue *>(address)) || objectPool.holds(address) ||
                       commandPool.holds(address) || blockPool.holds(address) || scopePool.holds(address) ||
                       variablePool.holds(address) || functionPool.holds(address) || taskPool.holds(address) ||
                       signalPool.holds(address) || arrayPool.holds(address));
}

bool VySceneScript::reachedBy(const VyScriptClosure &closure) const {
    return closure.context == this || ownsRecord(closure.task) || ownsRecord(closure.signal) ||
           ownsRecord(closure.command) || ownsRecord(closure.block) || ownsRecord(closure.capturedBlock);
}

// ---- find-or-create ---------------------------------------------------------------------------

VyScriptScope *VySceneScript::scopeOf(const char *interned) {
    if (interned[0] != '%') return &variables;
    VyScriptBlock *block = m_content.currentBlock();
    // A '%' name has no scope when no block is current or the block has no locals. The callers
    // then return null instead of falling back to the context's variables.
    return block ? block->locals : nullptr;
}

VyScriptVariable *VySceneScript::variable(const char *name, ZValue *boundValue) {
    const char *interned = internString(name);
    VyScriptScope *scope = interned ? scopeOf(interned) : nullptr;
    return scope ? findOrCreate(*scope, interned, boundValue, 0) : nullptr;
}

void VySceneScript::variablesNamed(const char *const *names, VyScriptVariable **found, int count) {
    // Name i + kAhead is interned and its slot fetched while name i is looked up; the names between
    // wait in a ring.
    constexpr int kAhead = 8;
    // A ring of eight: at i = -8 name 0 goes into entry 0, and at i = 0 that entry is looked up
    // and then refilled with name 8. The lookup must stay ahead of the refill within one pass,
    // because both use the same entry.
    const char *interned[kAhead] = {};
    // Room is made before the first prefetch, so that growth during the loop does not move the
    // slots just fetched. Base names of name_NN aliases come on top of count.
    variables.reserve(variables.count() + count);
    for (int i = -kAhead; i < count; i++) {
        if (i >= 0) {
            const char *name = interned[i % kAhead];
            VyScriptScope *scope = name ? scopeOf(name) : nullptr;
            found[i] = scope ? findOrCreate(*scope, name, nullptr, 0) : nullptr;
        }
        // For the last eight names nothing is left to intern, and the loop just drains the ring.
        if (const int ahead = i + kAhead; ahead < count) {
            const char *name = internString(names[ahead]);
            interned[ahead % kAhead] = name;
            if (VyScriptScope *scope = name ? scopeOf(name) : nullptr) scope->prefetch(name);
        }
    }
}

VyScriptVariable *VySceneScript::variableIn(VyScriptScope &scope, const char *name, ZValue *boundValue) {
    const char *interned = internString(name);
    return interned ? findOrCreate(scope, interned, boundValue, 0) : nullptr;
}

VyScriptVariable *VySceneScript::findOrCreate(VyScriptScope &list, const char *interned, ZValue *boundValue,
                                              int depth) {
    // A name_NN variable is two things at once: a named variable and a slot of the base variable's
    // array. The base is resolved first, by recursion on a name three characters shorter, so it
    // ends. With "a_01_02" the base is "a_01", itself slot 1 of "a"; the variable thus becomes
    // slot 2 of the array held in a[1].
    const size_t length = strlen(interned);
    const int slot = aliasSlot(interned, length);
    // A base name longer than 63 characters makes no alias: the name is a plain one.
    ZScriptArray *aliases = nullptr;
    if (slot >= 0 && length - 3 <= static_cast<size_t>(kMaxBaseName)) {
        char base[kMaxBaseName + 1];
        memcpy(base, interned, length - 3);
        base[length - 3] = 0;
        const char *baseName = internString(base);
        VyScriptVariable *array = baseName ? findOrCreate(list, baseName, nullptr, depth + 1) : nullptr;
        if (array) {
            // A base that holds anything but an array loses that value: if x is 5, the first
            // lookup of x_03 makes x an array. When no array can be allocated the old value stays.
            if (array->value->type != ZValueType::Array) {
                if (ZScriptArray *made = runtime().allocateArray()) array->value->setObject(made, ZValueType::Array);
            }
            aliases = arrayOf(*array->value);
        }
    }

    VyScriptVariable *found = list.find(interned);
    if (!found) {
        // boundValue counts only for a new variable; one that exists keeps its cell. A failed
        // allocation of the cell or the record returns null before anything is appended.
        ZValue *cell = boundValue ? boundValue : newValues(1);
        found = cell ? variablePool.allocate() : nullptr;
        if (!found) return nullptr;
        found->name = interned;
        found->value = cell;
        found->serialize = true;
        list.append(found);
    }
    // Every lookup binds the slot again, so a slot a built-in replaced comes back to the variable.
    if (aliases) aliases->setAt(slot, found->value);
    return found;
}

namespace {

// Find-or-create of a named record that refers to itself (function, task, signal): a new one gets
// the context, the name, its name value and its own value.
template <class T>
T *findOrMakeNamed(VySceneScript *context, VyScriptNameList<T *> &list, ZProducer<T> &pool, const char *name,
                   ZValueType ownType, bool &made) {
    // Cleared before the first exit, so made is true only together with a non-null record. task
    // and signal depend on this: they test made alone before touching the record.
    made = false;
    const char *interned = internString(name);
    if (!interned) return nullptr;
    if (T *found = list.find(interned)) return found;
    T *record = pool.allocate();
    if (!record) return nullptr;
    record->context = context;
    record->name = interned;
    record->nameValue.setText(interned);
    // The record carries a value that refers to itself, so an expression naming it can be answered
    // with a lasting cell instead of a temporary.
    record->ownValue.setObject(record, ownType);
    list.append(record);
    made = true;
    return record;
}

}  // namespace

VyScriptFunction *VySceneScript::function(const char *name) {
    bool made;
    return findOrMakeNamed(this, functions, functionPool, name, ZValueType::Function, made);
}

VyScriptTask *VySceneScript::task(const char *name) {
    bool made;
    VyScriptTask *task = findOrMakeNamed(this, tasks, taskPool, name, ZValueType::Task, made);
    // A new task has an element value of the right type but with no element. derefProperty returns
    // null for such an owner, so reading a property through it is harmless.
    if (made) task->elementValue.setObject(nullptr, ZValueType::Element);
    return task;
}

VyScriptSignal *VySceneScript::signal(const char *name) {
    bool made;
    VyScriptSignal *signal = findOrMakeNamed(this, signals, signalPool, name, ZValueType::Signal, made);
    // A signal starts active; later lookups leave the flag as the scripts have set it.
    if (made) signal->active.setNumber(1.0f);
    return signal;
}

VyScriptObject *VySceneScript::object(const char *name) {
    static const char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    char randomName[11];
    if (!name || !name[0]) {
        randomName[0] = 'o';
        randomName[1] = '_';
        // 62 is the number of characters in the table (10 digits and 2 x 26 letters) without its
        // closing zero, so the index cannot reach the terminator.
        for (int i = 2; i < 10; i++) randomName[i] = kCharacters[KRandom::next() % 62];
        randomName[10] = 0;
        name = randomName;
    }
    // name may point at the local buffer by now. The object keeps the interned pointer, which
    // outlasts this call.
    const char *interned = internString(name);
    if (!interned) {
        reportError("Cannot create name for script object", nullptr, 0);
        return nullptr;
    }
    if (VyScriptObject *found = objects.find(interned)) return found;
    VyScriptObject *made = objectPool.allocate();
    if (!made) return nullptr;
    made->name = interned;
    made->context = this;
    // This is the cell that reading the object gives. The separate ownValue is filled in by deref
    // at the first write.
    made->readValue.setObject(made, ZValueType::Object);
    objects.append(made);
    return made;
}

// ---- values -----------------------------------------------------------------------------------

ZValue *VySceneScript::newValues(int n) { return m_values.allocate(n); }

// Used for arrays made by writing to an index. Arrays made for name_NN aliases come from the
// runtime instead, so they are not in this pool.
ZScriptArray *VySceneScript::newArray() { return arrayPool.allocate(); }

ZValue *VySceneScript::deref(ZValue &value, bool write) {
    // One step is resolved per call: a variable yields its cell, whatever that cell holds. The
    // expression forms first resolve their own parts through this method.
    switch (value.type) {
        case ZValueType::Variable: {
            auto *variable = static_cast<VyScriptVariable *>(value.object);
            return variable ? variable->value : nullptr;
        }
        case ZValueType::Indexing:
            return value.object ? derefIndexing(*static_cast<ZValueIndexing *>(value.object), write) : nullptr;
        case ZValueType::Property:
            return value.object ? derefProperty(*static_cast<ZValueProperty *>(value.object), write) : nullptr;
        case ZValueType::SceneObject:
            return value.object ? derefSceneObject(*static_cast<ZValueSceneObject *>(value.object)) : nullptr;
        case ZValueType::Object: {
            auto *scriptObject = static_cast<VyScriptObject *>(value.object);
            if (!scriptObject) return nullptr;
            // Reading and writing use different cells. An assignment lands in ownValue, while
            // readValue goes on referring to the object, so its members stay reachable.
            if (!write) return &scriptObject->readValue;
            if (scriptObject->ownValue.type == ZValueType::None)
                scriptObject->ownValue.setObject(scriptObject, ZValueType::Object);
            return &scriptObject->ownValue;
        }
        // Anything else, such as a literal number or text, is its own value when read and has no
        // cell to assign to.
        default: return write ? nullptr : &value;
    }
}

bool VySceneScript::indexOf(const ZValue &value, int &index) {
    // An index is nearly always a variable or a number: those are read in place, and a number
    // within the array bounds is rounded (half up) without the general rounding.
    const ZValue *cell = &value;
    if (value.type == ZValueType::Variable)
        cell = value.object ? static_cast<const VyScriptVariable *>(value.object)->value : nullptr;
    // A NaN fails both comparisons and goes on to the general path, as do negative and too large
    // numbers.
    if (cell && cell->type == ZValueType::Number && cell->number >= 0.0f &&
        cell->number <= static_cast<float>(kMaxArrayIndex)) [[likely]] {
        // 2.4 gives 2 and 2.5 gives 3. The sum is made in double because in float 0.49999997 + 0.5
        // would round up to 1.
        index = static_cast<int>(static_cast<double>(cell->number) + 0.5);
        return true;
    }
    cell = &value;
    ZValue copy;
    if (value.type == ZValueType::Variable) {
        cell = value.object ? static_cast<const VyScriptVariable *>(value.object)->value : nullptr;
    } else if (value.type != ZValueType::Number) {
        // deref wants a value it may change, and the caller's is const. It may also return the
        // address of what it was given, so the copy is declared outside this branch and lives
        // until the cell has been read.
        copy = value;
        cell = deref(copy, false);
    }
    if (!cell || !cell->isNumber()) {
        // A missing or non-numeric index counts as 0 and is no error: x["abc"] reads x[0].
        index = 0;
        return true;
    }
    return roundToInt(cell->number, index);
}

ZValue *VySceneScript::derefIndexing(const ZValueIndexing &indexing, bool write) {
    int first = 0, second = 0;
    bool valid = indexOf(indexing.index, first);
    if (valid && indexing.second) valid = indexOf(*indexing.second, second);
    // Two indices share one flat array with ten columns per row: x[3,4] is slot 34. The second
    // index is not held to 0..9, so x[1,12] and x[2,2] are both slot 22. The 64-bit type keeps a
    // large first index from overflowing when multiplied by 10.
    long long index = static_cast<long long>(first) * (indexing.second ? 10 : 1) + second;
    // Outside data must not make the engine allocate without bound or convert out of range.
    if (!valid || index < 0 || index > kMaxArrayIndex) {
        // The number is shown only when both indices converted; otherwise it would mean nothing.
        // The temporary string lives until the call returns.
        reportErrorf("Invalid array index - %s", valid ? std::to_string(index).c_str() : "out of range");
        return nullptr;
    }
    const int slot = static_cast<int>(index);

    ZValueIndexing &mutableIndexing = const_cast<ZValueIndexing &>(indexing);
    // The base is read even for a write, because what is needed here is the cell that holds the
    // array, not a cell to assign. The variable case is the same step as in deref, done in place.
    ZValue *cell =
        indexing.base.type == ZValueType::Variable
            ? (indexing.base.object ? static_cast<const VyScriptVariable *>(indexing.base.object)->value : nullptr)
            : deref(mutableIndexing.base, false);
    if (!cell && indexing.base.type == ZValueType::Property && indexing.base.object) {
        // A member of a script object that does not exist yet: made when writing.
        auto &property = *static_cast<ZValueProperty *>(indexing.base.object);
        ZValue *owner = deref(property.object, false);
        VyScriptObject *scriptObject = owner ? scriptObjectOf(*owner) : nullptr;
        // A read leaves the missing member missing. Owners other than script objects end here too,
        // so indexing makes no property on an element or a scene.
        if (!scriptObject || !write) return nullptr;
        cell = scriptObject->getMember(property.name, true);
    }
    if (!cell) return nullptr;

    ZScriptArray *array = arrayOf(*cell);
    // A read past the end or at an empty slot gives null, and the array is not grown.
    if (!write) return array && slot < array->count() ? (*array)[slot] : nullptr;
    // Writing to an index turns a cell that holds no array into one, and its former value is
    // replaced: after x = 5, a write to x[2] leaves x an array.
    if (!array) {
        array = newArray();
        if (!array) return nullptr;
        cell->setObject(array, ZValueType::Array);
    }
    // A slot inside the count can still be empty, since setAt may fill a far slot first; both
    // cases need a fresh cell.
    if (slot >= array->count() || !(*array)[slot]) {
        ZValue *fresh = newValues(1);
        if (!fresh) return nullptr;
        array->setAt(slot, fresh);
        // If the array could not grow, the count is still too small, and reading the slot below
        // would go out of bounds.
        if (slot >= array->count()) return nullptr;
    }
    return (*array)[slot];
}

ZValue *VySceneScript::derefProperty(const ZValueProperty &property, bool write) {
    ZValue *owner = deref(const_cast<ZValueProperty &>(property).object, false);
    const char *name = property.name;
    // The owner is resolved for reading, so a write to a property never makes its owner. A value
    // with a type but no object stops here, before the casts below.
    if (!owner || !owner->object || !name) return nullptr;
    switch (owner->type) {
        case ZValueType::Element: {
            auto *element = static_cast<ZSceneElement *>(owner->object);
            m_content.markElement(element);
            // Built-in members come before custom properties, here and for the other owner types
            // that have both. A script therefore cannot hide a built-in by writing a property of
            // the same name.
            if (ZValue *member = m_content.elementMember(element, name)) return member;
            return m_content.elementProperty(element, name, write);
        }
        case ZValueType::Scene: {
            auto *scene = static_cast<VyScene *>(owner->object);
            if (ZValue *member = m_content.sceneMember(scene, name)) return member;
            return m_content.sceneProperty(scene, name, write);
        }
        case ZValueType::InventoryItem: {
            auto *item = static_cast<VyInventoryItem *>(owner->object);
            if (ZValue *member = m_content.itemMember(item, name)) return member;
            return m_content.itemProperty(item, name, write);
        }
        case ZValueType::Function: {
            auto *function = static_cast<VyScriptFunction *>(owner->object);
            if (ZValue *member = function->getMember(name)) return member;
            // The write flag is passed on as the permission to create: a read of an unknown
            // property finds nothing and returns null.
            ZNamedValue *custom = function->properties.find(name, write);
            return custom ? &custom->value : nullptr;
        }
        case ZValueType::Task: {
            auto *task = static_cast<VyScriptTask *>(owner->object);
            if (ZValue *member = task->getMember(name)) return member;
            ZNamedValue *custom = task->properties.find(name, write);
            return custom ? &custom->value : nullptr;
        }
        case ZValueType::Signal: {
            auto *signal = static_cast<VyScriptSignal *>(owner->object);
            if (ZValue *member = signal->getMember(name)) return member;
            ZNamedValue *custom = signal->properties.find(name, write);
            return custom ? &custom->value : nullptr;
        }
        case ZValueType::Object: return static_cast<VyScriptObject *>(owner->object)->getMember(name, write);
        default: return nullptr;
    }
}

ZValue *VySceneScript::derefSceneObject(const ZValueSceneObject &sceneObject) {
    auto &expression = const_cast<ZValueSceneObject &>(sceneObject);
    ZValue *sceneCell = deref(expression.scene, false);
    ZValue *nameCell = deref(expression.name, false);
    // Both parts are expressions and may yield anything at run time, so their types are checked
    // before the object is cast and the text is used.
    if (!sceneCell || sceneCell->type != ZValueType::Scene || !sceneCell->object) return nullptr;
    if (!nameCell || !nameCell->isText() || !nameCell->text) return nullptr;
    auto *scene = static_cast<VyScene *>(sceneCell->object);
    const char *name = nameCell->text;
    switch (static_cast<ZValueType>(sceneObject.kind)) {
        case ZValueType::Element: {
            ZSceneElement *element = m_content.findElement(scene, ZStringTable::instance().find(name));
            // Elements and groups belong to the scene and are looked up without being made; the
            // kinds further down are found or made by name.
            if (!element) return nullptr;
            m_content.markElement(element);
            return m_content.elementSelfValue(element);
        }
        case ZValueType::Group: {
            ZSceneGroup *group = m_content.findGroup(scene, ZStringTable::instance().find(name));
            return group ? m_content.groupSelfValue(group) : nullptr;
        }
        default: break;
    }
    // The remaining kinds live in the script context of the named scene, which may be another one
    // than this. Without a context there is nothing to find or make.
    VySceneScript *other = m_content.sceneScript(scene);
    if (!other) return nullptr;
    switch (static_cast<ZValueType>(sceneObject.kind)) {
        case ZValueType::Function: {
            // A function that does not exist yet is made here, even on a read. Later lookups of
            // the name in that context give the same record, so a reference may come before the
            // definition.
            VyScriptFunction *function = other->function(name);
            return function ? &function->ownValue : nullptr;
        }
        case ZValueType::Task: {
            VyScriptTask *task = other->task(name);
            return task ? &task->ownValue : nullptr;
        }
        case ZValueType::Signal: {
            VyScriptSignal *signal = other->signal(name);
            return signal ? &signal->ownValue : nullptr;
        }
        case ZValueType::Variable: {
            // The name goes through the usual scope choice, so one starting with '%' is looked up
            // in the current block of that context's content, not among the scene's variables.
            VyScriptVariable *variable = other->variable(name);
            return variable ? variable->value : nullptr;
        }
        default: return nullptr;
    }
}

// ---- errors -----------------------------------------------------------------------------------

void VySceneScript::reportError(const char *text, const char *sourceName, int line) {
    char message[kMaxReport + 1];
    // Line numbers start at 1; 0 marks an error with no place in a source, as reportErrorf passes
    // it. snprintf cuts a long text and still ends it with a zero.
    if (line >= 1)
        snprintf(message, sizeof message, "Error in script %s, line %d: %s", sourceName ? sourceName : "<console>",
                 line, text ? text : "");
    else snprintf(message, sizeof message, "Error: %s", text ? text : "");
    m_content.tickReport().noteScriptError();
    m_content.reportEngineError(message);
}

void VySceneScript::reportErrorf(const char *format, const char *a, const char *b) {
    char message[kMaxFormattedMessage + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format is not checked by the compiler here, so callers must pass one with at most two %s
    // and nothing else that takes an argument. Null names print as empty text.
    snprintf(message, sizeof message, format, a ? a : "", b ? b : "");
#pragma GCC diagnostic pop
    reportError(message, nullptr, 0);
}

void VySceneScript::loadSceneScripts() {
    struct Common {
        int flag;
        const char *name;
    };
    // Without a scene no flag is set, and just common_pre and common_post are compiled.
    const int flags = m_scene ? m_content.sceneFlags(m_scene) : 0;
    char path[kMaxPath + 1];
    auto compileCommon = [&](const char *name) {
        // "common_pre" becomes data/scripts/common_pre.script, and the bare name serves as the
        // source name in error reports. All calls share the one path buffer, each overwriting the
        // last.
        snprintf(path, sizeof path, "data/scripts/%s.script", name);
        compileFile(path, topBlock, name);
    };

    compileCommon("common_pre");
    const Common byFlag[] = {
        {kVySceneGameplay, "common_gameplay"},
        {kVySceneZoomZone, "common_zz"},
        {kVySceneMiniGame, "common_mg"},
    };
    // The flags are tested one by one, so a scene with several of them gets several scripts, in
    // table order. All go into the same top-level block, which makes the order of compiling the
    // order of the statements.
    for (const Common &common : byFlag)
        if (flags & common.flag) compileCommon(common.name);
    if (const char *kindScript = m_scene ? m_content.sceneKindScript(m_scene) : nullptr) compileCommon(kindScript);
    if (m_scene) {
        snprintf(path, sizeof path, "%s/%s.script", m_content.sceneFolder(m_scene), m_content.sceneShortName(m_scene));
        // The path uses the scene's folder and short name, while errors are reported under the
        // name from sceneName.
        compileFile(path, topBlock, m_content.sceneName(m_scene));
    }
    compileCommon("common_post");
}
