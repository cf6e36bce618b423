// Window creation and sizing, the HD and SD packs, the cursor and full-screen checks, and the
// world views.

#include <string>

#include "engine/core/app/VyGame.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/pack/ZArchiveResourceLoader.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindowD3D9.h"

namespace {

constexpr int kDesktopMargin = 96;  // room for the task bar and the title bar

// Matches FitsOnDesktop, so planWindow can ask about sizes without knowing the window. The user
// pointer must be a KWindow.
bool windowFits(void *user, int width, int height) {
    return static_cast<KWindow *>(user)->fitsOnDesktop(width, height);
}

}  // namespace

// The options come first because createWindow reads the full-screen, cursor, aspect and HD
// switches from them. Success is judged by window, which createWindow leaves null when it fails.
bool VyGame::loadOptionsAndOpenWindow() {
    loadOptions();
    createWindow();
    buildTrigTables();

    if (gameInfo.hdResolution) {
        mountResolutionPack();
        if (optionSwitch(kHdGraphics) > 0 && window && !hdSupport(window)) {
            // The option must be cleared before setHdGraphics runs, because the text scale and the
            // choice of pack are both taken from the option and not from the argument.
            // createWindow has set hdGraphics from the same option, so the call sees a change and
            // remounts.
            setOption(kHdGraphics, 0.0f);
            setHdGraphics(false);
        }
    }
    return window != nullptr;
}

void VyGame::mountResolutionPack() {
    ZArchiveResourceLoader::instance()->mountArchive(optionSwitch(kHdGraphics) > 0 ? "data_hd.pak" : "data_sd.pak");
}

bool VyGame::createWindow() {
    KSystem::rendererType = 3;
    KGraphicD3D9::installDeviceHooks();
    window = new KWindowD3D9();

    hdGraphics = optionSwitch(kHdGraphics) > 0;
    // Half scale goes with the SD pack. A FontScale from the description, anything but -1,
    // overrides both values.
    if (gameInfo.hdResolution) layout.textScale = optionSwitch(kHdGraphics) >= 1 ? 1.0f : 0.5f;
    if (gameInfo.fontScale != -1.0f) layout.textScale = gameInfo.fontScale;

    window->setFixedAspectRatio(optionSwitch(kFixedAspectRatio) != 0);

    // This call can also clear wideScreen and move the layout, so code that needs the final mode
    // has to run after it.
    const WindowPlan plan = planWindow(window->getDesktopWidth(), window->getDesktopHeight(), &windowFits, window);
    window->setWindowedSize(plan.windowedWidth, plan.windowedHeight);

    if (!window->createGameWindow(plan.gameWidth, plan.gameHeight, 32, optionSwitch(kFullscreen) == 0,
                                  getWindowTitle())) {
        // The null pointer tells the rest of the class that there is no window: run ends on it,
        // and the view and clip methods test it.
        delete window;
        window = nullptr;
        return false;
    }

    window->setEventCallback(&VyGame::onWindowEvent);
    window->setMaxFrameRate(kMaxFrameRate);
    // optionsPath puts a collector's edition's options in this folder, so it has to exist before
    // they are written.
    if (collectorsEdition && statePath[0]) KSystem::createFolder((std::string(statePath) + "/CE").c_str());
    if (optionSwitch(kHardwareCursor) == 0) KInput::hideCursor();
    window->setSoftwareCursor(false);
    window->resetFrameTiming();
    timeAccumulator = 0;
    return true;
}

VyGame::WindowPlan VyGame::planWindow(int desktopWidth, int desktopHeight, FitsOnDesktop fits, void *user) {
    WindowPlan plan;
    const bool portrait = gameInfo.portraitMode;
    const int baseWidth = wideScreen ? 1280 : 1024;
    const int usableHeight = desktopHeight - kDesktopMargin;

    if (portrait) {
        // The window's long side is fitted to the usable height. A desktop 1080 high leaves 984,
        // so with a base of 1024 the scale is about 0.961 and the window 738 by 984.
        const float scale = usableHeight > 0 ? static_cast<float>(usableHeight) / static_cast<float>(baseWidth) : 1.0f;
        plan.windowedWidth = static_cast<int>(768.0f * scale);
        plan.windowedHeight = static_cast<int>(static_cast<float>(baseWidth) * scale);
    } else {
        plan.windowedWidth = baseWidth;
        plan.windowedHeight = 768;
    }

    if (wideScreen) {
        // Wide screen goes when the desktop's shape is nearer the normal picture than the wide one.
        const float height = layout.visibleHeight;
        if (desktopHeight > 0 && height > 0.0f) {
            const float desktop = static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
            const float wide = gameInfo.wideScreenWidth / height;
            const float normal = gameInfo.screenWidth / height;
            // In landscape with widths 1280 and 1024 and height 768, wide is 1.67 and normal 1.33.
            // A 1280 by 1024 desktop (1.25) drops wide screen; a 1440 by 900 one (1.6) keeps it,
            // being only 0.07 from wide.
            if (wide > desktop && (wide - desktop) > (desktop - normal)) wideScreen = false;
        }
        if (!wideScreen) {
            // Half of what the narrow picture loses, on one side: widths of 1280 and 1024 give
            // 128. It becomes the layout's offset along the long axis.
            const float hidden = (gameInfo.wideScreenWidth - gameInfo.screenWidth) * 0.5f;
            if (!portrait) {
                layout.visibleWidth = gameInfo.screenWidth;
                layout.centreX = gameInfo.screenWidth * 0.5f;
                layout.offsetX = hidden;
                plan.windowedWidth = 1024;
                plan.windowedHeight = 768;
            } else {
                layout.visibleHeight = gameInfo.screenWidth;
                layout.centreY = gameInfo.screenWidth * 0.5f;
                layout.offsetY = hidden;
                // On desktops taller than the portrait picture the divisor would be 0: full size.
                int divisor = usableHeight > 0 ? 1024 / usableHeight : 1;
                if (divisor < 1) divisor = 1;
                plan.windowedWidth = 768 / divisor;
                plan.windowedHeight = 1024 / divisor;
            }
            if (!fits(user, plan.windowedWidth, plan.windowedHeight)) {
                plan.windowedWidth = 800;
                plan.windowedHeight = 600;
            }
        }
    }
    if (wideScreen && !fits(user, 1280, 768)) {
        // 1000 by 600 keeps the 5:3 shape of 1280 by 768.
        plan.windowedWidth = 1000;
        plan.windowedHeight = 600;
    }

    // The game size comes from the layout, not from the windowed size, so the fallbacks to smaller
    // windows above do not change it.
    plan.gameWidth = static_cast<int>(layout.visibleWidth);
    plan.gameHeight = static_cast<int>(layout.visibleHeight);
    if (!wideScreen) {
        if (portrait) plan.gameHeight = static_cast<int>(gameInfo.screenWidth);
        else plan.gameWidth = static_cast<int>(gameInfo.screenWidth);
    }
    plan.wideScreen = wideScreen;
    return plan;
}

// The caller sets the kHdGraphics option first: on is only compared with the mode in force and
// stored, while the scale and the pack follow the option.
bool VyGame::setHdGraphics(bool on) {
    if (on == hdGraphics) return false;
    hdGraphics = on;
    if (gameInfo.hdResolution) {
        layout.textScale = optionSwitch(kHdGraphics) >= 1 ? 1.0f : 0.5f;
        if (gameInfo.fontScale != -1.0f) layout.textScale = gameInfo.fontScale;
    }
    remountPacks();
    return true;
}

void VyGame::remountPacks() {
    ZArchiveResourceLoader *loader = ZArchiveResourceLoader::instance();
    // The archives are dropped and mounted again in the start-up order, data.pak and then the
    // resolution pack. The engine is told last, when the new pack is in place; during window
    // creation there is no engine yet.
    KResource::removeArchives();
    loader->mountArchive("data.pak");
    mountResolutionPack();

    if (engine) engine->switchGraphics();
}

bool VyGame::applyHardwareCursor() {
    if (optionSwitch(kHardwareCursor) != 0) KInput::showCursor();
    else KInput::hideCursor();
    return true;
}

bool VyGame::checkFullscreenMode() {
    // Acts only in windowed mode on a desktop that cannot hold 800 by 600. True means the option
    // was changed just now, so a second call returns false.
    if (!window || optionSwitch(kFullscreen) != 0 || window->fitsOnDesktop(800, 600)) return false;
    setOption(kFullscreen, 1.0f);
    // The option is already set here, so a handler that reads it sees full screen.
    if (engine && engine->hooks().forcedFullscreenHandler) engine->hooks().forcedFullscreenHandler();
    return true;
}

// The view is recorded even without a window. frame() sets the window's view directly, so
// currentView keeps the last view set through the host.
void VyGame::setWorldView(float x, float y, float angle, float zoom) {
    currentView = View{x, y, angle, zoom};
    if (window) window->setWorldView(x, y, angle, zoom, false);
}

void VyGame::restoreWorldView() {
    // There is one saved view, not a stack: a second saveWorldView replaces the first, so saves do
    // not nest.
    currentView = savedView;
    if (window) window->setWorldView(currentView.x, currentView.y, currentView.angle, currentView.zoom, false);
}

void VyGame::reapplyClip() {
    if (clipOn && window) window->setClipRect(true, clipRect[0], clipRect[1], clipRect[2], clipRect[3]);
}

void VyGame::clipState(bool &on, float rect[4]) const {
    on = clipOn;
    // The rectangle is copied even when clipping is off, so passing both values back to
    // setClipState restores the state exactly.
    for (int k = 0; k < 4; k++) rect[k] = clipRect[k];
}

void VyGame::setClipState(bool on, const float rect[4]) {
    clipOn = on;
    // The copy is kept so that reapplyClip can hand the same rectangle to the window again. rect
    // must hold four values even when on is false.
    for (int k = 0; k < 4; k++) clipRect[k] = rect[k];
    if (window) window->setClipRect(on, clipRect[0], clipRect[1], clipRect[2], clipRect[3]);
}

void VyGame::resetFrameTiming() {
    if (window) window->resetFrameTiming();
    timeAccumulator = 0;
}
