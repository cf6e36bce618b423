// The classic match-3 scene: construction and reset, the five natives it binds on its script and
// the script events it raises.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

namespace {

// Null when the script belongs to no scene or to one of another class, so each native tests the
// result before it acts.
VyScenesMatch3 *sceneOf(VySceneScript &script) { return dynamic_cast<VyScenesMatch3 *>(script.scene()); }

// Argument i (1 to 8) of the call that runs a native, or null.
ZValue *argument(VySceneScript &script, int i, bool write = false) {
    VyScriptCommand *command = script.content().callingCommand();
    return command ? command->param(script, i, write) : nullptr;
}

// The rounded number of argument i; false when it is missing or no number.
bool intArgument(VySceneScript &script, int i, int &out) {
    const ZValue *value = argument(script, i);
    if (!value || !value->isNumber()) return false;
    out = roundToInt(value->number);
    return true;
}

void nativeReset(VySceneScript &script, int) {
    if (VyScenesMatch3 *scene = sceneOf(script)) scene->reset(argument(script, 1));
}

void nativeFieldInputEnable(VySceneScript &script, int) {
    VyScenesMatch3 *scene = sceneOf(script);
    int column = 0, row = 0, enable = 0;
    // All three arguments must be numbers, or the call changes nothing.
    if (!scene || !intArgument(script, 1, column) || !intArgument(script, 2, row) || !intArgument(script, 3, enable))
        return;
    // The enable value is rounded first, so 0.4 switches the input off and 1 switches it on. Rows
    // and columns past the grid are dropped later by Board::cell.
    if (column >= 0) scene->setCellInput(column, row, enable > 0);
}

void nativeHintPosition(VySceneScript &script, int) {
    VyScenesMatch3 *scene = sceneOf(script);
    if (!scene) return;
    ZValue *found = argument(script, 1, true);
    ZValue *x = argument(script, 2, true);
    ZValue *y = argument(script, 3, true);
    // No figure is looked for before the board exists; the script then reads 0 in all three
    // outputs, as it does when there is no hint.
    VyScenesMatch3::Figure *figure = scene->created ? scene->hintFigure() : nullptr;
    // screenX and screenY are cached values that go stale as figures move, so they are computed
    // again before they are read below.
    if (figure) scene->screenRect(*figure);
    if (found) found->setNumber(figure ? 1.0f : 0.0f);
    if (x) x->setNumber(figure ? figure->screenX + scene->layout().offsetX : 0.0f);
    if (y) y->setNumber(figure ? figure->screenY + scene->layout().offsetY : 0.0f);
}

void nativeSkipTutorial(VySceneScript &script, int) {
    if (VyScenesMatch3 *scene = sceneOf(script)) scene->skipTutorial();
}

void nativeChangeFigure(VySceneScript &script, int) {
    VyScenesMatch3 *scene = sceneOf(script);
    int colour = 0, type = 0, column = 0, row = 0;
    if (!scene || !intArgument(script, 1, colour) || !intArgument(script, 2, type) || !intArgument(script, 3, column) ||
        !intArgument(script, 4, row) || column < 0)
        return;
    VyScenesMatch3::Cell *cell = scene->board.cell(column, row);
    if (!cell || !cell->occupied || !cell->figure) return;
    // The definition is looked up before an effect is made, so a colour and type pair that the
    // settings don't define leaves the figure as it is.
    const int definition = scene->board.findDefinition(unsigned(colour), unsigned(type));
    if (definition >= 0)
        scene->addEffect(std::make_unique<VyScenesMatch3::EffectChangeFigure>(*scene, *cell->figure, definition));
}

}  // namespace

VyScenesMatch3::VyScenesMatch3(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {}

VyScenesMatch3::~VyScenesMatch3() { freeBoard(); }

void VyScenesMatch3::init() {
    VyScene::init();
    bindNatives();
}

// Runs from init and again from each reset that is carried out, so the variable cells and handlers
// are looked up afresh by name.
void VyScenesMatch3::bindNatives() {
    pingPongOffsetCell = variable("#e_ping_pong_offset");
    pingPongSpeedCell = variable("#e_ping_pong_speed");
    VySceneScript &s = script();
    const std::pair<const char *, VyScriptFunction::NativeHandler> natives[] = {
        {"match3_reset", nativeReset},
        {"match3_hintPosition", nativeHintPosition},
        {"match3_fieldInputEnable", nativeFieldInputEnable},
        {"match3_skipTutorial", nativeSkipTutorial},
        {"match3_changeFigure", nativeChangeFigure},
    };
    // A script need not declare all five functions: a name it lacks is skipped.
    for (const auto &[name, handler] : natives)
        if (VyScriptFunction *function = s.function(name)) {
            function->nativeHandler = handler;
            function->nativeContext = &s;
        }
}

void VyScenesMatch3::freeBoard() {
    // Must come before the board is replaced: the selection, hover and tutorial pointers refer to
    // records of the pool that the next assignment destroys.
    forgetFigures();
    // Effects hold follow-ups and callbacks only; the figures' lists go with the pool.
    board = Board{};
    m_retired.clear();
    frame = TableFrame{};
    // The ping-pong cells and a waiting reset are left alone here; clearPlayState drops those
    // cells itself, and bindNatives fetches them again.
    created = false;
    movingSpeedCell = hintTimeCell = nullptr;
    selectionDefinition = explosionDefinition = hintSpecialDefinition = -1;
    tickCounter = inputLockedUntil = destroyedCount = tutorialPosition = 0;
    hintCounter = 0.0f;
    tutorial = false;
    pointerMoved = false;
    topLayer = kTopLayer;
}

void VyScenesMatch3::reset(const ZValue *settings) {
    // A reset asked for while effects are being stepped (a script event of one of them) waits for
    // the end of the step: the board it frees is the one being walked.
    if (m_stepping > 0) {
        // The value is copied because the caller's may be gone when the step ends. A second
        // request in the same step overwrites the first, so only the last one runs.
        m_pendingReset = true;
        m_pendingSettings = settings ? *settings : ZValue{};
        return;
    }
    freeBoard();
    bindNatives();
    if (settings) readSettings(settings);
}

void VyScenesMatch3::clearPlayState() {
    // The elements and the script context the board points into are about to be rebuilt.
    freeBoard();
    pingPongOffsetCell = pingPongSpeedCell = nullptr;
}

// Expects m_stepping to be back at 0; otherwise the reset below would only queue itself again.
void VyScenesMatch3::finishStep() {
    m_retired.clear();
    if (!m_pendingReset) return;
    m_pendingReset = false;
    // A local copy keeps the argument apart from m_pendingSettings, which reset may write. An
    // empty value stands for a reset without settings and becomes null again.
    const ZValue settings = m_pendingSettings;
    reset(settings.isNone() ? nullptr : &settings);
}

// ---- script events ----

void VyScenesMatch3::raise(Event event, Figure &figure) {
    // Indexed by the Event value, so the names must keep the order of that enum.
    static constexpr const char *kNames[] = {"onDroped", "onClick", "onSelected", "onStartDestroying", "onDestroyed"};
    VyScriptFunction *function = script().function(kNames[int(event)]);
    VyScriptCommand *declaration = function ? function->declaration : nullptr;
    if (!declaration || !function->context) return;
    screenRect(figure);
    float x = figure.screenX, y = figure.screenY;
    // Only the destroyed event gets the layout's offsets added; the others pass the position as
    // screenRect left it.
    if (event == Event::Destroyed) {
        x += layout().offsetX;
        y += layout().offsetY;
    }
    // The order here is what scripts receive: type, definition index, x, y, column, row. A figure
    // outside the grid reports -1 for both column and row.
    const float values[6] = {float(figure.type),
                             figure.definitionIndex,
                             x,
                             y,
                             figure.cell ? float(figure.cell->column) : -1.0f,
                             figure.cell ? float(figure.cell->row) : -1.0f};
    // Parameter 0 is skipped and surplus values are dropped: with a parameter count of 4,
    // parameters 1 to 3 get the type, the definition index and x.
    for (int i = 0; i < 6 && i + 1 < declaration->parameterCount(); i++) {
        ZValue &formal = declaration->parameters[i + 1];
        if (formal.isNone()) continue;
        if (ZValue *cell = function->context->deref(formal, true)) cell->setNumber(values[i]);
    }
    function->call(false, 0);
}

void VyScenesMatch3::raiseSimple(const char *functionName) {
    VyScriptFunction *function = script().function(functionName);
    if (function && function->declaration) function->call(false, 0);
}

// These three share one signature so that an effect can hold any of them. Clearing the selection
// and raising onMove ignore which figure is passed.
void VyScenesMatch3::clearSelectionOf(Figure &) { clearSelection(); }
void VyScenesMatch3::removeShapeOf(Figure &figure) { removeShape(figure); }
void VyScenesMatch3::raiseMoveOf(Figure &) { raiseSimple("onMove"); }

double VyScenesMatch3::clockMs() const {
    const VySceneHost *sceneHost = host();
    // One tick counts as 10 ms, so 250 ticks read as 2500. Without a host the scene's own counter
    // is used, and freeBoard sets that one back to 0.
    return double(sceneHost ? sceneHost->tickCount() : tickCounter) * 10.0;
}

float VyScenesMatch3::pingPongValue(const ZValue *cell) const {
    return cell ? numberOr(*cell, kDefaultPingPong) : kDefaultPingPong;
}

void VyScenesMatch3::setCellInput(int column, int row, bool enabled) {
    if (Cell *cell = board.cell(column, row)) cell->inputEnabled = enabled;
}

void VyScenesMatch3::skipTutorial() {
    for (Figure *&figure : tutorialFigures) {
        if (figure) freeFigure(*figure);
        // The record may be taken again for another figure, so the pointer is dropped; a second
        // call then frees nothing.
        figure = nullptr;
    }
}
