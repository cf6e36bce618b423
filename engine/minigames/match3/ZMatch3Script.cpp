// The board's script side: its properties, the event caller and the ten built-in commands.

#include "engine/minigames/match3/ZMatch3Script.h"

#include "engine/minigames/match3/ZMatch3.h"
#include "engine/minigames/match3/ZMatch3Effects.h"
#include "engine/minigames/match3/ZMatch3Names.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "engine/content/components/VySceneScriptContent.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"

#include <initializer_list>

namespace NSMatch3 {

namespace {

// Formal parameters of a `fun` statement sit at positions 1 to 8.
constexpr int kFirstFormal = 1;
// Position 0 takes the board, which leaves room for seven arguments of an event.
constexpr int kFormals = 8;

// One argument of an event: its value, and for an out argument the cell that receives the
// formal parameter's value after the call.
struct Argument {
    ZValue value;
    ZValue *reference = nullptr;
};

// A null figure leaves the value as it was constructed, so the event still fires with that
// argument in its place.
Argument figureArgument(ZFigure *figure) {
    Argument argument;
    if (figure) argument.value.setObject(static_cast<ZSceneElement *>(&figure->element), ZValueType::Element);
    return argument;
}

Argument numberArgument(float number) {
    Argument argument;
    argument.value.setNumber(number);
    return argument;
}

}  // namespace

namespace {

// Null when the script has no such variable. fireEvent then answers false for every event, so a
// click, for one, selects nothing.
ZValue *returnCell(VySceneScript &script) {
    VyScriptVariable *variable = script.variable("#e_m3_return");
    return variable ? variable->value : nullptr;
}

}  // namespace

// Looks the handlers up once, so that firing an event needs no search by name. One that comes back
// null is no obstacle: fireEvent skips the call.
ZEvents::ZEvents(VySceneScript &script)
    : onSelect(script.function("e_m3_on_select")), onDiselect(script.function("e_m3_on_diselect")),
      onDrag(script.function("e_m3_on_drag")), onDrop(script.function("e_m3_on_drop")),
      onDropToBorder(script.function("e_m3_on_drop_to_border")), onSpawn(script.function("e_m3_on_spawn")),
      onMix(script.function("e_m3_on_mix")), onMatch(script.function("e_m3_on_match")),
      onIdleReset(script.function("e_m3_on_idle_reset")), onArrowNeeded(script.function("e_m3_on_arrow_needed")),
      answer(returnCell(script)) {}

namespace {

// Calls an event function with the board first and the arguments in its formal parameters; out
// arguments get their formal's value back (none when the function declares no such parameter).
// True unless the script set "#e_m3_return" to something other than a non-zero number.
bool fireEvent(ZTable &board, VyScriptFunction *function, std::initializer_list<Argument> arguments) {
    ZValue *answer = board.events->answer;
    // Set to yes before the call, so a missing handler, or one that never touches the variable,
    // agrees.
    if (answer) answer->setNumber(1.0f);
    VyScriptCommand *declaration = function ? function->declaration : nullptr;
    VySceneScript *script = function ? function->context : nullptr;
    ZValue *formals[kFormals] = {};
    int position = 0;
    // Writes a value straight into the cell of the matching formal parameter. The board goes to
    // declared parameter 1, the first argument to parameter 2 and so on. The position moves on
    // even when the handler declares no such parameter, which keeps later arguments in their
    // places.
    auto bind = [&](const ZValue &value) {
        if (position < kFormals && declaration && script && declaration->parameterCount() > kFirstFormal + position &&
            !declaration->parameters[kFirstFormal + position].isNone()) {
            formals[position] = script->deref(declaration->parameters[kFirstFormal + position], true);
            if (formals[position]) *formals[position] = value;
        }
        position++;
    };
    bind(board.ownValue);
    for (const Argument &argument : arguments) bind(argument.value);
    if (function) function->call(false, 0);
    // Starts at 1 because position 0 was the board, so each argument meets the formal it was bound
    // to.
    position = 1;
    for (const Argument &argument : arguments) {
        if (argument.reference) {
            if (position < kFormals && formals[position]) *argument.reference = *formals[position];
            else argument.reference->clear();
        }
        position++;
    }
    return answer && answer->isNumber() && answer->number != 0.0f;
}

}  // namespace

// Like the other events about figures, this one restarts the idle count, which puts off the hint
// and the automatic shuffle.
bool ZTable::fireFigure(VyScriptFunction *function, ZFigure *figure) {
    idleCount = 0;
    return fireEvent(*this, function, {figureArgument(figure)});
}

// The handler receives the board, the figure and an out parameter, whose final value lands in out.
// A handler without that third parameter leaves out cleared.
bool ZTable::fireSpawn(ZFigure *figure, ZValue &out) {
    idleCount = 0;
    Argument reference;
    reference.reference = &out;
    return fireEvent(*this, events->onSpawn, {figureArgument(figure), reference});
}

// The direction is relative to the fall, as dragMove passes it, not a screen direction.
bool ZTable::fireDrag(ZFigure *figure, int direction) {
    idleCount = 0;
    return fireEvent(*this, events->onDrag, {figureArgument(figure), numberArgument(float(direction))});
}

bool ZTable::fireMix(ZFigure *figure, ZFigure *target) {
    idleCount = 0;
    return fireEvent(*this, events->onMix, {figureArgument(figure), figureArgument(target)});
}

// Hands the script the figures of both lists as arrays. The two arrays belong to the board and are
// refilled at each match, so a script that keeps one will see its contents change. Cells without a
// figure are left out, so an array can be shorter than its list.
bool ZTable::fireMatch(const std::vector<ZField *> &first, const std::vector<ZField *> &second, bool afterSwap) {
    idleCount = 0;
    Argument lists[2];
    for (int i = 0; i < 2; i++) {
        const std::vector<ZField *> &cellsOfList = i == 0 ? first : second;
        ZScriptArray *array = fillArray(m_eventArrays[i], cellsOfList.size(), [&](size_t k) {
            ZFigure *figure = cellsOfList[k]->figure;
            return figure ? &figure->element : nullptr;
        });
        if (array) lists[i].value.setObject(array, ZValueType::Array);
    }
    return fireEvent(*this, events->onMatch, {lists[0], lists[1], numberArgument(afterSwap ? 1.0f : 0.0f)});
}

// Unlike the other events it neither restarts the idle count nor passes on the script's answer.
void ZTable::fireBoard(VyScriptFunction *function) { fireEvent(*this, function, {}); }

// Refills an array and reuses the value cells it had before: after 5 items, a refill with 3 uses
// the first three cells and asks for no new ones. Null items are skipped without leaving a gap.
// Without an array the result is null; when no new value cell can be had, the array ends early.
ZScriptArray *ZTable::fillArray(HandedOut &handed, size_t count, const std::function<ZSceneElement *(size_t)> &at) {
    VySceneScript &script = scene.script();
    if (!handed.array) handed.array = script.runtime().allocateArray();
    if (!handed.array) return nullptr;
    handed.array->clear();
    for (size_t k = 0; k < count; k++) {
        ZSceneElement *item = at(k);
        if (!item) continue;
        // The count before the append is the index of the next free value cell; a cell is
        // requested only when the array outgrows all its earlier fillings.
        const size_t slot = size_t(handed.array->count());
        if (slot == handed.cells.size()) {
            ZValue *cell = script.newValues(1);
            if (!cell) break;
            handed.cells.push_back(cell);
        }
        handed.cells[slot]->setObject(item, ZValueType::Element);
        handed.array->append(handed.cells[slot]);
    }
    return handed.array;
}

// Names are compared by pointer, so memberName must be an interned string; one that is not listed
// here goes to the base class.
ZValue *ZTable::getMember(const char *memberName) {
    const ZNames &n = names();
    if (memberName == n.dropSide) return &dropSideValue;
    if (memberName == n.dropSpeed) return &dropSpeedValue;
    // The index is no field of the board but the custom property "value" of its element, and null
    // when the element has none.
    if (memberName == n.index) {
        ZNamedValue *value = element.findCustomProperty("value", true);
        return value ? &value->value : nullptr;
    }
    if (memberName == n.hintTime) return &hintTime;
    if (memberName == n.hintDuration) return &hintDuration;
    if (memberName == n.hintDownArrowTime) return &hintDownArrowTime;
    if (memberName == n.columnsCount) {
        // Written afresh at each read, so a value a script stores here is lost at the next read
        // and never changes the board.
        columnsCount.setNumber(float(columns));
        return &columnsCount;
    }
    if (memberName == n.rowsCount) {
        rowsCount.setNumber(float(rows));
        return &rowsCount;
    }
    if (memberName == n.requiredDistance) return &requiredDistance;
    if (memberName == n.disableInput) return &disableInput;
    return VyScriptFunction::getMember(memberName);
}

void ZTable::getFigures(ZValue &out, int kind) {
    // A variable that already holds an array this board handed out gets it refilled; a new one
    // gets a new array. Arrays stay with the runtime, so one a script keeps never goes stale.
    HandedOut *handed = nullptr;
    for (HandedOut &earlier : m_handedOut)
        if (arrayOf(out) == earlier.array) handed = &earlier;
    if (!handed) handed = &m_handedOut.emplace_back();
    std::vector<ZSceneElement *> found;
    for (int i = 0; i < cellCount(); i++) {
        ZField &cell = cells[size_t(i)];
        // Only settled figures are collected; a busy cell or a busy figure is passed over.
        if (!cell.exists || cell.isBusy() || !cell.figure || cell.figure->isBusy()) continue;
        const ZNamedValue *value = cell.figure->element.findCustomProperty("value", false);
        // The kind is taken from the element's own "value" property and not from kindId, so a
        // figure without a numeric one is not found.
        if (value && value->value.isNumber() && truncated(value->value.number) == kind)
            found.push_back(&cell.figure->element);
    }
    if (ZScriptArray *array = fillArray(*handed, found.size(), [&](size_t k) { return found[k]; }))
        out.setObject(array, ZValueType::Array);
}

// Goes by kindId and counts figures in busy cells too, so the number can differ from the length of
// the array getFigures fills for the same kind.
int ZTable::countByKind(int kind) const {
    int count = 0;
    for (int i = 0; i < cellCount(); i++) {
        const ZField &cell = cells[size_t(i)];
        if (cell.figure && cell.figure->kindId == kind) count++;
    }
    return count;
}

// ---- the built-in commands ----

namespace {

ZTable *boardParam(VySceneScript &script, VyScriptCommand &command, int i) {
    return ZTable::of(command.param(script, i));
}

// Null when the parameter is no element, or when the element belongs to no figure, so a command
// needs just one test.
ZFigure *figureParam(VySceneScript &script, VyScriptCommand &command, int i) {
    ZSceneElement *element = elementParam(script, command, i);
    return element ? ZFigure::of(element) : nullptr;
}

// Finds the board by the address of its element among the boards of the scene. Another kind of
// scene, or an element that is no board, makes the command do nothing; an omitted side means 2,
// down.
void runDropSide(VySceneScript &script, VyScriptCommand &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    auto *scene = dynamic_cast<ZMatch3 *>(script.scene());
    if (!element || !scene) return;
    for (const std::unique_ptr<ZTable> &board : scene->boards)
        if (&board->element == element) return board->changeDropSide(command.numberParam(script, 1, 2.0f));
}

// Looks up the cell through the figure's own column and row, where a value that is not a number
// counts as 0. That cell must still hold this very figure, otherwise the command does nothing;
// this also rules out a figure of another board.
void runDetachFigure(VySceneScript &script, VyScriptCommand &command) {
    ZTable *board = boardParam(script, command, 0);
    ZFigure *figure = figureParam(script, command, 1);
    if (!board || !figure) return;
    const float column = figure->column.isNumber() ? figure->column.number : 0.0f;
    const float row = figure->row.isNumber() ? figure->row.number : 0.0f;
    ZField *cell = board->cellAt(truncated(column), truncated(row));
    if (!cell || cell->figure != figure) return;
    board->detachFigure(*figure, command.numberParam(script, 2, 0.0f));
}

void runFireLightSurf(VySceneScript &script, VyScriptCommand &command) {
    if (ZTable *board = boardParam(script, command, 0)) board->fireLightSurf(command.numberParam(script, 1, 10.0f));
}

void runGetFigures(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    ZTable *board = boardParam(script, command, 1);
    const int kind = truncated(command.numberParam(script, 2, -1.0f));
    // An omitted kind arrives as -1 and is refused like any other outside 0-29; the script's
    // variable then keeps its value.
    if (!out || !board || kind < 0 || kind >= ZInfoTable::kKinds) return;
    board->getFigures(*out, kind);
}

void runGetFigure(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    ZTable *board = boardParam(script, command, 1);
    if (!out || !board) return;
    const ZField *cell = board->cellAt(truncated(command.numberParam(script, 2, -1.0f)),
                                       truncated(command.numberParam(script, 3, -1.0f)));
    // The variable is written only when the cell holds a figure, so for an empty cell it keeps
    // whatever it held before.
    if (cell && cell->figure) out->setObject(static_cast<ZSceneElement *>(&cell->figure->element), ZValueType::Element);
}

// The parameters after the board are column, row, strength and radius. An omitted radius is 0,
// which pulse replaces with half the board's diagonal; an omitted strength pushes nothing.
void runEmitPulse(VySceneScript &script, VyScriptCommand &command) {
    ZTable *board = boardParam(script, command, 0);
    if (!board) return;
    board->pulse(truncated(command.numberParam(script, 1, 0.0f)), truncated(command.numberParam(script, 2, 0.0f)),
                 command.numberParam(script, 3, 0.0f), command.numberParam(script, 4, 0.0f));
}

// Rearranges the figures already on the board; none are added or removed.
void runReset(VySceneScript &script, VyScriptCommand &command) {
    if (ZTable *board = boardParam(script, command, 0)) board->shuffle();
}

void runEffectWhirl(VySceneScript &script, VyScriptCommand &command) {
    ZFigure *figure = figureParam(script, command, 0);
    if (!figure) return;
    // The figure takes over ownership of the effect.
    figure->addEffect(std::make_unique<ZEffectWhirl>(command.numberParam(script, 1, 0.0f),
                                                     command.numberParam(script, 2, 0.0f), *figure));
}

void runEffectEnd(VySceneScript &script, VyScriptCommand &command) {
    ZFigure *figure = figureParam(script, command, 0);
    const int key = truncated(command.numberParam(script, 1, -1.0f));
    // An omitted key is passed on as -1, and anything below that is ignored.
    if (figure && key >= -1) figure->endEffects(key, false);
}

void runCountByIndex(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    // The zero goes in before the board and kind are looked at, so the script reads a number even
    // when either is unusable.
    out->setNumber(0.0f);
    ZTable *board = boardParam(script, command, 1);
    const int kind = truncated(command.numberParam(script, 2, -1.0f));
    if (board && kind >= 0 && kind <= ZInfoTable::kKinds) out->setNumber(float(board->countByKind(kind)));
}

}  // namespace

void registerScriptNames(VyScriptRuntime &runtime) {
    // The names are the interned handles, so the table is made after them, once per run.
    static const std::array<VyScriptCommandDescription, 11> table = [] {
        const ZNames &n = names();
        using Kind = VyScriptCommandKind;
        // The size counts the ten commands and the empty entry that closes the table, so it has to
        // grow with each command added.
        return std::array<VyScriptCommandDescription, 11>{
            VyScriptCommandDescription(Kind::Command, n.dropSide, "e*", runDropSide),
            VyScriptCommandDescription(Kind::Command, n.detachFigure, "fe*", runDetachFigure),
            VyScriptCommandDescription(Kind::Command, n.fireLightSurf, "f*", runFireLightSurf),
            VyScriptCommandDescription(Kind::Command, n.getFigures, "vf*", runGetFigures),
            VyScriptCommandDescription(Kind::Command, n.getFigure, "vf**", runGetFigure),
            VyScriptCommandDescription(Kind::Command, n.emitPulse, "f****", runEmitPulse),
            VyScriptCommandDescription(Kind::Command, n.reset, "f", runReset),
            VyScriptCommandDescription(Kind::Command, n.effectWhirl, "***", runEffectWhirl),
            VyScriptCommandDescription(Kind::Command, n.effectEnd, "**", runEffectEnd),
            VyScriptCommandDescription(Kind::Command, n.countByIndex, "vf*", runCountByIndex),
            VyScriptCommandDescription(),
        };
    }();
    // Only a pointer is passed, with no length, so the empty entry must stay last to mark the end.
    // The table is static, so the pointer stays valid after this call.
    runtime.commands().append(table.data());
}

}  // namespace NSMatch3
