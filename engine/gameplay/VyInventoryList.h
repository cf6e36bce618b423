#pragma once
// The inventory list of a content ("data/<folder>/<inventory folder>inventory.cfg"): one item a
// line, the line's form picking the item's kind.
//
//   ";..."          nothing
//   "name:group"    a group item named name
//   "name:other"    an aparatus item named name (the text before the first ':')
//   "name[_sNN]"    a plus item named name when its close-up scene file is readable; the suffix
//                   ('_', 's', two digits, from the last '_') gives a state number NN
//   anything else   a plain item named with the whole line
//
// Every item is bound to the root scene variable "#^" + the line up to its ':' (a state suffix
// included). Several lines of one plus item (lamp_s01, lamp_s02) make one entry that collects
// their states and keeps the variable of its first line.
//
// The reader only classifies: it creates no items and reads no scene. Plain functions and
// values; any thread.

#include <functional>
#include <string>
#include <vector>

class VyConfiguration;

enum class VyInventoryItemKind { Plain, Plus, Aparatus, Group };

struct VyInventoryListEntry {
    VyInventoryItemKind kind = VyInventoryItemKind::Plain;
    std::string name;
    std::string variable;     // "#^..." cut to kMaxVariableLength characters
    std::vector<int> states;  // of a plus item, one per line with a state suffix, in file order
};

class VyInventoryList {
public:
    static constexpr size_t kMaxPathLength = 259;
    static constexpr size_t kMaxLineLength = 263;
    static constexpr size_t kMaxVariableLength = 98;

    // Whether the close-up scene file of an item name can be read whole.
    using CloseUpCheck = std::function<bool(const std::string &name)>;

    // "data/<folder>/<inventory folder>inventory.cfg", cut to kMaxPathLength characters.
    static std::string listPath(const std::string &folder, const std::string &inventoryFolder);
    // The close-up scene file of an item: "data/<folder>/<inventory folder><name>/<name>.sceneb"
    // (binary) or ".scene".
    static std::string closeUpPath(const std::string &folder, const std::string &inventoryFolder,
                                   const std::string &name, bool binary);
    // The state number of a name ending in '_', 's' and two digits from its last '_', else -1.
    static int stateSuffix(const std::string &name);

    // Adds the item a line makes to entries (merging the states of a plus item already listed).
    // Lines longer than kMaxLineLength are cut, with a log line.
    static void addLine(const char *line, const CloseUpCheck &closeUpReadable,
                        std::vector<VyInventoryListEntry> &entries);
    // Every value text of a configuration, in file order.
    static std::vector<VyInventoryListEntry> read(const VyConfiguration &list, const CloseUpCheck &closeUpReadable);
};
