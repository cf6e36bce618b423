#pragma once
// Pool allocator of the base library.
//
// A ZProducer<T> hands out objects from blocks of 100 (ZProducerBuffer<T>); a request for more
// than 100 objects at once gets a block of its own. Objects are constructed (plain records
// zeroed) when their block is allocated and are never given back singly: they live until the
// pool is cleared or destroyed, which destroys and frees every block. Owners that recycle
// objects keep free lists of their own.
//
// The blocks of a pool are carved from allocations of 1, 2, 4 ... blocks (up to kSlabBytes, or
// one block when a block is larger): a pool of a few blocks takes no more memory than it did, and
// a large scene's pools make and free a few dozen allocations instead of thousands, each of
// whose headers a teardown would otherwise find out of the caches.
//
// A pool whose objects are made from an argument (a scene's elements take their draw records from
// their content's pool) makes its blocks itself (makeBuffer) with the block's constructor that
// hands every object that argument.

#include "engine/core/base/ZArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

template <class T>
struct ZProducerBuffer {
    static constexpr int kCapacity = 100;

    ZProducerBuffer() = default;
    // Every object made as T(arg).
    template <class Arg>
    explicit ZProducerBuffer(const Arg &arg) : ZProducerBuffer(arg, std::make_index_sequence<kCapacity>()) {}

    T items[kCapacity]{};
    int used = 0;  // items handed out from this block

private:
    template <class Arg, size_t... I>
    ZProducerBuffer(const Arg &arg, std::index_sequence<I...>) : items{(static_cast<void>(I), T(arg))...} {}
};

template <class T>
class ZProducer {
public:
    static constexpr int kBlockSize = ZProducerBuffer<T>::kCapacity;

    ZProducer() {
        m_buffers.setGrowStep(1);
        m_oversize.setGrowStep(1);
        m_slabs.setGrowStep(1);
    }
    ZProducer(const ZProducer &) = delete;
    ZProducer &operator=(const ZProducer &) = delete;
    virtual ~ZProducer() { clear(); }

    // Growth step of the list of blocks.
    virtual void setGrowStep(int step) { m_buffers.setGrowStep(step); }

    // n consecutive objects: from the last block with room for all n (blocks searched from the
    // last to the first), else from a new block; more than 100 get a block of their own. A run
    // never spans two blocks. Null for n < 1 or when memory runs out.
    T *allocate(int n = 1) {
        if (n < 1) return nullptr;
        if (n > kBlockSize) {
            T *block = new (std::nothrow) T[n]();
            if (block) {
                m_oversize.append(block);
                m_oversizeCounts.append(n);
            }
            return block;
        }
        const int last = m_buffers.count() - 1;
        if (last >= 0 && m_buffers[last]->used + n <= kBlockSize) return take(m_buffers[last], n);
        // The blocks before the last are searched only when one of them may have room, so that
        // a pool of many full blocks does not visit them all for each new block; a search that
        // finds none learns their largest room.
        if (n <= m_roomBeforeLast) {
            int largest = 0;
            for (int b = last - 1; b >= 0; b--) {
                ZProducerBuffer<T> *buffer = m_buffers[b];
                const int room = kBlockSize - buffer->used;
                if (room >= n) return take(buffer, n);
                if (room > largest) largest = room;
            }
            m_roomBeforeLast = largest;
        }
        ZProducerBuffer<T> *buffer = newBuffer();
        if (!buffer) return nullptr;
        const int lastRoom = last >= 0 ? kBlockSize - m_buffers[last]->used : 0;
        m_buffers.append(buffer);
        if (m_buffers.count() == last + 1) {  // the list could not grow
            buffer->~ZProducerBuffer();
            return nullptr;
        }
        if (lastRoom > m_roomBeforeLast) m_roomBeforeLast = lastRoom;
        return take(buffer, n);
    }

    // Destroys and frees every block; the pool stays usable.
    void clear() {
        for (ZProducerBuffer<T> *buffer : m_buffers) buffer->~ZProducerBuffer();
        m_buffers.clear();
        for (void *slab : m_slabs) ::operator delete(slab, std::align_val_t(alignof(ZProducerBuffer<T>)));
        m_slabs.clear();
        m_slabRoom = 0;
        m_nextSlabBlocks = 1;
        m_oversize.deleteElementArrays();
        m_oversizeCounts.clear();
        m_roomBeforeLast = 0;
    }

    // Whether an address lies inside an object this pool handed out (or inside one of its
    // blocks): what a pool frees when it goes.
    bool holds(const void *address) const {
        const auto at = reinterpret_cast<uintptr_t>(address);
        auto inside = [at](const T *first, int n) {
            const auto begin = reinterpret_cast<uintptr_t>(first);
            return at >= begin && at < begin + sizeof(T) * static_cast<size_t>(n);
        };
        for (const ZProducerBuffer<T> *buffer : m_buffers)
            if (inside(buffer->items, kBlockSize)) return true;
        for (int i = 0; i < m_oversize.count(); i++)
            if (inside(m_oversize[i], m_oversizeCounts[i])) return true;
        return false;
    }

    // Visits every object handed out so far, block by block in the order they were made.
    template <class F>
    void forEach(F &&visit) {
        for (ZProducerBuffer<T> *buffer : m_buffers)
            for (int i = 0; i < buffer->used; i++) visit(buffer->items[i]);
        for (int i = 0; i < m_oversize.count(); i++)
            for (int j = 0; j < m_oversizeCounts[i]; j++) visit(m_oversize[i][j]);
    }

    int bufferCount() const { return m_buffers.count(); }
    int oversizeCount() const { return m_oversize.count(); }
    const ZArray<ZProducerBuffer<T> *, 0> &buffers() const { return m_buffers; }

    // The most bytes of blocks one allocation holds.
    static constexpr size_t kSlabBytes = 64 * 1024;

protected:
    // Constructs a block in the room at `at`: by default as `new ZProducerBuffer<T>()` would
    // (zeroed, then its objects default-constructed); a pool whose objects take an argument
    // constructs it with that argument.
    virtual ZProducerBuffer<T> *makeBuffer(void *at) { return new (at) ZProducerBuffer<T>(); }

private:
    // A new block, constructed by makeBuffer, in the room left in the last allocation or in a new one; null when memory
    // runs out.
    ZProducerBuffer<T> *newBuffer() {
        if (m_slabRoom == 0) {
            const int most = static_cast<int>(std::max<size_t>(1, kSlabBytes / sizeof(ZProducerBuffer<T>)));
            const int blocks = std::min(m_nextSlabBlocks, most);
            void *slab = ::operator new(sizeof(ZProducerBuffer<T>) * static_cast<size_t>(blocks),
                                        std::align_val_t(alignof(ZProducerBuffer<T>)), std::nothrow);
            if (!slab) return nullptr;
            const int slabs = m_slabs.count();
            m_slabs.append(slab);
            if (m_slabs.count() == slabs) {  // the list could not grow
                ::operator delete(slab, std::align_val_t(alignof(ZProducerBuffer<T>)));
                return nullptr;
            }
            m_slabNext = static_cast<ZProducerBuffer<T> *>(slab);
            m_slabRoom = blocks;
            m_nextSlabBlocks = std::min(blocks * 2, most);
        }
        ZProducerBuffer<T> *buffer = makeBuffer(m_slabNext);
        m_slabNext++;
        m_slabRoom--;
        return buffer;
    }

    static T *take(ZProducerBuffer<T> *buffer, int n) {
        T *first = buffer->items + buffer->used;
        buffer->used += n;
        return first;
    }

    ZArray<ZProducerBuffer<T> *, 0> m_buffers;
    ZArray<T *, 1> m_oversize;
    ZArray<int, 0> m_oversizeCounts;           // the object count of each oversize block
    ZArray<void *, 0> m_slabs;                 // the allocations the blocks are carved from
    ZProducerBuffer<T> *m_slabNext = nullptr;  // where the last one's next block goes
    int m_slabRoom = 0;                        // blocks left in the last one
    int m_nextSlabBlocks = 1;                  // blocks of the next one
    // At least the largest room of any block before the last (it may be more, since runs taken
    // from those blocks do not lower it; a search that finds no room sets it exactly).
    int m_roomBeforeLast = 0;
};
