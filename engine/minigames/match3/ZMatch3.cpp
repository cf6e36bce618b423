/*
 * Turns the elements of a scene into match-3 boards and runs them. init() collects the boards,
 * loads the level records and pads them to one per board; onContentLoaded() sorts again, then
 * builds and starts each board from the record at its index. The order of calls matters, because
 * onContentLoaded() indexes the records without a check. The script sees the boards through one
 * array value whose cells follow the sorted order.
 */
#include "engine/minigames/match3/ZMatch3.h"

#include "engine/minigames/match3/ZMatch3Names.h"
#include "engine/minigames/match3/ZMatch3Script.h"

#include "engine/core/base/ZStringTable.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRuntime.h"

#include <algorithm>
#include <cstring>

namespace NSMatch3 {

namespace {

float elementValue(ZSceneElement &element, float fallback) {
    const ZNamedValue *value = element.findCustomProperty("value", false);
    return value && value->value.isNumber() ? value->value.number : fallback;
}

}  // namespace

ZMatch3::ZMatch3(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {
    names();
    registerScriptNames(script().runtime());
}

// Members are destroyed in reverse order of declaration, so without this the boards would go last,
// after the level records, the templates and the script value.
ZMatch3::~ZMatch3() { boards.clear(); }

void ZMatch3::init() {
    VyScene::init();
    ZStringTable &strings = ZStringTable::instance();
    selectedFigureElement = findElement(strings.intern("selected_figure"));
    hintFigureElement = findElement(strings.intern("hint_figure"));
    // The bare name lacks the underscore of the prefix tested below, so this element is not added
    // twice.
    if (ZSceneElement *only = findElement(strings.intern("match3")))
        boards.push_back(std::make_unique<ZTable>(*this, *only, templates));
    for (ZSceneElement *element : elements())
        if (element && element->name() && std::strncmp(element->name(), "match3_", 7) == 0)
            boards.push_back(std::make_unique<ZTable>(*this, *element, templates));
    m_boardValues = script().runtime().allocateArray();
    if (m_boardValues) m_tableValue.setObject(m_boardValues, ZValueType::Array);
    takeTemplatesAndOrder();

    levels = loadInfoTables(identity().folder, identity().localName);
    const ZInfoTable *source = nullptr;
    if (levels && !levels->records.empty()) {
        // The last record serves every board beyond the file's own: with two records and four
        // boards, boards 2 and 3 get copies of record 1. The pointer survives the push_back calls
        // below, since growing the vector moves the unique_ptrs and not the tables.
        source = levels->records.back().get();
    } else {
        levels = std::make_unique<ZLevelFile>();
        source = &defaultInfoTable();
    }
    while (levels->records.size() < boards.size()) levels->records.push_back(std::make_unique<ZInfoTable>(*source));
    for (const std::unique_ptr<ZTable> &board : boards) board->init();
}

void ZMatch3::takeTemplatesAndOrder() {
    templates.fill(nullptr);
    for (ZSceneElement *element : elements()) {
        if (!element || !element->name() || std::strncmp(element->name(), "figure_", 7) != 0) continue;
        const float value = elementValue(*element, -1.0f);
        // The range test comes before the cast, so the index fits the array; NaN fails it too. A
        // value of 3.7 fills slot 3, and a later element with the same slot replaces an earlier
        // one.
        if (value >= 0.0f && value < float(ZInfoTable::kKinds)) templates[size_t(value)] = element;
    }
    // Stable, so boards with equal values, or with none and thus 0, keep the order in which init()
    // found them.
    std::stable_sort(boards.begin(), boards.end(), [](const auto &a, const auto &b) {
        return elementValue(a->element, 0.0f) < elementValue(b->element, 0.0f);
    });
    if (!m_boardValues) return;
    for (size_t i = 0; i < boards.size(); i++) {
        // The second run reuses the cells of the first and points them at the boards in their new
        // order, so the script's array gets no duplicates.
        ZValue *cell = int(i) < m_boardValues->count() ? (*m_boardValues)[int(i)] : script().newValues(1);
        if (!cell) break;
        cell->setObject(static_cast<VyScriptFunction *>(boards[i].get()), ZValueType::Function);
        if (int(i) >= m_boardValues->count()) m_boardValues->append(cell);
    }
}

void ZMatch3::onContentLoaded() {
    // The scene's init blocks have run since: the "value"s they gave templates and boards count.
    takeTemplatesAndOrder();
    for (size_t i = 0; i < boards.size(); i++) {
        boards[i]->build(*levels->records[i]);
        boards[i]->start();
    }
}

void ZMatch3::tickStep() {
    // The boards read the tick's input through the scene's host.
    for (const std::unique_ptr<ZTable> &board : boards)
        if (board->element.isVisible()) board->update();
}

ZValue *ZMatch3::getMember(const char *memberName) {
    if (memberName == names().table) return &m_tableValue;
    return VyScene::getMember(memberName);
}

}  // namespace NSMatch3
