#pragma once
// The parts of a game save that the inventory keeps: the HUD message, the items and the bar. The
// inventory implements them and hands them to its content (VyContentInventory::Context); the
// content's saves (VyContentSaves) write and read them in their places of a game save. The
// defaults write an empty HUD message and no items, and read those back into nothing.
//
// Owns nothing. Threads: those of the saves (see VyContentSaves.h).

class VyScriptSaveArchive;

class VyContentSaveParts {
public:
    virtual ~VyContentSaveParts() = default;
    // Showing flag (one byte), length in ticks, fade counter.
    virtual bool serializeHudMessage(VyScriptSaveArchive &archive);
    // Writes the 'I' records (tag, item name, the item's state) and the 'K' records (tag, item
    // name) of the bar.
    virtual bool writeItems(VyScriptSaveArchive &archive) { return true; }
    // Reads one 'I' record after its tag (the whole record, also for an item the content lacks).
    virtual bool readItem(VyScriptSaveArchive &archive) { return false; }
    // One 'K' record: the named item joins the bar (an item the content lacks is skipped).
    virtual void readBarEntry(const char *itemName) {}
    // Every picking flight still in the air lands now (before a save).
    virtual void finishPickings() {}
};
