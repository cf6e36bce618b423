#pragma once
// The draw records (VyDrawCells) of the elements of one content, handed out from slabs in the
// order they are asked for: the elements of a scene, made one after the other, get neighbouring
// records, and a draw walking them reads memory in order.
//
// Owned by the content's script side (VySceneScriptContent, reached as VySceneHost::drawCells);
// its scenes hand it to the producer of their elements, which hands each element its record
// (VyDrawnElement). An element made outside a scene's producer keeps a record of its own. Slabs
// are never given back while the pool lives: a record that was given back is still readable
// memory, so a list that remembers an element's record can check whether it is still that
// element's (VyDrawCells::owner) without a dangling read. The pool outlives every element it
// handed a record to (the content's scenes go before it).
//
// Threads: records are handed out and given back under the pool's lock (scenes are built on the
// content loader's thread and torn down on the main thread); a record's cells belong to the thread
// that owns its element.

#include "engine/objects/VyDrawCells.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class VyDrawCellsPool {
public:
    VyDrawCellsPool() = default;
    VyDrawCellsPool(const VyDrawCellsPool &) = delete;
    VyDrawCellsPool &operator=(const VyDrawCellsPool &) = delete;

    // A record of defaults for owner (running out of memory is fatal, as for any other
    // allocation of an element).
    VyDrawCells *acquire(const void *owner);
    // Gives the record back; it stays readable, owned by no one, until handed out again.
    void release(VyDrawCells *cells);

private:
    static constexpr size_t kSlabRecords = 256;

    // A new slab's records are handed out in address order. The free records are a list of their
    // own rather than a chain through the records: taking one reads no record, so a large scene's
    // load does not wait on a record's memory before it can ask for the next.
    void addSlab();

    std::mutex m_mutex;  // guards m_slabs and m_free
    std::vector<std::unique_ptr<VyDrawCells[]>> m_slabs;
    std::vector<VyDrawCells *> m_free;  // handed out again last given first
};
