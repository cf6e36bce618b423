#pragma once
// A picture the system draws as the pointer in place of its arrow, with the hotspot the pointer's
// position falls on. It holds plain pixels until it is first shown; the system's cursor is made
// from them then, once, and freed with this object.
//
// Threads: made anywhere (a content built on the loader thread makes its cursors there) and
// deleted anywhere while it has never been shown; shown, and deleted once shown, on the main
// thread only.

#include <cstdint>
#include <vector>

struct OsCursorShape;

class KSystemCursor {
public:
    // pixels: width x height words 0xAARRGGBB, rows top-down.
    KSystemCursor(int width, int height, int hotspotX, int hotspotY, std::vector<uint32_t> pixels);
    ~KSystemCursor();
    KSystemCursor(const KSystemCursor &) = delete;
    KSystemCursor &operator=(const KSystemCursor &) = delete;

    // Makes the cursor the system's pointer shape; null gives the system's arrow back. A cursor
    // the video driver cannot make shows the arrow.
    static void makeCurrent(KSystemCursor *cursor);
    // The cursor made current last (null: the arrow).
    static KSystemCursor *current() { return s_current; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int hotspotX() const { return m_hotspotX; }
    int hotspotY() const { return m_hotspotY; }
    const std::vector<uint32_t> &pixels() const { return m_pixels; }

private:
    int m_width, m_height, m_hotspotX, m_hotspotY;
    std::vector<uint32_t> m_pixels;
    OsCursorShape *m_shape = nullptr;  // owned, made at the first makeCurrent
    bool m_shapeTried = false;
    static KSystemCursor *s_current;
};
