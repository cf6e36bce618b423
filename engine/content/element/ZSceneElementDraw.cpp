// How a scene element draws itself: picture (cut, cropped, masked), text and glow.
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/VyFontText.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyEffect.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VySceneImage.h"
#include "engine/objects/VyShader.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"
#include "framework/text/KTrueText.h"

#include <algorithm>
#include <cmath>

namespace {

// Inside the visible area of the camera view (or the layout is not set up, as in tools).
bool visibleOnScreen(const float corners[8], const VySceneDrawState &state, const VyScreenLayout &screen) {
    if (screen.wideScreenWidth <= 0.0f || screen.visibleHeight <= 0.0f) return true;
    float minX = corners[0], maxX = corners[0], minY = corners[1], maxY = corners[1];
    for (int k = 1; k < 4; k++) {
        minX = std::min(minX, corners[2 * k]);
        maxX = std::max(maxX, corners[2 * k]);
        minY = std::min(minY, corners[2 * k + 1]);
        maxY = std::max(maxY, corners[2 * k + 1]);
    }
    const VySceneDrawState::Cull &view = state.cull();
    const float k = view.scale > 0.0f ? view.scale : 1.0f;
    return minX < screen.wideScreenWidth * k - view.x / k && minY < screen.visibleHeight * k - view.y / k &&
           maxX >= -view.x / k && maxY >= -view.y / k;
}

float cellNumber(const ZValue &value, float fallback) { return value.isNumber() ? value.number : fallback; }

void applyElementCrop(ZSceneElement &element, VySceneDrawState &state) {
    VyEngine *engine = element.sceneSide() ? element.sceneSide()->engine() : nullptr;
    if (engine) engine->unbindTexture();
    state.applyCrop(element.cropElement());
}

void drawElementEmitters(ZSceneElement &element, float parentAlpha) {
    const float drawnAlpha = element.alpha().numberOr0() * parentAlpha;
    const ZSceneElementEmitters &emitters = element.emitters();
    if (emitters.fadingEmitter()) emitters.fadingEmitter()->draw(drawnAlpha);
    if (emitters.emitter()) emitters.emitter()->draw(drawnAlpha);
}

void drawElementGlow(ZSceneElement &element, VySceneDrawState &state) {
    ZSceneElement *glowing = state.highlight();
    state.clearHighlight();
    if (glowing != &element || !element.renderable()) return;
    KGraphic *picture = element.renderable()->graphic();
    if (!picture) return;
    VyEngine *engine = element.renderable()->engine();
    if (engine) engine->unbindTexture();
    float corners[8];
    element.quad().corners(corners);
    const float *glow = state.highlightSource();
    const float source[8] = {glow[0], glow[1], glow[2], glow[1], glow[2], glow[3], glow[0], glow[3]};
    // The renderable binds its picture in its own blend mode: additive (mode 2) for the glow, or
    // the glow would only blend the picture over itself.
    const int8_t own = element.renderable()->blendMode;
    element.renderable()->blendMode = 2;
    element.renderable()->draw(&element, 0.1f, source, corners);
    if (engine) engine->unbindTexture();
    element.renderable()->blendMode = own;
    applyEngineBlendMode(picture, own);
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawElementText(ZSceneElement &element, float parentAlpha, VySceneDrawState &state) {
    const ZSceneElementText &part = element.textLook();
    if (!part.showsText()) return;
    const ZValue &text = part.text;
    const ZTextStyle &textStyle = part.textStyle;
    VyEngine *engine = element.sceneSide() ? element.sceneSide()->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    KTextFace *face = locale ? locale->getFontFace(part.fontIndex) : nullptr;
    if (!face) return;
    const int encoding = face->getEncoding();
    const char *shown = text.isText() ? convertForFont(text.text, encoding)
                                      : locale->getLocalizedText(part.textKey.text, encoding);
    if (!shown) return;
    // A text box of no width puts each character on a line of its own: most likely a scale of 0
    // left in the data.
    if (!textStyle.quadMode && element.quad().width.numberOr0() == 0.0f && !part.warned) {
        element.textPart()->warned = true;
        KLog::warning("Scene element", "%s has a text but no width", element.name() ? element.name() : "(unnamed)");
    }
    const float drawnAlpha = element.alpha().numberOr0() * parentAlpha;
    float corners[8];
    element.quad().corners(corners);
    if (drawnAlpha < 0.0001f ||
        (!visibleOnScreen(corners, state, element.layout()) && element.drawCells().ignoreCamera.numberOr0() == 0.0f))
        return;

    const float colour[4] = {cellNumber(part.textColorR, 1.0f), cellNumber(part.textColorG, 1.0f),
                             cellNumber(part.textColorB, 1.0f), drawnAlpha};
    // Pictures batched so far (this element's own, the ones under it) go to the screen first, or
    // they would cover the text when the batch is flushed later.
    engine->unbindTexture();
    if (textStyle.quadMode) {
        if (textStyle.rotateWithElement)
            engine->drawTextOnQuad(face, shown, corners, textStyle.spacing, true, textStyle.centred, textStyle.wrap);
        return;
    }
    // A text turning with its element: its anchor turns back about the screen centre and the whole
    // view turns by the element's angle, so the anchor lands where it was and the text is turned.
    float anchorX = element.quad().x.numberOr0(), anchorY = element.quad().y.numberOr0();
    const bool turned = textStyle.rotateWithElement;
    const VySceneDrawState::View saved = state.view();
    if (turned) {
        constexpr float kRadians = 3.14159265f / 180.0f;
        const float cx = element.layout().centreX, cy = element.layout().centreY;
        const float dx = anchorX - cx, dy = cy - anchorY;
        const float turn = element.quad().angle.numberOr0();
        const float psi = std::atan2(dy, dx) - turn * kRadians, r = std::hypot(dx, dy);
        anchorX = cx + r * std::cos(psi);
        anchorY = cy - r * std::sin(psi);
        engine->unbindTexture();
        state.setWorldView(VySceneDrawState::View{saved.x, saved.y, saved.angle + turn, saved.zoom});
    }
    const float w = element.quad().width.numberOr0(), h = element.quad().height.numberOr0();
    const float x1 = anchorX + part.textOffsetX.numberOr0() - element.quad().pivotX.numberOr0() * w;
    float y = anchorY + part.textOffsetY.numberOr0();
    if (!textStyle.centred) y -= element.quad().pivotY.numberOr0() * h;
    const bool hovered = &element == state.frame().hovered || part.textHoverForce.numberOr0() == 1.0f;
    const float outline[4] = {hovered ? colour[0] / 2 : 0.0f, hovered ? colour[1] / 2 : 0.0f,
                              hovered ? colour[2] / 2 : 0.0f, textStyle.outlineRadius > 0 ? drawnAlpha : 0.0f};
    const int count = part.charsCount.isNumber() ? roundToInt(part.charsCount.number) : -1;
    if (textStyle.centred)
        engine->drawTextBlockCentred(face, shown, count, x1, x1 + w, y, outline, colour, textStyle.spacing,
                                     textStyle.outlineRadius);
    else
        engine->drawTextBlock(face, shown, count, textStyle.rightAligned ? 1 : 0, x1, x1 + w, y, outline, colour,
                              textStyle.spacing, textStyle.outlineRadius);
    if (turned) {
        engine->unbindTexture();
        state.setWorldView(saved);
    }
}

void drawElementPicture(ZSceneElement &element, float parentAlpha, VySceneDrawState &state) {
    const float drawnAlpha = element.alpha().numberOr0() * parentAlpha;
    if (drawnAlpha < 0.001f) {
        state.clearHighlight();
        return;
    }
    // A picked copy in its dissolve shows only what the dissolve front has not passed yet.
    VyEngine *engine = element.sceneSide() ? element.sceneSide()->engine() : nullptr;
    const bool disappearing = element.extension() && element.extension()->vanishing();
    const float sweep = disappearing ? element.extension()->sweepProgress() : -1.0f;
    if (sweep >= 0.0f) {
        if (engine) engine->unbindTexture();
        if (ZValue *cut = element.getMember(ZId::x1)) cut->setNumber(sweep);
    }
    const float w = element.quad().width.numberOr0(), h = element.quad().height.numberOr0();
    KGraphic *picture = element.renderable()->graphic();
    if (w == 0.0f || h == 0.0f || !picture) {
        if (element.bookkeeping().warnDrawOnce()) {
            KLog::warning("Scene element", "%s has %s, not drawn", element.name() ? element.name() : "(unnamed)",
                          picture ? "no size" : "no picture");
        }
        return;
    }
    // "animate_frames" below 0 freezes the first frame; above 0 the picture follows the content's
    // clock instead of the element's counter.
    int frame = element.drawCells().shownFrame();
    if (const ZValue *animate = element.animateFrames()) {
        if (animate->isNumber() && animate->number < 0.0f) frame = 0;
        if (animate->isNumber() && animate->number > 0.0f) frame = state.frame().contentTick;
    }
    float source[4], corners[8];
    element.pictureQuad(frame, source, corners);
    if (!visibleOnScreen(corners, state, element.layout()) && element.drawCells().ignoreCamera.numberOr0() == 0.0f)
        return;

    const VyElementExtension::Draws kindDraws =
        element.extension() ? element.extension()->draws : VyElementExtension::Draws::Nothing;
    if (kindDraws == VyElementExtension::Draws::InsteadOfPicture) {
        element.extension()->draw(element, drawnAlpha, state);
        whitenBlitColours(*element.renderable());
    } else {
        const int sceneTick = element.sceneSide() ? element.sceneSide()->ticksRun() : 0;
        drawElementImageQuad(element, drawnAlpha, source, corners, sceneTick, state.frame().masks);
        if (kindDraws == VyElementExtension::Draws::OverPicture) {
            element.extension()->draw(element, drawnAlpha, state);
            whitenBlitColours(*element.renderable());
        }
    }
    if (disappearing && engine && engine->host()) {
        // Whatever clip was on, the elements after a disappearing copy are drawn unclipped; the
        // copy itself is drawn first with the clip it was given.
        engine->unbindTexture();
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        engine->host()->setClipState(false, none);
    }

    if (&element == state.frame().dragTarget || &element == state.frame().pressed) {
        state.setHighlight(&element, source);
    } else {
        state.clearHighlight();
    }
}

void drawElementContent(ZSceneElement &element, float parentAlpha, VySceneDrawState &state) {
    if (element.renderable() && element.renderable()->kind == VyRenderable::kDrawableImage) {
        // A canvas draws itself over the element's box, with the element's alpha times the draw's.
        element.renderable()->draw(&element, parentAlpha, nullptr, nullptr);
        return;
    }
    if (element.renderable() && element.renderable()->kind == VyRenderable::kCustomImage) {
        // The rendered picture: its own rectangle (moved by its offset) into the element's quad.
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        element.renderable()->frameRect(0, rect);
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        float corners[8];
        element.quad().corners(corners);
        element.renderable()->draw(&element, element.alpha().numberOr0() * parentAlpha, source, corners);
        return;
    }
    if (element.cropElement() != state.currentCrop()) applyElementCrop(element, state);
    // A video element shows its video, an element with emitters its particles, instead of a picture.
    if (element.video()) element.drawVideo(parentAlpha, state);
    else if (element.emitters().any()) drawElementEmitters(element, parentAlpha);
    else if (element.renderable()) drawElementPicture(element, parentAlpha, state);
    else if (element.attachments().spineAnimation && element.attachments().spineEnabled) {
        // A masked skeleton is cropped to its mask's quad as well, from the next frame on.
        if (element.maskElement() && !element.cropElement()) element.setCropElement(element.maskElement());
        element.attachments().spineAnimation->maskElement = element.maskElement();
        element.attachments().spineAnimation->draw(element.alpha().numberOr0() * parentAlpha, state.frame().masks);
    }
    // Most elements have no text part: they are done here.
    if (!element.textPart()) return;
    if (element.textPart()->textInput) element.textPart()->textInput->draw(element.alpha().numberOr0() * parentAlpha);
    if (!element.textPart()->showsText()) return;
    if (element.textPart()->vspace.isNumber()) {
        VyEngine *engine = element.sceneSide() ? element.sceneSide()->engine() : nullptr;
        VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
        KTextFace *face = locale ? locale->getFontFace(element.textPart()->fontIndex) : nullptr;
        const float previous = face ? face->getLineSpacing() : 0.0f;
        if (face) face->setLineSpacing(element.textPart()->vspace.number);
        drawElementText(element, parentAlpha, state);
        if (face) face->setLineSpacing(previous);
    } else {
        drawElementText(element, parentAlpha, state);
    }
}

void drawElementLayers(ZSceneElement &element, float parentAlpha, bool runtimeLoading, int pass,
                       VySceneDrawState &state) {
    if (element.sceneSide()) element.sceneSide()->drawKind(VyElementScene::DrawStep::BeforeElement, &element, state);
    // An effect that takes over the element decides first, whether the element is visible or not.
    if (drawThroughEffect(element, parentAlpha)) return;
    if (!element.isVisible()) {
        if (runtimeLoading && (element.renderable() || element.video()) && element.bookkeeping().resourcesAcquired())
            element.releaseResources();
        return;
    }
    if (runtimeLoading && !element.bookkeeping().resourcesAcquired()) element.acquireResources();
    if (element.attachments().shaderFile) element.loadShader();
    // The material is bound around everything the element draws.
    if (element.attachments().shader) element.attachments().shader->bind();
    drawElementContent(element, parentAlpha, state);
    if (element.extension() && element.extension()->draws == VyElementExtension::Draws::AfterContent)
        element.extension()->draw(element, parentAlpha, state);
    if (element.attachments().shader) element.attachments().shader->unbind();
    if (pass == 0 && state.highlight()) drawElementGlow(element, state);
}

}  // namespace

bool ZSceneElement::pictureQuad(int frame, float source[4], float corners[8]) const {
    if (!renderable()) return false;
    source[0] = source[1] = source[2] = source[3] = 0.0f;
    renderable()->frameRect(frame, source);
    quad().corners(corners);
    // Cuts move the source edges and the matching quad edges by the same fractions.
    if (m_ranges.x) {
        const float f1 = m_ranges.x[0].numberOr0(), f2 = cellNumber(m_ranges.x[1], 1.0f);
        const float left = source[0], width = source[2] - source[0];
        source[0] = left + width * f1;
        source[2] = left + width * f2;
        const float top[4] = {corners[0], corners[1], corners[2], corners[3]};
        const float bottom[4] = {corners[6], corners[7], corners[4], corners[5]};  // BL, BR
        corners[0] = top[0] + (top[2] - top[0]) * f1, corners[1] = top[1] + (top[3] - top[1]) * f1;
        corners[2] = top[0] + (top[2] - top[0]) * f2, corners[3] = top[1] + (top[3] - top[1]) * f2;
        corners[6] = bottom[0] + (bottom[2] - bottom[0]) * f1, corners[7] = bottom[1] + (bottom[3] - bottom[1]) * f1;
        corners[4] = bottom[0] + (bottom[2] - bottom[0]) * f2, corners[5] = bottom[1] + (bottom[3] - bottom[1]) * f2;
    }
    if (m_ranges.y) {
        const float f1 = m_ranges.y[0].numberOr0(), f2 = cellNumber(m_ranges.y[1], 1.0f);
        const float top = source[1], height = source[3] - source[1];
        source[1] = top + height * f1;
        source[3] = top + height * f2;
        const float left[4] = {corners[0], corners[1], corners[6], corners[7]};   // TL, BL
        const float right[4] = {corners[2], corners[3], corners[4], corners[5]};  // TR, BR
        corners[0] = left[0] + (left[2] - left[0]) * f1, corners[1] = left[1] + (left[3] - left[1]) * f1;
        corners[6] = left[0] + (left[2] - left[0]) * f2, corners[7] = left[1] + (left[3] - left[1]) * f2;
        corners[2] = right[0] + (right[2] - right[0]) * f1, corners[3] = right[1] + (right[3] - right[1]) * f1;
        corners[4] = right[0] + (right[2] - right[0]) * f2, corners[5] = right[1] + (right[3] - right[1]) * f2;
    }
    return true;
}

ZSceneElement::DrawPath ZSceneElement::drawPath(const VyElementScene &scene) {
    if (m_scene != &scene || drawingEffect()) return DrawPath::Full;
    if (!isVisible()) return DrawPath::Hidden;
    const bool plainPicture = renderable() && renderable()->kind == VyRenderable::kSceneImage;
    const bool drawsMore = m_extension || m_video || m_emitters.any() || cropElement() ||
                           maskElement() || textPart() || attachments().shader || attachments().shaderFile ||
                           m_ranges.x || m_ranges.y || animateFrames();
    return plainPicture && !drawsMore ? DrawPath::Picture : DrawPath::Full;
}

bool ZSceneElement::drawFromCells(const VyDrawCells &cells, ZSceneElement &element, VyElementScene &scene, float parentAlpha,
                                  int pass, VySceneDrawState &state) {
    if (cells.summaryRevision != cells.revision || cells.summaryScope != &scene) {
        cells.summary = uint8_t(element.drawPath(scene));
        cells.summaryRevision = cells.revision;
        cells.summaryScope = &scene;
    }
    const DrawPath path = DrawPath(cells.summary);
    // An element drawn without the camera changes the view around its draw: the full draw does.
    if (path == DrawPath::Full || (cells.ignoreCamera.isNumber() && cells.ignoreCamera.number == 1.0f)) return false;
    if (path == DrawPath::Hidden) {
        scene.drawKind(VyElementScene::DrawStep::BeforeElement, &element, state);
        return true;
    }
    // What the frame itself brings (a crop still on, a highlight, the wave) and what the full draw
    // logs are left to the full draw.
    auto *image = static_cast<VySceneImage *>(cells.renderable);
    KGraphic *picture = image->graphic();
    const VyQuadTransform &quad = cells.quad;
    if (state.currentCrop() || &element == state.frame().dragTarget || &element == state.frame().pressed || cells.wave.active() ||
        !picture || quad.width.numberOr0() == 0.0f || quad.height.numberOr0() == 0.0f)
        return false;

    scene.drawKind(VyElementScene::DrawStep::BeforeElement, &element, state);
    const float drawnAlpha = cells.alpha.numberOr0() * parentAlpha;
    if (drawnAlpha < 0.001f) {
        state.clearHighlight();
        return true;
    }
    float source[4] = {0.0f, 0.0f, 0.0f, 0.0f}, corners[8];
    image->frameRect(cells.shownFrame(), source);
    quad.corners(corners);
    if (visibleOnScreen(corners, state, scene.layout()) || cells.ignoreCamera.numberOr0() != 0.0f) {
        const float sourceCorners[8] = {source[0], source[1], source[2], source[1],
                                        source[2], source[3], source[0], source[3]};
        image->drawCells(&cells, drawnAlpha, sourceCorners, corners);
        image->whitenAfterDraw(&cells);
    } else if (pass != 0) {
        return true;  // off the screen: a highlight set before stays for the next element
    }
    // Neither the drag target nor the pressed element: no glow.
    state.clearHighlight();
    return true;
}

void ZSceneElement::draw(float parentAlpha, bool runtimeLoading, int pass, VySceneDrawState &state) {
    // An element drawn without the camera sits on the plain screen; the camera's view comes back
    // afterwards. Quads already batched are drawn with the view they were made for.
    if (!(drawCells().ignoreCamera.isNumber() && drawCells().ignoreCamera.number == 1.0f)) {
        drawElementLayers(*this, parentAlpha, runtimeLoading, pass, state);
        return;
    }
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    const VySceneDrawState::View saved = state.view();
    if (engine) engine->unbindTexture();
    state.setWorldView(VySceneDrawState::screenView(layout()));
    drawElementLayers(*this, parentAlpha, runtimeLoading, pass, state);
    if (engine) engine->unbindTexture();
    state.setWorldView(saved);
}
