/*
 * Plays a fixed list of pictures on one clock, elapsed, which counts milliseconds within the
 * current picture. The constructor settles on the first entry that loads; each update then
 * advances the clock, applies a skip, draws the picture with its black veil and, at kPictureTime,
 * moves to the next entry that loads. The list position s_index is shared by the whole process,
 * while the picture belongs to the splash object. When no entry is left, the clock is not
 * restarted, so isFinished stays true.
 */
#include "engine/core/app/VySplashScreen.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindow.h"

#ifndef VY_SPLASH_PARTNER_LOGO
#define VY_SPLASH_PARTNER_LOGO ""
#endif

namespace {

// The partner logo is a setting of the build: a file name under data/splash/, or none.
constexpr const char kPartnerLogo[] = VY_SPLASH_PARTNER_LOGO;

const char *partnerLogoPath() {
    static char path[KSystem::kPathSize] = {};
    // Built on the first call and kept in the static buffer, so the returned pointer stays valid.
    // An empty setting leaves the path empty, which loadNextPicture treats as an entry to skip.
    if (kPartnerLogo[0] && !path[0]) snprintf(path, sizeof path, "data/splash/%s", kPartnerLogo);
    return path;
}

}  // namespace

const char *VySplashScreen::picturePath(int index, bool hd) {
    switch (index) {
        case 0: return "splash/splash.png";
        case 1: return hd ? "data/splash/qpx_hd.png" : "data/splash/qpx.png";
        case 2: return partnerLogoPath();
        case 3: return "data/splash/VelmorLogoStatic.png";
        default: return "";
    }
}

VySplashScreen::VySplashScreen(VyGame *game) : owner(game) {
    hdList = game && game->gameInfo.hdResolution && game->optionSwitch(VyGame::kHdGraphics) >= 1;
    loadNextPicture();
}

VySplashScreen::~VySplashScreen() { delete picture; }

void VySplashScreen::loadNextPicture() {
    // s_index moves on only past entries that fail, so after a success it still names the picture
    // on screen.
    while (s_index < kPictureCount) {
        const char *path = picturePath(s_index, hdList);
        KGraphic *candidate = path[0] ? KGraphic::create() : nullptr;
        if (candidate && candidate->loadPicture(KSystem::makeDataFilePath(path), 0)) {
            candidate->setTextureQuality(true);
            candidate->setTextureWrap(0);
            picture = candidate;
            return;
        }
        delete candidate;
        s_index++;
    }
}

bool VySplashScreen::readSkipInput() {
    // The window's input is read and its tick taken even when s_skipInput is set and its answer
    // replaces the button's.
    m_input.readWindow(nullptr);
    const bool held = m_input.takeTickAt(0.0f, 0.0f).buttonHeld[0];
    return s_skipInput ? s_skipInput() : held;
}

float VySplashScreen::fadeAt(double elapsedMs) {
    // For example, 250 ms gives 0.25, 2000 ms gives 1 and 3400 ms gives 0.6; past 4000 ms the
    // result is held at 0.
    double f = elapsedMs < kFadeInEnd ? elapsedMs * 0.001 : 1.0;
    if (elapsedMs > kHoldEnd) f = std::max(0.0, (kPictureTime - elapsedMs) * 0.001);
    return static_cast<float>(f);
}

void VySplashScreen::update() {
    KWindow *window = owner ? owner->window : nullptr;
    if (window) {
        if (s_index == 1) window->setClearColor(0.0f, 53.0f / 255.0f, 101.0f / 255.0f, 1.0f);
        window->setWorldView(0, 0, 0, 1.0f, true);
    }

    const double frameTime = owner ? owner->lastFrameTime : 0.0;
    // A frame time of zero or less counts as 0.01 ms, so the clock still moves.
    elapsed += frameTime > 0.0 ? frameTime : 0.01;

    // readSkipInput stands first so that it runs every frame, also outside the hold. Jumping to
    // kHoldEnd causes no flicker, because the fade-out starts there at full brightness.
    if (readSkipInput() && elapsed > kFadeInEnd && elapsed < kHoldEnd) elapsed = kHoldEnd;

    // The clock has already advanced, so a splash without a picture still reaches its end.
    if (!picture) return;

    float x1, y1, x2, y2;
    fitImage(x1, y1, x2, y2);
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    picture->blitStretchedRect(0, 0, picture->getWidth(), picture->getHeight(), x1, y1, x2, y2, 1.0f, 0.0f);

    const float f = fadeAt(elapsed);
    if (f < 1.0f) picture->drawRect(0, 0, owner->layout.visibleWidth, owner->layout.visibleHeight, 0, 0, 0, 1.0f - f);

    if (elapsed >= kPictureTime && s_index < kPictureCount) {
        delete picture;
        picture = nullptr;
        s_index++;
        loadNextPicture();
        // Restarted only for a new picture; otherwise elapsed stays at or above kPictureTime.
        if (picture) elapsed = 0.0;
    }
}

void VySplashScreen::fitRect(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight, float &x1,
                             float &y1, float &x2, float &y2) {
    if (pictureWidth <= 0.0f || pictureHeight <= 0.0f) {
        x1 = y1 = x2 = y2 = 0.0f;
        return;
    }
    // The smaller ratio keeps the whole picture visible: 1920x1080 on a 1024x768 screen scales by
    // 0.533 to 1024x576, with y1 = 96 and y2 = 672.
    const float scale = std::min(screenWidth / pictureWidth, screenHeight / pictureHeight);
    x1 = (screenWidth - pictureWidth * scale) * 0.5f;
    y1 = (screenHeight - pictureHeight * scale) * 0.5f;
    x2 = x1 + pictureWidth * scale;
    y2 = y1 + pictureHeight * scale;
}

void VySplashScreen::fitImage(float &x1, float &y1, float &x2, float &y2) const {
    const float w = picture ? picture->getWidth() : 0.0f;
    const float h = picture ? picture->getHeight() : 0.0f;
    fitRect(owner->layout.visibleWidth, owner->layout.visibleHeight, w, h, x1, y1, x2, y2);
}
