#include "engine/content/element/ZSceneElement.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VyShader.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Puts a hotspot's points (4 or more) in order of their angle about their centre.
void sortHotspotPoints(ZSceneElementHotspot &hotspot) {
    const int n = hotspot.count;
    if (n < 4) return;
    float mx = 0.0f, my = 0.0f;
    for (int i = 0; i < n; i++) mx += hotspot.points[i].x, my += hotspot.points[i].y;
    mx /= static_cast<float>(n);
    my /= static_cast<float>(n);
    auto angleOf = [&](const ZScenePoint &p) {
        const float dx = p.x - mx, dy = p.y - my;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Against the reference vector (200, 0): the cosine is dx / length.
        float cosine = length > 0.0f ? dx / length : 1.0f;
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        float degrees = std::acos(cosine) * 57.29578f;
        if (p.y > my) degrees = 360.0f - degrees;
        return degrees;
    };
    for (int i = 0; i < n - 1; i++) {
        int best = i;
        float bestAngle = angleOf(hotspot.points[i]);
        for (int j = i + 1; j < n; j++) {
            const float candidate = angleOf(hotspot.points[j]);
            if (candidate < bestAngle) best = j, bestAngle = candidate;
        }
        std::swap(hotspot.points[i], hotspot.points[best]);
    }
}

// The resource manager of the element's engine, or null.
VyResourceManager *resourceManagerOf(const ZSceneElement &element) {
    VyEngine *engine = element.sceneSide() ? element.sceneSide()->engine() : nullptr;
    return engine ? engine->resourceManager() : nullptr;
}

// The element draws with a font: a localised text, a font of its own or a text field.
bool elementUsesFont(const ZSceneElement &element) {
    const ZSceneElementText &text = element.textLook();
    return text.textKey.isText() || text.fontIndex > 0 || element.interaction.hasTextInput;
}

}  // namespace

ZSceneElement::ZSceneElement(VyDrawCellsPool *records) : VyDrawnElement(records) {
    for (bool &flag : transform.inherit) flag = true;
}

ZSceneElement::ZSceneElement(const ZSceneElement &source) : ZSceneElement(source.drawCellsPool()) {
    copyFrom(source);
}

// Shared attachments (hit mask, text input, shader, Spine skeleton, idle motion) go with their
// last holder; the element takes back no resource use here: the scene releases before it deletes.
ZSceneElement::~ZSceneElement() = default;

void splitElementNameAndPicture(const char *text, std::string &nameOut, std::string &pictureOut) {
    const std::string_view whole = text ? text : "";
    const size_t colon = whole.find(':');
    const std::string_view name = colon == std::string_view::npos ? whole : whole.substr(0, colon);
    const std::string_view picture = colon == std::string_view::npos ? whole : whole.substr(colon + 1);
    nameOut.assign(name.substr(0, ZSceneElement::kMaxNameLength));
    pictureOut.assign(picture.substr(0, ZSceneElement::kMaxNameLength));

    // "door.png|2" names "door|2": the part from the first '.' up to the next '|' is cut out.
    const size_t dot = nameOut.find('.');
    if (dot != std::string::npos) {
        const size_t bar = nameOut.find('|', dot);
        if (bar == std::string::npos) nameOut.resize(dot);
        else nameOut.erase(dot, bar - dot);
    }
    // "door|2.png" shows "door.png": the part from the first '|' up to a '.' after it is cut out.
    const size_t bar = pictureOut.find('|');
    if (bar != std::string::npos) {
        const size_t firstDot = pictureOut.find('.');
        if (firstDot != std::string::npos && firstDot > bar) pictureOut.erase(bar, firstDot - bar);
        else pictureOut.resize(bar);
    }
}

bool ZSceneElement::isProActive() const { return roundToInt(cells.proActive.numberOr0()) != 0; }
bool ZSceneElement::isNoHint() const { return roundToInt(cells.noHint.numberOr0()) != 0; }

const VyScreenLayout &ZSceneElement::layout() const {
    static const VyScreenLayout kNone;
    return m_scene ? m_scene->layout() : kNone;
}

void ZSceneElement::init(VyElementScene *scene, const char *recordText) {
    m_scene = scene;
    cells.sceneValue.setObject(scene ? scene->asScene() : nullptr, ZValueType::Scene);
    cells.selfValue.setObject(this, ZValueType::Element);

    std::string nameText, pictureText;
    splitElementNameAndPicture(recordText, nameText, pictureText);
    ZStringTable &strings = ZStringTable::instance();
    rename(strings.intern(nameText.c_str()));
    links.imageName = strings.intern(pictureText.c_str());

    resetMembers();

    const char *lastPart = std::strrchr(name(), '_');
    setVisible(!(lastPart && std::strcmp(lastPart, "_picked") == 0));
}

void ZSceneElement::resetMembers() {
    cells.parentValue.clear();
    // The picture's name and what set_image changed stay.
    ZSceneElementLinks kept;
    kept.imageName = links.imageName;
    kept.imageSource = links.imageSource;
    kept.originalRenderable = links.originalRenderable;
    links = kept;
    setRenderable(nullptr);

    const VyScreenLayout &screen = layout();
    cells.x.setNumber(screen.visibleWidth * 0.5f);
    cells.y.setNumber(screen.visibleHeight * 0.5f);
    VyDrawCells &drawn = editDrawCells();
    drawn.quad.reset();
    for (ZValue *cell : {&cells.z, &cells.offsetZ, &cells.angle, &cells.sx, &cells.sy, &drawn.flipX, &drawn.flipY, &cells.cx,
                         &cells.cy, &drawn.currentFrame, &cells.noSerialize, &drawn.ignoreCamera,
                         &cells.proActive, &cells.noHint, &cells.index, &cells.emission})
        cell->setNumber(0.0f);
    for (ZValue *cell : {&cells.a, &drawn.alpha, &drawn.red, &drawn.green, &drawn.blue, &cells.tooltipActive, &cells.active})
        cell->setNumber(1.0f);
    cells.inventory.clear();
    if (m_parts.m_slots) {
        m_parts.m_slots->text.reset();
        m_parts.m_slots->hoverSound.reset();
        m_parts.m_slots->pickup.reset();
        if (ZSceneElementDrag *drag = m_parts.m_slots->drag.get()) {
            drag->moveTarget = nullptr;
            drag->mode = 0;
            drag->takeOnPress = false;
        }
        m_parts.m_slots->attachments = ZSceneElementAttachments();
        m_parts.m_slots->completions.timelineEvents.clear();
        m_parts.m_slots->hitMask.reset();
    }
    const bool pendingZSet = transform.pendingZSet;
    const float pendingZ = transform.pendingZ;
    transform = ZSceneElementTransform();
    transform.pendingZSet = pendingZSet;
    transform.pendingZ = pendingZ;

    drawn.frameTime = 0.0f;
    m_animator.reset();
    m_emitters = ZSceneElementEmitters();
    interaction = ZSceneElementInteraction();
    m_visible = true;
    drawn.hoverAmount = 0.0f;
    drawn.wave = VyWaveSettings();
    bookkeeping.modified = false;
    hitArea = ZSceneElementHitArea();

    m_video = nullptr;
    setParticleSystem(nullptr);
    setCropElement(nullptr);
    setMaskElement(nullptr);

    bookkeeping.resourcesAcquired = bookkeeping.fontAcquired = bookkeeping.placedInUpdateOrder = false;
    m_ranges.x = m_ranges.y = nullptr;
    touchDraw();
}

void ZSceneElement::showPictureOf(ZSceneElement &source, bool takeUse) {
    if (!links.imageSource && !links.originalRenderable) links.originalRenderable = renderable();
    if (takeUse && source.renderable()) source.renderable()->acquire();
    links.imageSource = &source;
    setRenderable(source.renderable());
}

void ZSceneElement::copyFrom(const ZSceneElement &s) {
    m_scene = s.m_scene;
    m_name = s.m_name;
    cells = s.cells;
    cells.selfValue.setObject(this, ZValueType::Element);
    links = s.links;
    transform = s.transform;
    hitArea = s.hitArea;
    parts().setHitMask(s.parts().hitMask());
    setRenderable(s.renderable());

    VyDrawCells &drawn = editDrawCells();
    const VyDrawCells &from = s.drawCells();
    drawn.alpha = from.alpha, drawn.red = from.red, drawn.green = from.green, drawn.blue = from.blue;
    drawn.flipX = from.flipX, drawn.flipY = from.flipY;
    drawn.currentFrame = from.currentFrame;
    drawn.ignoreCamera = from.ignoreCamera;
    drawn.quad = from.quad;
    editPending() = s.pending();
    editColourPending() = s.colourPending();
    std::copy(s.pendingColour(), s.pendingColour() + 4, editPendingColour());

    drawn.frameTime = from.frameTime, m_visible = s.m_visible;
    drawn.hoverAmount = from.hoverAmount;
    m_animator.copyFrom(s.m_animator);
    drawn.wave = from.wave;

    interaction.pointerIndex = s.interaction.pointerIndex;
    interaction.isHudElement = s.interaction.isHudElement, interaction.isJournalImage = s.interaction.isJournalImage;
    interaction.hasTextInput = s.interaction.hasTextInput;
    if (s.parts().pickup() || parts().pickup()) parts().makePickup().pickedUp = s.parts().pickup() && s.parts().pickup()->pickedUp;
    bookkeeping.modified = s.bookkeeping.modified;

    m_video = s.m_video;
    setParticleSystem(s.particleSystem());
    if (s.m_parts.m_slots || m_parts.m_slots) editAttachments() = s.attachments();
    m_extension = s.m_extension;
    setCropElement(s.cropElement());
    setMaskElement(s.maskElement());

    // The text is copied whole but for its warning; the copy warns of its own.
    if (s.textPart()) {
        const bool warned = textPart() && textPart()->warned;
        makeTextPart() = *s.textPart();
        textPart()->warned = warned;
    } else if (textPart()) {
        const bool warned = textPart()->warned;
        *textPart() = ZSceneElementText();
        textPart()->warned = warned;
    }
    // The hover sound and the drag's target and mode come along; levels and a drag in progress stay.
    if (s.parts().hoverSound() || parts().hoverSound()) {
        const ZSceneElementHoverSound from = s.parts().hoverSound() ? *s.parts().hoverSound() : ZSceneElementHoverSound();
        parts().makeHoverSound().sound = from.sound;
        parts().hoverSound()->volume = from.volume;
    }
    if (s.parts().drag() || parts().drag()) {
        const ZSceneElementDrag from = s.parts().drag() ? *s.parts().drag() : ZSceneElementDrag();
        parts().makeDrag().moveTarget = from.moveTarget;
        parts().drag()->mode = from.mode;
    }
    m_ranges.x = s.m_ranges.x;
    m_ranges.y = s.m_ranges.y;
    touchDraw();

    // A copy never gives back a use it did not take.
    bookkeeping.resourcesAcquired = false;
    bookkeeping.fontAcquired = false;
    bookkeeping.placedInUpdateOrder = false;
}

void ZSceneElement::rename(const char *interned) {
    m_name = interned;
    cells.nameValue.setText(interned);
}

const ZSceneElementAttachments ZSceneElement::kNoAttachments;


ZSceneElementAttachments &ZSceneElement::editAttachments() {
    touchDraw();
    return m_parts.make().attachments;
}


const ZPropertiesArray &ZSceneElement::properties() const {
    static const ZPropertiesArray kNone;
    return m_parts.m_slots && m_parts.m_slots->properties ? m_parts.m_slots->properties->list : kNone;
}

ZPropertiesArray &ZSceneElement::editProperties() {
    std::unique_ptr<VyElementParts::Properties> &properties = m_parts.make().properties;
    if (!properties) properties = std::make_unique<VyElementParts::Properties>();
    properties->animateFramesKnown = false;
    touchDraw();
    return properties->list;
}

const ZValue *ZSceneElement::animateFrames() {
    static const char *const kAnimateFrames = ZStringTable::instance().intern("animate_frames");
    VyElementParts::Properties *properties = m_parts.m_slots ? m_parts.m_slots->properties.get() : nullptr;
    if (!properties) return nullptr;
    if (!properties->animateFramesKnown) {
        properties->animateFrames = properties->list.find(kAnimateFrames, false);
        properties->animateFramesKnown = true;
    }
    return properties->animateFrames ? &properties->animateFrames->value : nullptr;
}

ZNamedValue *ZSceneElement::findCustomProperty(const char *propertyName, bool create) {
    if (!propertyName) return nullptr;
    const char *interned = ZStringTable::instance().intern(propertyName);
    VyElementParts::Properties *properties = m_parts.m_slots ? m_parts.m_slots->properties.get() : nullptr;
    if (!properties && !create) return nullptr;
    ZPropertiesArray &list = properties ? properties->list : editProperties();
    const int before = list.count();
    ZNamedValue *property = list.find(interned, create);
    if (list.count() != before) editProperties();  // a new one: "animate_frames" is looked up again
    return property;
}

ZSceneElementText &ZSceneElement::makeTextPart() {
    std::unique_ptr<ZSceneElementText> &text = m_parts.make().text;
    if (!text) {
        text = std::make_unique<ZSceneElementText>();
        touchDraw();
    }
    return *text;
}

const ZSceneElementText &ZSceneElement::textLook() const {
    static const ZSceneElementText kPlain;
    return textPart() ? *textPart() : kPlain;
}




ZValue *ZSceneElement::rangePair(ZValue *&pair, bool second) {
    if (!pair && m_scene) {
        pair = m_scene->allocateValues(2);
        if (pair) pair[1].setNumber(1.0f);  // the first starts empty and reads as 0
        touchDraw();                        // the picture is cut from now on
    }
    return pair ? pair + (second ? 1 : 0) : nullptr;
}

void ZSceneElement::resetRangeValues() {
    for (ZValue *pair : {m_ranges.x, m_ranges.y}) {
        if (!pair) continue;
        pair[0].setNumber(0.0f);
        pair[1].setNumber(1.0f);
    }
}

ZValue *ZSceneElement::getMember(const char *member) {
    if (!member) return nullptr;
    if (extension())
        if (ZValue *own = extension()->member(*this, member)) return own;
    struct Entry {
        const char *id;
        ZValue ZSceneElementCells::*cell;
    };
    static const Entry kCells[] = {
        {ZId::x, &ZSceneElementCells::x},
        {ZId::y, &ZSceneElementCells::y},
        {ZId::z, &ZSceneElementCells::z},
        {ZId::offset_z, &ZSceneElementCells::offsetZ},
        {ZId::angle, &ZSceneElementCells::angle},
        {ZId::sx, &ZSceneElementCells::sx},
        {ZId::sy, &ZSceneElementCells::sy},
        {ZId::a, &ZSceneElementCells::a},
        {ZId::cx, &ZSceneElementCells::cx},
        {ZId::cy, &ZSceneElementCells::cy},
        {ZId::name, &ZSceneElementCells::nameValue},
        {ZId::scene, &ZSceneElementCells::sceneValue},
        {ZId::inventory, &ZSceneElementCells::inventory},
        {ZId::index, &ZSceneElementCells::index},
        {ZId::active, &ZSceneElementCells::active},
        {ZId::pro_active, &ZSceneElementCells::proActive},
        {ZId::no_hint, &ZSceneElementCells::noHint},
        {ZId::tooltip_active, &ZSceneElementCells::tooltipActive},
        {ZId::no_serialize, &ZSceneElementCells::noSerialize},
    };
    for (const Entry &entry : kCells)
        if (member == entry.id) return &(cells.*entry.cell);
    // The drawn part's colour, flips, frame and camera switch.
    struct DrawnEntry {
        const char *id;
        ZValue VyDrawCells::*cell;
    };
    static const DrawnEntry kDrawnCells[] = {
        {ZId::alpha, &VyDrawCells::alpha},
        {ZId::r, &VyDrawCells::red},
        {ZId::g, &VyDrawCells::green},
        {ZId::b, &VyDrawCells::blue},
        {ZId::flip_x, &VyDrawCells::flipX},
        {ZId::flip_y, &VyDrawCells::flipY},
        {ZId::current_frame, &VyDrawCells::currentFrame},
        {ZId::ignore_camera, &VyDrawCells::ignoreCamera},
    };
    for (const DrawnEntry &entry : kDrawnCells)
        if (member == entry.id) return &(editDrawCells().*entry.cell);
    // The text's cells: naming one makes the element's text part.
    struct TextEntry {
        const char *id;
        ZValue ZSceneElementText::*cell;
    };
    static const TextEntry kTextCells[] = {
        {ZId::text, &ZSceneElementText::text},
        {ZId::text_key, &ZSceneElementText::textKey},
        {ZId::chars_count, &ZSceneElementText::charsCount},
        {ZId::chars_speed, &ZSceneElementText::charsSpeed},
        {ZId::vspace, &ZSceneElementText::vspace},
        {ZId::text_color_r, &ZSceneElementText::textColorR},
        {ZId::text_color_g, &ZSceneElementText::textColorG},
        {ZId::text_color_b, &ZSceneElementText::textColorB},
        {ZId::text_offset_x, &ZSceneElementText::textOffsetX},
        {ZId::text_offset_y, &ZSceneElementText::textOffsetY},
        {ZId::text_hover_force, &ZSceneElementText::textHoverForce},
    };
    for (const TextEntry &entry : kTextCells)
        if (member == entry.id) return &(makeTextPart().*entry.cell);
    VyQuadTransform &quad = editDrawCells().quad;
    if (member == ZId::abs_x) return &quad.x;
    if (member == ZId::abs_y) return &quad.y;
    if (member == ZId::w) return &quad.width;
    if (member == ZId::h) return &quad.height;
    if (member == ZId::parent) {
        // Rebuilt from the link on every read: writing it does not re-parent.
        if (links.parent) cells.parentValue.setObject(links.parent, ZValueType::Element);
        else cells.parentValue.clear();
        return &cells.parentValue;
    }
    if (member == ZId::x1) return rangePair(m_ranges.x, false);
    if (member == ZId::x2) return rangePair(m_ranges.x, true);
    if (member == ZId::y1) return rangePair(m_ranges.y, false);
    if (member == ZId::y2) return rangePair(m_ranges.y, true);
    // "ho_text_x" and "ho_text_y" are members only of elements with a hidden-object item; no
    // element has one yet, so they fall through to custom properties.
    return nullptr;
}

void ZSceneElement::finishLoading() {
    float sumX = 0.0f, sumY = 0.0f;
    int points = 0;
    for (int h = 0; h < hitArea.hotspotCount; h++) {
        ZSceneElementHotspot &hotspot = hitArea.hotspots[h];
        if (!hotspot.points) continue;
        if (!(textPart() && textPart()->textStyle.rotateWithElement)) sortHotspotPoints(hotspot);
        if (hotspot.count > 0) hotspot.points[hotspot.count] = hotspot.points[0];
        for (int i = 0; i < hotspot.count; i++) sumX += hotspot.points[i].x, sumY += hotspot.points[i].y;
        points += hotspot.count;
    }
    if (points > 0) {
        hitArea.hotspotCentre[0] = sumX / static_cast<float>(points);
        hitArea.hotspotCentre[1] = sumY / static_cast<float>(points);
    }
    interaction.isHudElement = startsWith(name(), "_hud_");
    interaction.isJournalImage = links.imageName && std::strcmp(links.imageName, "journal") == 0;
    interaction.hasTextInput = startsWith(name(), "KUIEdit_");
    if (interaction.hasTextInput && !textInput()) {
        ZSceneElementText &part = makeTextPart();
        part.textInput = std::make_shared<VyTextInput>();
        part.textInput->bind(this);
    }
    bindParticleSystem();
    if (attachments().idleMotion) attachments().idleMotion->restart();
}

void ZSceneElement::bindParticleSystem() {
    static constexpr size_t kSuffix = 10;  // ".particles"
    const size_t length = links.imageName ? std::strlen(links.imageName) : 0;
    if (length <= kSuffix || std::strcmp(links.imageName + length - kSuffix, ".particles") != 0) return;
    VyResourceManager *resources = resourceManagerOf(*this);
    if (!resources) return;
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    std::string path = std::string(VyParticleSystem::particleFolder(engine)) + links.imageName;
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    setParticleSystem(VyParticleSystem::get(*resources, path.c_str()));
}

void ZSceneElement::loadShader() {
    const char *path = attachments().shaderFile;
    editAttachments().shaderFile = nullptr;
    auto material = std::make_shared<VyShader>();
    if (!material->load(path, this)) return;
    VySceneScript *root = m_scene ? m_scene->content().rootScript() : nullptr;
    VyScriptVariable *pointerX = root ? root->variable("##pointer_x") : nullptr;
    VyScriptVariable *pointerY = root ? root->variable("##pointer_y") : nullptr;
    material->setPointerCells(pointerX ? pointerX->value : nullptr, pointerY ? pointerY->value : nullptr);
    editAttachments().shader = std::move(material);
}

void ZSceneElement::acquireResources() {
    // Uses are taken once and given back once: a second acquire without a release does nothing.
    if (bookkeeping.resourcesAcquired) return;
    bookkeeping.resourcesAcquired = true;
    if (renderable() && !links.prototype) renderable()->acquire();
    if (links.ownRenderable) links.ownRenderable->acquire();
    loadHitMask();
    if (particleSystem()) particleSystem()->acquireImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManagerOf(*this)) resources->acquire(m_video);
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    if (elementUsesFont(*this) && !bookkeeping.fontAcquired && locale) {
        locale->setFontInUse(*engine, textLook().fontIndex, true);
        bookkeeping.fontAcquired = true;
    }
    if (attachments().spineEnabled && attachments().spineAnimation)
        attachments().spineAnimation->acquireAtlasTextures();
}

void ZSceneElement::releaseResources() {
    if (!bookkeeping.resourcesAcquired) return;  // a copy never gives back a use it did not take
    bookkeeping.resourcesAcquired = false;
    bookkeeping.figuresTookResources = false;
    if (renderable() && !links.prototype) renderable()->release();
    parts().setHitMask(nullptr);
    if (links.ownRenderable) {
        links.ownRenderable->release();
        links.ownRenderable = nullptr;
    }
    if (particleSystem()) particleSystem()->releaseImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManagerOf(*this)) resources->release(m_video);
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    if (bookkeeping.fontAcquired && locale) locale->setFontInUse(*engine, textLook().fontIndex, false);
    bookkeeping.fontAcquired = false;
    if (attachments().spineEnabled && attachments().spineAnimation)
        attachments().spineAnimation->releaseAtlasTextures();
}
