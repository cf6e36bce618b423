// The window's per-frame work: world view, clipping, fixed-function 3D states, the message pump,
// the present with its bars, brightness veil, device-loss recovery, inactive wait, pacing and frame
// timing, and the back-buffer captures.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "framework/image/KImage.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "framework/window/KDeviceHooks.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/os/OsWindow.h"

using namespace vy::d3d9;

namespace {

// Translation sits in the fourth row, the row-vector layout Direct3D 9 uses, so in a chain of
// products the leftmost matrix acts on a point first.
KMatrix translation(float x, float y, float z) {
    KMatrix m;
    m.setIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Returns a new matrix, so a caller can write g = product(g, next) without the output overwriting
// an operand during the multiplication.
KMatrix product(const KMatrix &a, const KMatrix &b) {
    KMatrix out;
    a.multiply(&out, b);
    return out;
}

// A raw byte copy sized by the destination: both m arrays must keep the same element type and row
// order.
D3D9Matrix toDevice(const KMatrix &m) {
    D3D9Matrix out;
    memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// The projected area is centred on the origin with y up, spanning -width/2 to width/2. That is why
// the view matrices below shift by half sizes to bring the top left corner into place.
KMatrix ortho(float width, float height) {
    const D3D9Matrix p = d3d9MatrixOrthoLH(width, height, 0.0f, 1.0f);
    KMatrix out;
    memcpy(out.m, p.m, sizeof out.m);
    return out;
}

// Channels are expected in 0 to 1. They are truncated, not rounded, and masked to eight bits
// without clamping: argb(1, 0.5, 0, 1) gives 0xFFFF7F00.
uint32_t argb(float r, float g, float b, float a) {
    auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFFu; };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The neutral material: setMaterialColor starts from it, and disable3DStates puts it back so that
// a set colour does not leak into later drawing.
D3D9Material whiteMaterial() {
    D3D9Material material;
    material.diffuse = material.ambient = material.specular = D3D9ColorValue{1, 1, 1, 1};
    material.emissive = D3D9ColorValue{0, 0, 0, 0};
    material.power = 0;
    return material;
}

}  // namespace

// ---- frame timing -------------------------------------------------------------------------------

void KWindowD3D9::setMaxFrameRate(int rate) {
    const int old = maxFrameRate;
    maxFrameRate = rate;
    // A negative rate means presenting without waiting for the display. Crossing zero changes the
    // present parameters and needs a device reset; going from 60 to 30 changes just the limit that
    // paceFrame reads.
    if ((old < 0) == (rate < 0)) return;
    presentParams.swapEffect = (fullscreen && rate >= 0) ? D3D9SwapEffect::Copy : D3D9SwapEffect::Discard;
    presentParams.presentationInterval = rate < 0 ? D3D9PRESENT_INTERVAL_IMMEDIATE : D3D9PRESENT_INTERVAL_ONE;
    if (!device) return;

    // Direct3D 9 refuses a Reset while default-pool resources still exist, so the release has to
    // come first.
    deviceReleaseStep();
    const D3D9Result result = device->reset(&presentParams);
    if (d3d9Failed(result)) KSystem::log("D3D9: Reset returned 0x%X for setMaxFrameRate, ERROR", result);

    restoreAfterReset(0);
    deviceLost = false;
    inScene = true;
    device->beginScene();
}

// The samples are cleared with the rest, so the averages after a reset count only the frames
// measured since (old samples would otherwise be divided by a small count).
void KWindowD3D9::resetFrameTiming() {
    averageFrameTime = 0;
    // -1 means there is no previous frame: paceFrame then does not wait, and recordFrameTime does
    // not measure across the gap.
    lastFrameTime = -1;
    frameSampleCount = 0;
    for (double &sample : frameSamples) sample = 0;
}

// Milliseconds per frame. Until there is a positive average it reports a 60 Hz frame, about 16.67,
// so callers do not get zero.
double KWindowD3D9::getFrameTime() { return averageFrameTime > 0 ? averageFrameTime : 1000.0 / 60.0; }

// Keeps the last eight frame times, newest in slot 7, and averages them. Call it after paceFrame,
// so that the time spent waiting counts as part of the frame.
void KWindowD3D9::recordFrameTime(int now) {
    double dt = 0;
    if (lastFrameTime >= 0) {
        int elapsed = now - lastFrameTime;
        if (elapsed < 0) elapsed = 0;
        // A long stall counts as two seconds at most, which limits how far one sample can pull the
        // average.
        if (elapsed > 2000) elapsed = 2000;
        dt = elapsed;
    }
    lastFrameTime = now;
    for (int i = 0; i < 7; ++i) frameSamples[i] = frameSamples[i + 1];
    frameSamples[7] = dt;
    if (frameSampleCount < 8) ++frameSampleCount;
    double sum = 0;
    for (double sample : frameSamples) sum += sample;
    // Dividing by the count rather than by eight keeps unfilled slots, which are zero, from
    // lowering the average. With the window full, seven frames of 16 and one of 32 give 144 / 8 =
    // 18.
    averageFrameTime = sum / frameSampleCount;
}

// Sleeps in steps of 1 ms until the frame has lasted its period. The caller's now is updated while
// waiting, so the time recorded afterwards includes the sleep. A rate of zero or below means no
// pacing.
void KWindowD3D9::paceFrame(int &now) {
    if (maxFrameRate <= 0 || lastFrameTime < 0) return;
    const float period = 1000.0f / static_cast<float>(maxFrameRate);
    // The target is whole milliseconds, and the carry keeps the lost fraction. At 60 frames a
    // second the period is 16.67: the first target is 16, which leaves 0.67, and the next is
    // int(17.33) = 17.
    const int target = static_cast<int>(pacingCarry + period);
    int elapsed;
    for (;;) {
        elapsed = now - lastFrameTime;
        // A clock that has not moved, or has stepped back, counts as 1 ms.
        if (elapsed < 1) elapsed = 1;
        if (elapsed >= target) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = KSystem::getMilliseconds();
    }
    // A late frame makes the carry negative and shortens the next ones: at 60 with no carry, a
    // frame of 20 ms leaves -3.33, so the next target is 13.
    pacingCarry = pacingCarry + period - static_cast<float>(elapsed);
}

// ---- view ---------------------------------------------------------------------------------------

void KWindowD3D9::setClearColor(float r, float g, float b, float a) { clearColor = argb(r, g, b, a); }

// Does nothing without a device, so the view methods can still update worldMatrix before one
// exists.
void KWindowD3D9::setTransformMatrix(D3D9TransformState state, const KMatrix &m) {
    if (device) device->setTransform(state, toDevice(m));
}

// The whole drawing area: the game area of the back buffer, or the bound render target.
void KWindowD3D9::applyFullDrawingViewport() {
    if (!device) return;
    // The scene is closed around the viewport change and reopened just if it was open, so inScene
    // still matches the device afterwards.
    if (inScene) device->endScene();
    if (renderingToTarget) {
        D3D9Viewport viewport;
        viewport.width = static_cast<uint32_t>(viewWidth);
        viewport.height = static_cast<uint32_t>(viewHeight);
        device->setViewport(viewport);
    } else {
        setAreaViewport();
    }
    if (inScene) device->beginScene();
}

// Builds the 2D camera: centre the game on the origin, rotate by angle in degrees, zoom, then
// shift by x and y. Rotation and zoom therefore turn about the middle of the game, and the shift
// is neither rotated nor scaled.
void KWindowD3D9::setWorldView(float x, float y, float angle, float zoom, bool clear) {
    // The clip has to go first: the projection below is for the whole drawing area, and a clear
    // reaches no further than the current viewport.
    if (clipActive) {
        applyFullDrawingViewport();
        clipActive = false;
    }
    const KMatrix projection = ortho(float(viewWidth), float(viewHeight));
    // The last factor is 1/180, so 90 degrees becomes about 1.5708.
    const float radians = angle * 3.1415927f * 0.0055555557f;
    const float c = std::cos(radians), s = std::sin(radians);
    KMatrix rotation;
    rotation.setIdentity();
    rotation.m[0][0] = c;
    rotation.m[0][1] = s;
    rotation.m[1][0] = -s;
    rotation.m[1][1] = c;
    KMatrix scale;
    scale.setIdentity();
    scale.m[0][0] = zoom;
    scale.m[1][1] = zoom;

    KMatrix g = product(translation(float(-(gameWidth / 2)), float(gameHeight / 2), 0), rotation);
    g = product(g, scale);
    g = product(g, translation(x, y, 0));
    // Stored before the correction for the view size, because setClipRect starts from this matrix
    // and adds its own correction.
    worldMatrix = g;
    // Moves the game's origin to the top left of the drawing area when the two sizes differ. With
    // a game 800 wide and a target 256 wide, x = 0 goes to -400 and then by +272 to -128, the
    // target's left edge.
    const KMatrix view =
        product(g, translation(float(gameWidth / 2 - viewWidth / 2), float(viewHeight / 2 - gameHeight / 2), 0));
    if (!device) return;
    setTransformMatrix(D3D9TransformState::Projection, projection);
    setTransformMatrix(D3D9TransformState::View, view);
    // A world matrix left by setTransform for 3D drawing would otherwise move the 2D picture too.
    KMatrix identity;
    identity.setIdentity();
    setTransformMatrix(D3D9TransformState::World, identity);
    if (clear) device->clear(0, nullptr, D3D9CLEAR_TARGET, clearColor, 1.0f, 0);
}

// Replaces the camera with the caller's matrix, applied before the centring shift. Projection and
// viewport stay as they are, so an active clip remains in force.
void KWindowD3D9::setViewMatrix(const KMatrix *matrix) {
    if (!matrix) return;
    worldMatrix = product(*matrix, translation(float(-(gameWidth / 2)), float(gameHeight / 2), 0));
    KMatrix view = worldMatrix;
    // A clip has its own smaller projection, centred on the clip's middle, so the view must move
    // there. With a view 800 wide and a clip from 100 to 300 the shift is 250 - 50 = 200, which
    // takes x = 100 from -300 to -100, the clip's left edge.
    if (clipActive)
        view = product(view, translation((float(viewWidth) - clipX2) * 0.5f - clipX1 * 0.5f,
                                         clipY1 * 0.5f - (float(viewHeight) - clipY2) * 0.5f, 0));
    view = product(view, translation(float(gameWidth / 2 - viewWidth / 2), float(viewHeight / 2 - gameHeight / 2), 0));
    setTransformMatrix(D3D9TransformState::View, view);
}

// Clips by shrinking the viewport and giving it a matching projection and view, so the picture
// keeps its place and scale. The rectangle is in view units with y downwards. Turning the clip off
// rebuilds the full view from worldMatrix.
void KWindowD3D9::setClipRect(bool enable, float x1, float y1, float x2, float y2) {
    if (deviceLost || !device) return;
    if (!enable) {
        if (!clipActive) return;
        applyFullDrawingViewport();
        setTransformMatrix(D3D9TransformState::Projection, ortho(float(viewWidth), float(viewHeight)));
        setTransformMatrix(D3D9TransformState::View,
                           product(worldMatrix, translation(float(gameWidth / 2 - viewWidth / 2),
                                                            float(viewHeight / 2 - gameHeight / 2), 0)));
        clipActive = false;
        return;
    }
    auto clamp = [](float v, float upper) {
        if (v < 0) v = 0;
        return v > upper ? upper : v;
    };
    x1 = clamp(x1, float(viewWidth));
    x2 = clamp(x2, float(viewWidth));
    y1 = clamp(y1, float(viewHeight));
    y2 = clamp(y2, float(viewHeight));

    D3D9Viewport viewport;
    int vx1, vy1, vx2, vy2;
    // A render target has no bars or scaling, so view units are its pixels. The size tests also
    // keep the other branch from dividing by zero.
    if (renderingToTarget || viewWidth <= 0 || viewHeight <= 0) {
        vx1 = int(x1);
        vy1 = int(y1);
        vx2 = int(x2);
        vy2 = int(y2);
    } else {
        // Each edge is scaled on its own and the size is taken from the difference, so
        // neighbouring clips meet without a gap. With a view of 800, an area of 1600 and an offset
        // of 160, x = 100 becomes 100 * 1600 / 800 + 160 = 360.
        vx1 = int(x1) * areaWidth / viewWidth + offsetX;
        vy1 = offsetY + int(y1) * areaHeight / viewHeight;
        vx2 = int(x2) * areaWidth / viewWidth + offsetX;
        vy2 = offsetY + int(y2) * areaHeight / viewHeight;
    }
    viewport.x = static_cast<uint32_t>(vx1);
    viewport.y = static_cast<uint32_t>(vy1);
    // The fields are unsigned: a reversed rectangle has to become zero here, or the negative
    // difference would wrap to a huge size.
    viewport.width = static_cast<uint32_t>(vx2 > vx1 ? vx2 - vx1 : 0);
    viewport.height = static_cast<uint32_t>(vy2 > vy1 ? vy2 - vy1 : 0);
    if (inScene) device->endScene();
    device->setViewport(viewport);
    if (inScene) device->beginScene();

    // The clamped edges are kept for setViewMatrix, which must shift by the clip that is really in
    // use.
    clipX1 = x1;
    clipY1 = y1;
    clipX2 = x2;
    clipY2 = y2;
    const float w = x2 - x1, h = y2 - y1;
    setTransformMatrix(D3D9TransformState::Projection, ortho(w, h));
    // Puts the clip's top left corner at (-w/2, h/2), the top left of the new projection. For a
    // clip from 100 to 300 with the plain camera, x = 100 ends at -100.
    KMatrix view = product(worldMatrix, translation(-x1, y1, 0));
    view = product(view, translation(float(gameWidth / 2) - w * 0.5f, h * 0.5f - float(gameHeight / 2), 0));
    setTransformMatrix(D3D9TransformState::View, view);
    clipActive = true;
}

// ---- fixed-function 3D --------------------------------------------------------------------------

void KWindowD3D9::enableDepthBuffer(bool clear, bool depthWrite, int cullMode) {
    // Prepares depth testing for 3D drawing. A cullMode of 1 culls clockwise faces, 2
    // counter-clockwise ones, and other values cull nothing. disable3DStates undoes these states.
    if (!device) return;
    device->setRenderState(D3D9RenderState::ZEnable, 1);
    device->setRenderState(D3D9RenderState::ZWriteEnable, depthWrite ? 1 : 0);
    const D3D9Cull cull = cullMode == 1 ? D3D9Cull::CW : cullMode == 2 ? D3D9Cull::CCW : D3D9Cull::None;
    device->setRenderState(D3D9RenderState::CullMode, static_cast<uint32_t>(cull));
    // Depth alone is reset, to the far value 1.0; the colours already drawn stay.
    if (clear) device->clear(0, nullptr, D3D9CLEAR_ZBUFFER, 0, 1.0f, 0);
}

// Sets projection (0), view (1) or world (2) directly; other kinds and a null matrix are ignored.
// worldMatrix is not touched, so the next setWorldView replaces all three with the 2D camera.
void KWindowD3D9::setTransform(int kind, const KMatrix *matrix) {
    if (!matrix) return;
    switch (kind) {
        case 0: {
            // The offset stands in front of the projection, so it acts on the coordinates before
            // they are projected.
            KMatrix half;
            half.setHalfPixelOffset();
            setTransformMatrix(D3D9TransformState::Projection, product(half, *matrix));
            break;
        }
        case 1: setTransformMatrix(D3D9TransformState::View, *matrix); break;
        case 2: setTransformMatrix(D3D9TransformState::World, *matrix); break;
        default: break;
    }
}

// The colour becomes the global ambient light. The white material is set with it so that lights
// show in their own colours until setMaterialColor changes the diffuse part.
void KWindowD3D9::enableLighting(float r, float g, float b, float a) {
    if (!device) return;
    device->setRenderState(D3D9RenderState::Lighting, 1);
    device->setRenderState(D3D9RenderState::Ambient, argb(r, g, b, a));
    device->setMaterial(whiteMaterial());
}

void KWindowD3D9::setLight(int index, const KLight *light) {
    // Slots 0 to 7 are accepted; other indexes are ignored.
    if (!device || index > 7 || index < 0) return;
    // A null light switches off this slot alone; lighting as a whole stays on.
    if (!light) {
        device->lightEnable(static_cast<uint32_t>(index), false);
        return;
    }
    D3D9Light record;
    record.type = light->type == 1 ? D3D9LightType::Directional : D3D9LightType::Point;
    record.diffuse = D3D9ColorValue{light->diffuse[0], light->diffuse[1], light->diffuse[2], light->diffuse[3]};
    record.specular = D3D9ColorValue{1, 1, 1, 1};
    record.ambient = D3D9ColorValue{0, 0, 0, 0};
    record.position = D3D9Vector{light->position[0], light->position[1], light->position[2]};
    // Direct3D wants the direction in which the light travels, and the stored one points the
    // opposite way: (0, 1, 0) is passed as (0, -1, 0).
    record.direction = D3D9Vector{-light->direction[0], -light->direction[1], -light->direction[2]};
    const uint32_t rangeBits = 0x5F7FFFFF;
    // Copying the bits gives the float exactly this pattern, with no conversion or rounding.
    memcpy(&record.range, &rangeBits, sizeof record.range);
    record.falloff = 1.0f;
    // Direct3D divides a point light's strength by a0 + a1 * d + a2 * d * d, so (1, 0, 0) means no
    // fading with distance. Directional lights ignore these values.
    record.attenuation0 = light->attenuation[0];
    record.attenuation1 = light->attenuation[1];
    record.attenuation2 = light->attenuation[2];
    record.theta = record.phi = 0;
    device->setLight(static_cast<uint32_t>(index), record);
    device->lightEnable(static_cast<uint32_t>(index), true);
    device->setRenderState(D3D9RenderState::Lighting, 1);
}

// Changes the diffuse colour alone; ambient and specular go back to white, whatever an earlier
// call had set.
void KWindowD3D9::setMaterialColor(float r, float g, float b, float a) {
    if (!device) return;
    D3D9Material material = whiteMaterial();
    material.diffuse = D3D9ColorValue{r, g, b, a};
    device->setMaterial(material);
}

// Returns to the states for 2D drawing. Lights enabled by setLight keep their slots and take
// effect again as soon as lighting is switched on.
void KWindowD3D9::disable3DStates() {
    if (!device) return;
    device->setRenderState(D3D9RenderState::ZEnable, 0);
    device->setRenderState(D3D9RenderState::ZWriteEnable, 0);
    device->setRenderState(D3D9RenderState::CullMode, static_cast<uint32_t>(D3D9Cull::None));
    device->setRenderState(D3D9RenderState::Lighting, 0);
    device->setRenderState(D3D9RenderState::Ambient, 0);
    device->setMaterial(whiteMaterial());
}

// ---- pump and present ---------------------------------------------------------------------------

void KWindowD3D9::processEvents() {
    // The window is tested again before each message, because handling one may release it.
    OsMessage message;
    while (hwnd && hwnd->peekMessage(message)) hwnd->dispatch(message);
    std::string refusal;
    if (suspendWatch && suspendWatch->takeLockRefusal(refusal))
        KLog::warning("System", "the login manager does not let the game hold a suspend off (%s)", refusal.c_str());
}

void KWindowD3D9::drawBarsAndVeil() {
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (aspectCorrected && hooks.fillRectBlack) {
        const float gw = float(gameWidth), gh = float(gameHeight);
        // These two strips cover what was drawn just past the game's right and bottom edges; they
        // are in game units.
        hooks.fillRectBlack(gw - 0.5f, -1, gw + 2, gh + 1, 1.0f);
        hooks.fillRectBlack(-1, gh - 0.5f, gw + 1, gh + 2, 1.0f);
        // The bars lie outside the game area, so they need the full viewport and a projection in
        // back-buffer pixels with the origin at the top left.
        if (offsetX > 0 || offsetY > 0) {
            device->endScene();
            setFullViewport();
            device->beginScene();
            const uint32_t bbWidth = presentParams.backBufferWidth, bbHeight = presentParams.backBufferHeight;
            setTransformMatrix(D3D9TransformState::Projection, ortho(float(bbWidth), float(bbHeight)));
            setTransformMatrix(D3D9TransformState::View, translation(-float(bbWidth / 2), float(bbHeight / 2), 0));
            KMatrix identity;
            identity.setIdentity();
            setTransformMatrix(D3D9TransformState::World, identity);
            const float ox = float(offsetX), oy = float(offsetY), aw = float(areaWidth), ah = float(areaHeight);
            // Bars stand on one pair of sides. With a back buffer 1920 wide and an area of 1440 at
            // offset 240, the right bar runs from 1680 to 1921, one pixel past the edge.
            if (offsetX > 0) {
                hooks.fillRectBlack(-1, -1, ox, ah + 1, 1.0f);
                hooks.fillRectBlack(ox + aw, -1, 2 * ox + aw + 1, ah + 1, 1.0f);
            } else {
                hooks.fillRectBlack(-1, -1, aw + 1, oy, 1.0f);
                hooks.fillRectBlack(-1, oy + ah, aw + 1, 2 * oy + ah + 1, 1.0f);
            }
            device->endScene();
            setAreaViewport();
            device->beginScene();
            // Brings back the game-unit transforms that the bars replaced, since the veil below is
            // measured in game units.
            setWorldView(0, 0, 0, 1, false);
        }
    }
    // The veil is black with opacity 1 - brightness: at 0.75 the game is covered by a quarter
    // black. It lies over the game area.
    if (brightness < 1.0f && hooks.fillRectBlack)
        hooks.fillRectBlack(-1, -1, float(gameWidth + 1), float(gameHeight + 1), 1.0f - brightness);
}

// Blocks while the window is inactive, telling the application before each message so that it
// can pause or quit; false when it asked to quit.
bool KWindowD3D9::waitWhileInactive() {
    OsMessage message;
    // The callback or a message may release the window, so hwnd is tested on each round. In that
    // case the result is still true, and the caller finds out by checking device.
    while (hwnd && !isActive()) {
        KEvent event{};
        event.type = KEvent::kDeactivated;
        event.button = 0;
        event.keyCode = KInput::kNoKey;
        if (eventCallback) eventCallback(&event);
        if (quitRequested) return false;
        if (hwnd->waitMessage(message) && message.window) message.window->dispatch(message);
        // Drops the timing history so that the time spent inactive does not show up as one very
        // long frame.
        resetFrameTiming();
    }
    return true;
}

// Finishes the frame and opens the next: overlays, end of scene, recovery or present, messages,
// inactive wait, pacing, then a new scene. After an early return past the present inScene is
// false, so no drawing scene is open until a later call gets through to the end.
void KWindowD3D9::flipBackBuffer(bool waitInactive) {
    if (!device) return;
    // An active clip would cut off the pointer, the bars and the veil.
    if (clipActive) setClipRect(false, 0, 0, 0, 0);
    if (softwareCursor && !systemCursorShown && isActive()) KInput::drawSoftwareCursor();
    setWorldView(0, 0, 0, 1, false);
    if (!deviceLost) drawBarsAndVeil();
    if (inScene) {
        device->endScene();
        inScene = false;
    }
    KDeviceHooks &hooks = KDeviceHooks::get();
    if (hooks.closeOpenRenderTargets) hooks.closeOpenRenderTargets();
    if (hooks.restartBatches) hooks.restartBatches();

    D3D9Result level = device->testCooperativeLevel();
    if (d3d9Failed(level)) {
        deviceLost = true;
        // A device that is lost but not yet ready to reset gives another error; then nothing is
        // done here and the next flip asks again.
        if (level == D3D9ERR_DEVICENOTRESET) {
            KSystem::log("D3D9: device lost, resetting");
            // Pictures, batches and shaders go before the Reset, which fails while default-pool
            // resources are still held.
            if (hooks.releasePictures) hooks.releasePictures(false);
            if (hooks.releaseBatches) hooks.releaseBatches();
            if (hooks.releaseShaders) hooks.releaseShaders();
            const D3D9Result result = device->reset(&presentParams);
            if (d3d9Failed(result)) {
                KSystem::log("D3D9: Reset returned 0x%X for flipBackBuffer, ERROR", result);
            } else {
                deviceLost = false;
                restoreAfterReset(0xFF000000u);
            }
        }
    }
    if (!deviceLost) {
        KFrameTrace::Span span("present");
        // The result is not read: a device lost here is noticed by the cooperative-level tests.
        device->present();
    }
    KFrameTrace::endFrame();
    {
        KFrameTrace::Span span("events");
        processEvents();
    }

    if (waitInactive) {
        // The flag skips a single wait and is used up by it.
        if (skipInactiveWait) skipInactiveWait = false;
        else if (!waitWhileInactive()) return;
    }
    if (!device) return;  // the window was released while messages were handled
    // Leaving after the message pump, not before it, keeps the window responsive while the device
    // is lost.
    if (deviceLost) return;
    // Handling messages or waiting may have taken long enough for the device to be lost since the
    // first test.
    if (d3d9Failed(device->testCooperativeLevel())) return;

    if (fullscreen && hwnd) {
        // Read before the mapping changes and written back after it, so the pointer keeps its game
        // position when the scale or the offset moves.
        const int cursorX = KInput::getCursorX();
        const int cursorY = KInput::getCursorY();
        // The factors turn area pixels into game units: a game 800 wide on an area of 1600 gives
        // 0.5.
        const bool changed = KInput::setMouseMapping(offsetX, offsetY, float(gameWidth) / float(areaWidth),
                                                     float(gameHeight) / float(areaHeight));
        // With bars the pointer is held to the game's area, whether the game draws its own pointer
        // or not: held to (0, 0, area size) it could not reach the far side of the game by the
        // bars' width, however the mapping above turned it into game units.
        int rect[4];
        if (aspectCorrected && fixedAspectRatio) {
            rect[0] = offsetX;
            rect[1] = offsetY;
            // The right and bottom edges are the last pixels inside, hence the -1: offset 240 and
            // width 1440 give 1679.
            rect[2] = offsetX + areaWidth - 1;
            rect[3] = offsetY + areaHeight - 1;
        } else {
            rect[0] = 0;
            rect[1] = 0;
            rect[2] = areaWidth - 1;
            rect[3] = areaHeight - 1;
        }
        hwnd->clipCursor(rect);
        if (changed) KInput::setMousePosition(cursorX, cursorY);
    }

    int now = KSystem::getMilliseconds();
    // This needs the previous frame's time, so it must run before recordFrameTime overwrites
    // lastFrameTime.
    if (touchEmulation && eventCallback) KInput::updateTouchEmulation(now - lastFrameTime, eventCallback);
    {
        KFrameTrace::Span span("pacing");
        paceFrame(now);
    }
    recordFrameTime(now);

    setAreaViewport();
    if (d3d9Failed(device->beginScene())) return;
    inScene = true;
    // The request waits for a frame that gets this far, with a working device and an open scene.
    if (returnToFullscreen) {
        toggleFullScreen(true);
        returnToFullscreen = false;
    }
}

// ---- captures -----------------------------------------------------------------------------------

bool KWindowD3D9::saveBackBuffer(const char *path, int format, int width, int height) {
    // If either size is zero, both are replaced by the game's size.
    if (width == 0 || height == 0) {
        width = gameWidth;
        height = gameHeight;
    }
    KImage image;
    if (!getBackBufferAsImage(width, height, &image)) return false;
    uint8_t *data = nullptr;
    size_t size = 0;
    if (format >= 0 && format <= 6 && image.encode(&data, &size, format) && data && size > 0) {
        image.freePixels();
        if (FILE *file = KSystem::openFileUtf8(path, "wb")) {
            fwrite(data, 1, size, file);
            fclose(file);
        }
        // The encoded bytes belong to the caller of encode and are released with delete[].
        delete[] data;
        return true;
    }
    delete[] data;
    image.freePixels();
    KSystem::log("D3D9: failed to encode image in format %d for saveBackBuffer", format);
    return false;
}

// Captures the game area without the bars, then scales it to the requested size. On success the
// caller owns the pixels and frees them.
bool KWindowD3D9::getBackBufferAsImage(int width, int height, KImage *image) {
    if (!readBackBuffer(false, "getBackBufferAsImage", image)) return false;
    image->resample(width, height);
    return true;
}

// Copies the back buffer into a system-memory texture, locks that, and converts it to opaque
// 32-bit pixels with red in the low byte. Pass an image that holds no pixels, since its pointer is
// overwritten. On failure the image is left untouched.
bool KWindowD3D9::readBackBuffer(bool whole, const char *operation, KImage *image) {
    if (!device || !image) return false;
    D3D9Surface *backBuffer = nullptr;
    D3D9Result result = device->getBackBuffer(0, 0, &backBuffer);
    if (d3d9Failed(result) || !backBuffer) {
        KSystem::log("D3D9: GetBackBuffer returned 0x%X for %s, ERROR", result, operation);
        return false;
    }
    const D3D9SurfaceDesc desc = backBuffer->getDesc();
    std::unique_ptr<D3D9Texture> copy;
    // getRenderTargetData needs a system-memory destination of the same size and format as the
    // source, so the description is copied and conversion waits until later.
    result = device->createTexture(desc.width, desc.height, 1, 0, desc.format, D3D9Pool::SystemMem, &copy);
    if (d3d9Failed(result) || !copy) {
        KSystem::log("D3D9: CreateTexture returned 0x%X for %s, ERROR", result, operation);
        return false;
    }
    D3D9Surface *level = nullptr;
    copy->getSurfaceLevel(0, &level);
    result = level ? device->getRenderTargetData(backBuffer, level) : D3D9ERR_INVALIDCALL;
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: CreateTexture returned 0x%X for %s, ERROR", result, operation);
        return false;
    }
    D3D9LockedRect locked;
    result = copy->lockRect(0, &locked, nullptr, D3D9LOCK_READONLY);
    if (d3d9Failed(result)) {
        KSystem::log("D3D9: LockRect returned 0x%X for %s, ERROR", result, operation);
        return false;
    }

    const D3D9Format format = desc.format;
    const bool wide = format == D3D9Format::A8R8G8B8 || format == D3D9Format::X8R8G8B8;
    const bool narrow =
        format == D3D9Format::R5G6B5 || format == D3D9Format::X1R5G5B5 || format == D3D9Format::A1R5G5B5;
    // Three-byte pixels are read as three bytes.
    const bool packed = format == D3D9Format::R8G8B8;
    if (!wide && !narrow && !packed) {
        // From the lock onwards, each way out has to unlock the texture first.
        copy->unlockRect(0);
        KSystem::log("D3D9: unsupported backbuffer format 0x%X in %s, ERROR", static_cast<unsigned>(format), operation);
        return false;
    }

    // The whole surface, or the game area clipped to it.
    const int left = whole ? 0 : offsetX;
    const int top = whole ? 0 : offsetY;
    // The area is cut to what the surface really holds, so the loop cannot read past a row: an
    // area of 1440 at offset 240 on a surface 1600 wide gives 1360 columns.
    const int columns = whole ? int(desc.width) : std::min<int>(areaWidth, int(desc.width) - offsetX);
    const int rows = whole ? int(desc.height) : std::min<int>(areaHeight, int(desc.height) - offsetY);
    if (columns <= 0 || rows <= 0) {
        copy->unlockRect(0);
        return false;
    }
    uint32_t *pixels = new uint32_t[size_t(columns) * size_t(rows)];
    const auto *base = static_cast<const uint8_t *>(locked.bits);
    for (int y = 0; y < rows; ++y) {
        // Rows are pitch bytes apart, which can be more than the width times the pixel size.
        const uint8_t *row = base + size_t(y + top) * size_t(locked.pitch);
        uint32_t *out = pixels + size_t(y) * size_t(columns);
        for (int x = 0; x < columns; ++x) {
            const int sx = x + left;
            uint32_t p;
            if (wide) {
                memcpy(&p, row + size_t(sx) * 4, 4);
                // Swaps red and blue and forces full alpha, as the X format leaves that byte
                // undefined: 0x00112233 becomes 0xFF332211.
                out[x] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
            } else if (packed) {
                const uint8_t *b = row + size_t(sx) * 3;  // blue, green, red
                out[x] = 0xFF000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
            } else {
                uint16_t q;
                memcpy(&q, row + size_t(sx) * 2, 2);
                p = q;
                // The 5 and 6 bit channels move to the top of their bytes and the low bits stay
                // zero, so white 0xFFFF comes out as 0xFFF8FCF8. In the 15-bit formats the top bit
                // is dropped.
                if (format == D3D9Format::R5G6B5)
                    out[x] = 0xFF000000u | (p & 0x1Fu) << 19 | (p & 0x7E0u) << 5 | ((p >> 8) & 0xF8u);
                else out[x] = 0xFF000000u | (p & 0x1Fu) << 19 | (p & 0x3E0u) << 6 | ((p >> 7) & 0xF8u);
            }
        }
    }
    copy->unlockRect(0);

    image->format = KImage::kFormatPixels;
    image->width = columns;
    image->height = rows;
    image->hasAlpha = false;
    image->highQuality = true;
    // Ownership of the array passes to the image here.
    image->pixels = pixels;
    return true;
}

// Appends the frame once per file type, PNG before BMP. On failure the list may already hold the
// first entry, so the caller should discard it.
bool KWindowD3D9::backBufferClipboardFormats(std::vector<OsClipboardImage::Format> &formats) {
    // The whole back buffer at its own size, bars and all: what the screen shows.
    KImage frame;
    if (!readBackBuffer(true, "copyBackBufferToClipboard", &frame)) return false;
    // The capture is opaque with red in the low byte, as the encoders take opaque pictures.
    static constexpr std::pair<const char *, int> kTypes[] = {{"image/png", KImage::kFilePng},
                                                              {"image/bmp", KImage::kFileBmp}};
    for (const auto &[type, fileFormat] : kTypes) {
        uint8_t *data = nullptr;
        size_t size = 0;
        if (!frame.encode(&data, &size, fileFormat) || !data) {
            delete[] data;
            frame.freePixels();
            KSystem::log("Clipboard: the frame could not be written as %s, ERROR", type);
            return false;
        }
        // The bytes are copied into the entry, so the encoder's buffer can be deleted straight
        // away.
        formats.push_back(OsClipboardImage::Format{type, std::vector<uint8_t>(data, data + size)});
        delete[] data;
    }
    frame.freePixels();
    return true;
}

// The back buffer as a picture on the clipboard, as PNG and BMP: under X11 the game then owns the
// clipboard and hands the frame to whoever pastes it. Other video drivers have no picture
// clipboard here.
bool KWindowD3D9::copyBackBufferToClipboard() {
    if (!device || !hwnd) return false;
    // Asked first, so an unsupported driver does not cost a read-back and two encodings.
    if (!OsClipboardImage::supported(*hwnd)) {
        KSystem::log("Clipboard: pictures can be copied only under the X11 video driver; the frame was not copied");
        return false;
    }
    std::vector<OsClipboardImage::Format> formats;
    if (!backBufferClipboardFormats(formats)) return false;
    // The list is moved from and must not be used after this call.
    if (OsClipboardImage::offer(*hwnd, std::move(formats)) != OsClipboardImage::Offer::Offered) {
        KSystem::log("Clipboard: the clipboard could not be taken for the frame, ERROR");
        return false;
    }
    return true;
}
