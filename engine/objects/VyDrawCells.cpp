#include "engine/objects/VyDrawCells.h"

#include "engine/core/base/ZMath.h"

#include <memory>
#include <mutex>
#include <vector>

// The records of every drawn element: slabs of records in address order, and the records given
// back, handed out again last given first.
class VyDrawCellsPool {
public:
    static VyDrawCellsPool &instance() {
        // Never destroyed: elements of static owners may give their records back after the
        // program's other statics are gone, and records must stay readable (see the header).
        static VyDrawCellsPool *pool = new VyDrawCellsPool;
        return *pool;
    }

    VyDrawCells *acquire(const void *owner) {
        VyDrawCells *cells;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free) addSlab();
            cells = m_free;
            m_free = cells->m_nextFree;
            cells->m_owner.store(owner, std::memory_order_relaxed);
        }
        cells->reset();
        return cells;
    }

    void release(VyDrawCells *cells) {
        std::lock_guard<std::mutex> lock(m_mutex);
        cells->m_owner.store(nullptr, std::memory_order_relaxed);
        cells->m_nextFree = m_free;
        m_free = cells;
    }

private:
    static constexpr size_t kSlabRecords = 256;

    // A new slab's records go on the free list so that they are handed out in address order.
    void addSlab() {
        m_slabs.push_back(std::make_unique<VyDrawCells[]>(kSlabRecords));
        VyDrawCells *slab = m_slabs.back().get();
        for (size_t i = kSlabRecords; i-- > 0;) {
            slab[i].m_nextFree = m_free;
            m_free = &slab[i];
        }
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<VyDrawCells[]>> m_slabs;
    VyDrawCells *m_free = nullptr;
};

void VyDrawCells::reset() {
    renderable = nullptr;
    revision = 1;
    summaryRevision = 0;
    summary = 0;
    summaryScope = nullptr;
    frameTime = 0.0f;
    hoverAmount = 0.0f;
    quad.reset();
    for (ZValue *cell : {&red, &green, &blue, &alpha}) cell->setNumber(1.0f);
    flipX.clear();
    flipY.clear();
    currentFrame.clear();
    ignoreCamera.clear();
    wave = VyWaveSettings();
    m_nextFree = nullptr;
}

int VyDrawCells::shownFrame() const { return roundToInt(currentFrame.isNumber() ? currentFrame.number : frameTime); }

VyDrawCells *VyDrawCells::acquire(const void *owner) { return VyDrawCellsPool::instance().acquire(owner); }

void VyDrawCells::release(VyDrawCells *cells) {
    if (cells) VyDrawCellsPool::instance().release(cells);
}
