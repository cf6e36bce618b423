/*
 * Builds the system's pointer shape from stored pixels on first use and tracks the cursor in
 * force; the destructor switches back to the arrow before it destroys a shape in use.
 */
#include "framework/window/KSystemCursor.h"

#include <utility>

#include "platform/os/OsWindow.h"

KSystemCursor *KSystemCursor::s_current = nullptr;

KSystemCursor::KSystemCursor(int width, int height, int hotspotX, int hotspotY, std::vector<uint32_t> pixels)
    : m_width(width), m_height(height), m_hotspotX(hotspotX), m_hotspotY(hotspotY), m_pixels(std::move(pixels)) {}

KSystemCursor::~KSystemCursor() {
    if (s_current == this) makeCurrent(nullptr);
    OsCursor::destroyShape(m_shape);
}

void KSystemCursor::makeCurrent(KSystemCursor *cursor) {
    if (cursor && !cursor->m_shapeTried) {
        // Set before the attempt, so a failed one is not repeated.
        cursor->m_shapeTried = true;
        // createShape reads width x height words, so a 16 x 16 cursor needs exactly 256.
        const bool whole = cursor->m_width > 0 && cursor->m_height > 0 &&
                           cursor->m_pixels.size() == size_t(cursor->m_width) * size_t(cursor->m_height);
        if (whole)
            cursor->m_shape = OsCursor::createShape(cursor->m_pixels.data(), cursor->m_width, cursor->m_height,
                                                    cursor->m_hotspotX, cursor->m_hotspotY);
    }
    s_current = cursor;
    OsCursor::setShape(cursor ? cursor->m_shape : nullptr);
}
