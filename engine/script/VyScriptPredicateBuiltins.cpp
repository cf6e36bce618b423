// Type predicates (if_task ... if_particle, if_type) and the point geometry built-ins
// (in_radius, get_distance, get_at_angle).

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"

#include <cmath>

namespace {

// The object check matters as much as the type: a value tagged Element whose object is null fails,
// so callers may cast and use the pointer without testing it again.
bool holds(const ZValue *value, ZValueType type) { return value && value->type == type && value->object; }

// Parameters: 0 value, 1 then-block, 2 else-word, 3 else-block.
template <bool (*test)(VySceneScript &, const ZValue *)>
void runPredicate(VySceneScript &script, VyScriptCommand &command) {
    // The else-word at position 2 is not read. A missing or non-block value at position 1 ends the
    // command before the test, so neither branch runs.
    const ZValue *block = command.param(script, 1);
    if (!block || block->type != ZValueType::Block) return;
    if (test(script, command.param(script, 0))) command.runBlockParam(script, 1, false);
    else command.runBlockParam(script, 3, false);
}

// Serves the types whose values refer to an object; a reference of the right type that points at
// nothing takes the else branch.
template <ZValueType type>
bool isReference(VySceneScript &, const ZValue *value) {
    return holds(value, type);
}
// Goes by the value's own number test and ignores object, which holds() would demand.
bool isNumber(VySceneScript &, const ZValue *value) { return value && value->isNumber(); }
// holds() comes first because the cast to ZSceneElement is valid only for an Element value with an
// object.
bool isParticle(VySceneScript &script, const ZValue *value) {
    return holds(value, ZValueType::Element) &&
           script.content().elementIsParticle(static_cast<ZSceneElement *>(value->object));
}

// Parameters: 0 value, 1 comparison operator, 2 number, 3 then-block, 5 else-block; 4 is skipped.
// If any of the first four is missing, or 3 is no block, neither branch runs.
void runIfType(VySceneScript &script, VyScriptCommand &command) {
    const ZValue *value = command.param(script, 0);
    const char *op = command.textParam(script, 1);
    const ZValue *number = command.param(script, 2);
    const ZValue *block = command.param(script, 3);
    if (!value || !op || !number || !block || block->type != ZValueType::Block) return;
    ZValue type;
    // Scripts compare against the enum's number, so the order of ZValueType is part of script
    // behaviour: renumbering it changes which branch an existing script takes.
    type.setNumber(static_cast<float>(static_cast<int32_t>(value->type)));
    if (compareScriptValues(&type, op, number)) command.runBlockParam(script, 3, false);
    else command.runBlockParam(script, 5, false);
}

// ---- points ----

struct Point {
    double x = 0, y = 0;
};

// Null means that parameter i is no element, which readPoints takes as the cue to try another
// layout. An element that is found is also marked with the content before it is returned.
ZSceneElement *elementAt(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    if (!holds(value, ZValueType::Element)) return nullptr;
    auto *element = static_cast<ZSceneElement *>(value->object);
    script.content().markElement(element);
    return element;
}

Point centreOf(VySceneScript &script, ZSceneElement *element) {
    VyScriptContent &content = script.content();
    // A member the element lacks counts as 0 on that axis.
    const ZValue *cx = content.elementMember(element, ZId::cx);
    const ZValue *cy = content.elementMember(element, ZId::cy);
    return {cx ? cx->numberOr0() : 0.0, cy ? cy->numberOr0() : 0.0};
}

double numberAt(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value ? value->numberOr0() : 0.0;
}

// The two points from parameter k on: an element gives its centre, else two numbers.
void readPoints(VySceneScript &script, VyScriptCommand &command, int k, Point &first, Point &second) {
    // Remembers how many parameters the first point took: an element fills one position, a pair of
    // numbers two.
    bool firstIsElement = false;
    if (ZSceneElement *element = elementAt(script, command, k)) {
        first = centreOf(script, element);
        firstIsElement = true;
    } else {
        first = {numberAt(script, command, k), numberAt(script, command, k + 1)};
    }
    // Position k + 1 is tried before k + 2, so two elements in a row are matched first; k + 2
    // serves number, number, element. With k = 1, an element followed by numbers takes the second
    // point from 2 and 3, while four numbers take it from 3 and 4.
    if (ZSceneElement *element = elementAt(script, command, k + 1)) second = centreOf(script, element);
    else if (ZSceneElement *element = elementAt(script, command, k + 2)) second = centreOf(script, element);
    else if (firstIsElement) second = {numberAt(script, command, k + 1), numberAt(script, command, k + 2)};
    else second = {numberAt(script, command, k + 2), numberAt(script, command, k + 3)};
}

void reportWrongParameters(VySceneScript &script) {
    script.reportError("ERROR: Make sure you entered the correct parameters", nullptr, 0);
}

void runInRadius(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const ZValue *radius = command.param(script, 1);
    if (!out || !radius) return reportWrongParameters(script);
    Point a, b;
    readPoints(script, command, 2, a, b);
    // The edge counts as inside: from (0, 0) to (3, 4) the distance is 5, so a radius of 5 gives 1
    // and a radius of 4 gives 0.
    out->setNumber(std::hypot(b.x - a.x, b.y - a.y) <= radius->numberOr0() ? 1.0f : 0.0f);
}

void runGetDistance(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return reportWrongParameters(script);
    Point a, b;
    readPoints(script, command, 1, a, b);
    out->setNumber(static_cast<float>(std::hypot(b.x - a.x, b.y - a.y)));
}

void runGetAtAngle(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return reportWrongParameters(script);
    Point a, b;
    readPoints(script, command, 1, a, b);
    // Measured from the first point to the second, so swapping them turns the result by 180
    // degrees. Coinciding points give 0.
    double angle = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / 3.14159265358979323846;
    // atan2 yields -180 to 180 degrees; negative angles move up one turn. An offset of (0, -1)
    // gives -90 and so 270.
    if (angle < 0) angle += 360.0;
    out->setNumber(static_cast<float>(angle));
}

}  // namespace

// setHandler changes only records of the main table that already have a handler, and its result is
// dropped here, so a name without such a record stays unhandled with no report.
void installPredicateBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::if_task, runPredicate<isReference<ZValueType::Task>>);
    runtime.setHandler(ZId::if_element, runPredicate<isReference<ZValueType::Element>>);
    runtime.setHandler(ZId::if_number, runPredicate<isNumber>);
    runtime.setHandler(ZId::if_group, runPredicate<isReference<ZValueType::Group>>);
    runtime.setHandler(ZId::if_sound, runPredicate<isReference<ZValueType::Sound>>);
    runtime.setHandler(ZId::if_scene, runPredicate<isReference<ZValueType::Scene>>);
    runtime.setHandler(ZId::if_function, runPredicate<isReference<ZValueType::Function>>);
    runtime.setHandler(ZId::if_array, runPredicate<isReference<ZValueType::Array>>);
    runtime.setHandler(ZId::if_signal, runPredicate<isReference<ZValueType::Signal>>);
    runtime.setHandler(ZId::if_particle, runPredicate<isParticle>);
    runtime.setHandler(ZId::if_type, runIfType);
    runtime.setHandler(ZId::in_radius, runInRadius);
    runtime.setHandler(ZId::get_distance, runGetDistance);
    runtime.setHandler(ZId::get_at_angle, runGetAtAngle);
}
