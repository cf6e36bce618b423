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
            if (m_free.empty()) addSlab();
            cells = m_free.back();
            m_free.pop_back();
            cells->m_owner.store(owner, std::memory_order_relaxed);
        }
        cells->reset();
        return cells;
    }

    // Never grows the free list: it has room for every record of every slab (addSlab).
    void release(VyDrawCells *cells) {
        std::lock_guard<std::mutex> lock(m_mutex);
        cells->m_owner.store(nullptr, std::memory_order_relaxed);
        m_free.push_back(cells);
    }

private:
    static constexpr size_t kSlabRecords = 256;

    // A new slab's records are handed out in address order. The free records are a list of their
    // own rather than a chain through the records: taking one reads no record, so a large scene's
    // load does not wait on a record's memory before it can ask for the next.
    void addSlab() {
        m_slabs.push_back(std::make_unique<VyDrawCells[]>(kSlabRecords));
        VyDrawCells *slab = m_slabs.back().get();
        m_free.reserve(m_slabs.size() * kSlabRecords);
        for (size_t i = kSlabRecords; i-- > 0;) m_free.push_back(&slab[i]);
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<VyDrawCells[]>> m_slabs;
    std::vector<VyDrawCells *> m_free;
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
}

int VyDrawCells::shownFrame() const { return roundToInt(currentFrame.isNumber() ? currentFrame.number : frameTime); }

VyDrawCells *VyDrawCells::acquire(const void *owner) { return VyDrawCellsPool::instance().acquire(owner); }

void VyDrawCells::release(VyDrawCells *cells) {
    if (cells) VyDrawCellsPool::instance().release(cells);
}
