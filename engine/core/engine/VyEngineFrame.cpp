// The engine's per-frame work, the options applied every tick, texture binding, error reports, the survey link, the
// text-scale bracket, pause and resume, and the HD/SD graphics switch.

#include <cstdio>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KSystem.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

// ---- per frame --------------------------------------------------------------------------------

void VyEngine::frame() {
    // With no current package the frame ends here, before the swap, so a package that finished
    // loading is not taken in either.
    if (!m_packages->current()) return;

    {
        KFrameTrace::Span span("swap");
        // Done before current() is asked for below, so the update and draw of this frame go to the
        // package just swapped in.
        m_packages->swapInLoadedContent();
    }

    std::lock_guard<std::recursive_mutex> guard(m_engineLock);
    // Outside the test of active, so the progress still reaches the current package while the game
    // is paused.
    if (m_packages->isLoading()) m_packages->current()->showLoadingPercentage(m_packages->loadingPercentage());
    if (m_runState.active) {
        // Read ahead of the modules and the update, so that this frame's ticks work on this
        // frame's input.
        m_input->readWindow(m_host ? m_host->hostWindow() : nullptr);
        {
            KFrameTrace::Span span("modules");
            for (const auto &m : m_modules) m->frame(*this);
        }
        {
            KFrameTrace::Span span("update");
            m_packages->current()->update();
        }
        // Asked again because a module or the update may have paused the engine meanwhile; the
        // draw and frameDrawn are then skipped.
        if (m_runState.active) {
            {
                KFrameTrace::Span span("draw");
                m_packages->current()->draw();
            }
            KFrameTrace::Span span("after draw");
            for (const auto &m : m_modules) m->frameDrawn(*this);
        }
    }
}

// ---- options ----------------------------------------------------------------------------------

void VyEngine::applyOptions() {
    if (!m_host) return;
    // Comes before the option is read, since the check itself may force full screen.
    m_host->checkFullscreenMode();
    const bool wanted = m_host->optionSwitch(VyEngineHost::kFullscreen) != 0;
    KWindow *window = m_host->hostWindow();
    if (wanted != m_fullscreen && window) {
        // When the window refuses, the option goes back to the mode in force. Otherwise it would
        // still differ from m_fullscreen at the next call and the switch would be tried again each
        // time.
        if (window->toggleFullScreen(wanted)) m_fullscreen = wanted;
        else m_host->setOption(VyEngineHost::kFullscreen, m_fullscreen ? 1.0f : 0.0f);
    }
    for (const auto &m : m_modules) m->optionsApplied(*this);
}

// ---- pause, resume, graphics switch -----------------------------------------------------------

void VyEngine::pause() {
    // The package pauses first, while the engine still counts as active; resume sets the flag and
    // wakes the modules before the package.
    if (VyEngineContent *current = m_packages->current()) current->pause();
    m_runState.active = false;
    for (const auto &m : m_modules) m->pause(*this);
}

bool VyEngine::keepsSoundsPausedOnResume() const {
    return m_packages->current() && m_packages->current()->hasPausedMenu();
}

void VyEngine::resume() {
    m_runState.active = true;
    for (const auto &m : m_modules) m->resume(*this);
    if (VyEngineContent *current = m_packages->current()) {
        const float multiplier = configFloat("particle_multiplier", 1.0f);
        // Clamped to 0..1: 1.7 is handed over as 1, -0.2 as 0.
        current->resume(multiplier < 0.0f ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier);
    }
    // Without this the time spent paused would be owed to the logic as ticks.
    if (m_host) m_host->resetFrameTiming();
    applyInputSettings();
}

void VyEngine::applyInputSettings() {
    // Any value other than 0 turns the mouse off; an absent key leaves it on.
    KInput::mouseEnabled = configInt("disable_mouse", 0) == 0;
    KInput::cursorSpeed = configFloat("cursor_speed", 1.0f);
}

void VyEngine::switchGraphics() {
    m_resourceManager->unloadGraphics();
    loadAtlasMaps();
    m_resourceManager->reloadGraphics();
}

// ---- texture binding --------------------------------------------------------------------------

void applyEngineBlendMode(KGraphic *picture, int blendMode) {
    if (!picture) return;
    switch (blendMode) {
        case 1: picture->setBlendFactors(0, 5); break;
        case 2: picture->setBlendFactors(4, 1); break;
        case 3: picture->setBlendFactors(2, 3); break;
        default: picture->setBlendFactors(4, 5); break;
    }
}

void VyEngine::rebindPicture(KGraphic *picture, int blendMode) {
    // A null picture leaves the present binding as it is; only unbindTexture clears it.
    if (!picture) return;
    // The open batch ends before the blend factors change, which matters when the same picture is
    // bound again with another mode.
    if (m_bound.picture && m_batch) m_batch->endBatch();
    m_bound.picture = picture;
    m_bound.blendMode = blendMode;
    applyEngineBlendMode(picture, blendMode);
    if (m_batch) m_batch->beginBatch(picture);
}

void VyEngine::unbindTexture() {
    if (!m_bound.picture) return;
    if (m_batch) m_batch->endBatch();
    // The blend mode may stay: a null picture differs from any real one, so the next bindPicture
    // binds afresh.
    m_bound.picture = nullptr;
}

// ---- reports and links ------------------------------------------------------------------------

void VyEngine::reportError(const char *text) {
    if (!m_hooks.errorCallback || m_config.reportLevel < 0 || !text) return;
    // The callback the host installed decides where the text goes (the program's logs it).
    m_hooks.errorCallback(text, m_hooks.errorUserData);
}

void VyEngine::openSurveyLink() {
    const VyConfigurationValue *value = m_config.linksConfig ? m_config.linksConfig->findValue("survey_link") : nullptr;
    if (!value) return;
    char url[KSystem::kPathSize];
    // A link longer than the buffer is cut to kPathSize - 1 characters.
    snprintf(url, sizeof url, "%s", value->value());
    KSystem::openUrl(url);
}

// ---- text scale -------------------------------------------------------------------------------

float VyEngine::textScaleX(float x) const {
    const float centre = layout().wideScreenWidth * 0.5f;
    // With a width of 2560 and a scale of 1.5 the centre is 1280, and x = 1380 becomes 100 * 1.5 +
    // 1280 = 1430.
    return (x - centre) * layout().textScale + centre;
}

float VyEngine::textScaleY(float y) const {
    const float centre = (m_host ? m_host->gameDescription().screenHeight : layout().visibleHeight) * 0.5f;
    return (y - centre) * layout().textScale + centre;
}

void VyEngine::beginTextScale() {
    if (!m_host) return;
    m_host->saveWorldView();
    VyEngineHost::View view = m_host->worldView();
    // A scale of 0 counts as 1, because the zoom is divided by it.
    const float scale = layout().textScale != 0.0f ? layout().textScale : 1.0f;
    // The shift uses the zoom from before the division: at zoom 1, offsetX 100 and scale 2, x
    // moves by -100 and the zoom then becomes 0.5. Swapped, the two lines would move x by only
    // -50.
    view.x = view.x - view.zoom * layout().offsetX;
    view.zoom = view.zoom / scale;
    m_host->setWorldView(view.x, view.y, view.angle, view.zoom);
    m_host->reapplyClip();
}

void VyEngine::endTextScale() {
    if (!m_host) return;
    // Brings back the view beginTextScale saved, so each call has to follow one of those.
    m_host->restoreWorldView();
    m_host->reapplyClip();
}
