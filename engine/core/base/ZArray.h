#pragma once
// Growable arrays of the base library.
//
// ZArray<T, n> keeps count elements in a block of capacity slots and grows by its step (10
// unless the owner sets another), or by half its capacity once that is more, so that filling
// an array stays linear however long it gets. Elements are plain values or pointers
// (trivially copyable); the array never releases what its pointers point at: the owner empties it
// with deleteElements, deleteElementArrays or deleteObjects before it goes. n says which of those
// the owner uses: 0 single objects, 1 blocks allocated as arrays.
//
// Every slot at or beyond count is zero: slots opened past the count and slots vacated by a
// removal are cleared, so emptying an array can never release one object twice.
//
// ZNamedArray<T*> is a ZArray<T*, 0> of objects that carry an interned name; find compares name
// pointers, so a text that was never interned finds nothing.

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T, int n = 0>
class ZArray {
    static_assert(std::is_trivially_copyable_v<T>, "ZArray holds plain values or pointers");
    static_assert(n == 0 || n == 1, "n is 0 (single objects) or 1 (arrays)");

public:
    static constexpr int kDefaultGrowStep = 10;
    // No block ever holds more slots than this; a larger request fails.
    static constexpr int kMaxSlots = (1 << 30) - 1;

    ZArray() = default;
    ZArray(const ZArray &) = delete;
    ZArray &operator=(const ZArray &) = delete;

    // Frees the block only; the elements are the owner's to release.
    virtual ~ZArray() { std::free(m_data); }

    virtual void setGrowStep(int step) { m_growStep = step; }

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    int growStep() const { return m_growStep; }
    bool isEmpty() const { return m_count == 0; }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](int i) { return m_data[i]; }
    const T &operator[](int i) const { return m_data[i]; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_count; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_count; }

    // Opens slot i, empty, for the caller to store into: elements from i on move up by one; an
    // index past the count leaves empty slots before it. count becomes max(count + 1, i + 1).
    // False (nothing changed) for a negative index or when the block cannot grow.
    bool insertAt(int i) {
        if (i < 0) return false;
        if (i >= m_capacity || m_count >= m_capacity) {
            if (!grow(i)) return false;
        } else if (i < m_count) {
            std::memmove(static_cast<void *>(m_data + i + 1), m_data + i, sizeof(T) * (m_count - i));
        } else if (i > m_count) {
            std::memset(static_cast<void *>(m_data + m_count), 0, sizeof(T) * (i - m_count));
        }
        m_data[i] = T{};
        m_count = m_count + 1 > i + 1 ? m_count + 1 : i + 1;
        return true;
    }

    // Stores p at the end and returns it.
    T append(T p) {
        if (insertAt(m_count)) m_data[m_count - 1] = p;
        return p;
    }

    // Element i, with the tail moved down by one; an empty value when i is out of range.
    T removeAt(int i) {
        if (i < 0 || i >= m_count) return T{};
        T element = m_data[i];
        std::memmove(static_cast<void *>(m_data + i), m_data + i + 1, sizeof(T) * (m_count - i - 1));
        m_data[--m_count] = T{};
        return element;
    }

    // Element i, with the last element moved into its place (order not kept).
    T swapRemoveAt(int i) {
        if (i < 0 || i >= m_count) return T{};
        T element = m_data[i];
        m_data[i] = m_data[m_count - 1];
        m_data[--m_count] = T{};
        return element;
    }

    // Index of the first element equal to p, or -1.
    int indexOf(T p) const {
        for (int i = 0; i < m_count; i++)
            if (m_data[i] == p) return i;
        return -1;
    }

    // Appends p unless it is already present.
    void addUnique(T p) {
        if (indexOf(p) < 0) append(p);
    }

    // Stores p at i, opening the slot first when i is at or past the count.
    void setAt(int i, T p) {
        if (i < 0) return;
        if (i >= m_count && !insertAt(i)) return;
        m_data[i] = p;
    }

    // count = 0 without releasing anything; capacity and block kept.
    void clear() {
        if (m_count > 0) std::memset(static_cast<void *>(m_data), 0, sizeof(T) * m_count);
        m_count = 0;
    }

    // Deletes every non-null element as a single object; count = 0, block kept.
    void deleteElements() {
        static_assert(std::is_pointer_v<T>);
        for (int i = 0; i < m_count; i++) {
            delete m_data[i];
            m_data[i] = nullptr;
        }
        m_count = 0;
    }

    // Frees every non-null element as a block allocated as an array; count = 0.
    void deleteElementArrays() {
        static_assert(std::is_pointer_v<T>);
        for (int i = 0; i < m_count; i++) {
            delete[] m_data[i];
            m_data[i] = nullptr;
        }
        m_count = 0;
    }

    // Deletes every non-null element through its virtual destructor; count = 0.
    void deleteObjects() {
        static_assert(std::is_pointer_v<T>);
        static_assert(std::has_virtual_destructor_v<std::remove_pointer_t<T>>);
        deleteElements();
    }

protected:
    int m_count = 0;
    int m_growStep = kDefaultGrowStep;
    int m_capacity = 0;
    T *m_data = nullptr;

private:
    // Reallocates for slot i: capacity grows by one step (the larger of the grow step and half
    // the capacity), then by whole grow steps until i fits; the new block starts zeroed and slot
    // i is left open in it.
    bool grow(int i) {
        long long step = m_growStep > 0 ? m_growStep : 1;  // a step below 1 would never make room
        long long capacity = m_capacity + (step > m_capacity / 2 ? step : m_capacity / 2);
        if (i >= capacity) capacity += ((i - capacity) / step + 1) * step;
        if (capacity > kMaxSlots && i < kMaxSlots) capacity = kMaxSlots;
        if (capacity > kMaxSlots) return false;
        T *block = static_cast<T *>(std::calloc(static_cast<size_t>(capacity), sizeof(T)));
        if (!block) return false;
        if (m_data) {
            if (i < m_count) {
                std::memcpy(static_cast<void *>(block), m_data, sizeof(T) * i);
                std::memcpy(static_cast<void *>(block + i + 1), m_data + i, sizeof(T) * (m_count - i));
            } else {
                std::memcpy(static_cast<void *>(block), m_data, sizeof(T) * m_count);
            }
            std::free(m_data);
        }
        m_data = block;
        m_capacity = static_cast<int>(capacity);
        return true;
    }
};

// The name of a named-array element: its member `name`. A class that keeps its interned name
// under another member provides an overload of zNameOf beside it.
template <class T>
requires requires(const T *e) { e->name; }
inline const char *zNameOf(const T *element) { return element->name; }

template <class P>
class ZNamedArray : public ZArray<P, 0> {
    static_assert(std::is_pointer_v<P>, "ZNamedArray holds pointers to named objects");

public:
    // The first element whose name pointer equals name, else null.
    P find(const char *name) const {
        for (int i = 0; i < this->m_count; i++) {
            P element = this->m_data[i];
            if (element && zNameOf(element) == name) return element;
        }
        return nullptr;
    }
};
