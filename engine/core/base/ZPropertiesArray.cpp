/*
 * Searches the list first and takes a new value from the pool only when asked to create.
 */
#include "engine/core/base/ZPropertiesArray.h"

ZPropertiesArray::~ZPropertiesArray() { clear(); }

ZNamedValue *ZPropertiesArray::find(const char *name, bool create) {
    if (ZNamedValue *value = m_values.find(name)) return value;
    if (!create) return nullptr;
    ZNamedValue *value = m_pool.allocate();
    if (!value) return nullptr;
    value->name = name;
    m_values.append(value);
    return value;
}

void ZPropertiesArray::clear() {
    // The list goes first, since its pointers lead into the pool's blocks.
    m_values.clear();
    m_pool.clear();
}
