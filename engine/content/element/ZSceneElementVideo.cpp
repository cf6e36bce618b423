// A video element: the playback its scripts asked for, advanced once per tick, and its latest
// frame drawn in its quad.

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyVideo.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/graphics/KGraphic.h"

#include <utility>

namespace {

// Brings a video's playback in line with its element once per tick, and draws the current picture
// in the element's quad. Both steps share the playback state kept in the VyVideo: the update
// seeks, plays, pauses or holds it, and the draw uploads a frame only while it plays. A resource
// that is null, of another kind or without a clip makes both return early.
VyVideo *videoWithClip(VyResource *resource) {
    if (!resource || resource->kind() != kVyResourceVideo) return nullptr;
    auto *video = static_cast<VyVideo *>(resource);
    return video->clip ? video : nullptr;
}

}  // namespace

void ZSceneElement::updateVideo() {
    VyVideo *video = videoWithClip(m_video);
    if (!video) return;
    // -1 means no request. The seek takes toFrame over as the new stop frame, then clears both
    // requests so that it runs once.
    if (video->seekFrame != -1) {
        video->seekToFrame(video->seekFrame);
        video->stopFrame = video->toFrame;
        video->seekFrame = video->toFrame = -1;
    }
    // The stop frame itself still counts as before the stop: with stopFrame 40, a lastFrame of 40
    // goes on and 41 ends the range. A negative lastFrame also passes.
    const bool beforeStop =
        video->stopFrame == -1 || video->lastFrame < 0.0f || video->lastFrame <= static_cast<float>(video->stopFrame);
    if (m_visible && roundToInt(m_cells.m_emission.numberOr0()) != 0 && beforeStop) {
        if (m_cells.isActive() && !video->playing) video->play();
        else if (!m_cells.isActive() && video->playing) video->pause();
        if (!video->isPlaying()) return;
        static const char *const kLoop = ZStringTable::instance().intern("loop");
        const ZNamedValue *loop = properties().values().find(kLoop);
        const bool loops = loop && loop->value.isNumber() && loop->value.number > 0.0f;
        video->setLooping(loops);
        if (loops) video->ended = false;
        // This tests for a missing "loop" property, so one set to 0 neither loops nor calls
        // video_finished. The ended flag keeps the call from repeating on later ticks.
        if (!loop && !video->ended && video->timePosition() >= video->duration()) {
            video->ended = true;
            if (VyScriptFunction *finished = m_scene ? m_scene->script().function("video_finished") : nullptr)
                finished->callWithArgument(&m_cells.m_selfValue);
        }
        return;
    }
    // beforeStop was worked out above, so clearing the stop frame here does not change the test at
    // the end.
    video->stopFrame = -1;
    if (video->playing) {
        // The paused flag is put back after hold(), so it leaves this block as it entered.
        const bool pausedMark = video->paused;
        video->hold();
        video->paused = pausedMark;
        video->playing = false;
    }
    // A range played to its stop frame leaves the element inactive. A video merely hidden or
    // paused keeps "active": video and video_play set only the play value, so clearing it would
    // keep the video from ever playing again.
    if (!beforeStop) m_cells.m_active.setNumber(0.0f);
}

void ZSceneElement::drawVideo(float parentAlpha, VySceneDrawState &state) {
    VyVideo *video = videoWithClip(m_video);
    if (!video) return;
    const float drawnAlpha = alpha().numberOr0() * parentAlpha;
    if (video->isPlaying()) video->uploadFrame();
    video->newFrame = false;
    KGraphic *picture = video->picture;
    const int w = video->width(), h = video->height();
    if (!picture || w <= 0 || h <= 0) return;
    if (VyEngine *engine = m_scene ? m_scene->engine() : nullptr) engine->unbindTexture();

    float left = 0.0f, top = 0.0f, right = static_cast<float>(w), bottom = static_cast<float>(h);
    // Swapping source edges mirrors the picture while the quad stays put: at width 640, left
    // becomes 640 and right 0.
    if (flipX().numberOr0() != 0.0f) std::swap(left, right);
    if (flipY().numberOr0() != 0.0f) std::swap(top, bottom);
    float corners[8];
    quad().corners(corners);
    picture->setBlitColor(red().numberOr0(), green().numberOr0(), blue().numberOr0(), drawnAlpha);
    if (maskElement() && state.frame().masks) {
        const float source[4] = {left, top, right, bottom};
        state.frame().masks->setMask(maskElement());
        state.frame().masks->drawQuad(picture, source, corners);
    } else {
        // Source corners go top-left, top-right, bottom-right, bottom-left, paired in that order
        // with the quad's four points.
        picture->blitArbitraryQuad(left, top, right, top, right, bottom, left, bottom, corners[0], corners[1],
                                   corners[2], corners[3], corners[4], corners[5], corners[6], corners[7]);
    }
    // Back to opaque white, so this element's tint and alpha do not stay set on the picture.
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}
