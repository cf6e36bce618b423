// Whether the window's device takes the HD pictures.

#include "engine/core/engine/VyEngineHost.h"

#include "framework/window/KWindow.h"

bool VyEngineHost::hdSupport(int maxTextureWidth, int maxTextureHeight) {
    // Both sides must reach the limit: 8192 x 2048 is refused.
    return maxTextureWidth >= kHdTextureSize && maxTextureHeight >= kHdTextureSize;
}

bool VyEngineHost::hdSupport(KWindow *window) {
    int width = 0, height = 0;
    // The sizes are compared only after the window's query succeeded.
    return window && window->getMaxTextureSize(&width, &height) && hdSupport(width, height);
}
