// The pointer as the system's cursor: the sixteen cursor files read at content load, and the
// choice, every frame, between the system's cursor and the pointer picture the engine draws.
#include "engine/content/VyContent.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/resources/VyCursorImage.h"
#include "framework/window/KSystemCursor.h"

#include <cstdio>
#include <utility>

void VyContent::loadHardwareCursors() {
    for (int i = 0; i < kHardwareCursorCount; i++) {
        char path[40];
        std::snprintf(path, sizeof path, "cursors\\pointer_%.2d.cur", i);
        VyCursorImage image;
        hardwareCursors[i].reset();
        if (VyCursorImage::load(path, image))
            hardwareCursors[i] = std::make_unique<KSystemCursor>(image.width, image.height, image.hotspotX,
                                                                 image.hotspotY, std::move(image.pixels));
    }
}

bool VyContent::applySystemCursor() {
    VyEngineHost *host = m_engine ? m_engine->host : nullptr;
    if (!host || host->optionSwitch(VyEngineHost::kHardwareCursor) == 0) return false;
    // A shape outside the sixteen sets no cursor and draws no picture.
    if (pointerIndex < 0 || pointerIndex >= kHardwareCursorCount) return true;
    KSystemCursor *cursor =
        hardwareCursors[pointerIndex] ? hardwareCursors[pointerIndex].get() : hardwareCursors[0].get();
    // Without either file the system's own arrow shows, never no pointer at all.
    KSystemCursor::makeCurrent(cursor);
    return true;
}
