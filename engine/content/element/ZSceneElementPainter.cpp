#include "engine/content/element/ZSceneElementPainter.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/VyFontText.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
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

float cellNumber(const ZValue &value, float fallback) { return value.isNumber() ? value.number : fallback; }

}  // namespace

void ZSceneElementPainter::draw(float parentAlpha, bool runtimeLoading, int pass) {
    // An element drawn without the camera sits on the plain screen; the camera's view comes back
    // afterwards. Quads already batched are drawn with the view they were made for.
    if (!(m_element.drawCells().ignoreCamera.isNumber() && m_element.drawCells().ignoreCamera.number == 1.0f)) {
        drawLayers(parentAlpha, runtimeLoading, pass);
        return;
    }
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    const VySceneDrawState::View saved = m_state.view();
    if (engine) engine->unbindTexture();
    m_state.setWorldView(VySceneDrawState::screenView(m_element.layout()));
    drawLayers(parentAlpha, runtimeLoading, pass);
    if (engine) engine->unbindTexture();
    m_state.setWorldView(saved);
}

void ZSceneElementPainter::drawLayers(float parentAlpha, bool runtimeLoading, int pass) {
    if (m_element.sceneSide())
        m_element.sceneSide()->drawKind(VyElementScene::DrawStep::BeforeElement, &m_element, m_state);
    // An effect that takes over the element decides first, whether the element is visible or not.
    if (drawThroughEffect(m_element, parentAlpha)) return;
    if (!m_element.isVisible()) {
        if (runtimeLoading && (m_element.renderable() || m_element.video()) &&
            m_element.bookkeeping().resourcesAcquired())
            m_element.releaseResources();
        return;
    }
    if (runtimeLoading && !m_element.bookkeeping().resourcesAcquired()) m_element.acquireResources();
    if (m_element.attachments().shaderFile) m_element.loadShader();
    // The material is bound around everything the element draws.
    if (m_element.attachments().shader) m_element.attachments().shader->bind();
    drawContent(parentAlpha);
    if (m_element.extension() && m_element.extension()->draws == VyElementExtension::Draws::AfterContent)
        m_element.extension()->draw(m_element, parentAlpha, m_state);
    if (m_element.attachments().shader) m_element.attachments().shader->unbind();
    if (pass == 0 && m_state.highlight()) drawGlow();
}

void ZSceneElementPainter::drawContent(float parentAlpha) {
    if (m_element.renderable() && m_element.renderable()->kind == VyRenderable::kDrawableImage) {
        // A canvas draws itself over the element's box, with the element's alpha times the draw's.
        m_element.renderable()->draw(&m_element, parentAlpha, nullptr, nullptr);
        return;
    }
    if (m_element.renderable() && m_element.renderable()->kind == VyRenderable::kCustomImage) {
        // The rendered picture: its own rectangle (moved by its offset) into the element's quad.
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_element.renderable()->frameRect(0, rect);
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        float corners[8];
        m_element.quad().corners(corners);
        m_element.renderable()->draw(&m_element, m_element.alpha().numberOr0() * parentAlpha, source, corners);
        return;
    }
    if (m_element.cropElement() != m_state.currentCrop()) applyCrop();
    // A video element shows its video, an element with emitters its particles, instead of a picture.
    if (m_element.video()) m_element.drawVideo(parentAlpha, m_state);
    else if (m_element.emitters().any()) drawEmitters(parentAlpha);
    else if (m_element.renderable()) drawPicture(parentAlpha);
    else if (m_element.attachments().spineAnimation && m_element.attachments().spineEnabled) {
        // A masked skeleton is cropped to its mask's quad as well, from the next frame on.
        if (m_element.maskElement() && !m_element.cropElement()) m_element.setCropElement(m_element.maskElement());
        m_element.attachments().spineAnimation->maskElement = m_element.maskElement();
        m_element.attachments().spineAnimation->draw(m_element.alpha().numberOr0() * parentAlpha,
                                                     m_state.frame().masks);
    }
    // Most elements have no text part: they are done here.
    if (!m_element.textPart()) return;
    if (m_element.textPart()->textInput)
        m_element.textPart()->textInput->draw(m_element.alpha().numberOr0() * parentAlpha);
    if (!m_element.textPart()->showsText()) return;
    if (m_element.textPart()->vspace.isNumber()) {
        VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
        VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
        KTextFace *face = locale ? locale->getFontFace(m_element.textPart()->fontIndex) : nullptr;
        const float previous = face ? face->getLineSpacing() : 0.0f;
        if (face) face->setLineSpacing(m_element.textPart()->vspace.number);
        drawText(parentAlpha);
        if (face) face->setLineSpacing(previous);
    } else {
        drawText(parentAlpha);
    }
}

void ZSceneElementPainter::drawPicture(float parentAlpha) {
    const float drawnAlpha = m_element.alpha().numberOr0() * parentAlpha;
    if (drawnAlpha < 0.001f) {
        m_state.clearHighlight();
        return;
    }
    // A picked copy in its dissolve shows only what the dissolve front has not passed yet.
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    const bool disappearing = m_element.extension() && m_element.extension()->vanishing();
    const float sweep = disappearing ? m_element.extension()->sweepProgress() : -1.0f;
    if (sweep >= 0.0f) {
        if (engine) engine->unbindTexture();
        if (ZValue *cut = m_element.getMember(ZId::x1)) cut->setNumber(sweep);
    }
    const float w = m_element.quad().width.numberOr0(), h = m_element.quad().height.numberOr0();
    KGraphic *picture = m_element.renderable()->graphic();
    if (w == 0.0f || h == 0.0f || !picture) {
        if (m_element.bookkeeping().warnDrawOnce()) {
            KLog::warning("Scene element", "%s has %s, not drawn", m_element.name() ? m_element.name() : "(unnamed)",
                          picture ? "no size" : "no picture");
        }
        return;
    }
    // "animate_frames" below 0 freezes the first frame; above 0 the picture follows the content's
    // clock instead of the element's counter.
    int frame = m_element.drawCells().shownFrame();
    if (const ZValue *animate = m_element.animateFrames()) {
        if (animate->isNumber() && animate->number < 0.0f) frame = 0;
        if (animate->isNumber() && animate->number > 0.0f) frame = m_state.frame().contentTick;
    }
    float source[4], corners[8];
    pictureQuad(frame, source, corners);
    if (!visibleOnScreen(corners, m_state, m_element.layout()) &&
        m_element.drawCells().ignoreCamera.numberOr0() == 0.0f)
        return;

    const VyElementExtension::Draws kindDraws =
        m_element.extension() ? m_element.extension()->draws : VyElementExtension::Draws::Nothing;
    if (kindDraws == VyElementExtension::Draws::InsteadOfPicture) {
        m_element.extension()->draw(m_element, drawnAlpha, m_state);
        whitenBlitColours(*m_element.renderable());
    } else {
        const int sceneTick = m_element.sceneSide() ? m_element.sceneSide()->ticksRun() : 0;
        drawElementImageQuad(m_element, drawnAlpha, source, corners, sceneTick, m_state.frame().masks);
        if (kindDraws == VyElementExtension::Draws::OverPicture) {
            m_element.extension()->draw(m_element, drawnAlpha, m_state);
            whitenBlitColours(*m_element.renderable());
        }
    }
    if (disappearing && engine && engine->host()) {
        // Whatever clip was on, the elements after a disappearing copy are drawn unclipped; the
        // copy itself is drawn first with the clip it was given.
        engine->unbindTexture();
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        engine->host()->setClipState(false, none);
    }

    if (&m_element == m_state.frame().dragTarget || &m_element == m_state.frame().pressed) {
        m_state.setHighlight(&m_element, source);
    } else {
        m_state.clearHighlight();
    }
}

void ZSceneElementPainter::drawEmitters(float parentAlpha) {
    const float drawnAlpha = m_element.alpha().numberOr0() * parentAlpha;
    const ZSceneElementEmitters &emitters = m_element.emitters();
    if (emitters.fadingEmitter()) emitters.fadingEmitter()->draw(drawnAlpha);
    if (emitters.emitter()) emitters.emitter()->draw(drawnAlpha);
}

void ZSceneElementPainter::drawText(float parentAlpha) {
    const ZSceneElementText &part = m_element.textLook();
    if (!part.showsText()) return;
    const ZValue &text = part.text;
    const ZTextStyle &textStyle = part.textStyle;
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    KTextFace *face = locale ? locale->getFontFace(part.fontIndex) : nullptr;
    if (!face) return;
    const int encoding = face->getEncoding();
    const char *shown =
        text.isText() ? convertForFont(text.text, encoding) : locale->getLocalizedText(part.textKey.text, encoding);
    if (!shown) return;
    // A text box of no width puts each character on a line of its own: most likely a scale of 0
    // left in the data.
    if (!textStyle.quadMode && m_element.quad().width.numberOr0() == 0.0f && !part.warned) {
        m_element.textPart()->warned = true;
        KLog::warning("Scene element", "%s has a text but no width", m_element.name() ? m_element.name() : "(unnamed)");
    }
    const float drawnAlpha = m_element.alpha().numberOr0() * parentAlpha;
    float corners[8];
    m_element.quad().corners(corners);
    if (drawnAlpha < 0.0001f || (!visibleOnScreen(corners, m_state, m_element.layout()) &&
                                 m_element.drawCells().ignoreCamera.numberOr0() == 0.0f))
        return;

    const float colour[4] = {cellNumber(part.textColorR, 1.0f), cellNumber(part.textColorG, 1.0f),
                             cellNumber(part.textColorB, 1.0f), drawnAlpha};
    // Pictures batched so far (this element's own, the ones under it) go to the screen first, or
    // they would cover the text when the batch is flushed later.
    engine->unbindTexture();
    if (textStyle.quadMode) {
        if (!textStyle.rotateWithElement) return;
        // A first hotspot of four points is the text's quadrilateral, turned and placed with the
        // element as the hit test reads it.
        const ZSceneElementHitArea &area = m_element.hitArea();
        if (area.hotspotCount() > 0 && area.hotspots()[0].count == 4 && area.hotspots()[0].points) {
            const float angle = m_element.quad().angle.numberOr0();
            const float s = ZTrigTables::sinDeg(angle), c = ZTrigTables::cosDeg(angle);
            const float x = m_element.quad().x.numberOr0(), y = m_element.quad().y.numberOr0();
            for (int i = 0; i < 4; i++) {
                const ZScenePoint &p = area.hotspots()[0].points[i];
                corners[2 * i] = x + p.x * c + p.y * s;
                corners[2 * i + 1] = y - p.x * s + p.y * c;
            }
        }
        face->setColor(colour[0], colour[1], colour[2], colour[3]);
        engine->drawTextOnQuad(face, shown, corners, textStyle.spacing, true, textStyle.centred, textStyle.wrap);
        return;
    }
    // A text turning with its element: its anchor turns back about the screen centre and the whole
    // view turns by the element's angle, so the anchor lands where it was and the text is turned.
    float anchorX = m_element.quad().x.numberOr0(), anchorY = m_element.quad().y.numberOr0();
    const bool turned = textStyle.rotateWithElement;
    const VySceneDrawState::View saved = m_state.view();
    if (turned) {
        constexpr float kRadians = 3.14159265f / 180.0f;
        const float cx = m_element.layout().centreX, cy = m_element.layout().centreY;
        const float dx = anchorX - cx, dy = cy - anchorY;
        const float turn = m_element.quad().angle.numberOr0();
        const float psi = std::atan2(dy, dx) - turn * kRadians, r = std::hypot(dx, dy);
        anchorX = cx + r * std::cos(psi);
        anchorY = cy - r * std::sin(psi);
        engine->unbindTexture();
        m_state.setWorldView(VySceneDrawState::View{saved.x, saved.y, saved.angle + turn, saved.zoom});
    }
    const float w = m_element.quad().width.numberOr0(), h = m_element.quad().height.numberOr0();
    const float x1 = anchorX + part.textOffsetX.numberOr0() - m_element.quad().pivotX.numberOr0() * w;
    float y = anchorY + part.textOffsetY.numberOr0();
    if (!textStyle.centred) y -= m_element.quad().pivotY.numberOr0() * h;
    const bool hovered = &m_element == m_state.frame().hovered || part.textHoverForce.numberOr0() == 1.0f;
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
        m_state.setWorldView(saved);
    }
}

void ZSceneElementPainter::drawGlow() {
    ZSceneElement *glowing = m_state.highlight();
    m_state.clearHighlight();
    if (glowing != &m_element || !m_element.renderable()) return;
    KGraphic *picture = m_element.renderable()->graphic();
    if (!picture) return;
    VyEngine *engine = m_element.renderable()->engine();
    if (engine) engine->unbindTexture();
    float corners[8];
    m_element.quad().corners(corners);
    const float *glow = m_state.highlightSource();
    const float source[8] = {glow[0], glow[1], glow[2], glow[1], glow[2], glow[3], glow[0], glow[3]};
    // The renderable binds its picture in its own blend mode: additive (mode 2) for the glow, or
    // the glow would only blend the picture over itself.
    const int8_t own = m_element.renderable()->blendMode;
    m_element.renderable()->blendMode = 2;
    m_element.renderable()->draw(&m_element, 0.1f, source, corners);
    if (engine) engine->unbindTexture();
    m_element.renderable()->blendMode = own;
    applyEngineBlendMode(picture, own);
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void ZSceneElementPainter::applyCrop() {
    VyEngine *engine = m_element.sceneSide() ? m_element.sceneSide()->engine() : nullptr;
    if (engine) engine->unbindTexture();
    m_state.applyCrop(m_element.cropElement());
}

bool ZSceneElementPainter::pictureQuad(int frame, float source[4], float corners[8]) const {
    const ZSceneElement::Ranges &ranges = m_element.m_ranges;
    if (!m_element.renderable()) return false;
    source[0] = source[1] = source[2] = source[3] = 0.0f;
    m_element.renderable()->frameRect(frame, source);
    m_element.quad().corners(corners);
    // Cuts move the source edges and the matching quad edges by the same fractions.
    if (ranges.x) {
        const float f1 = ranges.x[0].numberOr0(), f2 = cellNumber(ranges.x[1], 1.0f);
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
    if (ranges.y) {
        const float f1 = ranges.y[0].numberOr0(), f2 = cellNumber(ranges.y[1], 1.0f);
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

bool ZSceneElementPainter::drawFromCells(const VyDrawCells &cells, VyElementScene &scene, float parentAlpha, int pass) {
    if (cells.summaryRevision != cells.revision || cells.summaryScope != &scene) {
        cells.summary = uint8_t(drawPath(scene));
        cells.summaryRevision = cells.revision;
        cells.summaryScope = &scene;
    }
    const DrawPath path = DrawPath(cells.summary);
    // An element drawn without the camera changes the view around its draw: the full draw does.
    if (path == DrawPath::Full || (cells.ignoreCamera.isNumber() && cells.ignoreCamera.number == 1.0f)) return false;
    if (path == DrawPath::Hidden) {
        scene.drawKind(VyElementScene::DrawStep::BeforeElement, &m_element, m_state);
        return true;
    }
    // What the frame itself brings (a crop still on, a highlight, the wave) and what the full draw
    // logs are left to the full draw.
    auto *image = static_cast<VySceneImage *>(cells.renderable);
    KGraphic *picture = image->graphic();
    const VyQuadTransform &quad = cells.quad;
    if (m_state.currentCrop() || &m_element == m_state.frame().dragTarget || &m_element == m_state.frame().pressed ||
        cells.wave.active() || !picture || quad.width.numberOr0() == 0.0f || quad.height.numberOr0() == 0.0f)
        return false;

    scene.drawKind(VyElementScene::DrawStep::BeforeElement, &m_element, m_state);
    const float drawnAlpha = cells.alpha.numberOr0() * parentAlpha;
    if (drawnAlpha < 0.001f) {
        m_state.clearHighlight();
        return true;
    }
    float source[4] = {0.0f, 0.0f, 0.0f, 0.0f}, corners[8];
    image->frameRect(cells.shownFrame(), source);
    quad.corners(corners);
    if (visibleOnScreen(corners, m_state, scene.layout()) || cells.ignoreCamera.numberOr0() != 0.0f) {
        const float sourceCorners[8] = {source[0], source[1], source[2], source[1],
                                        source[2], source[3], source[0], source[3]};
        image->drawCells(&cells, drawnAlpha, sourceCorners, corners);
        image->whitenAfterDraw(&cells);
    } else if (pass != 0) {
        return true;  // off the screen: a highlight set before stays for the next element
    }
    // Neither the drag target nor the pressed element: no glow.
    m_state.clearHighlight();
    return true;
}

ZSceneElementPainter::DrawPath ZSceneElementPainter::drawPath(const VyElementScene &scene) const {
    ZSceneElement &e = m_element;
    if (e.sceneSide() != &scene || e.drawingEffect()) return DrawPath::Full;
    if (!e.isVisible()) return DrawPath::Hidden;
    const bool plainPicture = e.renderable() && e.renderable()->kind == VyRenderable::kSceneImage;
    const bool drawsMore = e.extension() || e.video() || e.emitters().any() || e.cropElement() || e.maskElement() ||
                           e.textPart() || e.attachments().shader || e.attachments().shaderFile || e.m_ranges.x ||
                           e.m_ranges.y || e.animateFrames();
    return plainPicture && !drawsMore ? DrawPath::Picture : DrawPath::Full;
}

bool ZSceneElementPainter::visibleOnScreen(const float corners[8], const VySceneDrawState &state,
                                           const VyScreenLayout &screen) {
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
