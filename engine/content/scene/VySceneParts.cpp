// What a scene is made of, the lookups in it and the order its elements update in.

#include "engine/content/scene/VySceneParts.h"

#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/element/ZSceneElementProperty.h"
#include "engine/core/base/ZStringTable.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

VySceneParts::VySceneParts(VyScene &scene) {
    m_groups.setGrowStep(10);
    m_tracks.setGrowStep(10);
    m_updateOrder.setGrowStep(10);
    m_rootGroup.init(&scene, "*");
    m_rootGroup.m_elements.setGrowStep(50);
}

namespace {

// An element's parent as an index into the element list, or one of these.
constexpr int kNoParent = -1, kPlacedParentOutside = -2, kUnplacedParentOutside = -3;

// The order is that of repeated passes over the list: first the elements without a parent, then
// pass after pass the elements whose parent is already placed, each pass in list order, until a
// pass places none; the members of parent cycles (and their descendants) go last, in list order.
// An element's pass follows from its parent's: the parent's own pass when the parent comes
// earlier in the list, for then that pass places the parent first, else the pass after it (the
// elements placed before the passes count as pass 0, so their children are placed in pass 1).
// Each element's pass is found once, so a deep parent chain costs no more than a flat one.
void orderByParentIndices(const ZArray<ZSceneElement *, 0> &list, const std::vector<int> &parentAt,
                          ZArray<ZSceneElement *, 0> &updateOrder) {
    constexpr int kUnknown = -1, kVisiting = -2, kNever = -3;
    const int count = list.count();
    std::vector<int> pass(size_t(count), kUnknown);
    auto passFromParent = [&](int i) {
        const int parent = parentAt[size_t(i)];
        if (parent == kNoParent) return 0;
        if (parent == kPlacedParentOutside) return 1;
        if (parent == kUnplacedParentOutside) return kNever;
        const int parentPass = pass[size_t(parent)];
        if (parentPass == kNever) return kNever;
        if (parentPass == 0) return 1;
        return parent < i ? parentPass : parentPass + 1;
    };
    std::vector<int> chain;
    int lastPass = 0;
    for (int start = 0; start < count; start++) {
        // Up the parents to one whose pass is known (or to a cycle), then back down.
        for (int i = start; i >= 0 && pass[size_t(i)] == kUnknown; i = parentAt[size_t(i)]) {
            pass[size_t(i)] = kVisiting;
            chain.push_back(i);
        }
        const bool cycle = !chain.empty() && parentAt[size_t(chain.back())] >= 0 &&
                           pass[size_t(parentAt[size_t(chain.back())])] == kVisiting;
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            pass[size_t(*at)] = cycle ? kNever : passFromParent(*at);
            lastPass = std::max(lastPass, pass[size_t(*at)]);
        }
        chain.clear();
    }

    // Elements by pass, each pass in list order; the never placed after the last.
    std::vector<int> firstOfPass(size_t(lastPass) + 3, 0);
    auto slotOf = [lastPass](int p) { return p == kNever ? lastPass + 1 : p; };
    for (int i = 0; i < count; i++) firstOfPass[size_t(slotOf(pass[size_t(i)])) + 1]++;
    for (size_t p = 1; p < firstOfPass.size(); p++) firstOfPass[p] += firstOfPass[p - 1];
    std::vector<ZSceneElement *> ordered(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) ordered[size_t(firstOfPass[size_t(slotOf(pass[size_t(i)]))]++)] = list[i];

    updateOrder.clear();
    for (ZSceneElement *element : ordered) {
        updateOrder.append(element);
        element->bookkeeping().setPlacedInUpdateOrder(true);
    }
}

// The list index of the first element of each name, keyed by the interned name's address in an
// open-addressed table of at least twice as many slots as elements: a lookup probes a few
// neighbouring slots of one array instead of following a node per entry.
class FirstElementOfName {
public:
    explicit FirstElementOfName(const ZArray<ZSceneElement *, 0> &list) {
        int bits = 4;
        while ((size_t(1) << bits) < size_t(list.count()) * 2) bits++;
        m_slots.assign(size_t(1) << bits, Slot{});
        m_mask = (size_t(1) << bits) - 1;
        m_shift = 64 - bits;
        for (int i = 0; i < list.count(); i++) {
            const char *name = list[i]->name();
            if (!name) continue;
            Slot &slot = m_slots[find(name)];
            if (!slot.name) slot = Slot{name, i};
        }
    }

    // The index of the first element named name, or -1.
    int indexOf(const char *name) const {
        const Slot &slot = m_slots[find(name)];
        return slot.name ? slot.index : -1;
    }

private:
    struct Slot {
        const char *name = nullptr;
        int index = -1;
    };

    // The slot holding name, else the empty slot where it would go.
    size_t find(const char *name) const {
        // The product's top bits, which every bit of the address stirs.
        size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[at].name && m_slots[at].name != name) at = (at + 1) & m_mask;
        return at;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 64;
};

}  // namespace

ZSceneElement *VySceneParts::findElement(const char *elementName) const {
    const char *interned = ZStringTable::instance().find(elementName);
    if (!interned) return nullptr;
    for (ZSceneElement *element : m_rootGroup.m_elements)
        if (element->name() == interned) return element;
    return nullptr;
}

ZSceneGroup *VySceneParts::findGroup(const char *groupName) const {
    const char *interned = ZStringTable::instance().find(groupName);
    return interned ? m_groups.find(interned) : nullptr;
}

void VySceneParts::buildUpdateOrder() {
    ZArray<ZSceneElement *, 0> &list = m_rootGroup.m_elements;
    // Names are interned, so the first element of each name is found by its name's address; a
    // scan per parent would make a large scene's load quadratic. A parent name is interned as
    // well (read so, or taken from the parent itself), so it is looked up as it is.
    const FirstElementOfName byName(list);
    std::vector<int> parentAt(size_t(list.count()), kNoParent);
    for (int i = 0; i < list.count(); i++) {
        ZSceneElement *element = list[i];
        element->links().setParent(nullptr);
        if (!element->links().parentName()) continue;
        const int found = byName.indexOf(element->links().parentName());
        if (found < 0 || found == i) continue;
        element->links().setParent(list[found]);
        parentAt[size_t(i)] = found;
    }
    orderByParentIndices(list, parentAt, m_updateOrder);
}

void VySceneParts::orderByParents() {
    ZArray<ZSceneElement *, 0> &list = m_rootGroup.m_elements;
    std::unordered_map<const ZSceneElement *, int> indexOf;
    indexOf.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); i++) indexOf.try_emplace(list[i], i);
    std::vector<int> parentAt(size_t(list.count()), kNoParent);
    for (int i = 0; i < list.count(); i++) {
        const ZSceneElement *parent = list[i]->links().parent();
        if (!parent) continue;
        const auto found = indexOf.find(parent);
        if (found != indexOf.end()) parentAt[size_t(i)] = found->second;
        else
            parentAt[size_t(i)] =
                parent->bookkeeping().placedInUpdateOrder() ? kPlacedParentOutside : kUnplacedParentOutside;
    }
    orderByParentIndices(list, parentAt, m_updateOrder);
}

ZSceneElement *VySceneParts::findFocusedTextInput() const {
    for (ZSceneElement *element : m_updateOrder)
        if (element && element->textInput() && element->textInput()->focused) return element;
    return nullptr;
}

void VySceneParts::appendCopy(ZSceneElement &copy) {
    m_rootGroup.m_elements.append(&copy);
    m_updateOrder.append(&copy);
}

void VySceneParts::removeElement(ZSceneElement *element) {
    ZArray<ZSceneElement *, 0> *lists[] = {&m_rootGroup.m_elements, &m_updateOrder};
    for (ZArray<ZSceneElement *, 0> *list : lists)
        for (int i = list->indexOf(element); i >= 0; i = list->indexOf(element)) list->removeAt(i);
}

void VySceneParts::sortByWorldZ() { m_rootGroup.sortByWorldZ(); }

void VySceneParts::evaluateTracks() {
    for (ZSceneElementProperty *track : m_tracks) track->evaluate();
}

void VySceneParts::forgetAll() {
    m_rootGroup.m_elements.clear();
    m_updateOrder.clear();
    m_groups.clear();
    m_tracks.clear();
}
