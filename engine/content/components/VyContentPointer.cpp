// The pointer: its shape from what lies under it, what the player carries, the tooltip naming
// the thing under it, and the tooltip announcing an item just added to the inventory.

#include "engine/content/components/VyContentPointer.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VySceneImage.h"
#include "framework/graphics/KGraphic.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KSystemCursor.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/resources/VyCursorImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A tooltip fades in and out over 25 ticks.
constexpr float kFadeStep = 0.04f;

// A missing cell or one that holds no number answers false, so a variable the scripts never set
// changes nothing. Only a number that differs from the given value counts.
bool numberOtherThan(const ZValue *cell, float value) { return cell && cell->isNumber() && cell->number != value; }

// The index -1 on an element means it names no shape of its own, and the caller's fallback for
// that kind of target is used.
int pointerOf(const ZSceneElement *element, int fallback) {
    return element->interaction().pointerIndex() == -1 ? fallback : element->interaction().pointerIndex();
}

// The element's frame now, as its picture is drawn.
int frameOf(const ZSceneElement &element) { return element.drawCells().shownFrame(); }

// A picture drawn whole or in part into a rectangle, with blend factors (4, 5) and the colour.
void blitInto(VyTexture &texture, const float source[4], float x1, float y1, float x2, float y2,
              const float colour[4]) {
    // Blend factors and colour are set on the picture itself, so the colour goes back to opaque
    // white after the blit. Without that, a later draw of the same picture could inherit the tint
    // or the faded alpha left here.
    KGraphic *picture = texture.graphic;
    if (!picture) return;
    picture->setBlendFactors(4, 5);
    picture->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    texture.blit(source[0], source[1], source[2], source[3], x1, y1, x2, y2, 1.0f, 0.0f);
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// ---- text prefix ------------------------------------------------------------------------------

const char *VyContentPointer::textPrefix(const char *text, int count, int encoding) {
    // The shortcut below returns the caller's pointer without copying, so that result lives only
    // as long as the text passed in. Other results point into m_prefix and hold until the next
    // call.
    if (!text) return nullptr;
    if (count == 1000000 && encoding == KTextFace::kEncodingUtf8) return text;
    if (encoding < KTextFace::kEncodingAnsi || encoding > KTextFace::kEncodingUtf32) return nullptr;
    // Bytes per code unit: 1 up to UTF-8, 4 for UTF-32 and 2 for the encodings between. position
    // counts units, not bytes, so it is multiplied by this wherever it is compared with the buffer
    // size or used as a byte offset.
    const int unit = encoding <= KTextFace::kEncodingUtf8 ? 1 : encoding == KTextFace::kEncodingUtf32 ? 4 : 2;
    int position = 0;  // code units written
    int read = 0;
    for (int n = 0; n < count; n++) {
        int next = read;
        const uint32_t codePoint = KTextFace::decodeChar(KTextFace::kEncodingUtf8, text, next);
        if (codePoint == 0) break;
        // Room for the widest form of one character and the terminator, or the text is cut here.
        if (position * unit + 4 + unit > kPrefixBufferBytes) break;
        // UTF-8 to UTF-8 needs no conversion: the bytes between read and next are one whole
        // character and are copied as they are. Here a unit is a byte, so position grows by the
        // character's length, for example by 2 for a two-byte character.
        if (encoding == KTextFace::kEncodingUtf8) {
            std::memcpy(m_prefix + position, text + read, static_cast<size_t>(next - read));
            position += next - read;
        } else {
            KTextFace::encodeChar(m_prefix, position, codePoint, encoding);
        }
        read = next;
    }
    // The terminator is as wide as one unit, so a UTF-32 text ends with four zero bytes. The room
    // check in the loop has already kept this space free.
    std::memset(m_prefix + position * unit, 0, static_cast<size_t>(unit));
    return m_prefix;
}

// ---- counters ---------------------------------------------------------------------------------

VyContentPointer::VyContentPointer(const VySceneStack &stack, Context &context) : m_stack(stack), m_context(context) {}

// Defined here, where KSystemCursor is a complete type. The header only declares that class, and
// the unique_ptr array could not delete its cursors from there.
VyContentPointer::~VyContentPointer() = default;

// fadeInTicks keeps counting after the fade is done; its readers cap the result. fadeOutTicks
// stops at zero, which is how draw knows that the old text is gone. The item tooltip's timer lives
// in the inventory but advances here as well.
void VyContentPointer::tick() {
    m_tooltip.fadeInTicks++;
    if (m_tooltip.fadeOutTicks > 0) m_tooltip.fadeOutTicks--;
    if (VyContentInventory *inventory = m_context.inventory()) inventory->itemTooltip().timer++;
}

void VyContentPointer::writePositionCells() {
    const VyInputSnapshot &input = m_stack.input();
    if (m_xCell) m_xCell->setNumber(input.pointerX);
    if (m_yCell) m_yCell->setNumber(input.pointerY);
}

void VyContentPointer::unbindTexture() const {
    if (VyEngine *engine = m_stack.engine()) engine->unbindTexture();
}

// ---- the pointer ------------------------------------------------------------------------------

void VyContentPointer::chooseShape(const VyContentInventory::PointerItem &under) {
    // The first matching case of the chain wins, so its order is the priority of the targets.
    // Starting from m_shape lets the hidden case keep the last shape. The variables read after the
    // chain may replace the index but leave the alpha alone.
    const VyPointerTargets &s = m_stack.tickState().targets();
    const VyTickCarried &carried = m_stack.tickState().carried();
    VyScene *main = m_stack.mainScene();
    int index = m_shape;
    float alpha = 1.0f;
    if (!main || numberOtherThan(main->cells().noPointer, 0.0f) || !m_stack.input().pointerInWindow) {
        alpha = 0.0f;  // the shape stays, so a system cursor keeps it
    } else if (m_context.penaltyRunning() && !m_stack.isPaused()) {
        // While paused the penalty shape is passed over and the choice goes on with the cases
        // below.
        index = kPenaltyShape;
    } else if (m_stack.isWaiting() && m_stack.transition().state() == VySceneTransition::kIdle) {
        // The scripts wait for running work while no main-scene switch runs.
        index = 0;
        alpha = 0.33f;
    } else if (under.item) {
        // An item a click would not take (one still flying into its slot) dims the pointer.
        index = under.pointer;
        alpha = under.takes ? 1.0f : 0.33f;
    } else if (s.look.hover) {
        index = pointerOf(s.look.hover, 1);
    } else if (s.pick.hover) {
        index = pointerOf(s.pick.hover, 4);
    } else if (s.useTarget.hover) {
        index = pointerOf(s.useTarget.hover, 5);
    } else if (s.goTo.hover) {
        index = pointerOf(s.goTo.hover, 0);
    } else if ((carried.heldItem || carried.takenElement) && s.useOn.hover) {
        // A use-on target changes the pointer only while something is carried. With empty hands
        // the choice falls through to the drag, plain and slide targets.
        index = pointerOf(s.useOn.hover, 5);
    } else if (const ZSceneElement *other = s.drag.hover     ? s.drag.hover
                                            : s.underPointer ? s.underPointer
                                                             : s.slide.hover) {
        index = pointerOf(other, 0);
    } else {
        index = 0;
    }

    VyScene *root = m_stack.root();
    if (carried.heldItem && root) {
        // A held item's shape overrides whatever the chain picked: with "##pointer_take" at 9,
        // even the penalty shape 14 becomes 9. The two checks that follow can still replace it.
        const ZValue *take = root->variable("##pointer_take");
        if (take && take->isNumber()) index = static_cast<int>(take->number);
    }
    const ZValue *disabled = root ? root->variable("##pointers_disabled") : nullptr;
    if (disabled && disabled->isNumber() && disabled->number == 1.0f) {
        // Only the directions of portals still show.
        if (index != 2 && index != 3 && index != 6 && index != 7) index = 0;
    } else if (VyScene *active = m_stack.activeScene()) {
        // The forced shape is read only while the pointers are not disabled. The value -1 forces
        // nothing, as does a missing variable.
        const ZValue *forced = active->variable("#e_forced_pointer");
        if (numberOtherThan(forced, -1.0f)) index = static_cast<int>(forced->number);
    }
    // drawCarried, drawShape and applySystemCursor read these members, so the shape has to be
    // chosen before any of them runs in a frame.
    m_shape = index;
    m_alpha = alpha;
    if (VyContentInventory *inventory = m_context.inventory()) inventory->selectPointer(index);
}

// The carried item or element, at the pointer (x, y) moved by the carry offset; true when it
// carries one.
bool VyContentPointer::drawCarried(float x, float y) {
    // The answer tells whether something is carried, not whether it was drawn. It stays true
    // without an inventory or a texture, and draw then leaves out the name of the item under the
    // pointer.
    const VyTickCarried &s = m_stack.tickState().carried();
    if (s.heldItem) {
        if (VyContentInventory *inventory = m_context.inventory())
            inventory->drawHeldItem(x + m_carryOffsetX, y + m_carryOffsetY, m_alpha);
        return true;
    }
    ZSceneElement *taken = s.takenElement;
    if (!taken) return false;
    // The active scene's kind may show another element for it, off the pointer.
    const ZSceneElement *shown = taken;
    if (VyScene *active = m_stack.activeScene()) {
        // The scene kind may replace the picture, the offset or both. A moved offset is the same
        // on both axes and is stored in the members, so it lasts over later frames until it is set
        // again or resetCarryOffset clears it.
        const VySceneKind::Carried carried = active->kind().carried(*active, *taken);
        if (carried.shown) shown = carried.shown;
        if (carried.moved) m_carryOffsetX = m_carryOffsetY = carried.offset;
    }
    VyTexture *texture = shown->renderable() ? shown->renderable()->texture() : nullptr;
    if (!texture || !texture->graphic) return true;
    const float cx = x + m_carryOffsetX, cy = y + m_carryOffsetY;
    // Half the base size of the element shown, not of the one taken, which centres the picture on
    // the pointer plus the carry offset.
    const float hw = shown->transform().baseWidth() * 0.5f, hh = shown->transform().baseHeight() * 0.5f;
    const float source[4] = {0.0f, 0.0f, texture->graphic->getTextureWidth(), texture->graphic->getTextureHeight()};
    const float colour[4] = {1.0f, 1.0f, 1.0f, m_alpha};
    unbindTexture();
    blitInto(*texture, source, cx - hw, cy - hh, cx + hw, cy + hh, colour);
    return true;
}

// The first target present decides alone, even when it has no active tooltip: the search ends
// there and the text stays empty. A key without a localised text is shown as the key itself.
void VyContentPointer::findElementTooltip(std::string &text) const {
    const VyPointerTargets &s = m_stack.tickState().targets();
    const ZSceneElement *candidates[] = {s.look.hover,      s.pick.hover,   s.useOn.hover,
                                         s.useTarget.hover, s.underPointer, s.goTo.hover};
    for (const ZSceneElement *element : candidates) {
        if (!element) continue;
        if (element->links().tooltipKey() && element->cells().tooltipActive().isNumber() &&
            roundToInt(element->cells().tooltipActive().number) >= 1) {
            const char *found = m_context.localizedText(element->links().tooltipKey());
            text = found ? found : element->links().tooltipKey();
        }
        return;
    }
}

// A portal under the pointer (a way to go, else one to look at) is named by the localised text of
// its element's name.
void VyContentPointer::findPortalTooltip(std::string &text) const {
    const VyPointerTargets &s = m_stack.tickState().targets();
    // A way to go without a portal scene does not block the second choice; the element looked at
    // is then tested. When no localised name is found, the text is left as it was.
    const ZSceneElement *portal = s.goTo.hover && s.goTo.hover->links().portalScene()   ? s.goTo.hover
                                  : s.look.hover && s.look.hover->links().portalScene() ? s.look.hover
                                                                                        : nullptr;
    const char *found = portal && portal->name() ? m_context.localizedText(portal->name()) : nullptr;
    if (found) text = found;
}

// The sheet must have a loaded picture even when the shape has its own element, otherwise nothing
// is drawn. The name is padded to two digits, so shape 6 looks for "pointer_06".
void VyContentPointer::drawShape(float x, float y) {
    VyScene *layer = m_stack.layer(VySceneStack::Layer::Pointers);
    if (!layer || m_shape < 0 || m_shape >= kShapeCount) return;
    ZSceneElement *sheet = layer->findElement("pointers");
    VyTexture *sheetTexture = sheet && sheet->renderable() ? sheet->renderable()->texture() : nullptr;
    if (!sheetTexture || !sheetTexture->graphic) return;

    char name[32];
    std::snprintf(name, sizeof name, "pointer_%.2d", m_shape);
    ZSceneElement *shape = layer->findElement(name);
    float source[4] = {};
    float pivotX = 0.5f, pivotY = 0.5f;
    VyTexture *texture = sheetTexture;
    if (shape && shape->renderable()) {
        shape->renderable()->frameRect(frameOf(*shape), source);
        pivotX = shape->quad().pivotX.numberOr0();
        pivotY = shape->quad().pivotY.numberOr0();
        texture = shape->renderable()->texture();
    } else {
        // A cell of the 4 x 4 sheet.
        const float cw = sheetTexture->width / 4.0f, ch = sheetTexture->height / 4.0f;
        // Cells run left to right, then down. Shape 6 is column 2 of row 1, so on a 256 x 256
        // sheet, with cells of 64, the source runs from (128, 64) to (192, 128). The size on
        // screen then comes from the sheet element's quad.
        source[0] = float(m_shape % 4) * cw;
        source[1] = float(m_shape / 4) * ch;
        source[2] = source[0] + cw;
        source[3] = source[1] + ch;
        shape = sheet;
    }
    float w = shape->quad().width.numberOr0(), h = shape->quad().height.numberOr0();

    VyContentInventory *inventory = m_context.inventory();
    // This points into the inventory, so writing -1 through it ends the light there too. A
    // negative index means that no light plays.
    int *playing = inventory ? &inventory->pointerLight() : nullptr;
    if (playing && *playing >= 0) {
        std::snprintf(name, sizeof name, "pointer_light_%.2d", *playing);
        ZSceneElement *light = layer->findElement(name);
        VySceneImage *image = light && light->renderable() && light->renderable()->kind == VyRenderable::kSceneImage
                                  ? static_cast<VySceneImage *>(light->renderable())
                                  : nullptr;
        // The length of one pass through the frames, on the scale of frameTime: 4 x 4 frames at 20
        // fps give 16 * 100 / 20 = 80. An image without a positive fps gets the length 0.
        const float length = image && image->fps > 0.0f
                                 ? float(std::max(image->columns, 1) * std::max(image->rows, 1)) * 100.0f / image->fps
                                 : 0.0f;
        // The light replaces the shape's picture, size and pivot only while it belongs to the
        // current shape and its pass is not over. A light 3 is dropped as soon as the shape
        // becomes 5.
        if (light && image && *playing == m_shape && light->frameTime() <= length) {
            light->renderable()->frameRect(frameOf(*light), source);
            w = light->quad().width.numberOr0();
            h = light->quad().height.numberOr0();
            pivotX = light->quad().pivotX.numberOr0();
            pivotY = light->quad().pivotY.numberOr0();
            texture = light->renderable()->texture();
        } else {
            *playing = -1;
        }
    }
    if (!texture || !texture->graphic) return;
    const float colour[4] = {1.0f, 1.0f, 1.0f, m_alpha};
    // The pivot is the part of the size that lies left of and above the pointer. With a width of
    // 64, a pivot of 0.25 and x at 300, the left edge is at 284.
    const float left = x - w * pivotX, top = y - h * pivotY;
    unbindTexture();
    blitInto(*texture, source, left, top, left + w, top + h, colour);
}

// The order matters: the shape and alpha come first, then the carried thing, the pointer above it
// and the tooltip on top. The text is settled before the counters change, because a new text
// restarts them.
void VyContentPointer::draw() {
    m_context.resetDrawView();
    const VyInputSnapshot &input = m_stack.input();
    // The input includes the wide-screen offsets, while drawing here starts from the plain view,
    // so the offsets are taken off.
    const float px = input.pointerX - m_stack.layout().offsetX, py = input.pointerY - m_stack.layout().offsetY;

    VyContentInventory *inventory = m_context.inventory();
    const VyContentInventory::PointerItem under =
        inventory ? inventory->itemUnderPointer() : VyContentInventory::PointerItem{};
    chooseShape(under);
    std::string text;
    // An item under the pointer is named by its own text when it has one; else by what lies there.
    const char *itemText =
        !drawCarried(px, py) && under.item ? m_context.localizedText(under.tooltipKey.c_str()) : nullptr;
    if (itemText) text = itemText;
    else findElementTooltip(text);
    if (!applySystemCursor()) drawShape(px, py);
    if (text.empty()) findPortalTooltip(text);
    // Outside the window the tooltip fades out as it does when the pointer leaves its thing.
    if (!m_stack.input().pointerInWindow) text.clear();

    if (!text.empty()) {
        // Only a newly shown or changed text restarts the fade and the typing; the same text in
        // the next frame leaves the counters running. The hover event is raised at this moment
        // alone, and not again while the pointer rests on the item.
        if (!m_tooltip.showing || m_tooltip.text != text) {
            if (under.item) m_context.itemHovered();
            m_tooltip.fadeInTicks = 0;
            m_tooltip.fadeOutTicks = 0;
            m_tooltip.text = text;
        }
        m_tooltip.showing = true;
    } else if (m_tooltip.showing) {
        m_tooltip.showing = false;
        // The countdown starts at 25, which is full strength at 0.04 per tick, and tick() lowers
        // it. The text is kept so that it can still be drawn while it fades.
        m_tooltip.fadeOutTicks = kFadeOutTicks;
    }
    if (!m_tooltip.showing && m_tooltip.fadeOutTicks <= 0) return;
    drawTooltip(px, py);
}

// ---- tooltips ---------------------------------------------------------------------------------

// Both tooltips (the pointer's and the item's) stand on the same three pictures.
void VyContentPointer::drawTooltipPlane(float x, float y, float w, float fade) {
    VyScene *layer = m_stack.layer(VySceneStack::Layer::Images);
    if (!layer) return;
    const float plane = m_stack.configFloat("tooltip.plane.height", 22.0f);
    const float colour[4] = {
        m_stack.configFloat("tooltip.plane.color_r", 1.0f), m_stack.configFloat("tooltip.plane.color_g", 1.0f),
        m_stack.configFloat("tooltip.plane.color_b", 1.0f), m_stack.configFloat("tooltip.plane.alpha", 1.0f) * fade};
    // Answers null for a piece whose element or picture is missing, so the other pieces are still
    // drawn.
    auto piece = [layer](const char *name) -> VyTexture * {
        ZSceneElement *element = layer->findElement(name);
        VyTexture *texture = element && element->renderable() ? element->renderable()->texture() : nullptr;
        return texture && texture->graphic ? texture : nullptr;
    };
    auto draw = [&](VyTexture *texture, float x1, float x2) {
        if (!texture) return;
        const float source[4] = {1.0f, 1.0f, texture->graphic->getTextureWidth() - 2.0f,
                                 texture->graphic->getTextureHeight() - 2.0f};
        // The plane reaches 5 beyond the text's band above and below: with the default height of
        // 22 it is 32 high.
        blitInto(*texture, source, x1, y - 5.0f, x2, y + plane + 5.0f, colour);
    };
    unbindTexture();
    // The side pieces keep their picture's width and only the middle one stretches. For x = 100
    // and w = 80 the middle covers 98 to 186, the left piece ends at 98 and the right one starts
    // at 186.
    if (VyTexture *left = piece("tooltip_left")) draw(left, x - 2.0f - left->graphic->getTextureWidth(), x - 2.0f);
    draw(piece("tooltip_back"), x - 2.0f, x + w + 6.0f);
    if (VyTexture *right = piece("tooltip_right"))
        draw(right, x + w + 6.0f, x + w + 6.0f + right->graphic->getTextureWidth());
}

namespace {

// The tooltip's font colour (game.cfg "tooltip.font.*") with an alpha.
void tooltipColour(const VyEngine &engine, float alpha, float colour[4]) {
    // The configured channels run from 0 to 255 and are scaled to 0 to 1 here; the built-in colour
    // is already in that range.
    if (engine.configInt("tooltip.font.custom_color", 0) == 1) {
        colour[0] = engine.configFloat("tooltip.font.color_r", 255.0f) / 255.0f;
        colour[1] = engine.configFloat("tooltip.font.color_g", 255.0f) / 255.0f;
        colour[2] = engine.configFloat("tooltip.font.color_b", 255.0f) / 255.0f;
    } else {
        colour[0] = 0.78f;
        colour[1] = 0.67f;
        colour[2] = 0.54f;
    }
    colour[3] = alpha;
}

// Characters of a tooltip shown after `ticks`: it types out over 50 ticks, at least 10 characters
// long.
int typedCharacters(const std::string &text, int ticks) {
    const int length = KTextFace::countChars(text.c_str(), KTextFace::kEncodingUtf8);
    // 30 characters show 15 after 25 ticks. A text of 4 counts as 10 and is complete after 20
    // ticks, since 10 * 20 / 50 = 4. Later counts exceed the length, which is harmless because
    // textPrefix stops at the end of the text.
    return std::max(length, 10) * std::max(ticks, 0) / 50;
}

// The tooltips' font, or null without an engine or a locale.
KTextFace *tooltipFace(const VySceneStack &stack) {
    VyEngine *engine = stack.engine();
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    return locale ? locale->getFontFace(stack.configInt("hud.tooltip.font", 0)) : nullptr;
}

}  // namespace

void VyContentPointer::drawTooltip(float px, float py) {
    VyEngine *engine = m_stack.engine();
    KTextFace *face = tooltipFace(m_stack);
    // tooltipFace gives a font only when there is an engine, so this check also covers the uses of
    // engine below.
    if (!face) return;
    const int encoding = face->getEncoding();
    const VyScreenLayout &screen = m_stack.layout();
    const float scale = screen.textScale != 0.0f ? screen.textScale : 1.0f;
    const float w = face->getStringWidth(textPrefix(m_tooltip.text.c_str(), 1000000, encoding)) / scale;
    // The limits hold the tooltip inside the right and lower edges. With a wide width of 1366, an
    // offset of 171 and a text of 120, x is at most 1366 - 342 - 120 - 16 = 888.
    const float x = std::min(px + m_stack.configFloat("pointer.tooltip.offset_x", 40.0f),
                             screen.wideScreenWidth - 2.0f * screen.offsetX - w - 16.0f);
    const float y = std::min(py + m_stack.configFloat("pointer.tooltip.offset_y", 20.0f),
                             screen.visibleHeight - screen.offsetY - float(face->getHeight()) - 6.0f);
    // The two fades multiply. A text that leaves after 10 ticks has reached 0.4 and fades out from
    // about there instead of jumping to full strength first.
    const float fade = (m_tooltip.fadeOutTicks > 0 ? float(m_tooltip.fadeOutTicks) * kFadeStep : 1.0f) *
                       std::min(1.0f, float(m_tooltip.fadeInTicks) * kFadeStep);
    drawTooltipPlane(x, y, w, fade);

    float colour[4];
    tooltipColour(*engine, fade, colour);
    const float outline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // This call overwrites the buffer that held the full text, so the width has to be measured
    // before it. The plane takes the full width from the start while the characters type out
    // inside it.
    const char *shown =
        textPrefix(m_tooltip.text.c_str(), typedCharacters(m_tooltip.text, m_tooltip.fadeInTicks), encoding);
    engine->drawTextOutlined(face, shown, 0, x, y, outline, colour);
}

void VyContentPointer::drawItemTooltip(const char *itemName) {
    VyContentInventory *inventory = m_context.inventory();
    VyEngine *engine = m_stack.engine();
    if (!inventory || !itemName || !engine) return;
    const VyContentInventory::ItemTooltip &shown = inventory->itemTooltip();
    // tick() advances the timer, and at zero or less the tooltip is over.
    const float left = float(shown.duration - shown.timer);  // ticks it still shows
    if (left <= 0.0f) return;
    KTextFace *face = tooltipFace(m_stack);
    char key[280];
    // The precision cuts long names: 10 characters of prefix, at most 259 of the name and the
    // terminator fit in the 280 bytes.
    std::snprintf(key, sizeof key, "inventory_%.259s", itemName);
    const char *found = m_context.localizedText(key);
    if (!face || !found) return;
    const std::string text = found;
    const int encoding = face->getEncoding();
    const VyScreenLayout &screen = m_stack.layout();
    const float scale = screen.textScale != 0.0f ? screen.textScale : 1.0f;
    const float w = face->getStringWidth(textPrefix(text.c_str(), 1000000, encoding)) / scale;
    // The item's place in the bar: the centre of its cell.
    float barX = 0.0f, barY = 0.0f;
    // An item without a place in the bar gets no tooltip.
    if (!m_stack.itemBarPosition(itemName, barX, barY)) return;
    const float x = barX - screen.offsetX + m_stack.configFloat("item_tooltip.offset_x", 0.0f);
    const float y = barY + m_stack.configFloat("item_tooltip.offset_y", 0.0f);
    // With 25 or more ticks left the tooltip is at full strength. Near the end it falls with the
    // time left: 10 ticks left, with the timer past 25, give 0.4.
    const float fade =
        left >= 25.0f ? 1.0f : std::min(1.0f, float(shown.timer) * kFadeStep) * (left > 0.0f ? left * kFadeStep : 1.0f);
    m_context.resetDrawView();
    drawTooltipPlane(x, y, w, fade);
    float colour[4];
    tooltipColour(*engine, fade, colour);
    engine->drawTextLine(face, textPrefix(text.c_str(), typedCharacters(text, shown.timer), encoding), x, y, colour);
}

// The pointer as the system's cursor: the sixteen cursor files read at content load, and the
// choice, every frame, between the system's cursor and the pointer picture the engine draws.

void VyContentPointer::loadCursors() {
    for (int i = 0; i < kShapeCount; i++) {
        char path[40];
        std::snprintf(path, sizeof path, "cursors\\pointer_%.2d.cur", i);
        VyCursorImage image;
        // Cleared before the load, so that a file that fails to load leaves an empty slot and not
        // the cursor of an earlier load.
        m_cursors[i].reset();
        if (VyCursorImage::load(path, image))
            m_cursors[i] = std::make_unique<KSystemCursor>(image.width, image.height, image.hotspotX, image.hotspotY,
                                                           std::move(image.pixels));
    }
}

// True tells draw to leave out drawShape, so that the pointer does not appear twice. Without an
// engine or host the answer is false and the drawn picture is used.
bool VyContentPointer::applySystemCursor() {
    VyEngine *engine = m_stack.engine();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    if (!host || host->optionSwitch(VyEngineHost::kHardwareCursor) == 0) return false;
    // A shape outside the sixteen sets no cursor and draws no picture.
    if (m_shape < 0 || m_shape >= kShapeCount) return true;
    // The slot of shape 0 stands in for an empty one: if shape 7 has no cursor, cursor 0 is made
    // current.
    KSystemCursor *cursor = m_cursors[m_shape] ? m_cursors[m_shape].get() : m_cursors[0].get();
    // Without either file the system's own arrow shows, never no pointer at all.
    KSystemCursor::makeCurrent(cursor);
    return true;
}
