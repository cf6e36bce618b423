/*
 * Turns the value texts of an inventory configuration into typed entries and builds the file paths
 * that go with them. Reading passes each non-null value to the line step, which classifies it by
 * its colon, its state suffix and the caller's close-up check, then appends to the entry vector or
 * merges into it. No state is kept besides that vector, so line order decides both the order of
 * the entries and which line gives a plus item its variable.
 */
#include "engine/gameplay/VyInventoryList.h"

#include "engine/core/base/VyConfiguration.h"
#include "framework/system/KLog.h"

#include <cstring>

namespace {

std::string cut(std::string text, size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

VyInventoryListEntry *findEntry(std::vector<VyInventoryListEntry> &entries, const std::string &name) {
    for (VyInventoryListEntry &entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

std::string VyInventoryList::listPath(const std::string &folder, const std::string &inventoryFolder) {
    return cut("data/" + folder + "/" + inventoryFolder + "inventory.cfg", kMaxPathLength);
}

std::string VyInventoryList::closeUpPath(const std::string &folder, const std::string &inventoryFolder,
                                         const std::string &name, bool binary) {
    return "data/" + folder + "/" + inventoryFolder + name + "/" + name + (binary ? ".sceneb" : ".scene");
}

int VyInventoryList::stateSuffix(const std::string &name) {
    // For "lamp_s07" the last '_' is at 4 and the size is 8, so the length test passes and 10 * 0
    // + 7 gives 7; "lamp_s7" is one character short and gives -1.
    const size_t bar = name.rfind('_');
    if (bar == std::string::npos || name.size() - bar != 4 || name[bar + 1] != 's') return -1;
    const char tens = name[bar + 2], units = name[bar + 3];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
    return 10 * (tens - '0') + (units - '0');
}

void VyInventoryList::addLine(const char *text, const CloseUpCheck &closeUpReadable,
                              std::vector<VyInventoryListEntry> &entries) {
    if (!text || text[0] == ';') return;
    // Looking one character past the limit is enough to tell an overlong line from one of exactly
    // kMaxLineLength.
    std::string line(text, strnlen(text, kMaxLineLength + 1));
    if (line.size() > kMaxLineLength) {
        line.resize(kMaxLineLength);
        KLog::error("Inventory", "list line '%s...' is longer than %d characters and was cut", line.c_str(),
                    int(kMaxLineLength));
    }

    VyInventoryListEntry entry;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        // The compare runs from the first ':' to the end of the line, so "box:group" is a group
        // while "box:group2" is an aparatus.
        entry.kind = line.compare(colon, std::string::npos, ":group") == 0 ? VyInventoryItemKind::Group
                                                                           : VyInventoryItemKind::Aparatus;
        entry.name = line.substr(0, colon);
        entry.variable = cut("#^" + entry.name, kMaxVariableLength);
        entries.push_back(std::move(entry));
        return;
    }

    const int state = stateSuffix(line);
    const std::string name = state >= 0 ? line.substr(0, line.size() - 4) : line;
    if (closeUpReadable && closeUpReadable(name)) {
        // One plus item gathers the states of all its lines; its variable is the first line's.
        if (VyInventoryListEntry *existing = findEntry(entries, name)) {
            // A repeat without a suffix changes nothing, and a name already listed as another kind
            // is left as it was.
            if (existing->kind == VyInventoryItemKind::Plus && state >= 0) existing->states.push_back(state);
            return;
        }
        entry.kind = VyInventoryItemKind::Plus;
        entry.name = name;
        if (state >= 0) entry.states.push_back(state);
    } else {
        entry.kind = VyInventoryItemKind::Plain;
        entry.name = line;
    }
    entry.variable = cut("#^" + line, kMaxVariableLength);
    entries.push_back(std::move(entry));
}

std::vector<VyInventoryListEntry> VyInventoryList::read(const VyConfiguration &list,
                                                        const CloseUpCheck &closeUpReadable) {
    std::vector<VyInventoryListEntry> entries;
    for (const VyConfigurationValue *value : list.values())
        if (value) addLine(value->value(), closeUpReadable, entries);
    return entries;
}
