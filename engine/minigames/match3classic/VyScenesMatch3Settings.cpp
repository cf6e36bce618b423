// Reading the board from the scene's "#mg_match3Properties": a script function whose custom
// properties are the settings. A property of the wrong type leaves its default; the board is built
// only once "created" is 1 and the table is an element, and every update tries again until then.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// A board side larger than this is damaged data, not a board.
constexpr int kMaxSide = 128;

// Truncation that stays defined for any float: NaN gives 0, the ends of the range saturate.
int64_t truncated(float value) {
    // NaN fails both comparisons below, so it has to be caught first.
    if (std::isnan(value)) return 0;
    // The limit lies a little under 2 to the power 63, about 9.22e18, so what passes both tests
    // fits the cast.
    if (value >= 9.0e18f) return std::numeric_limits<int64_t>::max();
    if (value <= -9.0e18f) return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

// A typed view of a script function's properties. A missing property and one of the wrong type
// both come back as null, which is how callers fall back to their defaults. The function is only
// pointed at, not owned.
class Properties {
public:
    // The value must have passed isFunction; the cast itself checks nothing.
    explicit Properties(const ZValue &value) : m_function(static_cast<VyScriptFunction *>(value.object)) {}

    const ZValue *find(const char *name) const {
        ZNamedValue *property = m_function->properties.find(ZStringTable::instance().intern(name), false);
        return property ? &property->value : nullptr;
    }
    const ZValue *number(const char *name) const {
        const ZValue *value = find(name);
        return value && value->isNumber() ? value : nullptr;
    }
    const ZScriptArray *array(const char *name) const {
        const ZValue *value = find(name);
        return value && value->type == ZValueType::Array ? static_cast<const ZScriptArray *>(value->object) : nullptr;
    }
    // Tests presence only: a property of the wrong type still counts as there.
    bool hasAll(std::initializer_list<const char *> names) const {
        for (const char *name : names)
            if (!find(name)) return false;
        return true;
    }

private:
    VyScriptFunction *m_function;
};

bool isFunction(const ZValue *value) { return value && value->type == ZValueType::Function && value->object; }

ZSceneElement *elementOf(const ZValue *value) {
    return value && value->type == ZValueType::Element ? static_cast<ZSceneElement *>(value->object) : nullptr;
}

}  // namespace

// Reads the settings in order of dependence: table and size, then the board, the figure
// definitions, the fields that use them, and last the effect and tutorial figures. Each early
// return leaves created false, so tickStep tries again on the next tick, even after part of the
// board has been set up.
void VyScenesMatch3::readSettings(const ZValue *settings) {
    if (!isFunction(settings)) return;
    const Properties properties(*settings);
    const ZValue *createdValue = properties.number("created");
    if (!createdValue || createdValue->number != 1.0f) return;
    ZSceneElement *table = elementOf(properties.find("table"));
    if (!table) {
        script().reportError("#mg_match3Properties.table je nepostojeci element", nullptr, 0);
        return;
    }

    const ZValue *columnsValue = properties.number("cols");
    const ZValue *rowsValue = properties.number("rows");
    // Kept in 64 bits until the range check, so a huge number is refused rather than wrapped into
    // a valid size. Fractions are cut off: 8.9 columns are 8.
    const int64_t columns = columnsValue ? truncated(columnsValue->number) : 10;
    const int64_t rows = rowsValue ? truncated(rowsValue->number) : 10;
    // A board without cells, or too large to be one, is a wrong value: no board.
    if (columns < 1 || rows < 1 || columns > kMaxSide || rows > kMaxSide) return;

    frame = TableFrame{};
    frame.element = table;
    frame.baseWidth = table->transform().baseWidth();
    frame.baseHeight = table->transform().baseHeight();
    frame.elementX = table->cells().x().numberOr0();
    frame.elementY = table->cells().y().numberOr0();
    // The element's position is its centre: x 200 with a base width of 160 gives a left edge of
    // 120, before any scale.
    frame.left = frame.elementX - frame.baseWidth / 2.0f;
    frame.top = frame.elementY - frame.baseHeight / 2.0f;
    frame.scaleX = numberOr(table->cells().sx(), 1.0f);
    frame.scaleY = numberOr(table->cells().sy(), 1.0f);
    frame.angle = table->cells().angle().numberOr0();

    // The pointer to the property's value is kept, not a copy of the number. Without the property
    // the earlier pointer stays.
    if (const ZValue *hint = properties.number("hintTime")) hintTimeCell = hint;
    if (const ZValue *moving = properties.find("movingSpeed")) movingSpeedCell = moving;

    // Must come before the build, since selection and board effects still point into the old
    // board.
    forgetFigures();
    board.build(frame, int(columns), int(rows));

    const ZScriptArray *figures = properties.array("figures");
    if (figures) {
        // An empty list ends this attempt, while a missing one lets the board go on without new
        // definitions.
        if (figures->count() == 0) return;
        // Full size from the start, so that an index in the settings is also the index here even
        // when entries are skipped.
        board.definitions.assign(size_t(figures->count()), FigureDefinition{});
        for (int i = 0; i < figures->count(); i++) {
            const ZValue *entry = (*figures)[i];
            if (!isFunction(entry)) continue;
            const Properties figure(*entry);
            // An entry that is no function is skipped and keeps its defaults, but a function
            // lacking one of these names stops the whole attempt.
            if (!figure.hasAll({"background", "foreground", "color", "type", "drop_chance"})) {
                char message[96];
                std::snprintf(message, sizeof message, "#mg_match3Properties.figures[%d] je neispravno", i);
                script().reportError(message, nullptr, 0);
                return;
            }
            FigureDefinition &d = board.definitions[size_t(i)];
            auto drawable = [](ZSceneElement *element) { return element && element->renderable() ? element : nullptr; };
            d.background = drawable(elementOf(figure.find("background")));
            d.foreground = drawable(elementOf(figure.find("foreground")));
            const ZValue *colour = figure.number("color");
            const ZValue *type = figure.number("type");
            const ZValue *chance = figure.number("drop_chance");
            d.colour = colour ? unsigned(truncated(colour->number)) : 0u;
            d.type = type ? unsigned(truncated(type->number)) : 0u;
            // Stored in 8 bits, so chances from -128 to 127 are kept as written, without their
            // fraction.
            d.dropChance = chance ? int8_t(truncated(chance->number)) : int8_t(0);
        }
    }

    if (const ZScriptArray *fields = properties.array("fields")) {
        // The list must cover the board exactly, 100 entries for 10 by 10; any other length ends
        // the attempt.
        if (fields->count() != board.columns * board.rows) return;
        for (int k = 0; k < fields->count(); k++) {
            const ZValue *entry = (*fields)[k];
            if (!isFunction(entry)) continue;
            const Properties field(*entry);
            if (!field.hasAll({"figure", "bottom", "top", "type"})) continue;
            // Entries run row by row: with 10 columns, entry 13 is column 3, row 1.
            Cell *cell = board.cell(k % board.columns, k / board.columns);
            if (const ZValue *figure = field.number("figure")) newFigure(int(truncated(figure->number)), cell);
            if (const ZValue *type = field.number("type")) cell->type = int(truncated(type->number));
        }
    }

    // Gives -1 for a missing, non-numeric or out of range index, which the code below takes as
    // "not set". It needs the definitions filled in above.
    auto definitionIndex = [&](const char *name) {
        const ZValue *value = properties.number(name);
        const int64_t index = value ? truncated(value->number) : -1;
        return index >= 0 && index < int64_t(board.definitions.size()) ? int(index) : -1;
    };
    if (const int bolt = definitionIndex("effectThunderbolt"); bolt >= 0) {
        // Belongs to no cell and starts hidden on the top layer.
        if ((thunderboltFigure = newFigure(bolt, nullptr))) {
            thunderboltFigure->layer = topLayer;
            thunderboltFigure->visuals[kBackground].visible = false;
        }
    }
    selectionDefinition = definitionIndex("effectSelection");
    explosionDefinition = definitionIndex("effectExplosion");
    hintSpecialDefinition = definitionIndex("hintSpecial");

    const char *tutorialNames[3] = {"tutorial1", "tutorial2", "tutorial3"};
    for (int t = 0; t < 3; t++) {
        const int index = definitionIndex(tutorialNames[t]);
        Figure *figure = index >= 0 ? newFigure(index, nullptr) : nullptr;
        tutorialFigures[t] = figure;
        if (!figure) continue;
        figure->layer = 2;
        const ZSceneElement *background = board.definitions[size_t(index)].background;
        const float ex = background ? background->cells().x().numberOr0() : 0.0f;
        const float ey = background ? background->cells().y().numberOr0() : 0.0f;
        const float tx = frame.elementX, ty = frame.elementY, sx = frame.scaleX, sy = frame.scaleY;
        // Shifts the position by the gap between the offset from the table's centre and that
        // offset scaled. With ex 300, tx 200 and scale 0.5 the offset 100 becomes 50, so x is 300
        // + 50 = 350; at scale 1 it stays 300.
        figure->x = ex - (sx * (ex - tx) - (ex - tx));
        figure->y = ey - (sy * (ey - ty) - (ey - ty));
        // A table of scale 0 is drawn at no size: its figures keep theirs.
        if (sx != 0.0f) figure->width /= sx;
        if (sy != 0.0f) figure->height /= sy;
        screenRect(*figure);
        Visual &visual = figure->visuals[kBackground];
        visualFrame(visual);
        // Only the first is shown at the start; refill reveals the next one when it drops the one
        // before.
        visual.visible = t == 0;
    }

    // Last, when definitions and fields are complete; setting created then hands the following
    // ticks over to play.
    board.buildDropTable();
    created = true;
}

// Drops the scene's pointers to figures without freeing the figures themselves. A new pointer to a
// figure kept across a rebuild has to be cleared here as well.
void VyScenesMatch3::forgetFigures() {
    pressed = selected = partner = hovered = nullptr;
    thunderboltFigure = nullptr;
    for (Figure *&figure : tutorialFigures) figure = nullptr;
    // Effects of the old board point at its figures and cells.
    boardEffects.clear();
    runningShake = nullptr;
}
