// The bubble-shooter scene: its life cycle, settings and natives, the set-up of the grid, the
// preset layouts, the first and the new rows, the gun's magazine and the drawing of the bubbles.

#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZMath.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/shooter/VyShooterSupport.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KLog.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Null when the script belongs to another kind of scene; the natives then do nothing.
VySceneBubbleShooter *shooterOf(VySceneScript &script) { return dynamic_cast<VySceneBubbleShooter *>(script.scene()); }

void nativeReset(VySceneScript &script, int) {
    if (VySceneBubbleShooter *scene = shooterOf(script)) scene->requestReset();
}

void nativeEffectReset(VySceneScript &script, int) {
    // Before set-up there is no field to clear.
    if (VySceneBubbleShooter *scene = shooterOf(script); scene && scene->ready) scene->startClearing();
}

void nativeSwitchBubble(VySceneScript &script, int) {
    if (VySceneBubbleShooter *scene = shooterOf(script)) scene->swapBubbles();
}

void nativeNewRow(VySceneScript &script, int) {
    if (VySceneBubbleShooter *scene = shooterOf(script); scene && scene->ready) scene->newRow();
}

// The drawn size of an element: its quad's, else its picture's at its scale.
float drawnWidth(const ZSceneElement &element) {
    const float w = element.quad().width.numberOr0();
    return w > 0.0f ? w
                    : element.transform().baseWidth() *
                          (element.cells().sx().isNumber() ? element.cells().sx().number : 1.0f);
}

float drawnHeight(const ZSceneElement &element) {
    const float h = element.quad().height.numberOr0();
    return h > 0.0f ? h
                    : element.transform().baseHeight() *
                          (element.cells().sy().isNumber() ? element.cells().sy().number : 1.0f);
}

}  // namespace

// The flags are read from the template once, when the bubble is made. Bomb and cannonball values
// are not kept here but looked up through kind when needed.
VyBubble::VyBubble(VyScene &scene, ZSceneElement *templateElement, int bubbleKind)
    : figure(makeFigure(scene, templateElement)), kind(bubbleKind), god(customNumber(templateElement, "god") != 0.0f),
      nodrop(customNumber(templateElement, "nodrop") != 0.0f),
      nosticky(customNumber(templateElement, "nosticky") != 0.0f),
      square(customNumber(templateElement, "square") != 0.0f) {}

VySceneBubbleShooter::VySceneBubbleShooter(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {
    reset();
}

VySceneBubbleShooter::~VySceneBubbleShooter() { clean(); }

// Frees the bubbles before the grid whose cells they point to. It leaves the scene unusable until
// reset() has put the counters and settings back.
void VySceneBubbleShooter::clean() {
    bullet.reset();
    field.clear();
    bursting.clear();
    dropping.clear();
    grid.clear();
    layouts.clear();
}

// Puts the scene back to the state before set-up. With ready false, tickStep() runs setUp() again,
// which finds the elements and fills a new field.
void VySceneBubbleShooter::reset() {
    ready = layoutsLoaded = clearing = false;
    busy = resetAt = shots = cooldown = rowCounter = layoutCursor = 0;
    specialPosition = -1;
    bullet.reset();
    grid.clear();
    templates.clear();
    gun = place0 = place1 = table = nullptr;
    m_burstCountdown = 0;
    readSettings();
    bindNatives();
    layouts.clear();
    const VyConfiguration *configuration = content().gameConfiguration();
    const VyConfigurationValue *modifier =
        configuration ? configuration->findValue("bubbleshooter.ios.disabled_row_modifier") : nullptr;
    // Moves the lose line in setUp(); without the configuration value it stays where it is.
    m_disabledRowModifier = modifier ? truncateToRange(modifier->number, -kMaxRowModifier, kMaxRowModifier) : 0;
}

// Null when no layout is chosen or the chosen index holds none; setUp() and fillNewRow() then both
// use random bubbles.
const VyBubbleLayout *VySceneBubbleShooter::presetLayout() const {
    const float combination = setting(m_settings.combination, -1.0f);
    return combination >= 0.0f ? layouts.find(truncateToInt(combination)) : nullptr;
}

void VySceneBubbleShooter::requestReset() {
    // A script can ask for this from an event raised in the middle of a tick, while the play code
    // still holds references to bubbles. The request then waits for the end of tickStep().
    if (m_inUpdate) {
        m_resetPending = true;
        return;
    }
    clean();
    reset();
    raiseEvent(*this, "onReset", {});
}

void VySceneBubbleShooter::readSettings() {
    Settings &s = m_settings;
    // Keeps pointers to the variables' cells rather than their numbers, so setting() reads the
    // number anew at each use.
    readShooterSettings(*this, VyUnsetSetting::NoneOrZero,
                        {{&s.bulletSpeed, "#_bullet_speed", 20.0f},
                         {&s.dropSpeed, "#_drop_speed", 20.0f},
                         {&s.stickyCeiling, "#_sticky_ceiling", 0.0f},
                         {&s.newBubblesAfter, "#_new_bubbles_after", 5.0f},
                         {&s.randomRows, "#e_start_with_random_rows", 3.0f},
                         {&s.specialChance, "#e_special_chance", 2.0f},
                         {&s.specialRow, "#e_special_row", 1.0f},
                         {&s.special, "#e_special", 0.0f},
                         {&s.combination, "#_combination"},
                         {&s.table, "#_table"},
                         {&s.destroyingElement, "#_destroying_element"},
                         {&s.minimumRows, "#_minimum_rows"},
                         {&s.enable, "#bubbleshooter_enable"},
                         {&s.gunEnable, "#bubbleshooter_gun_enable"}});
}

float VySceneBubbleShooter::setting(const ZValue *cell, float fallback) const {
    return cell && cell->isNumber() ? cell->number : fallback;
}

void VySceneBubbleShooter::bindNatives() {
    const std::pair<const char *, VyScriptFunction::NativeHandler> natives[] = {
        {"bubbleshooter_reset", nativeReset},
        {"bubbleshooter_effect_reset", nativeEffectReset},
        {"e_switch_bubble", nativeSwitchBubble},
        {"change_bubble_in_gun", nativeSwitchBubble},
        {"e_new_row", nativeNewRow},
    };
    for (const auto &[name, handler] : natives) bindNative(*this, name, handler);
}

void VySceneBubbleShooter::raiseBubbleEvent(const char *event, const VyBubble &bubble) {
    raiseEvent(*this, event, {static_cast<float>(bubble.kind), bubble.x(), bubble.y()});
}

void VySceneBubbleShooter::loadLayouts() {
    // Set before the attempt: setUp() may run every tick until it succeeds, and a missing script
    // file should not be opened each time.
    layoutsLoaded = true;
    if (!identity().folder || !identity().localName) return;
    const std::string path = std::string(identity().folder) + "/" + identity().localName + ".script";
    VyResourceFile file;
    if (file.readFile(path.c_str())) layouts.parse(file.data, path.c_str());
}

void VySceneBubbleShooter::hangRenderDrawer() {
    // Made once and kept over a reset; if no drawer comes back, the next setUp() tries again.
    if (!m_renderDrawer) m_renderDrawer = drawInPlaceOf(*this, "render", [this](float alpha) { drawBubbles(alpha); });
    if (m_renderDrawer) renderElement = m_renderDrawer->element();
}

VyPoint VySceneBubbleShooter::placeCentre() const {
    if (!place0) return {};
    return {place0->quad().x.numberOr0(), place0->quad().y.numberOr0()};
}

// Called each tick until it returns true. No bubble is placed before the last return of false, so
// a repeated attempt cannot fill the field twice.
bool VySceneBubbleShooter::setUp() {
    if (!layoutsLoaded) loadLayouts();
    hangRenderDrawer();
    gun = findElement("gun");
    place0 = findElement("place_00");
    place1 = findElement("place_01");
    if (place0) place0->setVisible(true);
    if (place1) place1->setVisible(true);
    templates.clear();
    if (const ZScriptArray *all = arrayOf(*variable("$bubble"))) {
        // Accepts a plain list of elements as well as one wrapped in another array: [[a, b]] and
        // [a, b] both give a and b.
        const ZScriptArray *inner = !all->isEmpty() && (*all)[0] ? arrayOf(*(*all)[0]) : nullptr;
        for (const ZValue *cell : inner ? *inner : *all)
            if (ZSceneElement *element = elementIn(cell)) templates.push_back(element);
    }
    table = elementIn(m_settings.table);
    if (!renderElement || !gun || !place0 || !place1 || !table || templates.empty()) return false;

    const float w = drawnWidth(*table), h = drawnHeight(*table);
    const float d = drawnWidth(*templates[0]);
    // The table's position is its centre, hence the halves, and the first template's width sets
    // the diameter for the whole field.
    if (!grid.build(table->cells().x().numberOr0() - w * 0.5f, table->cells().y().numberOr0() - h * 0.5f, w, h, d)) {
        if (!m_sizeWarned) {
            // Warns once, since the same failure would come back each tick.
            m_sizeWarned = true;
            KLog::warning("Bubble shooter", "no field of bubbles %.1f wide fits the table of %.1f x %.1f", d, w, h);
        }
        return false;
    }
    const float loseY = place0->cells().y().numberOr0() + gun->cells().y().numberOr0();
    // Past the last cell, so if none lies below the line, no cell can end the game before the
    // modifier is applied.
    loseIndex = static_cast<int>(grid.cells().size());
    for (size_t i = 0; i < grid.cells().size(); i++) {
        if (grid.cells()[i]->y > loseY) {
            loseIndex = static_cast<int>(i);
            break;
        }
    }
    // A positive modifier ends the game sooner: 8 turns a first losing cell of 80 into 72.
    loseIndex -= m_disabledRowModifier;

    const VyBubbleLayout *layout = presetLayout();
    if (layout) {
        // A preset smaller than the grid in either direction is not used for the first fill, and
        // the field starts empty.
        if (layout->rows >= grid.rows && layout->columns >= grid.columns) {
            // Whole-number division: 30 rows give 20, so layout row 20 fills the top row of the
            // grid and rows 21, 22 and so on those below. Rows pushed in later continue with 19,
            // 18 and upwards.
            layoutCursor = layout->rows / 3 * 2;
            const int count = static_cast<int>(templates.size());
            // The first fill gives the outside cells their bubbles too; only a pushed-in row leaves one empty.
            for (const auto &cell : grid.cells()) {
                const int kind = layout->entry(cell->column, layoutCursor + cell->row);
                if (kind >= 0 && kind < count) putBubble(*cell, kind);
            }
        }
    } else {
        randomRows(truncateToInt(setting(m_settings.randomRows)));
    }

    // The first two bubbles of the gun: a kind marked "gunshot_disable" is drawn again until
    // another one comes (when every kind is marked, the first is loaded without a draw).
    const int count = static_cast<int>(templates.size());
    auto loadable = [this](int kind) {
        return customNumber(templates[static_cast<size_t>(kind)], "gunshot_disable") == 0.0f;
    };
    bool anyLoadable = false;
    for (int i = 0; i < count; i++) anyLoadable = anyLoadable || loadable(i);
    auto draw = [&] {
        if (!anyLoadable) return 0;
        for (;;)
            if (const int kind = randomBelow(count); loadable(kind)) return kind;
    };
    // Both draws are independent, so the gun can start with the same kind twice.
    currentIndex = draw();
    showKind(*this, *place0, templates[static_cast<size_t>(currentIndex)]);
    nextIndex = draw();
    showKind(*this, *place1, templates[static_cast<size_t>(nextIndex)]);
    ready = true;
    // Contact closer than this makes a shot land, as fly() tests it.
    collisionDistance = 0.75f * grid.diameter;
    return true;
}

// Links cell and bubble both ways. The caller must pass a free cell and a kind within templates,
// as neither is checked.
VyBubble &VySceneBubbleShooter::putBubble(VyBubbleCell &cell, int kind) {
    auto bubble = std::make_unique<VyBubble>(*this, templates[static_cast<size_t>(kind)], kind);
    bubble->moveTo(cell.x, cell.y);
    bubble->cell = &cell;
    cell.bubble = bubble.get();
    field.push_back(std::move(bubble));
    return *field.back();
}

// Draws a kind without cannonball, bomb, god or square marks; nodrop and nosticky kinds do count
// as plain. The result is -1 when there is none, which callers take as an empty cell and which
// keeps the draw from looping for ever.
int VySceneBubbleShooter::randomPlainKind() {
    const int count = static_cast<int>(templates.size());
    auto plain = [this](int kind) {
        ZSceneElement *t = templates[static_cast<size_t>(kind)];
        return customNumber(t, "cannonball") == 0.0f && customNumber(t, "bomb") == 0.0f &&
               customNumber(t, "god") == 0.0f && customNumber(t, "square") == 0.0f;
    };
    bool anyPlain = false;
    for (int i = 0; i < count; i++) anyPlain = anyPlain || plain(i);
    if (!anyPlain) return -1;
    // Kinds are drawn until a plain one comes.
    for (;;)
        if (const int kind = randomBelow(count); plain(kind)) return kind;
}

// Must be called for the columns of a row from left to right, with the same spacing variable,
// because a special bubble is planned at one column and placed at that one or a later one.
int VySceneBubbleShooter::randomRowKind(int column, int &spacing) {
    int every = truncateToInt(setting(m_settings.specialRow));
    if (every == 0) every = 1;
    const bool specialRow = rowCounter % every == 0;
    // A new place is planned only in every n-th row, while none is pending and beyond the stretch
    // of the last one; the first chance is at column 2.
    if (specialPosition < 0 && specialRow && column > spacing + 1) {
        float chance = setting(m_settings.specialChance);
        if (chance <= 0.0f) chance = 2.0f;
        // With 12 columns and a chance of 2 this is (8 - 1) / 2 = 3.5, a gap of 3. At column 2 a
        // place from 2 to 4 is picked and spacing becomes 5, so the next pick comes at column 7,
        // for 7 to 9.
        const float e = std::max(((grid.columns - 4) - (chance - 1.0f)) / chance, 1.0f);
        // Any gap wider than the field is as good as none (and keeps the sums in range).
        const int gap = truncateToRange(e, 1, kMaxRowModifier);
        spacing = column + gap;
        specialPosition = randomBelow(gap) + column;
    }
    if (column == specialPosition && column != 0) {
        specialPosition = -1;
        const int special = truncateToInt(setting(m_settings.special));
        // An index outside the templates falls through to a plain kind.
        if (special >= 0 && special < static_cast<int>(templates.size())) return special;
    }
    return randomPlainKind();
}

void VySceneBubbleShooter::randomRows(int count) {
    for (int row = 0; row < count && row < grid.rows; row++) {
        rowCounter++;
        // Drops a place still pending from the row before, so each row is planned by itself.
        specialPosition = -1;
        int spacing = 0;
        for (int column = 0; column < grid.columns; column++) {
            VyBubbleCell *cell = grid.at(row, column);
            const int kind = randomRowKind(column, spacing);
            if (kind >= 0) putBubble(*cell, kind);
        }
    }
}

void VySceneBubbleShooter::fillNewRow(const std::vector<VyBubbleCell *> &row) {
    const VyBubbleLayout *layout = presetLayout();
    if (layout) {
        // Walks up the layout and starts over from its lowest filled row: with entries in rows 3
        // to 29, row 3 is followed by 29.
        if (--layoutCursor < layout->minRow) layoutCursor = layout->maxRow;
        const int count = static_cast<int>(templates.size());
        for (VyBubbleCell *cell : row) {
            const int kind = layout->entry(cell->column, layoutCursor);
            if (!cell->outside && kind >= 0 && kind < count) putBubble(*cell, kind);
        }
        return;
    }
    rowCounter++;
    specialPosition = -1;
    int spacing = 0;
    for (VyBubbleCell *cell : row) {
        // Asked for outside cells too, so that a special place planned there is used up; otherwise
        // it would stay pending and block others in this row.
        const int kind = randomRowKind(cell->column, spacing);
        if (kind >= 0 && !cell->outside) putBubble(*cell, kind);
    }
}

// Pushes the field down by a row and fills the free one at the top.
void VySceneBubbleShooter::newRow() {
    if (busy != 0 || clearing || !ready) return;
    // Only after the guard, so a refused row leaves the count standing and is asked for again.
    shots = 0;
    raiseEvent(*this, "onNewRow", {});
    // A bubble still in the bottom row (beyond the lose line) cannot stay where the new row goes.
    for (int column = 0; column < grid.columns; column++) {
        VyBubbleCell *cell = grid.at(grid.rows - 1, column);
        if (cell && cell->bubble) dropping.push_back(takeFromField(*cell->bubble));
    }
    const std::vector<VyBubbleCell *> row = grid.pushRow();
    // The bubbles keep positions of their own, so they have to follow their cells after the push.
    for (const auto &cell : grid.cells())
        if (cell->bubble) cell->bubble->moveTo(cell->x, cell->y);
    fillNewRow(row);
    // The new row can have gaps, and bubbles beneath them may have lost their hold.
    dropCheck();
}

// Tests the row with index minimum, counted from 0: a setting of 4 wants a bubble in the fifth
// row. It adds one row a call, so a short field is filled up over several ticks.
void VySceneBubbleShooter::keepMinimumRows() {
    const int minimum = truncateToInt(setting(m_settings.minimumRows));
    if (minimum <= 0 || minimum >= grid.rows) return;
    for (int column = 0; column < grid.columns; column++)
        if (grid.at(minimum, column)->bubble) return;
    newRow();
}

std::vector<float> VySceneBubbleShooter::gunWeights() {
    // A kind with a "chance" keeps it; a kind without one that may not be loaded, is the next
    // bubble already or is not on the field gets none; the others share what is left.
    const size_t count = templates.size();
    // Suppose kind 0 has a chance of 40, kind 1 is next already, and kinds 2 and 3 are on the
    // field. The fixed sum is 40, the other two share 60, and the weights are 40, 0, 30 and 30.
    std::vector<float> weight(count, 0.0f);
    std::vector<bool> fixed(count, false);
    float fixedSum = 0.0f;
    size_t fixedCount = 0;
    for (size_t i = 0; i < count; i++) {
        ZSceneElement *t = templates[i];
        const float chance = customNumber(t, "chance");
        const bool present = std::any_of(field.begin(), field.end(),
                                         [i](const auto &bubble) { return bubble->kind == static_cast<int>(i); });
        if (chance > 0.0f) weight[i] = chance;
        fixed[i] =
            chance > 0.0f || customNumber(t, "gunshot_disable") != 0.0f || static_cast<int>(i) == nextIndex || !present;
        if (fixed[i]) {
            fixedSum += weight[i];
            fixedCount++;
        }
    }
    float scale = 1.0f;
    if (fixedSum > 100.0f) {
        // Chances above 100 in total are scaled down: 150 and 50 become 75 and 25, and nothing is
        // left to share.
        scale = fixedSum / 100.0f;
        fixedSum = 100.0f;
    }
    // The test avoids dividing by zero when every kind is fixed.
    const float share = count > fixedCount ? (100.0f - fixedSum) / static_cast<float>(count - fixedCount) : 0.0f;
    for (size_t i = 0; i < count; i++) weight[i] = (fixed[i] ? weight[i] : std::max(share, 0.0f)) / scale;
    return weight;
}

void VySceneBubbleShooter::loadGun() {
    // A visible place means that the gun still holds a bubble, so extra calls do no harm.
    if (!ready || !place0 || place0->isVisible()) return;
    // Weighed before the magazine moves on, so the bubble about to enter the gun gets no share as
    // its own successor.
    const std::vector<float> weight = gunWeights();
    const int roll = randomBelow(100);
    // Stays at kind 0 when the weights do not reach the roll, for example when the one kind left
    // on the field is already next.
    int chosen = 0;
    float sum = 0.0f;
    for (size_t i = 0; i < weight.size(); i++) {
        sum += weight[i];
        // The first running sum above the roll wins. With weights 40, 0, 30 and 30 a roll of 39
        // picks kind 0 and a roll of 40 picks kind 2.
        if (sum > static_cast<float>(roll)) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    currentIndex = nextIndex;
    showKind(*this, *place0, templates[static_cast<size_t>(currentIndex)]);
    nextIndex = chosen;
    showKind(*this, *place1, templates[static_cast<size_t>(nextIndex)]);
    place0->setVisible(true);
    const VyPoint at = placeCentre();
    raiseEvent(*this, "onGunAddFigure", {static_cast<float>(currentIndex), at.x, at.y});
}

void VySceneBubbleShooter::swapBubbles() {
    // While a shot flies the place is hidden, waiting for loadGun() to move the next bubble up.
    if (!ready || bullet) return;
    // Both places are shown from the old indices, so the swap has to come after them.
    showKind(*this, *place0, templates[static_cast<size_t>(nextIndex)]);
    showKind(*this, *place1, templates[static_cast<size_t>(currentIndex)]);
    std::swap(currentIndex, nextIndex);
    raiseEvent(*this, "onGunChangeFigure", {});
}

// Stands in for the render element's own drawing. Later lists cover earlier ones, with the shot on
// top.
void VySceneBubbleShooter::drawBubbles(float alpha) {
    for (const auto &list : {&field, &bursting, &dropping})
        for (const auto &bubble : *list) bubble->figure->draw(alpha);
    if (bullet) bullet->figure->draw(alpha);
    if (VyEngine *host = engine()) host->unbindTexture();
}

// One tick. Until set-up succeeds nothing else runs, and play starts in the tick after it. The
// shot flies before the falling and bursting lists are updated, so bubbles it has just released
// already move in this tick.
void VySceneBubbleShooter::tickStep() {
    m_inUpdate = true;
    if (lifecycle().updateCounter() >= 2) {
        if (!ready) setUp();
        else if (!isZero(m_settings.enable)) {
            // Before fire(), so that a click uses this tick's pointer.
            aim();
            if (const VySceneHost *sceneHost = host(); sceneHost && sceneHost->input().buttonPressed[1]) swapBubbles();
            fly();
            updateDropping();
            updateBursting();
            keepMinimumRows();
            if (bullet) bullet->figure->update();
            for (const auto &list : {&field, &bursting, &dropping})
                for (const auto &bubble : *list) bubble->figure->update();
            // The order matters: after a reset the gun and the templates are gone, and the true
            // result skips firing.
            if (!checkGameOver() && !isZero(m_settings.gunEnable)) {
                if (VySceneHost *sceneHost = host(); sceneHost && sceneHost->clickedThisTick()) fire();
                // Counted only while the gun is enabled, so disabling it also stops the pause.
                // Values below zero do no harm, as fire() tests for more than zero.
                cooldown--;
            }
        }
    }
    // Cleared before the pending reset is carried out, or requestReset() would merely postpone it
    // again.
    m_inUpdate = false;
    if (m_resetPending) {
        m_resetPending = false;
        requestReset();
    }
}
