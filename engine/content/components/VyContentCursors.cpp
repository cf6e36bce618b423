// The pointer as the system's cursor: the sixteen cursor files read at content load, and the
// choice, every frame, between the system's cursor and the pointer picture the engine draws.
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/package/VySceneStack.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/resources/VyCursorImage.h"
#include "framework/window/KSystemCursor.h"

#include <cstdio>
#include <utility>

void VyContentPointer::loadCursors() {
    for (int i = 0; i < kShapeCount; i++) {
        char path[40];
        std::snprintf(path, sizeof path, "cursors\\pointer_%.2d.cur", i);
        VyCursorImage image;
        m_cursors[i].reset();
        if (VyCursorImage::load(path, image))
            m_cursors[i] = std::make_unique<KSystemCursor>(image.width, image.height, image.hotspotX, image.hotspotY,
                                                           std::move(image.pixels));
    }
}

bool VyContentPointer::applySystemCursor() {
    VyEngine *engine = m_stack.engine();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    if (!host || host->optionSwitch(VyEngineHost::kHardwareCursor) == 0) return false;
    // A shape outside the sixteen sets no cursor and draws no picture.
    if (m_shape < 0 || m_shape >= kShapeCount) return true;
    KSystemCursor *cursor = m_cursors[m_shape] ? m_cursors[m_shape].get() : m_cursors[0].get();
    // Without either file the system's own arrow shows, never no pointer at all.
    KSystemCursor::makeCurrent(cursor);
    return true;
}
