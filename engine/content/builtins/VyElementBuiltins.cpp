/*
 * Carries out the script commands that show, move, colour, link, clone and group scene elements. A
 * handler reads its parameters from the command, and one that lacks a needed element or group does
 * nothing. Commands that also accept a group go through forEachTarget, which applies one action to
 * a single element or to the members in turn. Linking and unlinking are a pair: one turns world
 * values into values local to the parent, the other turns them back, and both also update the held
 * or pinned values beside the cells. installElementBuiltins ties the handlers to their command ids
 * and has to run before scripts can reach them.
 */
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/content/builtins/VySceneBuiltins.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptLanguageBuiltins.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRuntime.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Element angles are in degrees while the cmath functions take radians.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Values and tooltips keep a bare pointer to their text, so they are given the string table's
// pointer and not that of a buffer which ends with the handler.
const char *intern(const char *text) { return ZStringTable::instance().intern(text); }

// The type is tested before the cast because the object pointer does not tell by itself what it
// points to. This reads a group at a chosen place, where groupParam takes no index.
ZSceneGroup *groupAt(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->type == ZValueType::Group ? static_cast<ZSceneGroup *>(value->object) : nullptr;
}

// Runs act on every member of the group given as parameter 0, or on the element given there.
template <class Act>
void forEachTarget(VySceneScript &script, VyScriptCommand &command, Act act) {
    // The group is tried first and its empty places are skipped. With neither a group nor an
    // element act does not run.
    if (ZSceneGroup *group = command.groupParam(script)) {
        for (ZSceneElement *member : group->elements())
            if (member) act(*member);
    } else if (ZSceneElement *element = elementParam(script, command, 0)) {
        act(*element);
    }
}

// A parent scaled to 0 would give an infinite local value; 0 is used instead. 30 over 2 gives 15,
// 30 over 0 gives 0.
float divided(float value, float divisor) { return divisor != 0.0f ? value / divisor : 0.0f; }

void runShow(VySceneScript &script, VyScriptCommand &command) {
    forEachTarget(script, command, [](ZSceneElement &element) {
        element.setVisible(true);
        element.setAlpha(1.0f);
    });
    // A text box shown on its own also takes the keyboard; a group only shows its members.
    if (command.groupParam(script)) return;
    if (ZSceneElement *element = elementParam(script, command, 0); element && element->textInput()) {
        element->textInput()->enabled = true;
        element->textInput()->focused = true;
    }
}

void runHide(VySceneScript &script, VyScriptCommand &command) {
    // Alpha is left as it is; runShow sets it back to 1 in any case.
    forEachTarget(script, command, [](ZSceneElement &element) { element.setVisible(false); });
    if (command.groupParam(script)) return;
    if (ZSceneElement *element = elementParam(script, command, 0); element && element->textInput()) {
        element->textInput()->enabled = false;
        element->textInput()->focused = false;
    }
}

void runClearFocus(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    // The box stays enabled, unlike after hide, which clears both flags.
    if (element && element->textInput()) element->textInput()->focused = false;
}

// Keeps the uses of fonts balanced: the element's bookkeeping records whether it holds a use, and
// just then is the old font given back. Setting the same font again gives one use back and takes
// one, so the balance holds.
void runSetFont(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    VyScene *scene = script.scene();
    if (!element || !scene) return;
    VyEngine *engine = scene->engine();
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    const float wanted = command.numberParam(script, 1, 1.0f);
    // A number that names no font of the game falls back to font 1. (A font not in use yet has
    // no face until the use below is taken, so the table is asked, not the face.)
    int font = 1;
    // The finite and size tests come before the cast, since a float that does not fit an int has
    // no defined conversion. 3.7 asks for font 3.
    if (std::isfinite(wanted) && std::fabs(wanted) < 1e6f && locale && locale->hasFont(static_cast<int>(wanted)))
        font = static_cast<int>(wanted);
    ZSceneElementText &part = element->makeTextPart();
    if (part.fontIndex > 0 && element->bookkeeping().fontAcquired()) {
        // The old index has to be given back before it is overwritten on the next line. The engine
        // can be dereferenced here because a locale is found through it.
        if (locale) locale->setFontInUse(*engine, part.fontIndex, false);
        part.fontIndex = font;
        if (locale) locale->setFontInUse(*engine, font, true);
    } else {
        part.fontIndex = font;
        if (locale) locale->setFontInUse(*engine, font, true);
        // Without a locale no use was taken, so the flag stays false and a later call gives
        // nothing back.
        element->bookkeeping().setFontAcquired(locale != nullptr);
    }
}

void runMove(VySceneScript &script, VyScriptCommand &command) {
    const float x = command.numberParam(script, 1, 0.0f), y = command.numberParam(script, 2, 0.0f);
    forEachTarget(script, command, [&](ZSceneElement &element) { element.holdPosition(x, y); });
}

void runSetZ(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) return;
    element->transform().pinZ(command.numberParam(script, 1, 0.0f));
}

void runRgba(VySceneScript &script, VyScriptCommand &command) {
    float given[4];
    for (int i = 0; i < 4; i++) given[i] = command.numberParam(script, i + 1, -1.0f);
    forEachTarget(script, command, [&](ZSceneElement &element) {
        // The current colour is read per element, so in a group a kept channel stays at each
        // member's own value. A given 51 becomes 0.2.
        const ZValue *current[4] = {&element.red(), &element.green(), &element.blue(), &element.cells().a()};
        float colour[4];
        for (int i = 0; i < 4; i++) colour[i] = given[i] != -1.0f ? given[i] / 255.0f : current[i]->numberOr0();
        element.setPendingColour(colour);
    });
}

void runRotate(VySceneScript &script, VyScriptCommand &command) {
    const float angle = command.numberParam(script, 1, 0.0f);
    forEachTarget(script, command, [&](ZSceneElement &element) { element.holdAngle(angle); });
}

void runBlend(VySceneScript &script, VyScriptCommand &command) {
    const float factor = command.numberParam(script, 1, 1.0f);
    forEachTarget(script, command, [&](ZSceneElement &element) { element.animator().setAlphaFactor(factor); });
}

void runSetImage(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    ZSceneElement *source = elementParam(script, command, 1);
    if (!element || !source) return;
    // The second argument is false when the script has no scene.
    element->showPictureOf(*source, script.scene() && script.scene()->variableIsOne("#runtime_loading"));
    // The new picture holds the main-scene switch for this tick, as a music change does.
    if (auto *content = VyContent::of(script)) content->reportBusy();
}

void runSetInputText(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    // An unnamed element is refused before its text box is touched, because the script variable is
    // found by the name.
    if (!element || !element->name()) return;
    char text[4096];
    joinScriptParams(script, command, 1, 8, false, text, sizeof text);
    if (element->textInput()) {
        element->textInput()->enabled = true;
        element->textInput()->focused = true;
        element->textInput()->setText(text);
    }
    // An element named box writes to #box. The variable is looked up and not created, so without
    // one just the text box changes.
    const std::string variableName = std::string("#") + element->name();
    if (VyScriptVariable *variable = script.variable(variableName.c_str()); variable && variable->value)
        variable->value->setText(intern(text));
}

void runSetTooltip(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) return;
    const char *key = command.textParam(script, 1);
    element->links().setTooltip(intern(key ? key : ""));
}

void runSetParent(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (element) element->links().setParent(elementParam(script, command, 1));
}

// The element's z as a number, 0 when it holds none.
float zOf(const ZSceneElement &element) {
    // A pinned z takes precedence over the cell, which can still hold another number.
    return element.transform().zPinned() ? element.transform().pinnedZ() : element.cells().z().numberOr0();
}

void runLinkElement(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *child = elementParam(script, command, 0);
    ZSceneElement *parent = elementParam(script, command, 1);
    // Linking again to the same parent is refused because the scale, angle and z are already local
    // and would be converted a second time.
    if (!child || !parent || child == parent || child->links().parent() == parent) return;

    // Screen y points down: the angle is taken with y up, then into the parent's turned frame.
    const float childX = child->quad().x.numberOr0(), childY = child->quad().y.numberOr0();
    const float parentX = parent->quad().x.numberOr0(), parentY = parent->quad().y.numberOr0();
    const float parentAngle = parent->quad().angle.numberOr0();
    // The offset is turned into distance and angle, rotated back by the parent's angle and divided
    // by its scale. A child at (130, 100) under a parent at (100, 100) with scale 2 gets (15, 0)
    // at parent angle 0, and (0, -15) at 90.
    const float distance = std::hypot(childX - parentX, childY - parentY);
    const float theta = std::atan2(parentY - childY, childX - parentX) - parentAngle * kDegrees;
    const ZSceneElementTransform &above = parent->transform();
    child->cells().moveTo(divided(distance * std::cos(theta), above.worldScaleX()),
                          divided(distance * std::sin(theta), above.worldScaleY()));
    // A child of scale 1 under a parent of scale 2 gets 0.5, so the product is 1 again.
    child->cells().setScale(divided(child->cells().sx().numberOr0(), above.worldScaleX()),
                            divided(child->cells().sy().numberOr0(), above.worldScaleY()));
    child->cells().turnTo(child->cells().angle().numberOr0() - parentAngle);
    child->links().setParent(parent);

    // The held position and angle get the converted numbers too, as the earlier ones were meant
    // for the frame before the link.
    child->keepHeldAt(child->cells().x().numberOr0(), child->cells().y().numberOr0(),
                      child->cells().angle().numberOr0());
    // A z relative to the parent becomes the difference, so that the element keeps its depth.
    ZSceneElementTransform &transform = child->transform();
    // A child at z 7 under a parent at z 5 gets 2. The difference goes where the child's z is
    // kept, so a pinned z stays pinned. A child that does not inherit z keeps its number.
    if (transform.inherits(ZSceneElementTransform::kInheritZ)) {
        if (transform.zPinned()) transform.pinZ(transform.pinnedZ() - zOf(*parent));
        else child->cells().setDepth(child->cells().z().numberOr0() - zOf(*parent));
    }
}

// Does nothing without a parent: the local values then need no conversion.
void runUnlinkElement(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element || !element->links().parent()) return;
    element->links().setParent(nullptr);
    // Position and angle come from the quad and the scale from the transform, which hold world
    // values. A local scale of 0.5 under a parent of 2 becomes 1.
    element->cells().moveTo(element->quad().x, element->quad().y);
    ZSceneElementTransform &transform = element->transform();
    element->cells().setScale(transform.worldScaleX(), transform.worldScaleY());
    element->cells().turnTo(element->quad().angle);
    element->keepHeldAt(element->cells().x().numberOr0(), element->cells().y().numberOr0(),
                        element->cells().angle().numberOr0());
    // The reverse of the step in runLinkElement: an offset of 2 under a parent at 5 becomes 7. The
    // inherit flag itself stays set, so a later link makes a difference again.
    if (transform.inherits(ZSceneElementTransform::kInheritZ)) {
        if (transform.zPinned()) transform.pinZ(transform.worldZ());
        else element->cells().setDepth(transform.worldZ());
    }
}

void runForceInheritZ(VySceneScript &script, VyScriptCommand &command) {
    // The z number is not converted here. Set before link_element, the flag makes the link turn z
    // into a difference; set afterwards, the existing number is taken as the offset.
    if (ZSceneElement *element = elementParam(script, command, 0))
        element->transform().setInherit(ZSceneElementTransform::kInheritZ, true);
}

void runCloneElement(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    const char *name = command.textParam(script, 1);
    if (!element || !name || !script.scene()) return;
    // strnlen stops at the limit even in a longer text, and the string adds the terminator that
    // the cut removes. The copy goes into the script's scene, whichever scene the source belongs
    // to.
    const std::string cut(name, strnlen(name, ZSceneElement::kMaxNameLength));
    script.scene()->cloneElement(*element, cut.c_str());
}

// The crop or mask role a group's name gives its members: 'c', 'm' or 0.
char groupRole(const ZSceneGroup &group) {
    // The prefix is compared with its underscore: crop_lens gives 'c', mask_lens gives 'm',
    // cropper gives 0.
    if (!group.name()) return 0;
    if (std::strncmp(group.name(), "crop_", 5) == 0) return 'c';
    if (std::strncmp(group.name(), "mask_", 5) == 0) return 'm';
    return 0;
}

void runGroupAdd(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    ZSceneGroup *group = groupAt(script, command, 1);
    if (!element || !group || !group->add(element)) return;
    const char role = groupRole(*group);
    // The shape is the element that bears the group's full name, searched in the group's owner.
    // Without one the new member stays in the group with no crop or mask set here.
    ZSceneElement *shape = role && group->owner() ? group->owner()->findElement(group->name()) : nullptr;
    if (!shape) return;
    // The shape is given to the whole group and not just to the new member, so members added
    // before the shape could be found receive it as well.
    for (ZSceneElement *member : group->elements()) {
        if (!member) continue;
        if (role == 'c') member->setCropElement(shape);
        else member->setMaskElement(shape);
    }
}

void runGroupRemove(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    ZSceneGroup *group = groupAt(script, command, 1);
    // An element that was not in the group is left alone, so its crop or mask is kept.
    if (!element || !group || !group->remove(element)) return;
    const char role = groupRole(*group);
    if (role == 'c') element->setCropElement(nullptr);
    if (role == 'm') element->setMaskElement(nullptr);
}

void runGetPickedElement(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    VySceneHost *host = script.content().sceneHost();
    ZSceneElement *taken = host ? host->sceneTick().carried().takenElement : nullptr;
    // With nothing held the variable is cleared, so a script does not go on reading an element
    // from an earlier call.
    if (taken) out->setObject(taken, ZValueType::Element);
    else out->clear();
}

void runSetSpriteAnimation(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    const ZValue *which = command.param(script, 1);
    // The value is passed on unconverted, so that a number can select by index and a text by name.
    if (element && which) element->setSpriteAnimation(*which);
}

}  // namespace

// One call is enough for the whole set: the animation, hint and query handlers are installed from
// here too.
void installElementBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::show, runShow);
    runtime.setHandler(ZId::hide, runHide);
    runtime.setHandler(ZId::move, runMove);
    runtime.setHandler(ZId::set_z, runSetZ);
    runtime.setHandler(ZId::rgba, runRgba);
    runtime.setHandler(ZId::rotate, runRotate);
    runtime.setHandler(ZId::blend, runBlend);
    runtime.setHandler(ZId::set_image, runSetImage);
    runtime.setHandler(ZId::set_input_text, runSetInputText);
    runtime.setHandler(ZId::set_tooltip, runSetTooltip);
    runtime.setHandler(ZId::clear_focus, runClearFocus);
    runtime.setHandler(ZId::set_font, runSetFont);
    runtime.setHandler(ZId::set_parent, runSetParent);
    runtime.setHandler(ZId::link_element, runLinkElement);
    runtime.setHandler(ZId::unlink_element, runUnlinkElement);
    runtime.setHandler(ZId::force_inherit_z, runForceInheritZ);
    runtime.setHandler(ZId::clone_element, runCloneElement);
    runtime.setHandler(ZId::group_add, runGroupAdd);
    runtime.setHandler(ZId::group_remove, runGroupRemove);
    runtime.setHandler(ZId::get_picked_element, runGetPickedElement);
    runtime.setHandler(ZId::set_sprite_animation, runSetSpriteAnimation);
    installElementAnimationBuiltins(runtime);
    installHintBuiltins(runtime);
    installElementQueryBuiltins(runtime);
}
