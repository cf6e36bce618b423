// The scene block in a save (the records are listed in VySceneSave.h).

#include "engine/content/scene/VySceneSave.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KLog.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Turns a scene into a run of marker-tagged records and applies such a run to a scene whose
// elements already exist. The records carry no length, so the reader has to consume exactly the
// fields the writer put down, even where it has nowhere to keep them. Property records belong to
// the element or task read last, which ties their order to it. Work on elements and groups that
// needs the whole block waits for the end marker. Separately, pending closures, animations and
// fades can be run off in rounds, the nearest first.
constexpr int kValueVersion = 10;
// Countdowns at or above this are not pending work (closures that wait for ever).
constexpr int32_t kNoCountdown = 9999999;

// One byte in the archive's own direction: writing stores code, reading fills it in.
bool marker(VyScriptSaveArchive &archive, char &code) { return archive.serializeBytes(&code, 1); }

bool writeMarker(VyScriptSaveArchive &archive, char code) { return marker(archive, code); }

// Null slots are skipped. Each property gets its own marker instead of a count in front, so a
// record with no properties adds nothing to the stream.
bool writeProperties(VyScriptSaveArchive &archive, char code, const ZPropertiesArray &properties) {
    for (ZNamedValue *property : properties.values()) {
        if (!property) continue;
        const char *name = property->name;
        if (!writeMarker(archive, code) || !archive.serializeString(name) || !archive.serializeValue(property->value))
            return false;
    }
    return true;
}

bool isHashFunction(const VyScriptVariable &variable) {
    // The type is tested before the object is cast, since only a Function value holds a
    // VyScriptFunction there.
    if (!variable.value || variable.value->type != ZValueType::Function || !variable.value->object) return false;
    const char *name = static_cast<VyScriptFunction *>(variable.value->object)->name;
    return name && std::strncmp(name, "__hash__", 8) == 0;
}

// A property of a record that may be missing: the value is read into a scratch cell instead.
bool readProperty(VyScriptSaveArchive &archive, ZPropertiesArray *properties) {
    const char *name = nullptr;
    if (!archive.serializeString(name)) return false;
    ZNamedValue *property = properties && name ? properties->find(name, true) : nullptr;
    ZValue scratch;
    return archive.serializeValue(property ? property->value : scratch);
}

// A text box takes the text of its "#<name>" variable, which the save keeps for it. The box is
// told nothing changed: the scripts already hold that text.
void showSavedTexts(ZArray<ZSceneElement *, 0> &elements, VySceneScript &context) {
    for (ZSceneElement *element : elements) {
        // The owner test leaves out an element that refers to a text input belonging to another
        // element.
        if (!element || !element->textInput() || element->textInput()->owner != element || !element->name()) continue;
        const std::string name = std::string("#") + element->name();
        // The variables are looked up by the interned name. For an element named "box" the text is
        // "#box"; if the table has no such string, the box keeps its text.
        const char *interned = ZStringTable::instance().find(name.c_str());
        VyScriptVariable *variable = interned ? context.variables.find(interned) : nullptr;
        if (variable && variable->value && variable->value->isText())
            element->textInput()->setText(variable->value->text);
    }
}

}  // namespace

bool VySceneSave::serialize(VyScriptSaveArchive &archive) {
    // A loading pass that does not resolve reads nothing of the scene.
    if (archive.isLoading() && !archive.isResolving()) return true;
    // The kind's record follows the 'X' directly, so it is reached only when the scene's own
    // records went through whole.
    if (!(archive.isLoading() ? readRecords(archive) : writeRecords(archive))) return false;
    return m_scene.serializeKind(archive.archive());
}

bool VySceneSave::writeRecords(VyScriptSaveArchive &archive) {
    const char *sceneName = m_scene.identity().fullName;
    // readRecords has no case for 'S': the marker and the name must be consumed before it starts,
    // or it stops at an unknown type.
    if (!writeMarker(archive, 'S') || !archive.serializeString(sceneName)) return false;
    VySceneScript &context = m_scene.script();
    for (ZSceneElement *element : m_scene.elements()) {
        if (!element || !element->bookkeeping().modified() || element->cells().noSerialize().numberOr0() != 0.0f ||
            m_scene.pools().isClone(element))
            continue;
        const char *name = element->name();
        if (!writeMarker(archive, 'E') || !archive.serializeString(name) || !element->serialize(archive) ||
            !writeProperties(archive, 'R', element->properties()))
            return false;
    }
    for (VyScriptVariable *variable : context.variables) {
        // Function values named "__hash__..." are left out even when their variable is marked for
        // saving.
        if (!variable || !variable->serialize || isHashFunction(*variable)) continue;
        const char *name = variable->name;
        if (!writeMarker(archive, 'V') || !archive.serializeString(name) || !variable->serializeValue(archive))
            return false;
    }
    for (VyScriptTask *task : context.tasks) {
        if (!task) continue;
        const char *name = task->name;
        // The task's own data comes before its 'P' records, because the reader needs the task in
        // hand to place them.
        if (!writeMarker(archive, 'T') || !archive.serializeString(name) || !task->serialize(archive) ||
            !writeProperties(archive, 'P', task->properties))
            return false;
    }
    for (VyScriptSignal *signal : context.signals) {
        // A signal at rest is left out: delay 0 and not fired writes nothing, while delay 0 and
        // fired, or delay 5 and not fired, is written.
        if (!signal || (signal->delay <= 0 && !signal->fired)) continue;
        const char *name = signal->name;
        bool fired = signal->fired;
        writeMarker(archive, 'A');
        archive.serializeString(name);
        archive.serializeInt(signal->delay);
        archive.serializeFlag(fired);
    }
    for (ZSceneGroup *group : m_scene.parts().groups()) {
        if (!group || !group->changed()) continue;
        const char *name = group->name();
        int32_t count = group->elements().count();
        writeMarker(archive, 'G');
        archive.serializeString(name);
        archive.serializeInt(count);
        for (ZSceneElement *member : group->elements()) {
            // A null member still writes a null name, so that the number of names matches the
            // count written before them.
            const char *memberName = member ? member->name() : nullptr;
            archive.serializeString(memberName);
        }
    }
    return writeMarker(archive, 'X');
}

bool VySceneSave::readRecords(VyScriptSaveArchive &archive) {
    VySceneScript &context = m_scene.script();
    ZSceneElement *currentElement = nullptr;
    VyScriptTask *currentTask = nullptr;
    bool parentsRead = false;
    for (;;) {
        char code = 0;
        if (!marker(archive, code)) return false;
        switch (code) {
            case 'E': {
                const char *name = nullptr;
                if (!archive.serializeString(name)) return false;
                currentElement = name ? m_scene.findElement(name) : nullptr;
                // An unknown element ends the load: its data can only be consumed by an element's
                // own serialize, so the next marker could not be found.
                if (!currentElement) {
                    KLog::error("Save", "scene '%s' has no element '%s'",
                                m_scene.identity().fullName ? m_scene.identity().fullName : "", name ? name : "");
                    return false;
                }
                if (!currentElement->serialize(archive)) return false;
                // From version 29 on, reading an element calls for the parent ordering at 'X'; one
                // such element is enough.
                parentsRead = parentsRead || archive.version() >= 29;
                break;
            }
            case 'R':
                // Without a current element the property is still read, into a scratch value, to
                // keep the stream in step.
                if (!readProperty(archive, currentElement ? &currentElement->editProperties() : nullptr)) return false;
                break;
            case 'V': {
                const char *name = nullptr;
                if (!archive.serializeString(name)) return false;
                // Only names of this scene's own scope: a local name has no variable to go to.
                VyScriptVariable *variable = name && name[0] != '%' ? context.variable(name) : nullptr;
                ZValue scratch;
                // Below version 10 only the name is read for a variable. From 10 on the value is
                // always consumed, into scratch when the variable is absent or has no value cell.
                if (archive.version() >= kValueVersion &&
                    !archive.serializeValue(variable && variable->value ? *variable->value : scratch))
                    return false;
                break;
            }
            case 'T': {
                const char *name = nullptr;
                // A null name fails here, unlike for variables and signals, because the task
                // itself has to read the data that follows.
                if (!archive.serializeString(name) || !name) return false;
                currentTask = context.task(name);
                if (!currentTask || !currentTask->serialize(archive)) return false;
                break;
            }
            case 'P':
                if (!readProperty(archive, currentTask ? &currentTask->properties : nullptr)) return false;
                break;
            case 'A': {
                const char *name = nullptr;
                int32_t countdown = 0;
                bool fired = false;
                // The three fields are read before the signal is looked up, so a record without a
                // signal is passed over cleanly.
                if (!archive.serializeString(name) || !archive.serializeInt(countdown) || !archive.serializeFlag(fired))
                    return false;
                if (VyScriptSignal *signal = name ? context.signal(name) : nullptr) {
                    // A negative countdown is taken as 0, so -3 and 0 load alike.
                    signal->delay = countdown < 0 ? 0 : countdown;
                    signal->fired = fired;
                }
                break;
            }
            case 'G': {
                const char *name = nullptr;
                int32_t count = 0;
                if (!archive.serializeString(name) || !archive.serializeInt(count) || count < 0) return false;
                ZSceneGroup *group = name ? m_scene.findGroup(name) : nullptr;
                // A group whose name starts with "crop_" shares that name with the element used as
                // the crop shape of its members.
                const bool crop = group && std::strncmp(group->name(), "crop_", 5) == 0;
                ZSceneElement *cropShape = crop ? m_scene.findElement(group->name()) : nullptr;
                if (group) {
                    // The crop is taken off while the group still lists its old members; one that
                    // is not in the saved list would otherwise stay cropped.
                    if (crop)
                        for (ZSceneElement *member : group->elements())
                            if (member) member->setCropElement(nullptr);
                    group->replaceMembers();
                }
                for (int32_t i = 0; i < count; i++) {
                    const char *memberName = nullptr;
                    if (!archive.serializeString(memberName)) return false;
                    ZSceneElement *member = group && memberName ? m_scene.findElement(memberName) : nullptr;
                    // A member that can't be found is dropped from the group without failing the
                    // load; its name has already been consumed.
                    if (!member) continue;
                    group->append(member);
                    if (crop) member->setCropElement(cropShape);
                }
                break;
            }
            case 'X':
                // Ordering waits until every element record is in, since a parent may be read
                // after its child.
                if (parentsRead) m_scene.parts().orderByParents();
                // Variable records are written after the elements, so the text for a box is
                // certain only once the block has ended.
                showSavedTexts(m_scene.elements(), context);
                return true;
            default: KLog::error("Save", "Unknown serialization type"); return false;
        }
    }
}

int VySceneSave::completePendingActions(int maxRounds) {
    VySceneScript &context = m_scene.script();
    int ran = 0;
    // Each round scans afresh, because the work just run may have added, removed or changed other
    // work. maxRounds bounds work that keeps renewing itself.
    while (ran < maxRounds) {
        enum class Kind { None, Closure, Frame, Fade } kind = Kind::None;
        int32_t best = kNoCountdown;
        int closureIndex = -1;
        ZSceneElement *candidate = nullptr;

        for (int i = 0; i < context.timedClosures.count(); i++) {
            VyScriptClosure *closure = context.timedClosures[i];
            // An equal countdown replaces the earlier choice: with 5, 3, 3 the closure at index 2
            // is taken.
            if (!closure || closure->countdown >= kNoCountdown || closure->countdown > best) continue;
            best = closure->countdown;
            closureIndex = i;
            kind = Kind::Closure;
        }
        for (ZSceneElement *element : m_scene.elements()) {
            if (!element) continue;
            const ZSceneElementCompletions *done = element->parts().completions();
            if (done && done->animationDone) {
                // Frames left to the last frame, in either direction, with the fraction cut: frame
                // time 2.5 and last frame 10 give 7.
                const double distance =
                    std::trunc(std::fabs(double(element->frameTime()) - element->animator().animation().lastFrame));
                // Strictly less, so a timed closure wins a tie against an element, and the first
                // element wins among equals.
                if (distance < best) {
                    best = int32_t(distance);
                    candidate = element;
                    kind = Kind::Frame;
                }
            }
            const bool fading = element->animator().fading();
            if (done && done->fadeDone) {
                // Steps left in the fade: length 30 and counter 12 give 18.
                const int32_t distance =
                    std::abs(element->animator().fade().length - element->animator().fade().counter);
                if (distance < best) {
                    best = distance;
                    candidate = element;
                    kind = Kind::Fade;
                }
            } else if (fading) {
                // A fade with no closure waiting is finished during the scan itself. It is not
                // compared with the other work and does not count as a round.
                element->finishFade();
            }
        }

        if (kind == Kind::None) break;
        // Finishing a fade counts as a round of its own, so a fade and the closure it releases use
        // up two.
        ran++;
        if (kind == Kind::Closure) {
            VyScriptClosure *closure = context.timedClosures[closureIndex];
            // The closure leaves the list and gets its owner before it runs, so changes its script
            // makes to the list can't touch it, and it is freed afterwards.
            context.timedClosures.swapRemoveAt(closureIndex);
            std::unique_ptr<VyScriptClosure> owned(closure);
            owned->run();
        } else if (kind == Kind::Frame) {
            // Only the closure is done with: the animation runs on from where it stands.
            std::unique_ptr<VyScriptClosure> closure = std::move(candidate->parts().completions()->animationDone);
            // The move left the element's animationDone null, so the next scan does not choose it
            // again.
            closure->run();
        } else {
            // The closure joins the timed closures, and a later round runs it.
            candidate->finishFade();
        }
    }
    return ran;
}
