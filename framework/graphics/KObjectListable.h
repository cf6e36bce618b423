#pragma once
// Device-dependent framework objects (pictures, batches, pixel shaders) keep a live list per class:
// each object carries two intrusive links, the class keeps count, head and tail. Objects are
// appended when constructed and unlinked when destroyed, so the device-reset code can visit every
// live object from the oldest to the newest.
//
// Pictures may be created and destroyed on the content loader thread while the main thread walks
// the list, so every list has a re-entrant lock: append and remove take it, and a walk holds it for
// its whole length (never create or delete listed objects under the file-access lock while a walk
// may need that lock).

#include <cstdint>
#include <mutex>

#include "framework/system/KObjectBase.h"

class KObjectListable : public KObjectBase {
public:
    KObjectListable() = default;
    virtual ~KObjectListable() = default;
    KObjectListable(const KObjectListable &) = delete;
    KObjectListable &operator=(const KObjectListable &) = delete;

    KObjectListable *listNext = nullptr;
    KObjectListable *listPrevious = nullptr;
};

// The live list of one class T (T derives from KObjectListable).
template <class T>
class KObjectList {
public:
    void append(T *object) {
        std::lock_guard lock(m_mutex);
        KObjectListable *link = object;
        link->listNext = nullptr;
        link->listPrevious = m_tail;
        if (m_tail) m_tail->listNext = link;
        else m_head = link;
        m_tail = link;
        ++m_count;
    }

    void remove(T *object) {
        std::lock_guard lock(m_mutex);
        KObjectListable *link = object;
        if (link->listPrevious) link->listPrevious->listNext = link->listNext;
        else if (m_head == link) m_head = link->listNext;
        else return;  // not listed
        if (link->listNext) link->listNext->listPrevious = link->listPrevious;
        else m_tail = link->listPrevious;
        link->listNext = link->listPrevious = nullptr;
        --m_count;
    }

    // Calls fn(T *) for every listed object, oldest first, under the list lock. The object being
    // visited may be unlinked by fn; others must not be.
    template <class Fn>
    void forEach(Fn &&fn) {
        std::lock_guard lock(m_mutex);
        for (KObjectListable *link = m_head; link;) {
            KObjectListable *next = link->listNext;
            fn(static_cast<T *>(link));
            link = next;
        }
    }

    int32_t count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    T *head() {
        std::lock_guard lock(m_mutex);
        return static_cast<T *>(m_head);
    }
    std::recursive_mutex &mutex() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
    int32_t m_count = 0;
    KObjectListable *m_head = nullptr;
    KObjectListable *m_tail = nullptr;
};
