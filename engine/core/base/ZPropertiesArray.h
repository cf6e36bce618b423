#pragma once
// Named custom properties of scenes, elements, inventory items, tasks, signals, functions and
// script objects: values that scripts create by writing a member the object does not define.
// Values come from a pool of blocks of 100 and keep their addresses; they are never removed
// singly. Names are interned and compared by pointer.

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZObject.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZValue.h"

struct ZNamedValue {
    ZValue value;
    const char *name = nullptr;  // interned
};

class ZPropertiesArray : public ZObject {
public:
    ZPropertiesArray() = default;
    ~ZPropertiesArray() override;

    // The value named by the interned pointer name, searched from the first. When absent: with
    // create, a new value (type none) of that name appended to the list; without, null.
    ZNamedValue *find(const char *name, bool create);

    // The values in creation order.
    const ZNamedArray<ZNamedValue *> &values() const { return m_values; }
    int count() const { return m_values.count(); }

    // Empties the list and frees every block of the pool.
    void clear();

private:
    ZProducer<ZNamedValue> m_pool;
    ZNamedArray<ZNamedValue *> m_values;
};
