// The silhouettes of an interactive hidden-object strip: fitting, growing in, hovering and taking,
// drawing with the found pieces and the counter, shrinking away, and the save of the pieces.

#include "engine/content/element/VyFontText.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyInventoryIhoItem.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "framework/text/KTextFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Drives a strip item that is completed by finding its pieces. addPiece registers the pieces and
// pieceFound counts them, setting picked with the last one, which opens the item to hovering and
// taking. requestImages must run first, because it derives the fitted size that setDrawnSize
// scales from. After that updateStrip runs one phase per tick, shrinking before growing before
// hovering, and leaves centre and size in the draw members that draw and copyTransformTo read. The
// end of a shrink sets used, after which updateStrip and draw return at once.
constexpr int kStripIndex = 1000;

// The text behind the first '_' of a name ("sil_key" gives "key").
std::string itemNameOf(const char *elementName) {
    // Only the first '_' cuts, so "sil_red_key" gives "red_key". A name without '_' is kept whole,
    // and a null name gives an empty string.
    const char *cut = elementName ? std::strchr(elementName, '_') : nullptr;
    return cut ? cut + 1 : (elementName ? elementName : "");
}

}  // namespace

// The temporary string from itemNameOf lives until the base constructor has returned, and the base
// interns the name before that.
VyInventoryIhoItem::VyInventoryIhoItem(VyInventory &owner, VyIhoStrip &strip, ZSceneElement &silhouetteElement)
    : VyInventoryItem(owner, itemNameOf(silhouetteElement.name()).c_str(), kIho), silhouette(&silhouetteElement),
      m_strip(strip) {
    // 1000 fails the visible-slot test in updateStrip while the strip shows no more than 1000
    // slots, so an item that has not been given a slot is not hovered.
    index.setNumber(static_cast<float>(kStripIndex));
    maxCount.setNumber(1.0f);
    upscale = 1.0f;
    presence = 1.0f;
    stripFade = 1.0f;
    // The base constructor has already set hoverPointer from its own key; this more specific key
    // replaces it only where the configuration has it.
    if (owner.hasConfig("hud.inventory.item_aparatus.hover_pointer"))
        hoverPointer.setNumber(owner.configFloat("hud.inventory.item_aparatus.hover_pointer", 4.0f));
}

// Reads the strip record, so cell size, padding and origin must be filled in before the call. The
// picture is the silhouette's own texture, not one loaded by name as in the base class.
void VyInventoryIhoItem::requestImages() {
    VyRenderable *renderable = silhouette->renderable();
    image = renderable ? renderable->texture() : nullptr;
    const float w0 = silhouette->transform().baseWidth(), h0 = silhouette->transform().baseHeight();
    const float cw = m_strip.cellWidth, ch = m_strip.cellHeight, p = m_strip.padding;
    fitWidth = fitHeight = 0.0f;
    // A silhouette without a size has nothing to fit (and nothing to divide by).
    if (w0 > 0.0f && h0 > 0.0f) {
        // The tighter side decides, which keeps the proportions. A 200 x 100 silhouette in a 100 x
        // 80 cell with padding 10 compares 80/200 = 0.4 with 60/100 = 0.6, so the width decides
        // and the result is 80 x 40.
        if ((cw - 2.0f * p) / w0 > (ch - 2.0f * p) / h0) {
            fitHeight = ch - 2.0f * p;
            fitWidth = w0 * fitHeight / h0;
        } else {
            fitWidth = cw - 2.0f * p;
            fitHeight = fitWidth / w0 * h0;
        }
    }
    // The hovered item may grow over the padding but not over the cell: 80 x 40 in a 100 x 80 cell
    // gives min(1.25, 2) = 1.25. An item without a fitted size stays at 1.
    largestUpscale = fitWidth > 0.0f && fitHeight > 0.0f ? std::min(cw / fitWidth, ch / fitHeight) : 1.0f;
    angle = silhouette->quad().angle.numberOr0();
    drawX = (index.numberOr0() - m_strip.scrollPosition) * cw * 0.5f + m_strip.originX;
    drawY = ch * 0.5f + m_strip.originY;
    pivotX = pivotY = 0.5f;
    setDrawnSize(1.0f);
    targetLeft = drawX - fitWidth / 2.0f;
    targetTop = drawY - fitHeight / 2.0f;
    // The cell a landing pick flies to.
    width = fitWidth;
    height = fitHeight;
}

// The picture scale is the inverse of the drawn size: a base width of 200 drawn 80 wide gives 2.5.
// At f = 0, the first step of growing in, the scale becomes 0 instead of dividing by zero.
void VyInventoryIhoItem::setDrawnSize(float f) {
    drawWidth = fitWidth * f;
    drawHeight = fitHeight * f;
    scaleX = drawWidth != 0.0f ? silhouette->transform().baseWidth() / drawWidth : 0.0f;
    scaleY = drawHeight != 0.0f ? silhouette->transform().baseHeight() / drawHeight : 0.0f;
}

// Only starts the countdown: used stays 0 until updateStrip reaches the end, so the item is still
// drawn while it shrinks. A further call starts again at full size.
void VyInventoryIhoItem::startShrink() {
    shrinkTime = inventory().configFloat("hud.inventory_iho.shrink_time", 20.0f);
    shrinkCounter = 0.0f;
    if (inventory().heldItem() == this) inventory().setHeldItem(nullptr);
}

// A counter of 0 or more means growing, and -1 means idle. draw skips the item while the counter
// is exactly 0, so it doesn't flash at its old size before the first updateStrip.
void VyInventoryIhoItem::startGrow(float ticks) {
    growTime = ticks;
    growCounter = 0.0f;
}

// Shrinking and growing return before the centre is refreshed, so the item stays at its last place
// meanwhile and cannot be hovered or taken.
void VyInventoryIhoItem::updateStrip(float cellX, float cellY) {
    if (isUsed()) return;
    VyContentInventory::Context &content = inventory().context();
    if (VyScene *particles = content.stack().layer(VySceneStack::Layer::Particles); !hoverEmitter && particles)
        if (ZSceneElement *source = particles->findElement("iho_hover"); source && source->particleSystem())
            hoverEmitter = content.startEmitter(source, nullptr, true, content.stack().layer(VySceneStack::Layer::Hud),
                                                0.0f, 0.0f, false);

    // With a time of 20 the sizes run 1, 0.95 and so on down to 0.05, and the 21st update sets
    // used. A time of 0 sets used on the first update, before the division below is reached.
    if (shrinkCounter >= 0.0f) {
        if (shrinkCounter >= shrinkTime) {
            finishTick = m_strip.tick - 1;
            used.setNumber(1.0f);
            return;
        }
        setDrawnSize(1.0f - shrinkCounter / shrinkTime);
        shrinkCounter += 1.0f;
        return;
    }
    if (growCounter >= 0.0f) {
        // A grow time of 0 or less shows the item at its full size at once.
        setDrawnSize(growTime > 0.0f ? growCounter / growTime : 1.0f);
        // With a time of 4 the sizes are 0, 0.25, 0.5 and 0.75; the counter then goes back to -1
        // and the next update takes the normal path at full size.
        growCounter += 1.0f;
        if (growCounter >= growTime) growCounter = -1.0f;
        return;
    }

    // The setting is in hundredths per tick: 3 gives 0.03, so growing from 1 to 1.25 takes nine
    // ticks, the last one clipped.
    const float g = inventory().configFloat("hud.inventory_iho.upscale_speed", 3.0f) * 0.01f;
    const int slot = static_cast<int>(std::trunc(index.numberOr0()));
    if (isPicked() && slot >= 0 && slot < m_strip.visibleSlots) {
        // The silhouette is hit where the item is drawn, through the HUD's camera.
        VyScene *home = silhouette->scene();
        // The hit test works on the element, so it first gets this item's drawn transform, still
        // with last tick's centre and size. The scene is switched only for the test and must be
        // put back below on every path.
        copyTransformTo(*silhouette);
        VyScene *hud = content.stack().layer(VySceneStack::Layer::Hud);
        silhouette->setScene(hud ? hud : home);
        VyScene *active = content.stack().activeScene();
        const bool hoverable =
            !m_strip.moving && active && (active != content.stack().mainScene() || active == m_strip.scene);
        if (hoverable && !taken && silhouette->hitTest(pointerOf(content.stack().input()))) {
            // An item already in the hand blocks taking another. The hand is filled before the
            // script function runs, so the script finds the item held; taken then stops hovering
            // until draw clears it.
            if (pressedThisTick(content.stack().input()) && !inventory().heldItem()) {
                inventory().setHeldItem(this);
                ZValue value;
                value.setObject(this, ZValueType::InventoryItem);
                inventory().callFunction(inventory().functions.take, &value);
                taken = true;
            }
            upscale = std::min(upscale + g, largestUpscale);
            hoveredUpscaled = true;
            inventory().takeCandidate = inventory().hoveredItem = this;
        } else {
            // Also runs for a taken item, which therefore eases back to its fitted size while it
            // is in the hand.
            upscale = std::max(upscale - g, 1.0f);
            hoveredUpscaled = false;
        }
        silhouette->setScene(home);
    }
    setDrawnSize(upscale);
    drawX = m_strip.cellWidth * 0.5f + cellX;
    drawY = m_strip.cellHeight * 0.5f + cellY;
    if (hoverEmitter) {
        hoverEmitter->positionX = drawX;
        hoverEmitter->positionY = drawY;
        hoverEmitter->update(hoveredUpscaled ? 2 : 0);
    }
    // Set again every tick, because both a loaded save and a script can write this member.
    maxCount.setNumber(1.0f);
    // The layout corner comes from the fitted size, not the upscaled one, so hovering doesn't
    // shift it.
    left = targetLeft = drawX - fitWidth / 2.0f;
    top = targetTop = drawY - fitHeight / 2.0f;
    x.setNumber(drawX);
    y.setNumber(drawY);
}

// The element is changed for good, including being hidden; nothing here restores its earlier
// transform.
void VyInventoryIhoItem::copyTransformTo(ZSceneElement &element) const {
    element.setVisible(false);
    element.turnQuad(angle);
    element.sizeQuad(drawWidth, drawHeight);
    element.placeQuad(drawX, drawY);
    element.setPivot(pivotX, pivotY);
    element.transform().setWorldScale(scaleX, scaleY);
}

void VyInventoryIhoItem::drawQuad(ZSceneElement &element, const float corners[8]) const {
    VyRenderable *renderable = element.renderable();
    if (!renderable) return;
    // The frame follows the silhouette's "animate_frames": negative the first frame, positive the
    // content's clock, none the element's own clock.
    int frame = static_cast<int>(std::lround(element.frameTime()));
    // The property is read from the silhouette even when a piece is drawn, so one setting governs
    // the whole item. A value of 0 counts like none.
    const ZNamedValue *animate =
        silhouette->findCustomProperty(ZStringTable::instance().intern("animate_frames"), false);
    if (animate && animate->value.isNumber() && animate->value.number < 0.0f) frame = 0;
    else if (animate && animate->value.isNumber() && animate->value.number > 0.0f)
        frame = inventory().context().stack().tickCount();
    float rect[4];
    renderable->frameRect(frame, rect);
    element.effectTarget().effectDrawImageQuad(1.0f, corners, rect);
}

void VyInventoryIhoItem::draw(float) {
    if (isUsed() || !inStrip || growCounter == 0.0f) return;
    const float c = ZTrigTables::cosDeg(angle), s = ZTrigTables::sinDeg(angle);
    // (ax, ay) and (bx, by) are the rotated width and height edges, laid out from the pivot. At
    // angle 0, a 40 x 20 item centred on (100, 50) gets the corners (80, 40), (120, 40), (120, 60)
    // and (80, 60).
    const float ax = drawWidth * c, ay = -drawWidth * s, bx = drawHeight * s, by = drawHeight * c;
    const float x0 = drawX - pivotX * ax - pivotY * bx, y0 = drawY - pivotX * ay - pivotY * by;
    const float corners[8] = {x0, y0, x0 + ax, y0 + ay, x0 + ax + bx, y0 + ay + by, x0 + bx, y0 + by};
    if (hoverEmitter) hoverEmitter->draw(1.0f);
    drawQuad(*silhouette, corners);

    VyEngine *engine = inventory().engine();
    const bool flying = !inventory().picking().running().empty();
    // While the item is in the hand, or a pick still flies after it was taken, only the silhouette
    // stays in the strip. Once neither holds, taken is cleared and the pieces return, which also
    // allows hovering again.
    if (!taken || (!flying && inventory().heldItem() != this)) {
        taken = false;
        for (const Piece &piece : pieces) {
            if (!piece.found || !piece.drawn) continue;
            copyTransformTo(*piece.drawn);
            drawQuad(*piece.drawn, corners);
            if (engine) engine->unbindTexture();
        }
    }
    KTextFace *face = inventory().countFont();
    // An object of a single piece shows no counter, though its piece has been drawn above.
    if (pieces.size() < 2 || !face || !engine) return;
    char text[32];
    std::snprintf(text, sizeof text, "%1.0f/%d", std::round(count.numberOr0()), static_cast<int>(pieces.size()));
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float outline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    engine->drawTextOutlined(
        face, convertForFont(text, face->getEncoding()), 2,
        m_strip.cellWidth * 0.5f + drawX - 30.0f + inventory().configFloat("hud.inventory.iho.num.counter.x", 0.0f),
        m_strip.cellHeight * 0.5f + drawY - 23.0f + inventory().configFloat("hud.inventory.iho.num.counter.y", 0.0f),
        outline, colour);
}

void VyInventoryIhoItem::drawHeld(float cx, float cy, float scale, float) const {
    const float halfW = scale * width * 0.5f, halfH = scale * height * 0.5f;
    for (const Piece &piece : pieces) {
        VyRenderable *renderable = piece.drawn ? piece.drawn->renderable() : nullptr;
        drawPicture(renderable ? renderable->texture() : nullptr, cx - halfW, cy - halfH, cx + halfW, cy + halfH, 1.0f);
    }
}

void VyInventoryIhoItem::addPiece(ZSceneElement &element) {
    const char *cut = element.name() ? std::strchr(element.name(), '_') : nullptr;
    if (!cut) return;
    totalCount.setNumber(totalCount.numberOr0() + 1.0f);
    ZSceneElement *drawn = nullptr;
    // The "picked" variant keeps the text from the '_' on: a piece "part_key" looks for
    // "picked_key". Without a drawable variant the piece draws itself, and without any picture it
    // isn't listed.
    if (VyScene *scene = element.scene()) {
        const std::string pickedName = std::string("picked") + cut;
        ZSceneElement *picked = scene->findElement(pickedName.c_str());
        if (picked && picked->renderable()) drawn = picked;
    }
    if (!drawn && element.renderable()) drawn = &element;
    if (!drawn) return;
    Piece piece;
    piece.drawn = drawn;
    piece.element = &element;
    piece.name = element.name();
    pieces.push_back(piece);
}

VyInventoryIhoItem::Piece *VyInventoryIhoItem::findPiece(const char *elementName) {
    if (!elementName) return nullptr;
    for (Piece &piece : pieces)
        if (piece.name && std::strcmp(piece.name, elementName) == 0) return &piece;
    return nullptr;
}

void VyInventoryIhoItem::pieceFound(int, ZSceneElement *element) {
    // A completed item, an unknown element and a piece already found are ignored, so a repeated
    // landing cannot raise the count twice.
    if (isPicked() || !element) return;
    Piece *piece = findPiece(element->name());
    if (!piece || piece->found) return;
    count.setNumber(count.numberOr0() + 1.0f);
    piece->found = true;
    piece->inFlight = false;
    copyTransformTo(*element);
    // Compared with the listed pieces, not with total_count, which also counts pieces that had no
    // picture. With three listed, the third landing sets picked.
    if (static_cast<size_t>(std::trunc(count.numberOr0())) >= pieces.size()) picked.setNumber(1.0f);
}

bool VyInventoryIhoItem::serialize(VySaveArchive &archive) {
    // The shrink counter isn't saved, so an item caught halfway through shrinking is stored as
    // used already.
    if (shrinkCounter >= 0.0f && !isUsed()) used.setNumber(1.0f);
    if (!VyInventoryItem::serialize(archive)) return false;
    int32_t n = static_cast<int32_t>(pieces.size());
    if (!archive.serializeInt(n)) return false;
    if (!archive.isWriting() && n != static_cast<int32_t>(pieces.size())) return false;
    for (int32_t i = 0; i < n; i++) {
        const char *pieceName = archive.isWriting() ? pieces[static_cast<size_t>(i)].name : nullptr;
        if (!archive.serializeString(pieceName)) return false;
        // Reading looks each piece up by its saved name, so the pieces may stand in another order
        // than when they were written.
        Piece *piece = archive.isWriting() ? &pieces[static_cast<size_t>(i)] : findPiece(pieceName);
        if (!piece) return false;
        uint8_t found = piece->found ? 1 : 0;
        if (!archive.serializeBytes(&found, 1)) return false;
        piece->found = found != 0;
    }
    return true;
}
