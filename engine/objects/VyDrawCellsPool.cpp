/*
 * Hands out draw records from slabs and takes them back through a free list used from its end,
 * adding a slab when the list is empty.
 */
#include "engine/objects/VyDrawCellsPool.h"

VyDrawCells *VyDrawCellsPool::acquire(const void *owner) {
    VyDrawCells *cells;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty()) addSlab();
        cells = m_free.back();
        m_free.pop_back();
        cells->m_owner.store(owner, std::memory_order_relaxed);
    }
    // Done outside the lock: the record has left the free list, so no other acquire can be given
    // it.
    cells->reset();
    return cells;
}

// Never grows the free list: it has room for every record of every slab (addSlab).
void VyDrawCellsPool::release(VyDrawCells *cells) {
    std::lock_guard<std::mutex> lock(m_mutex);
    cells->m_owner.store(nullptr, std::memory_order_relaxed);
    m_free.push_back(cells);
}

void VyDrawCellsPool::addSlab() {
    m_slabs.push_back(std::make_unique<VyDrawCells[]>(kSlabRecords));
    VyDrawCells *slab = m_slabs.back().get();
    m_free.reserve(m_slabs.size() * kSlabRecords);
    // Pushed from last to first, so that taking from the back yields slab[0], then slab[1].
    for (size_t i = kSlabRecords; i-- > 0;) m_free.push_back(&slab[i]);
}
