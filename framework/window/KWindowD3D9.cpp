/*
 * Opens the game window, creates a Direct3D 9 device on it and keeps the two in step through
 * full-screen switches and resizes. createGameWindow works out the sizes, opens the window,
 * creates the device and ends with a scene open. toggleFullScreen and resizeGameWindow take a
 * snapshot, compute the new fit and hand over to changeDisplay, which resets the device and then
 * either restores everything or returns to the snapshot. Viewport, cursor clip and mouse mapping
 * are derived from the same area and offset members, so these have to change together. Shaders,
 * batches and pictures are released and rebuilt through KDeviceHooks.
 */
#include "framework/window/KWindowD3D9.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "framework/window/KDeviceHooks.h"
#include "framework/window/KInput.h"
#include "framework/window/KProgramIcon.h"
#include "platform/os/OsWindow.h"

using namespace vy::d3d9;

KWindowD3D9 *KWindowD3D9::s_current = nullptr;

// Built on the first call, so code running during static initialisation can fill in hooks whatever
// order the files start in. Entries may be empty, and the callers here test each one before using
// it.
KDeviceHooks &KDeviceHooks::get() {
    static KDeviceHooks hooks;
    return hooks;
}

namespace {

// The driver's own time in the device's draws, the first draws of a state within them and the
// programs' links, for the frame trace (device thread only).
constexpr const char *kGlWorkNames[3] = {"driver draw", "new state", "program link"};
// One slot for each kind of work: emplace starts a span and reset destroys it. Different kinds may
// nest, but a second begin of the same kind would end the first span early.
std::optional<KFrameTrace::Span> g_glWork[3];
void beginGlWork(D3D9GlWork work) { g_glWork[int(work)].emplace(kGlWorkNames[int(work)]); }
void endGlWork(D3D9GlWork work) { g_glWork[int(work)].reset(); }

const char *const kFormatNames[4] = {"X8R8G8B8", "A8R8G8B8", "DXT1", "DXT5"};
// Runs parallel to kFormatNames, and the same index is used for textureFormatOk and
// renderTargetFormatOk. A change of order here has to be made in the names too.
const D3D9Format kCheckedFormats[4] = {D3D9Format::X8R8G8B8, D3D9Format::A8R8G8B8, D3D9Format::DXT1, D3D9Format::DXT5};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The reported depth has two values only: R8G8B8 counts as 32 although it stores 24 bits, and a
// format other than these two counts as 16.
int depthOfFormat(D3D9Format format) {
    return (format == D3D9Format::R8G8B8 || format == D3D9Format::X8R8G8B8) ? 32 : 16;
}

// Dialogs leave full screen and show a hidden cursor while they are up.
void modalHook(bool entering) {
    KWindowD3D9 *window = KWindowD3D9::current();
    if (entering) {
        // The loops treat show as a counter like that of ShowCursor in Win32, where the pointer is
        // visible from 0 upwards. One call may not be enough: from -3 it takes three to reach 0.
        if (KInput::isCursorHidden())
            while (OsCursor::show(true) < 0) {}
        if (window && window->getHwnd()) window->leaveFullScreenForDialog();
    } else if (KInput::isCursorHidden()) {
        // Takes the counter back below 0, the reverse of the loop above. Full screen is not
        // entered again here; leaveFullScreenForDialog has only left its flag set.
        while (OsCursor::show(false) >= 0) {}
    }
}

}  // namespace

KWindowD3D9::KWindowD3D9() { worldMatrix.setIdentity(); }

KWindowD3D9::~KWindowD3D9() {
    // The filter and the callback go first, so that messages raised while the window is being
    // destroyed are not passed on to the game.
    messageFilter = nullptr;
    eventCallback = nullptr;
    releaseDevice();
    // Cleared only if it still points here, as a window created later may have taken the place.
    if (s_current == this) s_current = nullptr;
}

void KWindowD3D9::setMinimumRequirements(int minTexture, uint32_t minVideoMemoryBytes, uint32_t flags) {
    minTextureSize = minTexture;
    minVideoMemory = minVideoMemoryBytes;
    minFlags = flags;
}

int KWindowD3D9::getDesktopWidth() {
    OsDisplayMode mode;
    return OsDisplay::currentMode(mode) ? mode.width : 0;
}

int KWindowD3D9::getDesktopHeight() {
    OsDisplayMode mode;
    return OsDisplay::currentMode(mode) ? mode.height : 0;
}

int KWindowD3D9::getDisplayRefreshRate() {
    // In full screen the rate noted when the mode was entered, which creation sets to 60 if the
    // system reports none. In a window the rate is read afresh, and 0 means it could not be read.
    if (fullscreen) return refreshRate;
    OsDisplayMode mode;
    return OsDisplay::currentMode(mode) ? mode.refreshRate : 0;
}

bool KWindowD3D9::fitsOnDesktop(int width, int height) {
    // The usable area leaves out the desktop's panels, which stands in for the window frame.
    int usableWidth = 0, usableHeight = 0;
    // An unknown usable area counts as too small.
    if (!OsDisplay::usableArea(usableWidth, usableHeight)) return false;
    return width <= usableWidth && height <= usableHeight;
}

bool KWindowD3D9::hasDisplayMode(int width, int height) {
    // A size above the current desktop in both directions is refused before the list is searched.
    // On 1920 x 1080, 2560 x 1440 is refused here, while 2560 x 1080 still depends on the list.
    if (getDesktopWidth() < width && getDesktopHeight() < height) return false;
    OsDisplayMode mode;
    const int count = OsDisplay::modeCount();
    for (int i = 0; i < count && OsDisplay::mode(i, mode); ++i)
        if (mode.width == width && mode.height == height) return true;
    return false;
}

// Returns false so that creation can leave with a single statement, after releasing whatever had
// been made up to that point. The reason is null where the caller has already logged a more
// detailed line.
bool KWindowD3D9::createFailed(const char *reason) {
    if (reason) KSystem::log("%s", reason);
    releaseDevice();
    return false;
}

// The steps depend on each other: the fit gives the size of the window, the device needs the
// window, and the capability checks need the device. Failures after the first release go through
// createFailed, so the caller is never left with half a window. On success a scene is open and
// inScene is true.
bool KWindowD3D9::createGameWindow(int width, int height, int depthBits, bool windowed, const char *windowTitle, int) {
    releaseDevice();
    KSystem::log("D3D9: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");

    gameWidth = width;
    gameHeight = height;
    fullscreen = !windowed;
    offsetX = offsetY = 0;
    aspectCorrected = false;
    aspectScale = 1.0f;
    returnToFullscreen = skipInactiveWait = false;
    requestedDepth = depthBits;

    OsDisplayMode desktop;
    if (!OsDisplay::currentMode(desktop)) {
        KSystem::log("D3D9: failed to initialize Direct3D9 interface, ERROR");
        return createFailed(nullptr);
    }
    // The size chosen with setWindowedSize wins over the game's size. An 800 x 600 game with a
    // chosen size of 1024 x 768 gets an area of 1024 x 768, and the mouse scale further down
    // becomes 800 / 1024 = 0.78125.
    int backWidth = windowedWidth > 0 ? windowedWidth : width;
    int backHeight = windowedHeight > 0 ? windowedHeight : height;
    areaWidth = backWidth;
    areaHeight = backHeight;
    if (fullscreen) fitFullScreen(desktop.width, desktop.height, &backWidth, &backHeight);

    // Provisional, for the log line below: once the device exists, depth is set again from the
    // back buffer format it really got. choosePresentFormat reads requestedDepth, not this value.
    depth = requestedDepth != -1 ? requestedDepth : desktop.bitsPerPixel;
    refreshRate = desktop.refreshRate > 0 ? desktop.refreshRate : 60;
    if (fullscreen) {
        // The full-screen window covers the desktop in its current mode, so the switch cannot fail.
        KSystem::log("DirectX: switched to fullscreen mode, %dx%dx%d", backWidth, backHeight, depth);
    }

    KSystem::utf8ToWide(title, windowTitle ? windowTitle : "", 256);
    // Ends the text by hand in case the conversion filled all 256 units.
    title[255] = 0;

    // Centres the window: 800 x 600 on a 1920 x 1080 desktop lands at (560, 240). Full screen
    // ignores this and starts at (0, 0).
    const int x = (desktop.width - backWidth) / 2;
    const int y = (desktop.height - backHeight) / 2;
    hwnd = OsWindow::create(title, fullscreen ? 0 : x, fullscreen ? 0 : y, backWidth, backHeight, fullscreen,
                            &KWindowD3D9::windowProc);
    if (!hwnd) return createFailed("D3D9: CreateWindowEx ERROR");
    hwnd->setUserData(this);
    hwnd->setIcon(KProgramIcon::pixels(), KProgramIcon::size(), KProgramIcon::size());
    OsPower::setDisplayRequired(fullscreen);
    watchSuspend();

    D3D9DisplayMode adapterMode;
    // Remembered beyond this call, because changeDisplay gives the back buffer this format again
    // when the game returns to a window.
    if (d3d9Succeeded(D3D9Adapter::getAdapterDisplayMode(&adapterMode))) desktopFormat = adapterMode.format;
    presentParams = D3D9PresentParameters{};
    presentParams.backBufferWidth = static_cast<uint32_t>(backWidth);
    presentParams.backBufferHeight = static_cast<uint32_t>(backHeight);
    presentParams.backBufferFormat = desktopFormat;
    presentParams.backBufferCount = 1;
    presentParams.swapEffect = (fullscreen && maxFrameRate >= 0) ? D3D9SwapEffect::Copy : D3D9SwapEffect::Discard;
    presentParams.windowed = !fullscreen;
    presentParams.enableAutoDepthStencil = true;
    // Stands only when no depth buffer was requested; otherwise chooseDepthFormat replaces it or
    // turns the automatic depth buffer off.
    presentParams.autoDepthStencilFormat = D3D9Format::D24S8;
    presentParams.flags = D3D9PRESENTFLAG_LOCKABLE_BACKBUFFER;
    presentParams.fullScreenRefreshRate = 0;
    // A negative maxFrameRate presents without waiting for the vertical refresh; 0 or more waits
    // for it. changeDisplay repeats this rule and the one for the swap effect, so a change to
    // either belongs in both places.
    presentParams.presentationInterval = maxFrameRate < 0 ? D3D9PRESENT_INTERVAL_IMMEDIATE : D3D9PRESENT_INTERVAL_ONE;
    adapterDescription[0] = 0;

    // Has to come before the depth buffer choice, which is matched against the back buffer format
    // settled here.
    if (fullscreen) choosePresentFormat();
    int depthBufferBits = 0;
    if (depthBufferRequested) {
        depthBufferBits = chooseDepthFormat();
        if (depthBufferBits == 0)
            KSystem::log("D3D9: couldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR",
                         static_cast<unsigned>(presentParams.backBufferFormat));
    }

    D3D9Caps caps;
    D3D9Result result = D3D9Adapter::getDeviceCaps(&caps);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: GetDeviceCaps returned 0x%X, ERROR", result);
        return createFailed(nullptr);
    }
    uint32_t behaviour =
        caps.vertexProcessingCaps != 0 ? D3D9CREATE_HARDWARE_VERTEXPROCESSING : D3D9CREATE_SOFTWARE_VERTEXPROCESSING;
    behaviour |= D3D9CREATE_MULTITHREADED;
    result = D3D9Adapter::createDevice(hwnd->sdlWindow(), behaviour, &presentParams, &device);
    if (d3d9Failed(result) && (behaviour & D3D9CREATE_HARDWARE_VERTEXPROCESSING))
        result =
            D3D9Adapter::createDevice(hwnd->sdlWindow(), D3D9CREATE_SOFTWARE_VERTEXPROCESSING, &presentParams, &device);
    if (d3d9Failed(result) || !device) {
        KSystem::log("D3D9: CreateDevice returned 0x%08X, ERROR", result);
        return createFailed(nullptr);
    }
    KSystem::log("D3D9: device created successfully");
    d3d9ObserveGlWork(&beginGlWork, &endGlWork);

    depth = depthOfFormat(presentParams.backBufferFormat);
    if (fullscreen) KSystem::log("D3D9: switched to fullscreen mode, %dx%dx%d", backWidth, backHeight, depth);
    KSystem::log("D3D9: created %d bits depth buffer", depthBufferBits);

    D3D9CreationParameters creation;
    device->getCreationParameters(&creation);
    KSystem::log((creation.behaviorFlags & D3D9CREATE_HARDWARE_VERTEXPROCESSING)
                     ? "D3D9: display adapter uses hardware vertex processing"
                     : "D3D9: display adapter uses software vertex processing");

    // Asked again of the device itself; the first answer came from the adapter and served to pick
    // the kind of vertex processing.
    result = device->getDeviceCaps(&caps);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: GetDeviceCaps returned 0x%X, ERROR", result);
        return createFailed(nullptr);
    }
    // These capability bits are restrictions, so a clear bit means support. Any size is allowed
    // only when neither the power-of-two nor the square-only bit is set.
    nonSquareTextures = (caps.textureCaps & D3D9PTEXTURECAPS_SQUAREONLY) == 0;
    anyTextureSize = (caps.textureCaps & (D3D9PTEXTURECAPS_POW2 | D3D9PTEXTURECAPS_SQUAREONLY)) == 0;
    KSystem::log("D3D9: non-square textures are %s", nonSquareTextures ? "supported" : "NOT supported");
    maxTextureWidth = static_cast<int32_t>(caps.maxTextureWidth);
    maxTextureHeight = static_cast<int32_t>(caps.maxTextureHeight);
    KSystem::log("D3D9: display adapter supports %dx%d textures", maxTextureWidth, maxTextureHeight);
    availableTextureMemory = device->getAvailableTextureMem();
    // Rounds up to whole megabytes: 1048577 bytes are logged as 2 MB. The sum is made in 64 bits
    // because it could overflow 32 bits near 4 GB.
    KSystem::log("D3D9: %u bytes (%u MB) of VRAM available", availableTextureMemory,
                 static_cast<unsigned>((uint64_t(availableTextureMemory) + 1048575u) / 1048576u));
    const std::string renderer = device->rendererName();
    snprintf(adapterDescription, sizeof adapterDescription, "%s", renderer.c_str());

    for (int i = 0; i < 4; ++i) {
        textureFormatOk[i] = d3d9Succeeded(D3D9Adapter::checkDeviceFormat(
            presentParams.backBufferFormat, 0, D3D9ResourceType::Texture, kCheckedFormats[i]));
        KSystem::log("D3D9: %s textures are %s", kFormatNames[i], textureFormatOk[i] ? "supported" : "NOT supported");
    }
    for (int i = 0; i < 4; ++i) {
        renderTargetFormatOk[i] = d3d9Succeeded(D3D9Adapter::checkDeviceFormat(
            presentParams.backBufferFormat, D3D9USAGE_RENDERTARGET, D3D9ResourceType::Texture, kCheckedFormats[i]));
        KSystem::log("D3D9: %s render targets are %s", kFormatNames[i],
                     renderTargetFormatOk[i] ? "supported" : "NOT supported");
    }

    if (fullscreen) {
        hwnd->setFullscreen(true);
        hwnd->setBounds(0, 0, backWidth, backHeight);
    }
    hwnd->show();
    hwnd->bringToFront();

    applyDefaultRenderStates();
    viewWidth = viewTextureWidth = gameWidth;
    viewHeight = viewTextureHeight = gameHeight;
    renderingToTarget = false;

    // Done while the new device's viewport still covers the whole back buffer, because clear stops
    // at the viewport's edges. Cutting the viewport to the game's area first would leave the bars
    // uncleared.
    clearBothBuffers(0);
    D3D9Viewport viewport;
    viewport.x = static_cast<uint32_t>(offsetX);
    viewport.y = static_cast<uint32_t>(offsetY);
    viewport.width = static_cast<uint32_t>(areaWidth);
    viewport.height = static_cast<uint32_t>(areaHeight);
    result = device->setViewport(viewport);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: SetViewport returned 0x%X, ERROR", result);
        return createFailed(nullptr);
    }

    // The neutral view: no shift, no rotation, zoom 1, and no further clear.
    setWorldView(0, 0, 0, 1, false);
    hwnd->clipCursor(nullptr);
    if (fullscreen) applyCursorClip();

    KDeviceHooks &hooks = KDeviceHooks::get();
    if (hooks.bindDeviceState) hooks.bindDeviceState(this);
    if (hooks.bindBatchDeviceState) hooks.bindBatchDeviceState();
    s_current = this;
    KInput::initialize(this);
    // Has to follow initialize, which resets the mapping. The scale is game units per client
    // pixel, so an enlarged game has a scale below 1: 800 units across 1440 pixels give about
    // 0.556.
    KInput::setMouseMapping(offsetX, offsetY, float(gameWidth) / float(areaWidth),
                            float(gameHeight) / float(areaHeight));
    KSystem::setModalHook(&modalHook);

    // A reported size of 0 counts as unknown and passes, and so does a memory size of 0 in the
    // next check.
    if (maxTextureWidth > 0 && maxTextureHeight > 0 &&
        (maxTextureWidth < minTextureSize || maxTextureHeight < minTextureSize)) {
        KSystem::log("D3D9: minimum requirement of %dx%d textures not met, ERROR", minTextureSize, minTextureSize);
        return createFailed(nullptr);
    }
    if (availableTextureMemory != 0 && availableTextureMemory < minVideoMemory) {
        KSystem::log("D3D9: minimum requirement of %d MB of VRAM not met, ERROR",
                     static_cast<int>((uint64_t(minVideoMemory) + 1048575u) / 1048576u));
        return createFailed(nullptr);
    }
    // Bit 0 asks for working render targets. The test belongs to another module, and without its
    // hook the requirement counts as not met.
    if (minFlags & 1u) {
        const bool ok = hooks.renderTargetsWork && hooks.renderTargetsWork();
        KSystem::log("D3D9: render targets are %s", ok ? "supported" : "NOT supported");
        if (!ok) {
            KSystem::log("D3D9: minimum requirement of render targets support not met, ERROR");
            return createFailed(nullptr);
        }
    }

    KSystem::log("D3D9: game window successfully created, actual size is %dx%d", areaWidth, areaHeight);
    resetFrameTiming();
    processEvents();
    // The scene is left open for the game's first drawing. releaseDevice and deviceReleaseStep
    // look at this flag to know whether there is one to end.
    inScene = true;
    device->beginScene();
    if (fullscreen) setAeroPreviewImage(true);
    return true;
}

void KWindowD3D9::watchSuspend() {
    // Opened once and kept when the window is created anew, since releaseDevice leaves it alone. A
    // failed open is logged and not tried again. Each new window gets a plain pointer to it, so
    // the watch has to outlive the window; the destructor ensures that by deleting the window in
    // its body, before the members go.
    if (!suspendWatch) {
        suspendWatch = std::make_unique<OsSuspendWatch>();
        std::string reason;
        if (!suspendWatch->open(nullptr, reason))
            KLog::info("System",
                       "no system bus (%s): the game is not told of suspend and resume and cannot hold one off",
                       reason.c_str());
    }
    hwnd->setSuspendWatch(suspendWatch.get());
}

// Takes the first format the adapter accepts, in order of preference. With 32 requested and
// X8R8G8B8 refused, R8G8B8 is tried next and then R5G6B5. A request other than 24 or 32 tries
// R5G6B5 alone. X1R5G5B5 is the last resort and is used without a check.
void KWindowD3D9::choosePresentFormat() {
    auto accepted = [](D3D9Format f) {
        return d3d9Succeeded(D3D9Adapter::checkDeviceFormat(f, 0, D3D9ResourceType::Surface, f));
    };
    D3D9Format chosen = D3D9Format::X1R5G5B5;
    if (requestedDepth == 24 || requestedDepth == 32) {
        for (D3D9Format f : {D3D9Format::X8R8G8B8, D3D9Format::R8G8B8, D3D9Format::R5G6B5})
            if (accepted(f)) {
                chosen = f;
                break;
            }
    } else if (accepted(D3D9Format::R5G6B5)) {
        chosen = D3D9Format::R5G6B5;
    }
    presentParams.backBufferFormat = chosen;
}

// Returns the bits of the first candidate that the adapter supports and that matches the back
// buffer, or 0 if there is none. The order of the table decides, not the depth: D16 wins over
// D24X8 when both would do, and 24 comes back only after D16 and D15S1 have been refused.
int KWindowD3D9::chooseDepthFormat() {
    static const struct {
        D3D9Format format;
        int bits;
    } kCandidates[] = {{D3D9Format::D16, 16}, {D3D9Format::D15S1, 15}, {D3D9Format::D24X8, 24},
                       {D3D9Format::D32, 32}, {D3D9Format::D24S8, 24}, {D3D9Format::D24X4S4, 24}};
    // Switched off first, so that the device is made without a depth buffer if no candidate fits.
    presentParams.enableAutoDepthStencil = false;
    const D3D9Format back = presentParams.backBufferFormat;
    for (const auto &candidate : kCandidates) {
        if (d3d9Succeeded(D3D9Adapter::checkDeviceFormat(back, D3D9USAGE_DEPTHSTENCIL, D3D9ResourceType::Surface,
                                                         candidate.format)) &&
            d3d9Succeeded(D3D9Adapter::checkDepthStencilMatch(back, back, candidate.format))) {
            presentParams.autoDepthStencilFormat = candidate.format;
            presentParams.enableAutoDepthStencil = true;
            return candidate.bits;
        }
    }
    return 0;
}

// Sets the state for flat 2D drawing: coloured vertices without lighting, depth test or culling. A
// reset puts a Direct3D 9 device back to its own defaults, which is why restoreAfterReset calls
// this again.
void KWindowD3D9::applyDefaultRenderStates() {
    if (!device) return;
    device->setRenderState(D3D9RenderState::AlphaBlendEnable, 0);
    device->setRenderState(D3D9RenderState::DitherEnable, 0);
    device->setRenderState(D3D9RenderState::SpecularEnable, 0);
    device->setRenderState(D3D9RenderState::Lighting, 0);
    device->setRenderState(D3D9RenderState::ColorVertex, 1);
    device->setRenderState(D3D9RenderState::ZEnable, 0);
    device->setRenderState(D3D9RenderState::ZWriteEnable, 0);
    device->setRenderState(D3D9RenderState::CullMode, static_cast<uint32_t>(D3D9Cull::None));
    // Alpha is the texture's times the current one, which in stage 0 is the vertex colour's. A
    // half transparent pixel (0.5) on a half faded vertex (0.5) comes out at 0.25.
    device->setTextureStageState(0, D3D9TextureStageState::AlphaOp, static_cast<uint32_t>(D3D9TextureOp::Modulate));
    device->setTextureStageState(0, D3D9TextureStageState::AlphaArg1, D3D9TA_TEXTURE);
    device->setTextureStageState(0, D3D9TextureStageState::AlphaArg2, D3D9TA_CURRENT);
    device->setTextureStageState(0, D3D9TextureStageState::TexCoordIndex, 0);
    // A disabled stage ends the chain, so only stage 0 takes part in the fixed-function result.
    device->setTextureStageState(1, D3D9TextureStageState::ColorOp, static_cast<uint32_t>(D3D9TextureOp::Disable));
    device->setTextureStageState(1, D3D9TextureStageState::AlphaOp, static_cast<uint32_t>(D3D9TextureOp::Disable));
    device->setTextureStageState(1, D3D9TextureStageState::TexCoordIndex, 1);
    device->setPixelShader(nullptr);
}

// Takes things down in the reverse order of use: the modules' device objects, then the device,
// then the window it draws into. It copes with any part being absent, so creation calls it both at
// its start and after a failure at any step.
void KWindowD3D9::releaseDevice() {
    if (hwnd) hwnd->clipCursor(nullptr);
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (hooks.deleteSharedTextBatch) hooks.deleteSharedTextBatch();
    KInput::forgetWindow();
    if (device) {
        if (inScene) device->endScene();
        if (hooks.releaseShaders) hooks.releaseShaders();
        if (hooks.releaseBatches) hooks.releaseBatches();
        // True because the device is going away for good; deviceReleaseStep passes false, as the
        // device comes back after the reset.
        if (hooks.releasePictures) hooks.releasePictures(true);
    }
    inScene = false;
    device.reset();
    if (hwnd) {
        delete hwnd;
        hwnd = nullptr;
        KSystem::log("D3D9: cleaned up");
    }
}

// ---- device release and restore around resets ----------------------------------------------------

void KWindowD3D9::deviceReleaseStep() {
    deviceLost = true;
    if (inScene) {
        device->endScene();
        inScene = false;
    }
    KDeviceHooks &hooks = KDeviceHooks::get();
    // In Direct3D 9 a reset is refused as an invalid call while objects in the default pool are
    // alive. changeDisplay answers such a refusal by giving up the switch, so a module with such
    // objects has to drop them in its hook.
    if (hooks.releaseShaders) hooks.releaseShaders();
    if (hooks.releaseBatches) hooks.releaseBatches();
    if (hooks.releasePictures) hooks.releasePictures(false);
}

// Two rounds, because each present brings up another buffer: the first clears the back buffer and
// shows it, the second clears the one that was on the screen before. With one round an old picture
// could flash up at the next present.
void KWindowD3D9::clearBothBuffers(uint32_t color) {
    for (int round = 0; round < 2; ++round) {
        device->beginScene();
        device->clear(0, nullptr, D3D9CLEAR_TARGET, color, 1.0f, 0);
        device->endScene();
        device->present();
    }
}

void KWindowD3D9::setAreaViewport() {
    D3D9Viewport viewport;
    viewport.x = static_cast<uint32_t>(offsetX);
    viewport.y = static_cast<uint32_t>(offsetY);
    viewport.width = static_cast<uint32_t>(areaWidth);
    viewport.height = static_cast<uint32_t>(areaHeight);
    device->setViewport(viewport);
}

void KWindowD3D9::setFullViewport() {
    D3D9Viewport viewport;
    viewport.width = presentParams.backBufferWidth;
    viewport.height = presentParams.backBufferHeight;
    device->setViewport(viewport);
}

// The counterpart of deviceReleaseStep, run after a successful reset and also after a refused one.
// Drawing goes to the back buffer at the game's size again, whatever render target was chosen
// before.
void KWindowD3D9::deviceRestoreStep() {
    viewWidth = viewTextureWidth = gameWidth;
    viewHeight = viewTextureHeight = gameHeight;
    renderingToTarget = false;
    deviceLost = false;
    restoreAfterReset(0);
}

// The order matters. The viewport is opened to the full back buffer for the clear, so that the
// bars are cleared too, and then cut back to the game's area. The hooks rebuild render targets,
// batch buffers and shaders before the bind hooks run, so that binding finds the new objects.
void KWindowD3D9::restoreAfterReset(uint32_t clearColor) {
    applyDefaultRenderStates();
    setFullViewport();
    clearBothBuffers(clearColor);
    setAreaViewport();
    setWorldView(0, 0, 0, 1, false);
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (hooks.reloadRenderTargets) hooks.reloadRenderTargets();
    if (hooks.recreateBatchBuffers) hooks.recreateBatchBuffers();
    if (hooks.recreateShaders) hooks.recreateShaders();
    if (hooks.bindDeviceState) hooks.bindDeviceState(this);
    if (hooks.bindBatchDeviceState) hooks.bindBatchDeviceState();
    s_current = this;
}

// Waits, pumping messages, while the device reports that it cannot be reset yet.
void KWindowD3D9::waitForDeviceReset() {
    bool logged = false;
    for (;;) {
        const D3D9Result level = device->testCooperativeLevel();
        // Not-reset is the answer that ends the wait: the device is ready to be reset. While it is
        // still lost, the loop goes on, pumping messages so that the window keeps responding.
        if (d3d9Succeeded(level) || level == D3D9ERR_DEVICENOTRESET) break;
        if (!logged) {
            KSystem::log("D3D9: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0x%X", level);
            logged = true;
        }
        processEvents();
        sleepMs(3);
    }
}

void KWindowD3D9::applyCursorClip() {
    if (!hwnd || !fullscreen) return;
    int rect[4];
    // With bars, the game's area, also while the game draws its own pointer (see flipBackBuffer).
    if (!aspectCorrected) {
        rect[0] = 0;
        rect[1] = 0;
        rect[2] = gameWidth - 1;
        rect[3] = gameHeight - 1;
    } else {
        // The right and bottom edges are the last pixels inside the area: an offset of 240 and a
        // width of 1440 give 240 to 1679.
        rect[0] = offsetX;
        rect[1] = offsetY;
        rect[2] = offsetX + areaWidth - 1;
        rect[3] = offsetY + areaHeight - 1;
    }
    hwnd->clipCursor(rect);
}

// Acts only while systemCursorShown is set. If the game wants the pointer hidden, the show counter
// is taken below 0 again; the flag is cleared either way.
void KWindowD3D9::restoreSystemCursorHiding() {
    if (!systemCursorShown) return;
    if (KInput::isCursorHidden())
        while (OsCursor::show(false) >= 0) {}
    systemCursorShown = false;
}

void KWindowD3D9::setWindowedStyleAndPosition(int clientWidth, int clientHeight) {
    // Full screen and the borderless style are left before the bounds are set, so that the size
    // and position apply to an ordinary window. If the desktop mode cannot be read, the window
    // goes to (0, 0).
    hwnd->setFullscreen(false);
    hwnd->setPopup(false);
    OsDisplayMode desktop;
    int x = 0, y = 0;
    if (OsDisplay::currentMode(desktop)) {
        x = (desktop.width - clientWidth) / 2;
        y = (desktop.height - clientHeight) / 2;
    }
    hwnd->setBounds(x, y, clientWidth, clientHeight);
    hwnd->show();
    hwnd->restore();
    hwnd->bringToFront();
}

bool KWindowD3D9::toggleFullScreen(bool toFullscreen, int) {
    if (toFullscreen == fullscreen) return true;
    if (!device || !hwnd) return false;

    // Has to be taken before any member changes, as it is what a refused switch returns to. The
    // pointer is read now as well, in game units, so that its place in the picture can be set
    // again under the new scale.
    const DisplayState previous = displayState();
    const int cursorX = KInput::getCursorX();
    const int cursorY = KInput::getCursorY();
    // Set ahead of the fit, because fitGameToDesktop stops early while this is false.
    fullscreen = toFullscreen;
    int backWidth, backHeight;
    if (fullscreen) {
        OsDisplayMode desktop;
        if (OsDisplay::currentMode(desktop) && desktop.refreshRate > 0) refreshRate = desktop.refreshRate;
        fitFullScreen(getDesktopWidth(), getDesktopHeight(), &backWidth, &backHeight);
    } else {
        areaWidth = backWidth = windowedWidth > 0 ? windowedWidth : gameWidth;
        areaHeight = backHeight = windowedHeight > 0 ? windowedHeight : gameHeight;
        offsetX = offsetY = 0;
        pillarBoxed = aspectCorrected = false;
        aspectScale = 1.0f;
    }
    // On failure changeDisplay has already put the former mode and sizes back.
    if (!changeDisplay(previous, backWidth, backHeight, cursorX, cursorY)) return false;
    // Back in a window: the desktop shows the program's icon on its frame again.
    if (!fullscreen) hwnd->setIcon(KProgramIcon::pixels(), KProgramIcon::size(), KProgramIcon::size());
    return true;
}

bool KWindowD3D9::resizeGameWindow(int width, int height) {
    if (!device || !hwnd) return false;
    const DisplayState previous = displayState();
    const int cursorX = KInput::getCursorX();
    const int cursorY = KInput::getCursorY();
    gameWidth = width;
    gameHeight = height;
    int backWidth = width, backHeight = height;
    if (fullscreen) {
        fitGameToDesktop(getDesktopWidth(), getDesktopHeight(), &backWidth, &backHeight);
    } else {
        // In a window the new game size is shown one to one. A size from setWindowedSize plays no
        // part here; it counts at the next creation or return from full screen.
        areaWidth = gameWidth;
        areaHeight = gameHeight;
        offsetX = offsetY = 0;
        aspectCorrected = false;
        aspectScale = 1.0f;
    }
    return changeDisplay(previous, backWidth, backHeight, cursorX, cursorY);
}

// The common part of a display change once the new sizes are known: release the device objects,
// reset the device, restyle the window, restore, and put the pointer back where it was in the game.
KWindowD3D9::DisplayState KWindowD3D9::displayState() const {
    // The values follow the member order of DisplayState. A new member that a display change
    // touches has to be added here and in setDisplayState, or a refused switch would leave it at
    // its new value.
    return DisplayState{fullscreen, pillarBoxed, aspectCorrected, aspectScale, gameWidth,    gameHeight,
                        areaWidth,  areaHeight,  offsetX,         offsetY,     presentParams};
}

void KWindowD3D9::setDisplayState(const DisplayState &state) {
    fullscreen = state.fullscreen;
    pillarBoxed = state.pillarBoxed;
    aspectCorrected = state.aspectCorrected;
    aspectScale = state.aspectScale;
    gameWidth = state.gameWidth;
    gameHeight = state.gameHeight;
    areaWidth = state.areaWidth;
    areaHeight = state.areaHeight;
    offsetX = state.offsetX;
    offsetY = state.offsetY;
    presentParams = state.presentParams;
}

// The members already hold the new mode and sizes when this runs, and `previous` is the way back.
// Returns false only when the reset is refused as an invalid call. Other failures are tried again
// about every 3 ms for as long as they last, with messages pumped in between.
bool KWindowD3D9::changeDisplay(const DisplayState &previous, int backWidth, int backHeight, int cursorX, int cursorY) {
    hwnd->clipCursor(nullptr);
    OsPower::setDisplayRequired(fullscreen);

    presentParams.backBufferWidth = static_cast<uint32_t>(backWidth);
    presentParams.backBufferHeight = static_cast<uint32_t>(backHeight);
    presentParams.windowed = !fullscreen;
    presentParams.swapEffect = (fullscreen && maxFrameRate >= 0) ? D3D9SwapEffect::Copy : D3D9SwapEffect::Discard;
    presentParams.presentationInterval = maxFrameRate < 0 ? D3D9PRESENT_INTERVAL_IMMEDIATE : D3D9PRESENT_INTERVAL_ONE;
    if (fullscreen) choosePresentFormat();
    else presentParams.backBufferFormat = desktopFormat;
    if (depthBufferRequested) chooseDepthFormat();

    // From here until deviceRestoreStep the modules have no device objects and no scene is open.
    deviceReleaseStep();
    waitForDeviceReset();
    depth = depthOfFormat(presentParams.backBufferFormat);
    KSystem::log("D3D9: toggling display mode to %s, depth %d", fullscreen ? "fullscreen" : "windowed", depth);
    bool logged = false;
    for (;;) {
        const D3D9Result result = device->reset(&presentParams);
        if (d3d9Succeeded(result)) break;
        if (!logged) {
            KSystem::log("D3D9: waiting for device in toggleFullScreen, Reset returned 0x%X", result);
            logged = true;
        }
        // Refused as an invalid call (device objects still alive), a reset cannot succeed by
        // waiting: the switch fails instead of hanging, and the window goes on as it was.
        if (result == D3D9ERR_INVALIDCALL) {
            KSystem::log("D3D9: Reset returned 0x%X, display mode not changed, ERROR", result);
            // Comes first, since the lines below work from the restored values: the depth from the
            // old format, the display request from the old mode, and the full viewport from the
            // old back buffer size.
            setDisplayState(previous);
            depth = depthOfFormat(presentParams.backBufferFormat);
            OsPower::setDisplayRequired(fullscreen);
            deviceRestoreStep();
            // deviceReleaseStep ended the scene, so one is opened again and the caller can go on
            // drawing as before the attempt.
            inScene = true;
            device->beginScene();
            return false;
        }
        processEvents();
        sleepMs(3);
    }

    // The window is restyled only once the reset has succeeded, so a refused switch leaves its
    // style and position untouched.
    if (fullscreen) {
        KSystem::log("D3D9: toggled to fullscreen mode, %dx%d", backWidth, backHeight);
        hwnd->setPopup(true);
        hwnd->setFullscreen(true);
        hwnd->show();
    } else {
        setWindowedStyleAndPosition(backWidth, backHeight);
    }

    deviceRestoreStep();
    if (!(fullscreen && aspectCorrected))
        KInput::setMouseMapping(offsetX, offsetY, float(gameWidth) / float(areaWidth),
                                float(gameHeight) / float(areaHeight));
    KInput::setMousePosition(cursorX, cursorY);
    restoreSystemCursorHiding();

    resetFrameTiming();
    processEvents();
    inScene = true;
    device->beginScene();
    setAeroPreviewImage(fullscreen);
    return true;
}

// The back buffer pointers bring in the size to start from and take out the size to use. The shape
// of the desktop (r) is compared with that of the game (g) to choose between bars at the sides,
// bars above and below, or no correction. The area and offsets say where the game lies in the back
// buffer.
void KWindowD3D9::fitGameToDesktop(int desktopWidth, int desktopHeight, int *backBufferWidth, int *backBufferHeight) {
    areaWidth = *backBufferWidth;
    areaHeight = *backBufferHeight;
    offsetX = offsetY = 0;
    pillarBoxed = aspectCorrected = false;
    aspectScale = 1.0f;
    if (!fullscreen) return;

    // The game may be distorted, so it fills the desktop without bars. fitFullScreen never comes
    // this way, as it calls only with a fixed ratio.
    if (!fixedAspectRatio) {
        KSystem::log("D3D9: actual game window: %d x %d", gameWidth, gameHeight);
        aspectCorrected = true;
        areaWidth = *backBufferWidth = desktopWidth;
        areaHeight = *backBufferHeight = desktopHeight;
        aspectScale = float(gameHeight) / float(desktopHeight);
        KSystem::log("D3D9: stretch game window: %d x %d", desktopWidth, desktopHeight);
        return;
    }

    const float r = float(desktopWidth) / float(desktopHeight);
    const float g = float(gameWidth) / float(gameHeight);
    // The desktop is at least as wide in shape as the game, so the height is filled and the bars
    // stand at the sides. For 800 x 600 on 1920 x 1080, s is 1.8, the area 1440 x 1080 and offsetX
    // 240. Shapes of 2:1 and wider are left out.
    if (g <= r && r < 2.0f) {
        KSystem::log("D3D9: desktop dimensions are %dx%d: widescreen", desktopWidth, desktopHeight);
        pillarBoxed = aspectCorrected = true;
        const float s = float(desktopHeight) / float(gameHeight);
        aspectScale = s;
        areaWidth = static_cast<int>(std::floor(float(gameWidth) * s));
        areaHeight = static_cast<int>(std::floor(s * float(gameHeight)));
        offsetY = 0;
        offsetX = (desktopWidth - areaWidth) / 2;
    } else if (r < g - 0.01f && r > 1.0f) {
        KSystem::log("D3D9: desktop dimensions are %dx%d: narrow", desktopWidth, desktopHeight);
        aspectCorrected = true;
        const float s = float(desktopWidth) / float(gameWidth);
        aspectScale = s;
        areaWidth = static_cast<int>(std::floor(s * float(gameWidth)));
        areaHeight = static_cast<int>(std::floor(float(gameHeight) * s));
        offsetX = 0;
        offsetY = (desktopHeight - areaHeight) / 2;
    } else if (desktopWidth >= desktopHeight) {
        KSystem::log("D3D9: desktop dimensions are %dx%d: 4:3 screen", desktopWidth, desktopHeight);
        return;
    } else {
        aspectCorrected = true;
        const float s = float(desktopWidth) / float(gameWidth);
        aspectScale = s;
        areaWidth = static_cast<int>(std::floor(s * float(gameWidth)));
        areaHeight = static_cast<int>(std::floor(s * float(gameHeight)));
        offsetX = 0;
        offsetY = (desktopHeight - areaHeight) / 2;
        *backBufferWidth = desktopWidth;
        *backBufferHeight = desktopHeight;
        return;
    }
    *backBufferWidth = desktopWidth;
    *backBufferHeight = desktopHeight;
    KSystem::log("D3D9: enabling 4:3 aspect correction, actual game window resized to %dx%d", areaWidth, areaHeight);
}

void KWindowD3D9::fitFullScreen(int desktopWidth, int desktopHeight, int *backBufferWidth, int *backBufferHeight) {
    *backBufferWidth = gameWidth;
    *backBufferHeight = gameHeight;
    if (fixedAspectRatio) fitGameToDesktop(desktopWidth, desktopHeight, backBufferWidth, backBufferHeight);
    // A fit with bars has set the back buffer to the desktop's size and is kept. Where the fit
    // left the game's size, the code goes on to stretch: an 800 x 600 game on 2560 x 1080 (about
    // 2.37) fills the whole desktop even with a fixed ratio.
    if (*backBufferWidth == desktopWidth && *backBufferHeight == desktopHeight) return;
    // Stretched over the whole desktop. The display mode never changes here, so a back buffer of
    // the game's size (the fit's answer when the shapes already match) would be scaled to the
    // screen while the pointer mapping took the screen's pixels for the game's.
    areaWidth = *backBufferWidth = desktopWidth;
    areaHeight = *backBufferHeight = desktopHeight;
    offsetX = offsetY = 0;
    pillarBoxed = aspectCorrected = false;
    aspectScale = 1.0f;
}

void KWindowD3D9::leaveFullScreenForDialog() {
    if (!fullscreen) return;
    toggleFullScreen(false);
    // Set only when the game really was in full screen; a dialog over a windowed game returns
    // above and leaves the flag alone.
    returnToFullscreen = true;
}

// No desktop here lets a program give its own preview image: the window says so, as where the
// desktop's preview entry points are missing, and the desktop shows its usual one.
void KWindowD3D9::setAeroPreviewImage(bool) {
    if (hwnd) KSystem::log("Cannot change aero state in KWindowD3D9Ex::setAeroPreviewImage");
}

// ---- small slots --------------------------------------------------------------------------------

void KWindowD3D9::setTitle(const char *text) {
    if (!hwnd) return;
    // Decoded as UTF-8, as at creation, so that any title shows as written.
    KSystem::utf8ToWide(title, text ? text : "", 256);
    title[255] = 0;
    hwnd->setTitle(title);
}

const char *KWindowD3D9::getClipboardText() {
    std::string text;
    if (!hwnd || !OsClipboard::getText(text)) return nullptr;
    // Kept in a member because the caller gets a bare pointer, which would dangle if it pointed
    // into the local string. A failed call leaves the last copy as it was.
    clipboardCopy = std::move(text);
    return clipboardCopy.c_str();
}

// Sets the flag that the game can poll and posts the quit message. Nothing is released here;
// window and device stay until releaseDevice runs.
void KWindowD3D9::terminate() {
    setQuitRequested(true);
    OsWindow::postQuit();
}

bool KWindowD3D9::isActive() { return hwnd && hwnd->isActive(); }

void KWindowD3D9::minimize() {
    if (hwnd) hwnd->minimize();
}

void KWindowD3D9::restore() {
    if (hwnd) hwnd->restore();
}

// Rounds up, so that a single byte counts as 1 KB; the 64-bit sum cannot overflow.
int KWindowD3D9::getVideoMemoryKB() { return static_cast<int>((uint64_t(availableTextureMemory) + 1023u) / 1024u); }

int KWindowD3D9::getAvailableTextureMemoryKB() {
    if (!device) return 0;
    return static_cast<int>((uint64_t(device->getAvailableTextureMem()) + 1023u) / 1024u);
}

char *KWindowD3D9::getRendererName(char *buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    strncpy(buffer, adapterDescription, static_cast<size_t>(size));
    // strncpy writes no terminator when the name fills the buffer, so the last byte is always set:
    // a buffer of 8 holds at most 7 characters.
    buffer[size - 1] = 0;
    return buffer;
}

bool KWindowD3D9::getMaxTextureSize(int *width, int *height) {
    // Either pointer may be null when only the other side is wanted.
    if (width) *width = maxTextureWidth;
    if (height) *height = maxTextureHeight;
    return true;
}

void KWindowD3D9::setTouchEmulation(bool enable) {
    // The setting is held twice, here and in KInput, so it has to be changed through this method
    // for the two to agree.
    touchEmulation = enable;
    KInput::touchEmulation = enable;
}

void KWindowD3D9::setPixelShader(KPixelShader *shader) {
    // Remembered even without a device; only the binding below needs one. Null goes back to the
    // fixed-function stages.
    pixelShader = shader;
    if (!device) return;
    if (!shader) {
        device->setPixelShader(nullptr);
        return;
    }
    KDeviceHooks &hooks = KDeviceHooks::get();
    D3D9PixelShader *deviceShader = hooks.deviceShaderOf ? hooks.deviceShaderOf(shader) : nullptr;
    if (deviceShader) device->setPixelShader(deviceShader);
}

void KWindowD3D9::setPixelShaderConstant(int reg, const float value[4]) {
    // Sets one register of four floats. A negative index is dropped before the cast, which would
    // turn -1 into 4294967295.
    if (device && reg >= 0) device->setPixelShaderConstantF(static_cast<uint32_t>(reg), value, 1);
}
