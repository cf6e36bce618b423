// libFuzzer target for inventory lists: the input is read as a content's inventory.cfg, each line
// sorted into its item, with close-up scenes for every other name.

#include "engine/core/base/VyConfiguration.h"
#include "engine/gameplay/VyInventoryList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    fuzzing::writeInput(data, size, "fuzz/inventory.cfg");
    VyConfiguration list("fuzz/inventory.cfg");
    list.load();
    size_t names = 0;
    auto closeUps = [](const std::string &name) { return name.size() % 2 == 0; };
    for (const VyInventoryListEntry &entry : VyInventoryList::read(list, closeUps))
        names += entry.name.size() + entry.variable.size() + entry.states.size();
    list.unload();
    return names == size_t(-1);
}
