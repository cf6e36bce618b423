// The popup stack: the two stacks, opening and closing with their timed zoom, the main scene's
// camera following the bottom popup, and the popup's own camera and alpha.

#include "engine/content/components/VyPopupStack.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

bool isNonZeroNumber(const ZValue *cell) { return cell && cell->isNumber() && cell->number != 0.0f; }

// A scene without a numeric layer cell counts as layer 0; a fractional layer is rounded to the
// nearest whole one.
int layerOf(VyScene *scene) {
    const ZValue *layer = scene->cells().layer;
    return layer && layer->isNumber() ? static_cast<int>(std::lround(layer->number)) : 0;
}

// Half a second, at the 100 ticks per second that phaseTicks converts with.
constexpr int32_t kDefaultPhaseTicks = 50;

}  // namespace

// Turns a scene's open or close time into ticks: 0.25 seconds gives 25, and a missing cell gives
// the default of 50. The result is at least 1, so a time of 0 still takes one step and step() has
// no zero to divide by.
int32_t phaseTicks(const ZValue *seconds) {
    if (!seconds) return kDefaultPhaseTicks;
    const int32_t ticks = static_cast<int32_t>(std::lround(static_cast<double>(seconds->numberOr0()) * 100.0));
    return ticks < 1 ? 1 : ticks;
}

// The layer is read at the moment of the call; a record already in a stack isn't moved when the
// cell changes later.
VyPopupStack::Stack &VyPopupStack::stackOf(VyScene *scene) { return layerOf(scene) < kUpperLayer ? m_lower : m_upper; }

// Does nothing without a scene or while the scene transition fades out. A scene already in its
// stack is only raised; otherwise a new record starts its opening phase, which step() then
// advances.
void VyPopupStack::open(VyScene *scene, ZSceneElement *element, bool transparent) {
    if (!scene || m_stack.transition().state() == VySceneTransition::kFadingOut) return;
    // Only one "plus" scene is kept open: opening one closes the others with their own close time,
    // and asking for the one already open just closes it. The scenes are gathered first, so the
    // walk over the stacks is finished before close() calls into them.
    if (scene->identity().isPlus) {
        bool wasOpen = false;
        std::vector<VyScene *> plusScenes;
        for (auto *stack : {&m_lower, &m_upper})
            for (const auto &record : *stack)
                if (record->scene && record->scene->identity().isPlus) plusScenes.push_back(record->scene);
        for (VyScene *open : plusScenes) {
            if (open == scene) wasOpen = true;
            close(open, -1);
        }
        if (wasOpen) return;
    }

    Stack &stack = stackOf(scene);
    // Already in the stack: the record moves to the back, which is the top. It keeps its phase,
    // counter and first element; the element and transparency passed now are not used, and
    // scene->open() isn't run again.
    for (size_t i = 0; i < stack.size(); i++) {
        if (stack[i]->scene != scene) continue;
        std::unique_ptr<ZMiniSceneInfo> record = std::move(stack[i]);
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
        stack.push_back(std::move(record));
        return;
    }

    // Read anew for each new popup, but kept once for the whole stack, so popups already moving
    // follow the new values too.
    readZoomBounce();
    auto record = std::make_unique<ZMiniSceneInfo>();
    record->scene = scene;
    record->element = element;
    record->frameCount = phaseTicks(scene->cells().openTime);
    scene->open();
    scene->lifecycle().setOpenedTransparent(transparent);
    stack.push_back(std::move(record));
    m_stack.reportBusy();
}

void VyPopupStack::readZoomBounce() {
    m_zoomBounce = m_stack.configInt("scenes.zoom_zones.bounce", 0) == 1;
    const char *terms[5] = {"scenes.zoom_zones.bounce.t1", "scenes.zoom_zones.bounce.t2", "scenes.zoom_zones.bounce.t3",
                            "scenes.zoom_zones.bounce.t4", "scenes.zoom_zones.bounce.t5"};
    // Coefficients of a to a^5 for the opening amount a. The defaults add up to 1, so the zoom
    // ends at 1 when the popup is fully open; on the way it overshoots, to about 1.07 at a = 0.8.
    const float defaults[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
    for (int i = 0; i < 5; i++) m_zoomBounceTerms[i] = m_stack.configFloat(terms[i], defaults[i]);
}

// Starts the closing phase of the scene's popup, or of the top one when scene is null. A negative
// frames takes the scene's own close time. With 0 the scene's closed() runs here, and the record
// stays until the next update() drops it.
void VyPopupStack::close(VyScene *scene, int frames) {
    if (!scene) {
        if (const ZMiniSceneInfo *record = top()) scene = record->scene;
        else return;
    }
    ZMiniSceneInfo *found = nullptr;
    for (auto *stack : {&m_upper, &m_lower})
        for (const auto &record : *stack)
            if (!found && record->scene == scene) found = record.get();
    if (found && scene) {
        found->frameCounter = 0;
        found->state = ZMiniSceneInfo::kClosing;
        found->frameCount = frames >= 0 ? frames : phaseTicks(scene->cells().closeTime);
        scene->close();
        if (frames == 0) scene->closed();
    }
    m_stack.reportBusy();
}

// The scenes are copied out first because close() calls into them. The records themselves go in
// the next update().
void VyPopupStack::closeAllAtOnce() {
    std::vector<VyScene *> open;
    for (auto *stack : {&m_upper, &m_lower})
        for (const auto &record : *stack)
            if (record->scene) open.push_back(record->scene);
    for (VyScene *scene : open) close(scene, 0);
}

// Drops the records at once, without running close() or closed() on their scenes; pointers got
// from top() are invalid afterwards.
void VyPopupStack::clear() {
    m_upper.clear();
    m_lower.clear();
}

// The back of a stack is its top, and any upper popup lies above all lower ones. A popup that is
// still closing counts too.
const ZMiniSceneInfo *VyPopupStack::top() const {
    if (!m_upper.empty()) return m_upper.back().get();
    if (!m_lower.empty()) return m_lower.back().get();
    return nullptr;
}

int VyPopupStack::movingCount() const {
    int moving = 0;
    for (auto *stack : {&m_lower, &m_upper})
        for (const auto &record : *stack)
            if (record->state != ZMiniSceneInfo::kSteady) moving++;
    return moving;
}

// Opens the remembered zoom zone only if it belongs to the given main scene. The request is
// forgotten either way, so it can't fire later in another scene.
void VyPopupStack::openPendingZoom(VyScene *mainScene) {
    if (!m_pendingZoomScene) return;
    if (m_pendingZoomScene->identity().isZoomZone && m_pendingZoomScene->identity().parentScene == mainScene)
        open(m_pendingZoomScene, m_pendingZoomElement, false);
    m_pendingZoomScene = nullptr;
    m_pendingZoomElement = nullptr;
}

// Tells whether this popup may steer the main scene's camera. Only the front of the lower stack
// may; every other stacked record, the first upper one included, may not. A record in neither
// stack gets true.
bool VyPopupStack::isBottomLowerPopup(const ZMiniSceneInfo &record) const {
    if (!m_lower.empty() && m_lower.front().get() == &record) return true;
    for (auto *stack : {&m_lower, &m_upper})
        for (const auto &other : *stack)
            if (other.get() == &record) return false;
    return true;
}

// Advances one popup by a tick: finds its focus, moves openAmount along its phase, then derives
// the main camera, the popup's camera and its alpha from that amount. The zoom read here is still
// the one set in the previous tick.
void VyPopupStack::step(ZMiniSceneInfo &record) {
    const VyScreenLayout &screen = m_stack.layout();
    const float ox = screen.offsetX, oy = screen.offsetY;
    const float cx = screen.centreX, cy = screen.centreY;
    const float popupZoom =
        record.scene && record.scene->view().camera() ? record.scene->view().camera()->zoom() : 1.0f;

    // The focus the popup zooms from: an inventory close-up's item in the bar, else the element it
    // was opened from, else the screen's centre.
    float fx = 0.0f;
    float fy = 0.0f;
    const bool fromItem = record.scene && record.scene->identity().isPlus &&
                          m_stack.itemBarPosition(record.scene->identity().fullName, fx, fy);
    if (!fromItem && record.element) {
        // The offset term vanishes at zoom 1. With an offset of 100 and a zoom of 0.75, the focus
        // shifts by 25.
        fx = record.element->cells().cx().numberOr0() + ox - popupZoom * ox;
        fy = record.element->cells().cy().numberOr0();
    } else if (!fromItem && record.scene) {
        fx = (1.0f - popupZoom) * ox + cx + ox;
        fy = oy + cy;
    }

    if (record.state == ZMiniSceneInfo::kOpening) {
        record.frameCounter++;
        // With a frameCount of 50, the first 49 steps give 0.02 to 0.98 and the 50th completes the
        // opening.
        if (record.frameCounter < record.frameCount) {
            record.openAmount =
                clamp01(static_cast<float>(record.frameCounter) / static_cast<float>(record.frameCount));
        } else {
            if (record.scene) record.scene->opened();
            record.openAmount = 1.0f;
            record.state = ZMiniSceneInfo::kSteady;
        }
    } else if (record.state == ZMiniSceneInfo::kClosing) {
        record.frameCounter++;
        // Closing takes one step more than frameCount. With 50, step 50 sets the amount to 0 and
        // runs closed(), while the cameras are still placed for 0; step 51 clears the scene, which
        // marks the record for removal in update(). After a close with 0 frames the first step
        // lands here, so closed() isn't run twice.
        if (record.frameCounter > record.frameCount) {
            record.scene = nullptr;
            record.openAmount = 0.0f;
            record.state = ZMiniSceneInfo::kSteady;
            return;
        }
        if (record.frameCounter == record.frameCount) {
            record.openAmount = 0.0f;
            if (record.scene) record.scene->closed();
        } else {
            record.openAmount =
                1.0f - clamp01(static_cast<float>(record.frameCounter) / static_cast<float>(record.frameCount));
        }
    }
    if (!record.scene) return;
    VyScene &scene = *record.scene;
    const float a = record.openAmount;

    VyScene *mainScene = m_stack.mainScene();
    // Only the bottom lower popup moves the main camera, so stacked popups don't overwrite each
    // other's placement. At amount 0 the zoom is 1; a scale of 1.2 gives 1.1 at half open.
    if (mainScene && mainScene->view().camera() && record.element && isBottomLowerPopup(record)) {
        VySceneCamera &main = *mainScene->view().camera();
        float cs = m_stack.configFloat("scenes.zoom_zones.camera_scale", 1.0f);
        if (const ZValue *own = scene.variable("#e_zz_camera_scale"); own && own->isNumber()) cs = own->number;
        main.setZoom((cs - 1.0f) * a + 1.0f);
        float cz = m_stack.configFloat("scenes.zoom_zones.camera_zoom", 1.0f);
        if (const ZValue *own = scene.variable("#e_zz_camera_zoom"); own && own->isNumber()) cz = own->number;
        // At full opening a camera zoom of 1 centres the main camera on the focus, 0.5 brings it
        // halfway there. Zero or less leaves its position alone.
        if (cz > 0.0f) {
            main.moveTo((fx - (cx + ox)) * cz * a + (cx + ox), (fy - cy) * cz * a + cy);
        }
    }

    if (scene.view().camera()) {
        float zs = m_stack.configFloat("scenes.zoom_zones.zoom_scale", 0.75f);
        if (scene.cells().zoomScale && scene.cells().zoomScale->isNumber()) zs = scene.cells().zoomScale->number;
        const ZValue *enabled = scene.variable("#e_zz_zoom_enabled");
        const int zoomOn = enabled && enabled->isNumber() ? static_cast<int>(enabled->number) : 1;
        // Any value other than 1 leaves the popup camera's zoom untouched, but the camera is still
        // placed below.
        if (zoomOn == 1) {
            if (m_zoomBounce && scene.identity().isZoomZone) {
                const float *t = m_zoomBounceTerms;
                scene.view().camera()->setZoom(a * (t[0] + a * (t[1] + a * (t[2] + a * (t[3] + a * t[4])))));
            } else {
                scene.view().camera()->setZoom((1.0f - zs) * a + zs);
            }
        }
        // Must follow setZoom: mode 0 places the camera by its current zoom.
        placeCamera(record, fx, fy);
    }

    // With a zoom alpha of 0.4, a half-open popup is drawn at 0.7; with the default 0 the alpha
    // equals the opening amount.
    float za = m_stack.configFloat("scenes.zoom_zones.zoom_alpha", 0.0f);
    if (scene.cells().zoomAlpha && scene.cells().zoomAlpha->isNumber()) za = scene.cells().zoomAlpha->number;
    record.drawAlpha = (1.0f - za) * a + za;
}

// Places the popup's camera for the chosen transition. The caller must have checked that the
// record has a scene and the scene a camera. An unknown mode leaves the camera where it is.
void VyPopupStack::placeCamera(ZMiniSceneInfo &record, float fx, float fy) {
    VyScene &scene = *record.scene;
    VySceneCamera &camera = *scene.view().camera();
    const VyScreenLayout &screen = m_stack.layout();
    const float ox = screen.offsetX, oy = screen.offsetY;
    const float cx = screen.centreX, cy = screen.centreY;
    const float w = screen.visibleWidth, h = screen.visibleHeight;
    const float a = record.openAmount;

    int mode = m_stack.configInt("scenes.zoom_zones.transition", 0);
    if (const ZValue *own = scene.variable("#scene_transition"); own && own->isNumber())
        mode = static_cast<int>(own->number);
    const bool portrait = m_stack.isPortrait();
    // Glides from the focus mirrored across the screen to the centre. With no offset, a width of
    // 1000 and a focus at 200, x starts at 800, is 650 half open and ends at 500. A focus
    // coordinate of exactly 0 means none, and that axis stays centred.
    auto towardCentre = [&](bool moveY) {
        const float x = fx != 0.0f ? (cx + ox - (2.0f * ox + w - fx)) * a + (2.0f * ox + w - fx) : cx + ox;
        const float y = fy != 0.0f ? (oy + cy - (h - fy)) * a + (h - fy) : oy + cy;
        camera.moveTo(x, moveY ? y : camera.centreY());
    };
    switch (mode) {
        case 0: camera.moveTo((1.0f - camera.zoom()) * ox + cx, oy + cy); break;
        case 1: towardCentre(true); break;
        case 4: towardCentre(!portrait); break;
        // Stays at the mirrored focus through the whole phase, shifted by the element's own
        // offsets; openAmount plays no part.
        case 2: {
            float sx = 0.0f, sy = 0.0f;
            if (record.element) {
                if (ZNamedValue *p = record.element->findCustomProperty("scene_offset_x", false))
                    sx = p->value.numberOr0();
                if (ZNamedValue *p = record.element->findCustomProperty("scene_offset_y", false))
                    sy = p->value.numberOr0();
            }
            camera.moveTo(2.0f * ox + w - fx - sx, h - fy - sy);
            break;
        }
        case 3: {
            if (!record.element) break;
            const float x0 = cx - fx + w / 2.0f;
            const float y0 = 2.0f * cy - fy;
            float hw = 0.0f, hh = 0.0f;
            ZSceneElement *frame = scene.findElement("WINDOW_ZONE");
            if (!frame) frame = scene.findElement("BACKDROP");
            if (frame) {
                hw = frame->transform().baseWidth() / 2.0f;
                hh = frame->transform().baseHeight() / 2.0f;
            }
            const float mb = m_stack.configFloat("scenes.zoom_zones.margin_bar", 100.0f);
            const float mi = isNonZeroNumber(scene.cells().noInventory)
                                 ? 0.0f
                                 : m_stack.configFloat("scenes.zoom_zones.margin_inventory", 310.0f);
            // Keeps the frame inside the visible area and its margins. For a width of 1000 and a
            // half width of 300, x1 stays within 300 to 700. The lower bound is applied last, so
            // it wins when the frame is too large to fit.
            const float x1 = std::max(std::min(x0, w - hw), hw);
            const float y1 = std::max(std::min(y0, h - hh - mb), hh + mi);
            camera.moveTo((ox + x1 - (x0 + ox)) * a + x0 + ox, (y1 - y0) * a + y0);
            break;
        }
        default: break;
    }
}

// Loops by index and rereads the size, since step() runs the scenes' opened() and closed(), and a
// popup opened from there would grow the vector. Finished records are erased only after both
// loops, so the bottom popup stays the same during the pass.
void VyPopupStack::update() {
    for (size_t i = 0; i < m_lower.size(); i++) step(*m_lower[i]);
    for (size_t i = 0; i < m_upper.size(); i++) step(*m_upper[i]);
    for (auto *stack : {&m_upper, &m_lower})
        stack->erase(std::remove_if(stack->begin(), stack->end(), [](const auto &record) { return !record->scene; }),
                     stack->end());
}

// A popup blocks only at full opening, so one partway through its zoom doesn't, nor does one whose
// nonBlocking cell is a non-zero number.
bool VyPopupStack::isBlockingPopupOpen() const {
    for (auto *stack : {&m_lower, &m_upper})
        for (const auto &record : *stack)
            if (record->scene && record->openAmount >= 1.0f && !isNonZeroNumber(record->scene->cells().nonBlocking))
                return true;
    return false;
}
