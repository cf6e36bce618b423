/*
 * Carries a scene element from its record text through loading, ticks, hit tests, saving and being
 * taken. Scripts read and write value cells; update merges these with held values, fades and the
 * parent's place into the drawn quad, which hit tests and video drawing then read. Optional parts
 * such as text, drag or hover sound are made when first needed, and readers fall back to defaults
 * without them. Marks record which resource uses were taken, so that acquire and release stay
 * paired and a copy starts with none. init has to come before finishLoading, which works from the
 * name and picture set there.
 */
#include "engine/content/element/ZSceneElement.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/draw/VySceneView.h"
#include "engine/content/element/VyElementHost.h"
#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElementPainter.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyVideo.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VyShader.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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
        // Rounding can push the quotient slightly past 1 or -1, where acos has no result.
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        float degrees = std::acos(cosine) * 57.29578f;
        // acos gives only 0 to 180 degrees, so a point below the centre, where y is larger, is
        // mirrored: straight above stays 90 and straight below becomes 270. Rising angles thus run
        // counter-clockwise on the screen, the direction insidePolygon needs.
        if (p.y > my) degrees = 360.0f - degrees;
        return degrees;
    };
    // The centre was fixed before any swap, so a point's angle does not change while this
    // selection sort moves it.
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
    // Font index 0 alone does not count as using a font; a text key or a text field makes the
    // element need one even with index 0.
    return text.textKey.isText() || text.fontIndex > 0 || element.interaction().hasTextInput();
}

// A full rise or fall of the highlight takes 1 / 0.05 = 20 ticks.
constexpr float kHoverStep = 0.05f;
constexpr float kSpineTick = 0.01f;  // seconds a skeleton advances per tick

// Moves a pending closure of the element to its scene script's timed closures (it runs in the next
// timed pass; a non-fx one counts as pending work).
void queueElementClosure(const ZSceneElement &element, std::unique_ptr<VyScriptClosure> &closure) {
    if (!closure) return;
    // Without a scene there is no script to run the closure, so it is destroyed unrun. Otherwise
    // release() below gives it up to the script's list, and the caller's slot ends up empty either
    // way.
    if (!element.sceneSide()) {
        closure.reset();
        return;
    }
    VySceneScript &script = element.sceneSide()->script();
    if (!closure->fx) script.content().tickReport().countPending();
    closure->countdown = 0;
    script.timedClosures.append(closure.release());
}

// Hands the element's world position, scale and "angle" cell to its skeletal animation and
// updates it by seconds (the frame step advances it; the tick's last step only poses it).
void syncSpine(const ZSceneElement &element, float seconds) {
    // Callers test that the skeleton exists before they come here.
    SpineAnimation &spine = *element.attachments().spineAnimation;
    // The skeleton's own scale factor applies once, in its update.
    spine.x = element.quad().x.numberOr0();
    spine.y = element.quad().y.numberOr0();
    spine.scaleX = element.transform().worldScaleX();
    spine.scaleY = element.transform().worldScaleY();
    spine.rotation = element.cells().angle().numberOr0();
    spine.update(seconds);
}

// Raises the signals of the element's timeline events at its frame position.
void raiseTimelineEvents(const ZSceneElement &element) {
    const ZSceneElementCompletions *done = element.parts().completions();
    if (!done || done->timelineEvents.empty()) return;
    // The position is read after the tick's frame step, so events are compared with the frame now
    // reached.
    const int32_t position = element.animator().loopPosition(element.frameTime());
    for (const ZSceneElementCompletions::TimelineEvent &event : done->timelineEvents)
        if (event.time == position && event.signal) event.signal->raiseRequest = true;
}

// Sorts by insertion. Only a strictly larger key is moved up, so elements with equal keys keep
// their order and do not change places from one sort to the next. A list that is already nearly in
// order takes little more than one pass.
template <class Key>
void stableInsertionSort(ZArray<ZSceneElement *, 0> &list, Key key) {
    for (int i = 1; i < list.count(); i++) {
        ZSceneElement *moving = list[i];
        const float k = key(*moving);
        int j = i - 1;
        while (j >= 0 && k < key(*list[j])) {
            list[j + 1] = list[j];
            j--;
        }
        list[j + 1] = moving;
    }
}

// Inside a convex outline whose points run counter-clockwise on the screen (every edge keeps the
// point on its left or on it).
bool insidePolygon(const ZSceneElementHotspot &hotspot, float lx, float ly) {
    const int n = hotspot.count;
    for (int i = 0; i < n; i++) {
        const ZScenePoint &a = hotspot.points[i];
        // The modulo closes the outline here, so the test does not depend on the repeated first
        // point that finishLoading stores.
        const ZScenePoint &b = hotspot.points[(i + 1) % n];
        // A point on an edge gives 0 and counts as inside. For the edge from (10, 0) to (10, -10),
        // the point (5, -5) gives -10 * -5 = 50 and stays in, while (15, -5) gives -50 and is out.
        if ((b.y - a.y) * (lx - a.x) - (b.x - a.x) * (ly - a.y) < 0.0f) return false;
    }
    return true;
}

// The video a resource is, when it has a clip to show; else null.
VyVideo *videoWithClip(VyResource *resource) {
    if (!resource || resource->kind() != kVyResourceVideo) return nullptr;
    // The cast checks nothing itself, so the kind has to be tested first.
    auto *video = static_cast<VyVideo *>(resource);
    return video->clip ? video : nullptr;
}

// The file versions from which each group of fields is in a save.
constexpr int kBaseVersion = 10;
constexpr int kNoHintVersion = 23;
constexpr int kFrameStateVersion = 25;
constexpr int kParentVersion = 29;
constexpr int kTakeOnPressVersion = 34;
constexpr int kColourVersion = 36;

// Passes one bit of the marks through the archive as a flag. Saving leaves the bit as it is;
// loading sets or clears it and keeps the others: marks 0101 with mark 0100 and a loaded false
// become 0001. When the archive fails, the marks stay unchanged.
bool serializeMark(VyScriptSaveArchive &archive, uint16_t &marks, uint16_t mark) {
    bool on = (marks & mark) != 0;
    if (!archive.serializeFlag(on)) return false;
    marks = on ? uint16_t(marks | mark) : uint16_t(marks & ~mark);
    return true;
}

// A frame number as the save keeps it: a whole 32-bit number in four raw bytes.
bool serializeFrame(VyScriptSaveArchive &archive, float &frame) {
    // The fraction is lost in the file but not in the running game: frame 12.75 is saved as 12,
    // and the live value is replaced only on a load.
    int32_t whole = static_cast<int32_t>(frame);
    if (!archive.serializeBytes(&whole, 4)) return false;
    if (archive.isLoading()) frame = static_cast<float>(whole);
    return true;
}

}  // namespace

ZSceneElement::ZSceneElement(VyDrawCellsPool *records) : VyDrawnElement(records) {}

// Delegating to the main constructor builds the element with the source's pool of draw cells
// before copyFrom writes into them.
ZSceneElement::ZSceneElement(const ZSceneElement &source) : ZSceneElement(source.drawCellsPool()) { copyFrom(source); }

// Shared attachments (hit mask, text input, shader, Spine skeleton, idle motion) go with their
// last holder; the element takes back no resource use here: the scene releases before it deletes.
ZSceneElement::~ZSceneElement() = default;

// Takes the name before the first ':' and the picture after it: "lamp:light.png" gives "lamp" and
// "light.png". Without a colon the whole text serves as both, so "door.png" gives the name "door"
// and the picture "door.png". Null counts as empty text.
void splitElementNameAndPicture(const char *text, std::string &nameOut, std::string &pictureOut) {
    const std::string_view whole = text ? text : "";
    const size_t colon = whole.find(':');
    const std::string_view name = colon == std::string_view::npos ? whole : whole.substr(0, colon);
    const std::string_view picture = colon == std::string_view::npos ? whole : whole.substr(colon + 1);
    // The length limit applies to the raw parts, before endings and '|' marks are cut out of them.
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
        // Only a '.' behind the '|' is an ending to keep. In "a.b|2" the first dot comes earlier,
        // so the text is simply cut at the '|' and leaves "a.b".
        const size_t firstDot = pictureOut.find('.');
        if (firstDot != std::string::npos && firstDot > bar) pictureOut.erase(bar, firstDot - bar);
        else pictureOut.resize(bar);
    }
}

const VyScreenLayout &ZSceneElement::layout() const {
    // The default layout is static, so the returned reference stays valid for an element without a
    // scene.
    static const VyScreenLayout kNone;
    return m_scene ? m_scene->layout() : kNone;
}

void ZSceneElement::init(VyElementScene *scene, const char *recordText) {
    m_scene = scene;
    // Scripts reach the scene and the element through these two value cells, so both are filled in
    // before anything else is read.
    m_cells.m_sceneValue.setObject(scene ? scene->asScene() : nullptr, ZValueType::Scene);
    m_cells.m_selfValue.setObject(this, ZValueType::Element);

    std::string nameText, pictureText;
    splitElementNameAndPicture(recordText, nameText, pictureText);
    ZStringTable &strings = ZStringTable::instance();
    rename(strings.intern(nameText.c_str()));
    m_links.m_imageName = strings.intern(pictureText.c_str());

    // The reset carries over the picture's name set above but makes the element visible, which is
    // why the "_picked" test has to follow it.
    resetMembers();

    // Only the last part of the name counts: "key_picked" starts hidden, "key_picked_2" does not.
    const char *lastPart = std::strrchr(name(), '_');
    setVisible(!(lastPart && std::strcmp(lastPart, "_picked") == 0));
}

// Returns the element to its defaults but leaves its name, scene, picture name, set_image links
// and pinned depth. Nothing is released here.
void ZSceneElement::resetMembers() {
    m_cells.m_parentValue.clear();
    // The picture's name and what set_image changed stay.
    ZSceneElementLinks kept;
    kept.m_imageName = m_links.m_imageName;
    kept.m_imageSource = m_links.m_imageSource;
    kept.m_originalRenderable = m_links.m_originalRenderable;
    m_links = kept;
    setRenderable(nullptr);

    const VyScreenLayout &screen = layout();
    // The starting place is the middle of the visible area: 1280 by 720 gives (640, 360).
    m_cells.m_x.setNumber(screen.visibleWidth * 0.5f);
    m_cells.m_y.setNumber(screen.visibleHeight * 0.5f);
    VyDrawCells &drawn = editDrawCells();
    drawn.quad.reset();
    for (ZValue *cell :
         {&m_cells.m_z, &m_cells.m_offsetZ, &m_cells.m_angle, &m_cells.m_sx, &m_cells.m_sy, &drawn.flipX, &drawn.flipY,
          &m_cells.m_cx, &m_cells.m_cy, &drawn.currentFrame, &m_cells.m_noSerialize, &drawn.ignoreCamera,
          &m_cells.m_proActive, &m_cells.m_noHint, &m_cells.m_index, &m_cells.m_emission})
        cell->setNumber(0.0f);
    // Opacity and colour are factors, so their neutral value is 1 and not 0; the two switches in
    // this list start switched on.
    for (ZValue *cell : {&m_cells.m_a, &drawn.alpha, &drawn.red, &drawn.green, &drawn.blue, &m_cells.m_tooltipActive,
                         &m_cells.m_active})
        cell->setNumber(1.0f);
    m_cells.m_inventory.clear();
    // Without the parts record there is nothing to clear, and the reset does not make one.
    if (m_parts.m_slots) {
        m_parts.m_slots->text.reset();
        m_parts.m_slots->hoverSound.reset();
        m_parts.m_slots->pickup.reset();
        // The drag part is kept and only these fields go back; its other fields hold their values
        // through a reset.
        if (ZSceneElementDrag *drag = m_parts.m_slots->drag.get()) {
            drag->moveTarget = nullptr;
            drag->mode = 0;
            drag->takeOnPress = false;
        }
        m_parts.m_slots->attachments = ZSceneElementAttachments();
        m_parts.m_slots->completions.timelineEvents.clear();
        m_parts.m_slots->hitMask.reset();
    }
    // A pinned depth stays.
    const ZSceneElementTransform pinned = m_transform;
    m_transform = ZSceneElementTransform();
    m_transform.m_zPinned = pinned.m_zPinned;
    m_transform.m_pinnedZ = pinned.m_pinnedZ;

    drawn.frameTime = 0.0f;
    m_animator.reset();
    m_emitters.forget();
    m_interaction = ZSceneElementInteraction();
    m_visible = true;
    drawn.hoverAmount = 0.0f;
    drawn.wave = VyWaveSettings();
    m_bookkeeping.m_modified = false;
    m_hitArea = ZSceneElementHitArea();

    m_video = nullptr;
    setParticleSystem(nullptr);
    setCropElement(nullptr);
    setMaskElement(nullptr);

    // The marks are cleared without giving anything back, so resources in use have to be released
    // before a reset, or their uses stay counted.
    m_bookkeeping.m_resourcesAcquired = m_bookkeeping.m_fontAcquired = m_bookkeeping.m_placedInUpdateOrder = false;
    m_ranges.x = m_ranges.y = nullptr;
    touchDraw();
}

void ZSceneElement::showPictureOf(ZSceneElement &source, bool takeUse) {
    // The first change of picture remembers the original one. Later changes must not, since
    // renderable() then answers with a borrowed picture that would overwrite it.
    if (!m_links.m_imageSource && !m_links.m_originalRenderable) m_links.m_originalRenderable = renderable();
    if (takeUse && source.renderable()) source.renderable()->acquire();
    m_links.m_imageSource = &source;
    setRenderable(source.renderable());
}

// Makes this element look and stand like s while it stays an element of its own. Where only one of
// the two has an optional part, the part is made here or set to defaults, so old values do not
// show through the copy.
void ZSceneElement::copyFrom(const ZSceneElement &s) {
    m_scene = s.m_scene;
    m_name = s.m_name;
    m_cells = s.m_cells;
    // The copied cells name the source as "self"; without this line a script asking the copy for
    // itself would get the source.
    m_cells.m_selfValue.setObject(this, ZValueType::Element);
    m_links = s.m_links;
    m_transform = s.m_transform;
    m_hitArea = s.m_hitArea;
    parts().setHitMask(s.parts().hitMask());
    setRenderable(s.renderable());

    VyDrawCells &drawn = editDrawCells();
    const VyDrawCells &from = s.drawCells();
    drawn.alpha = from.alpha, drawn.red = from.red, drawn.green = from.green, drawn.blue = from.blue;
    drawn.flipX = from.flipX, drawn.flipY = from.flipY;
    drawn.currentFrame = from.currentFrame;
    drawn.ignoreCamera = from.ignoreCamera;
    drawn.quad = from.quad;
    // Held values come along with the cells, or the copy's tracks could move it away from where
    // the source is being held.
    editPending() = s.pending();
    editColourPending() = s.colourPending();
    std::copy(s.pendingColour(), s.pendingColour() + 4, editPendingColour());

    drawn.frameTime = from.frameTime, m_visible = s.m_visible;
    drawn.hoverAmount = from.hoverAmount;
    m_animator.copyFrom(s.m_animator);
    drawn.wave = from.wave;

    // The marks are the next input scan's to set.
    m_interaction.m_pointerIndex = s.m_interaction.m_pointerIndex;
    // finishLoading derives these flags from the name and picture; the copy takes over the
    // results.
    m_interaction.setNameFlags(s.m_interaction.m_isHudElement, s.m_interaction.m_isJournalImage,
                               s.m_interaction.m_hasTextInput);
    // The pickup part is made only if either side has one; a source without it makes the copy
    // count as not picked up.
    if (s.parts().pickup() || parts().pickup())
        parts().makePickup().pickedUp = s.parts().pickup() && s.parts().pickup()->pickedUp;
    m_bookkeeping.m_modified = s.m_bookkeeping.m_modified;

    m_video = s.m_video;
    setParticleSystem(s.particleSystem());
    // Asking for editable attachments creates the parts record, so two plain elements skip this
    // and stay without one.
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
        const ZSceneElementHoverSound from =
            s.parts().hoverSound() ? *s.parts().hoverSound() : ZSceneElementHoverSound();
        parts().makeHoverSound().sound = from.sound;
        parts().hoverSound()->volume = from.volume;
    }
    if (s.parts().drag() || parts().drag()) {
        const ZSceneElementDrag from = s.parts().drag() ? *s.parts().drag() : ZSceneElementDrag();
        parts().makeDrag().moveTarget = from.moveTarget;
        parts().drag()->mode = from.mode;
    }
    // The pointers are copied, not the values, so both elements then use the same pairs for "x1"
    // to "y2".
    m_ranges.x = s.m_ranges.x;
    m_ranges.y = s.m_ranges.y;
    touchDraw();

    // A copy never gives back a use it did not take.
    m_bookkeeping.m_resourcesAcquired = false;
    m_bookkeeping.m_fontAcquired = false;
    m_bookkeeping.m_placedInUpdateOrder = false;
}

// The pointer itself is kept as the name, so the text has to be interned and outlive the element.
void ZSceneElement::rename(const char *interned) {
    m_name = interned;
    m_cells.m_nameValue.setText(interned);
}

const ZSceneElementAttachments ZSceneElement::kNoAttachments;

ZSceneElementAttachments &ZSceneElement::editAttachments() {
    // The caller writes through the reference after this method has returned, so the change is
    // announced in advance.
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
    // The caller may add or remove entries, which could leave the remembered "animate_frames"
    // entry out of date; clearing the mark makes animateFrames look it up again.
    properties->animateFramesKnown = false;
    touchDraw();
    return properties->list;
}

// Looks the property up once and remembers the answer, a missing one included, until
// editProperties clears the mark. An element without custom properties gets null and no list is
// made for it.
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
    // A mere lookup ends here when there is no list, so reading a property does not create one.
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

// Returns one value of a range pair and makes the pair on the first request, even if the caller
// only wants to read it. The scene hands out the storage, so nothing is freed here; without a
// scene or without storage the result is null.
ZValue *ZSceneElement::rangePair(ZValue *&pair, bool second) {
    if (!pair && m_scene) {
        pair = m_scene->allocateValues(2);
        if (pair) pair[1].setNumber(1.0f);  // the first starts empty and reads as 0
        touchDraw();                        // the picture is cut from now on
    }
    return pair ? pair + (second ? 1 : 0) : nullptr;
}

void ZSceneElement::resetRangeValues() {
    // A pair nobody has asked for is not made by the reset, and the picture stays uncut.
    for (ZValue *pair : {m_ranges.x, m_ranges.y}) {
        if (!pair) continue;
        pair[0].setNumber(0.0f);
        pair[1].setNumber(1.0f);
    }
}

// Finds the cell behind a member name. Names are compared by pointer, so the text has to be
// interned: the same letters at another address match nothing. The extension is asked first and
// can answer for a built-in name. Null means that the name is not a member.
ZValue *ZSceneElement::getMember(const char *member) {
    if (!member) return nullptr;
    if (extension())
        if (ZValue *own = extension()->member(*this, member)) return own;
    struct Entry {
        const char *id;
        ZValue ZSceneElementCells::*cell;
    };
    // Pointers to members let a single static table serve all elements; the cell is picked from
    // this element's own record at the return.
    static const Entry kCells[] = {
        {ZId::x, &ZSceneElementCells::m_x},
        {ZId::y, &ZSceneElementCells::m_y},
        {ZId::z, &ZSceneElementCells::m_z},
        {ZId::offset_z, &ZSceneElementCells::m_offsetZ},
        {ZId::angle, &ZSceneElementCells::m_angle},
        {ZId::sx, &ZSceneElementCells::m_sx},
        {ZId::sy, &ZSceneElementCells::m_sy},
        {ZId::a, &ZSceneElementCells::m_a},
        {ZId::cx, &ZSceneElementCells::m_cx},
        {ZId::cy, &ZSceneElementCells::m_cy},
        {ZId::name, &ZSceneElementCells::m_nameValue},
        {ZId::scene, &ZSceneElementCells::m_sceneValue},
        {ZId::inventory, &ZSceneElementCells::m_inventory},
        {ZId::index, &ZSceneElementCells::m_index},
        {ZId::active, &ZSceneElementCells::m_active},
        {ZId::pro_active, &ZSceneElementCells::m_proActive},
        {ZId::no_hint, &ZSceneElementCells::m_noHint},
        {ZId::tooltip_active, &ZSceneElementCells::m_tooltipActive},
        {ZId::no_serialize, &ZSceneElementCells::m_noSerialize},
    };
    for (const Entry &entry : kCells)
        if (member == entry.id) return &(m_cells.*entry.cell);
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
    // The caller gets a cell it may write to, so the editable draw cells are used even when a
    // script only reads.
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
        if (m_links.m_parent) m_cells.m_parentValue.setObject(m_links.m_parent, ZValueType::Element);
        else m_cells.m_parentValue.clear();
        return &m_cells.m_parentValue;
    }
    if (member == ZId::x1) return rangePair(m_ranges.x, false);
    if (member == ZId::x2) return rangePair(m_ranges.x, true);
    if (member == ZId::y1) return rangePair(m_ranges.y, false);
    if (member == ZId::y2) return rangePair(m_ranges.y, true);
    // "ho_text_x" and "ho_text_y" are members of an element with a hidden-object item only (its
    // extension answers them above); of any other they fall through to custom properties.
    return nullptr;
}

// Completes the element once its record has been read: closes the outlines, finds their centre,
// sets the flags that depend on the name, and makes the text box and the particle system where the
// names ask for them.
void ZSceneElement::finishLoading() {
    float sumX = 0.0f, sumY = 0.0f;
    int points = 0;
    for (int h = 0; h < m_hitArea.hotspotCount(); h++) {
        ZSceneElementHotspot &hotspot = m_hitArea.hotspots()[h];
        if (!hotspot.points) continue;
        if (!(textPart() && textPart()->textStyle.rotateWithElement)) sortHotspotPoints(hotspot);
        // The outline is closed by a copy of its first point at index count, so the array needs
        // room for count + 1 points. The copy is not counted and does not weigh in the centre.
        if (hotspot.count > 0) hotspot.points[hotspot.count] = hotspot.points[0];
        for (int i = 0; i < hotspot.count; i++) sumX += hotspot.points[i].x, sumY += hotspot.points[i].y;
        points += hotspot.count;
    }
    // The centre is the mean of the points of all outlines together, so an outline with 8 points
    // weighs twice as much as one with 4. Without points the centre is not touched.
    if (points > 0) m_hitArea.setCentre(sumX / static_cast<float>(points), sumY / static_cast<float>(points));
    m_interaction.setNameFlags(startsWith(name(), "_hud_"),
                               m_links.m_imageName && std::strcmp(m_links.m_imageName, "journal") == 0,
                               startsWith(name(), "KUIEdit_"));
    // An element that already shares a box through a copy keeps it; a second one would separate it
    // from the text its source edits.
    if (m_interaction.hasTextInput() && !textInput()) {
        ZSceneElementText &part = makeTextPart();
        part.textInput = std::make_shared<VyTextInput>();
        part.textInput->bind(this);
    }
    bindParticleSystem();
    if (attachments().idleMotion) attachments().idleMotion->restart();
}

void ZSceneElement::bindParticleSystem() {
    static constexpr size_t kSuffix = 10;  // ".particles"
    const size_t length = m_links.m_imageName ? std::strlen(m_links.m_imageName) : 0;
    // The name has to be longer than the ending, so ".particles" alone is refused and the
    // comparison never starts before the name's first character.
    if (length <= kSuffix || std::strcmp(m_links.m_imageName + length - kSuffix, ".particles") != 0) return;
    VyResourceManager *resources = resourceManagerOf(*this);
    if (!resources) return;
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    std::string path = std::string(VyParticleSystem::particleFolder(engine)) + m_links.m_imageName;
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    setParticleSystem(VyParticleSystem::get(*resources, path.c_str()));
}

void ZSceneElement::loadShader() {
    // The path is taken out and its field cleared before the load, so a shader that cannot be
    // loaded does not stay pending.
    const char *path = attachments().shaderFile;
    editAttachments().shaderFile = nullptr;
    auto material = std::make_shared<VyShader>();
    if (!material->load(path, this)) return;
    VySceneScript *root = m_scene ? m_scene->content().rootScript() : nullptr;
    VyScriptVariable *pointerX = root ? root->variable("##pointer_x") : nullptr;
    VyScriptVariable *pointerY = root ? root->variable("##pointer_y") : nullptr;
    // A script without these variables leads to null cells.
    material->setPointerCells(pointerX ? pointerX->value : nullptr, pointerY ? pointerY->value : nullptr);
    // The new shader is stored only after a successful load; a failed one returns earlier and
    // leaves the former shader in place.
    editAttachments().shader = std::move(material);
}

void ZSceneElement::acquireResources() {
    // Uses are taken once and given back once: a second acquire without a release does nothing.
    if (m_bookkeeping.m_resourcesAcquired) return;
    m_bookkeeping.m_resourcesAcquired = true;
    // A picture borrowed from a prototype is not counted by this element. It counts a use of its
    // own picture instead, which is kept in m_ownRenderable meanwhile.
    if (renderable() && !m_links.m_prototype) renderable()->acquire();
    if (m_links.m_ownRenderable) m_links.m_ownRenderable->acquire();
    loadHitMask();
    if (particleSystem()) particleSystem()->acquireImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManagerOf(*this)) resources->acquire(m_video);
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    // The font has a mark of its own because it is taken only when the engine has a locale, so the
    // general mark cannot tell whether there is a font to give back.
    if (elementUsesFont(*this) && !m_bookkeeping.m_fontAcquired && locale) {
        locale->setFontInUse(*engine, textLook().fontIndex, true);
        m_bookkeeping.m_fontAcquired = true;
    }
    if (attachments().spineEnabled && attachments().spineAnimation)
        attachments().spineAnimation->acquireAtlasTextures();
}

void ZSceneElement::releaseResources() {
    if (!m_bookkeeping.m_resourcesAcquired) return;  // a copy never gives back a use it did not take
    m_bookkeeping.m_resourcesAcquired = false;
    m_bookkeeping.m_figuresTookResources = false;
    // The conditions mirror those of acquireResources; if one side changes, the other must too, or
    // the use counts drift apart.
    if (renderable() && !m_links.m_prototype) renderable()->release();
    parts().setHitMask(nullptr);
    if (m_links.m_ownRenderable) {
        m_links.m_ownRenderable->release();
        // After its release the own picture is forgotten, so a later acquire takes no use of it.
        m_links.m_ownRenderable = nullptr;
    }
    if (particleSystem()) particleSystem()->releaseImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManagerOf(*this)) resources->release(m_video);
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    // The font is given back by the index the element has now, so the index must not change while
    // the font mark is set.
    if (m_bookkeeping.m_fontAcquired && locale) locale->setFontInUse(*engine, textLook().fontIndex, false);
    m_bookkeeping.m_fontAcquired = false;
    if (attachments().spineEnabled && attachments().spineAnimation)
        attachments().spineAnimation->releaseAtlasTextures();
}

// Runs the frame step of a tick: frames, skeleton and shader advance while the element is active,
// then timeline events and completions are handled with the new frame time.
void ZSceneElement::updateFrameAnimation() {
    // Both values are taken before the step because completes compares them with the state after
    // it to notice an ending.
    const bool wasRunning = m_animator.animation().running;
    const float before = frameTime();
    if (m_cells.isActive()) {
        editDrawCells().frameTime = m_animator.step(before);
        if (attachments().spineEnabled && attachments().spineAnimation) {
            attachments().spineAnimation->flipX = flippedX();
            attachments().spineAnimation->flipY = flippedY();
            // The skeleton is given a colour only while one is pending; otherwise it keeps the one
            // it last had.
            if (colourPending()) {
                attachments().spineAnimation->r = pendingColour()[0];
                attachments().spineAnimation->g = pendingColour()[1];
                attachments().spineAnimation->b = pendingColour()[2];
                attachments().spineAnimation->a = pendingColour()[3];
            }
            syncSpine(*this, kSpineTick);
        }
        // The material's clocks run with the element.
        if (attachments().shader) attachments().shader->update(0.01f);
    }
    raiseTimelineEvents(*this);
    if (!m_animator.completes(wasRunning, before, frameTime())) return;
    ZSceneElementCompletions *done = parts().completions();
    // Queueing empties the slot, so the closure runs for this ending and not again for the next.
    if (done) queueElementClosure(*this, done->animationDone);
    // endLoopWait stands first in the condition so that the wait ends even for an element without
    // completions.
    if (m_animator.endLoopWait() && done) queueElementClosure(*this, done->animationAfter);
}

// Destroys the waiting closures without running them. Those already queued have left these slots
// and stay with the scene script.
void ZSceneElement::dropClosures() {
    if (!m_parts.m_slots) return;
    m_parts.m_slots->completions.animationDone.reset();
    m_parts.m_slots->completions.animationAfter.reset();
    m_parts.m_slots->completions.fadeDone.reset();
    if (m_parts.m_slots->attachments.spineAnimation) m_parts.m_slots->attachments.spineAnimation->dropPendingClosures();
}

// Starts frames from first to last and replaces the closure for their end. One still waiting from
// an earlier animation is dropped unrun, also when the new animation brings none.
void ZSceneElement::startFrameAnimation(float speed, float first, float last, bool fx,
                                        std::unique_ptr<VyScriptClosure> closure) {
    // A position held by a move lets go: the animation's own tracks place the element again.
    releasePosition();
    m_animator.start(speed, first, last, fx);
    editDrawCells().frameTime = first;
    if (closure || m_parts.m_slots) parts().editCompletions().animationDone = std::move(closure);
}

// Picks an animation of an animated image by number or by name. The frame goes back to 0 before
// the choice is checked, so a refused choice restarts the picture as well; a value that is neither
// number nor text does just that and counts as success.
bool ZSceneElement::setSpriteAnimation(const ZValue &which) {
    if (!renderable() || renderable()->kind != VyRenderable::kAnimatedImage) return false;
    auto *image = static_cast<VyAnimatedImage *>(renderable());
    setCurrentFrame(0.0f);
    editDrawCells().frameTime = 0.0f;
    if (which.isNumber()) {
        // Casting NaN, infinity or a number outside the range of int is undefined, so such values
        // are refused first; the bound of 1e9 lies within a 32-bit int.
        if (!std::isfinite(which.number) || std::fabs(which.number) >= 1e9f) return false;
        return image->setAnimation(static_cast<int>(which.number));
    }
    if (which.isText()) return image->setAnimation(which.text);
    return true;
}

// Fades the element in or out over a number of ticks and queues the closure at the end. Like the
// frame animation's closure, an empty one is stored only when the parts record already exists.
void ZSceneElement::startFade(bool show, int32_t ticks, bool fx, std::unique_ptr<VyScriptClosure> closure) {
    // A running fade with a closure, or a new one with its own, ends first, so that its closure
    // runs and the new fade starts from its beginning; else the new one keeps the proportion done.
    if (m_animator.fading() && (closure || (parts().completions() && parts().completions()->fadeDone))) finishFade();
    // A game on its way out shows or hides at once.
    VyEngine *engine = m_scene ? m_scene->engine() : nullptr;
    if (engine && engine->runState().shuttingDown) ticks = 0;
    m_animator.startFade(show, ticks, fx);
    if (closure || m_parts.m_slots) parts().editCompletions().fadeDone = std::move(closure);
    // A fade that shows the element makes it visible at its start, while one that hides it does so
    // at its end in finishFade; otherwise the change could not be seen.
    if (show) setVisible(true);
    // If the animator is not fading after the start, the end is handled right here, so the closure
    // is queued and a hidden element becomes invisible without waiting for a tick.
    if (!m_animator.fading()) finishFade();
}

void ZSceneElement::finishFade() {
    if (!m_animator.endFade()) setVisible(false);
    // The closure is only queued, so the visibility is already settled when it runs.
    if (ZSceneElementCompletions *done = parts().completions()) queueElementClosure(*this, done->fadeDone);
}

// Builds the drawn quad from the script cells. Held values overwrite the cells first, then the
// element's own place is joined with its parent's, and hit centre and size are worked out from the
// result. The order matters, since each step reads what the one before has written.
void ZSceneElement::updateTransform() {
    // Values set by scripts and effects hold against the tracks evaluated before this step.
    pending().apply(m_cells.m_x, m_cells.m_y, m_cells.m_angle, m_cells.m_sx, m_cells.m_sy);
    if (m_transform.zPinned()) m_cells.m_z.setNumber(m_transform.pinnedZ());
    VyDrawCells &drawn = editDrawCells();
    if (colourPending()) {
        drawn.red.setNumber(pendingColour()[0]);
        drawn.green.setNumber(pendingColour()[1]);
        drawn.blue.setNumber(pendingColour()[2]);
        m_cells.m_a.setNumber(pendingColour()[3]);
    }
    ZSceneElementTransform::Local local;
    local.x = m_cells.m_x.numberOr0();
    local.y = m_cells.m_y.numberOr0();
    local.angle = m_cells.m_angle.numberOr0();
    // A picked element shrinking before its flight draws at the shrink's scale.
    local.scaleX = parts().isShrinking() ? parts().pickup()->shrink.scaleX : m_cells.m_sx.numberOr0();
    local.scaleY = parts().isShrinking() ? parts().pickup()->shrink.scaleY : m_cells.m_sy.numberOr0();
    // A pinned depth replaces only "z", so "offset_z" still shifts it: pinned at 20 with an offset
    // of -1 the element lies at 19.
    local.depth = m_cells.m_offsetZ.numberOr0() + m_cells.m_z.numberOr0();
    // The parent may be the element itself: it reads the element's own values as they stand.
    drawn.quad.x.setNumber(local.x);
    drawn.quad.y.setNumber(local.y);
    drawn.quad.angle.setNumber(local.angle);
    const ZSceneElementTransform::Placed placed = m_transform.place(local, m_links.m_parent);
    drawn.quad.x.setNumber(placed.x);
    drawn.quad.y.setNumber(placed.y);
    drawn.quad.angle.setNumber(placed.angle);

    // The hit centre is kept relative to the element, so its placed position is added: a centre of
    // (10, -5) at (300, 200) gives (310, 195).
    m_cells.m_cx.setNumber(m_hitArea.centreX() + placed.x);
    m_cells.m_cy.setNumber(m_hitArea.centreY() + placed.y);
    // The drawn size is the base size times the world scale: 100 wide at 1.5 is 150. The base size
    // is passed on unscaled below.
    drawn.quad.width.setNumber(m_transform.baseWidth() * m_transform.worldScaleX());
    drawn.quad.height.setNumber(m_transform.baseHeight() * m_transform.worldScaleY());
    drawn.quad.baseWidth.setNumber(m_transform.baseWidth());
    drawn.quad.baseHeight.setNumber(m_transform.baseHeight());
}

// Runs the element's tick after its frame step and returns the amount of unfinished work. Fade,
// highlight and character count come first, then the placement, then whatever shifts or reads the
// placed quad.
int32_t ZSceneElement::update(const PointerTargets *targets) {
    VyElementScene *scene = m_scene;
    int32_t busy = m_animator.busyWork(m_cells.isActive());
    if (m_animator.fading()) {
        // A fade ending in this tick adds nothing to busy; its closure, if it has one and is not
        // marked fx, is counted when finishFade queues it.
        if (m_animator.tickFade()) finishFade();
        else if (!m_animator.fade().fx) busy++;
    }

    // The highlight holds while the game waits.
    VyTextInput *textInput = this->textInput();
    // Without a picture or a text box there is nothing to highlight.
    if ((renderable() || textInput) && !(scene && scene->content().tickReport().waiting())) {
        if (targets && targets->underPointer == this) {
            editDrawCells().hoverAmount = std::min(hoverAmount() + kHoverStep, 1.0f);
            if (textInput && targets->clicked == this) {
                // Focus is only given here; taking it from another box does not happen in this
                // step.
                textInput->focused = true;
                // Restarting the blink shows the caret right after the click instead of wherever
                // the cycle stood.
                textInput->blinkCounter = 1;
            }
        } else {
            editDrawCells().hoverAmount = std::max(hoverAmount() - kHoverStep, 0.0f);
        }
    }

    if (textPart()) {
        ZValue &charsCount = textPart()->charsCount;
        // A negative count stands still, and so does a cell without a number; otherwise the speed
        // is added each tick, so 3 at a speed of 0.5 becomes 3.5.
        if (charsCount.numberOr0() >= 0.0f && charsCount.isNumber())
            charsCount.setNumber(charsCount.number + textPart()->charsSpeed.numberOr0());
    }

    updateTransform();

    // The scene takes the pointer's offset again on a tick of its content (targets given).
    float pointerX = 0.0f, pointerY = 0.0f;
    if (scene && scene->parallaxPointer(targets != nullptr, pointerX, pointerY)) {
        m_transform.easeParallax(pointerX, pointerY);
        // A child takes its place from its parent, which has been shifted itself, so moving it
        // here would count the offset twice.
        if (!m_links.m_parent) {
            const float shiftX = m_transform.parallaxShiftX(), shiftY = m_transform.parallaxShiftY();
            // updateTransform writes the quad anew in each tick, so the shift starts from the
            // unshifted place and does not add up.
            if (shiftX != 0.0f) editDrawCells().quad.x.setNumber(quad().x.numberOr0() - shiftX);
            if (shiftY != 0.0f) editDrawCells().quad.y.setNumber(quad().y.numberOr0() - shiftY);
        }
    }

    if (attachments().idleMotion) attachments().idleMotion->update();

    if (m_visible) {
        // The fade acts on the drawn alpha only; the script's "a" cell keeps its value and still
        // holds it when the fade is over.
        float value = m_animator.fadedAlpha(m_cells.m_a.numberOr0());
        if (attachments().idleMotion && attachments().idleMotion->variesAlpha())
            value += attachments().idleMotion->opacityOffset();
        editDrawCells().alpha.setNumber(value);
    } else {
        editDrawCells().alpha.setNumber(0.0f);
    }

    m_emitters.update();
    if (attachments().spineAnimation && m_visible && attachments().spineEnabled) syncSpine(*this, 0.0f);
    if (m_video) updateVideo();

    // A copy shares its source's box; only the owner ticks it.
    if (textInput && textInput->owner == this) textInput->update();

    int position = 0;
    // The picture answers in hundredths of a frame: 250 stands for frame 2.5.
    if (renderable() && renderable()->loopPosition(static_cast<int>(frameTime()), &position))
        setCurrentFrame(static_cast<float>(position) / 100.0f);

    return busy;
}

void sortElementsByWorldZ(ZArray<ZSceneElement *, 0> &list) {
    // The key is the world depth, so the order is only as current as the last placement of each
    // element.
    stableInsertionSort(list, [](const ZSceneElement &e) { return e.transform().worldZ(); });
}

void ZSceneElement::draw(float parentAlpha, bool runtimeLoading, int pass, VySceneDrawState &state) {
    ZSceneElementPainter(*this, state).draw(parentAlpha, runtimeLoading, pass);
}

void ZSceneElement::loadHitMask() {
    if (!renderable() || renderable()->kind != VyRenderable::kSceneImage) return;
    // The old mask goes first, so a picture without a texture ends up with none and hitTest then
    // accepts its whole rectangle.
    parts().setHitMask(nullptr);
    VyTexture *texture = renderable()->texture();
    if (texture) parts().setHitMask(ZHitMask::loadFor(texture->path()));
}

bool ZSceneElement::hitTest(const VyPoint &point, VyPoint *local) const {
    if (m_scene) return hitTest(m_scene->cameraView(), point, local);
    // Without a scene a view is put together from the default layout, centred on its screen, so
    // the same test can run.
    VySceneView still;
    still.screen = layout();
    still.centreX = still.screen.offsetX + still.screen.centreX;
    still.centreY = still.screen.offsetY + still.screen.centreY;
    return hitTest(still, point, local);
}

// Turns the point into the element's own unrotated space and then decides by the finest shape
// there is. If the element has a usable outline, the outlines alone decide; otherwise the
// rectangle does, narrowed by the hit mask if one is loaded.
bool ZSceneElement::hitTest(const VySceneView &view, const VyPoint &point, VyPoint *local) const {
    VyPoint q;
    const bool mapped = view.toHitPoint(point, drawCells().ignoreCamera.numberOr0() != 0.0f, q);

    const float dx = q.x - quad().x.numberOr0();
    const float dy = q.y - quad().y.numberOr0();
    // The sine and cosine of the negated angle, from the tables as the drawing uses them.
    const float s = ZTrigTables::sinDeg(-quad().angle.numberOr0());
    const float c = ZTrigTables::cosDeg(-quad().angle.numberOr0());
    // This is the rotation by the negated angle: at 90 degrees the sine is -1 and the cosine 0, so
    // an offset of (0, 10) becomes (-10, 0).
    const float lx = dx * c + dy * s;
    const float ly = dy * c - dx * s;
    const float w = quad().width.numberOr0(), h = quad().height.numberOr0();
    // The pivot's share of the size moves the origin from the pivot to the corner of the box:
    // pivot 0.5, width 80 and an offset of -10 give 30.
    const float bx = quad().pivotX.numberOr0() * w + lx;
    const float by = quad().pivotY.numberOr0() * h + ly;
    if (local) *local = {bx, by};
    // The local point has been filled in before this test, so the caller gets it even when the
    // view does not map the point.
    if (!mapped) return false;

    bool hasPolygon = false;
    for (int i = 0; i < m_hitArea.hotspotCount(); i++) {
        const ZSceneElementHotspot &hotspot = m_hitArea.hotspots()[i];
        // Fewer than three points enclose no area, so such an outline is passed over and leaves
        // the decision to the rectangle.
        if (hotspot.count < 3 || !hotspot.points) continue;
        if (insidePolygon(hotspot, lx, ly)) return true;
        hasPolygon = true;
    }
    if (hasPolygon) return false;

    // The far edges are outside: a box 80 wide covers 0 up to, but not including, 80. Written as a
    // negated test, it also refuses NaN.
    if (!(bx >= 0.0f && bx < w && by >= 0.0f && by < h)) return false;
    const ZHitMask *mask = parts().hitMask().get();
    return !mask || mask->solidAt(bx, by, w, h);
}

// Brings the video in line with the element for this tick: a requested jump first, then either
// playing and the check for its end, or holding it. In the seek and stop fields -1 means that
// nothing is set.
void ZSceneElement::updateVideo() {
    VyVideo *video = videoWithClip(m_video);
    if (!video) return;
    if (video->seekFrame != -1) {
        video->seekToFrame(video->seekFrame);
        // The end of the requested range becomes the stop frame, and both requests are cleared, so
        // the jump is made once.
        video->stopFrame = video->toFrame;
        video->seekFrame = video->toFrame = -1;
    }
    // The stop frame itself still plays: with a stop at 120, frame 120 goes on and 121 ends the
    // range.
    const bool beforeStop =
        video->stopFrame == -1 || video->lastFrame < 0.0f || video->lastFrame <= static_cast<float>(video->stopFrame);
    // The emission cell serves as the play switch and is rounded first, so 0.4 counts as off.
    if (m_visible && roundToInt(m_cells.m_emission.numberOr0()) != 0 && beforeStop) {
        if (m_cells.isActive() && !video->playing) video->play();
        else if (!m_cells.isActive() && video->playing) video->pause();
        if (!video->isPlaying()) return;
        static const char *const kLoop = ZStringTable::instance().intern("loop");
        const ZNamedValue *loop = properties().values().find(kLoop);
        const bool loops = loop && loop->value.isNumber() && loop->value.number > 0.0f;
        video->setLooping(loops);
        if (loops) video->ended = false;
        // The ended mark makes the report happen once, and a video that has a "loop" property,
        // whatever its value, does not report its end.
        if (!loop && !video->ended && video->timePosition() >= video->duration()) {
            video->ended = true;
            if (VyScriptFunction *finished = m_scene ? m_scene->script().function("video_finished") : nullptr)
                finished->callWithArgument(&m_cells.m_selfValue);
        }
        return;
    }
    // The stop frame can be cleared here because beforeStop already holds the answer needed at the
    // end.
    video->stopFrame = -1;
    if (video->playing) {
        // The paused mark is put back after the hold, so stopping the video here does not change
        // whether it counts as paused.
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
    // A picture is uploaded only while the video plays; a held one shows what was uploaded last.
    if (video->isPlaying()) video->uploadFrame();
    video->newFrame = false;
    KGraphic *picture = video->picture;
    const int w = video->width(), h = video->height();
    if (!picture || w <= 0 || h <= 0) return;
    // Pictures batched so far go to the screen first, so the video is drawn over them and not
    // under them.
    if (VyEngine *engine = m_scene ? m_scene->engine() : nullptr) engine->unbindTexture();

    float left = 0.0f, top = 0.0f, right = static_cast<float>(w), bottom = static_cast<float>(h);
    // Flipping swaps edges of the source picture; the corners on the screen stay where they are.
    if (flipX().numberOr0() != 0.0f) std::swap(left, right);
    if (flipY().numberOr0() != 0.0f) std::swap(top, bottom);
    float corners[8];
    quad().corners(corners);
    picture->setBlitColor(red().numberOr0(), green().numberOr0(), blue().numberOr0(), drawnAlpha);
    // The mask applies only if this frame has a mask drawer; without one the video is drawn
    // unmasked.
    if (maskElement() && state.frame().masks) {
        const float source[4] = {left, top, right, bottom};
        state.frame().masks->setMask(maskElement());
        state.frame().masks->drawQuad(picture, source, corners);
    } else {
        picture->blitArbitraryQuad(left, top, right, top, right, bottom, left, bottom, corners[0], corners[1],
                                   corners[2], corners[3], corners[4], corners[5], corners[6], corners[7]);
    }
    // The colour was set on the picture itself, so it goes back to white for whoever draws it
    // next.
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Saves and loads with the same sequence of calls, so the order here is the file format: a new
// field needs its own version test, and moving a call breaks existing saves. False means that the
// archive failed or held a bad value; fields read before that may already have changed.
bool ZSceneElement::serialize(VyScriptSaveArchive &archive) {
    m_bookkeeping.m_modified = true;
    const int version = archive.version();
    // Older saves hold nothing for the element, which counts as success.
    if (version < kBaseVersion) return true;
    const bool loading = archive.isLoading();
    if (loading) touchDraw();  // what is read back may change how it draws

    VyPendingTransform &held = editPending();
    // The fields are read into a copy of the running animation, so a save without the later ones
    // keeps the current speed and flags, and the animator is set in one step.
    VyElementAnimator::Animation animation = m_animator.animation();
    if (!serializeFrame(archive, animation.firstFrame) || !serializeFrame(archive, animation.lastFrame)) return false;
    if (version >= kFrameStateVersion) {
        if (!archive.serializeFloat(animation.frameSpeed) || !archive.serializeFloat(editDrawCells().frameTime) ||
            !archive.serializeFlag(animation.running) || !archive.serializeFlag(animation.fx))
            return false;
    }
    if (loading) m_animator.restore(animation);
    if (!archive.serializeFlag(held.positionSet) || !archive.serializeFloat(held.x) ||
        !archive.serializeFloat(held.y) || !archive.serializeFlag(m_transform.m_zPinned) ||
        !archive.serializeFlag(editColourPending()))
        return false;
    // The four channels are in the file only when the mark passed just before is set, so the mark
    // has to come first.
    if (version >= kColourVersion && colourPending()) {
        for (int channel = 0; channel < 4; channel++)
            if (!archive.serializeFloat(editPendingColour()[channel])) return false;
    }
    float alphaFactor = m_animator.fade().alphaFactor;
    if (!archive.serializeFloat(m_transform.m_pinnedZ) || !archive.serializeFlag(held.angleSet) ||
        !archive.serializeFloat(held.angle) || !archive.serializeFloat(alphaFactor))
        return false;
    if (loading) m_animator.setAlphaFactor(alphaFactor);
    if (version >= kParentVersion) {
        ZSceneElement *savedParent = m_links.m_parent;
        if (!archive.serializeElementRef(savedParent)) return false;
        if (loading) {
            // An element is never its own parent; the scene rebuilds its update order after the read.
            m_links.m_parent = savedParent == this ? nullptr : savedParent;
            m_links.m_parentName = m_links.m_parent ? m_links.m_parent->name() : nullptr;
        }
    }
    if (!archive.serializeFlag(m_visible) || !archive.serializeValue(m_cells.m_active) ||
        !archive.serializeValue(m_cells.m_proActive))
        return false;
    // Each mark is a flag of its own in the file, so the bit values may change, but the order of
    // these calls may not.
    if (!serializeMark(archive, m_interaction.m_marks, kMarkLook) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkPick) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkGoTo) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkMove))
        return false;
    // The drag part is made on a read only when the save holds more than its defaults.
    ZSceneElementDrag drag = parts().drag() ? *parts().drag() : ZSceneElementDrag();
    if (!archive.serializeElementRef(drag.moveTarget)) return false;
    if (loading && (parts().drag() || drag.moveTarget)) parts().makeDrag().moveTarget = drag.moveTarget;
    if (!archive.serializeBytes(&drag.mode, 1)) return false;
    // The range is tested in both directions, so a mode out of range stops a save as well as a
    // load.
    if (drag.mode < 0 || drag.mode > ZSceneElementDrag::kMaxMode) {
        KLog::error("Save", "element '%s' has the drag mode %d", name() ? name() : "", int(drag.mode));
        return false;
    }
    if (loading && (parts().drag() || drag.mode != 0)) parts().makeDrag().mode = drag.mode;
    if (!serializeMark(archive, m_interaction.m_marks, kMarkRotate) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkClick) ||
        !serializeMark(archive, m_interaction.m_marks, kMarkSlide))
        return false;
    if (version >= kTakeOnPressVersion) {
        bool takeOnPress = parts().drag() && parts().drag()->takeOnPress;
        if (!archive.serializeFlag(takeOnPress)) return false;
        if (loading && (parts().drag() || takeOnPress)) parts().makeDrag().takeOnPress = takeOnPress;
    }
    if (!archive.serializeBytes(&m_interaction.m_pointerIndex, 1)) return false;
    if (version >= kNoHintVersion && !archive.serializeValue(m_cells.m_noHint)) return false;

    // The element the running emitter was started from.
    ZSceneElement *emitterSource =
        m_emitters.emitter() ? dynamic_cast<ZSceneElement *>(m_emitters.emitter()->owner) : nullptr;
    if (!archive.serializeElementRef(emitterSource)) return false;
    // The reference is passed in each case to keep the file's order, but acted on only while the
    // archive resolves references.
    if (loading && archive.isResolving() && emitterSource) m_emitters.restartFrom(*emitterSource);
    ZSceneElement *savedPrototype = m_links.m_prototype;
    if (!archive.serializeElementRef(savedPrototype)) return false;
    if (loading && archive.isResolving() && savedPrototype && savedPrototype != this) {
        // The current picture is the element's own only if no prototype was shown before;
        // otherwise a borrowed picture would replace the one remembered.
        if (!m_links.m_prototype) m_links.m_ownRenderable = renderable();
        m_links.m_prototype = savedPrototype;
        setRenderable(savedPrototype->renderable());
    }
    ZSceneElementHoverSound hover = parts().hoverSound() ? *parts().hoverSound() : ZSceneElementHoverSound();
    if (!archive.serializeSoundRef(hover.sound) || !archive.serializeFloat(hover.volume)) return false;
    // No sound at volume 1 is the same as having no sound part, so loading such values does not
    // make one.
    if (loading && (parts().hoverSound() || hover.sound || hover.volume != 1.0f)) {
        parts().makeHoverSound().sound = hover.sound;
        parts().hoverSound()->volume = hover.volume;
    }
    ZSceneElementText text = textPart() ? *textPart() : ZSceneElementText();
    // The loaded cells are compared with an untouched text part, so an element whose text is all
    // defaults does not get a part from a load.
    const ZSceneElementText plain;
    bool differs = false, read = true;
    for (ZValue ZSceneElementText::*cell :
         {&ZSceneElementText::text, &ZSceneElementText::textKey, &ZSceneElementText::textColorR,
          &ZSceneElementText::textColorG, &ZSceneElementText::textColorB}) {
        ZValue &value = text.*cell;
        read = archive.serializeValue(value);
        if (!read) break;
        const ZValue &before = plain.*cell;
        differs = differs || value.type != before.type || value.integer64 != before.integer64;
    }
    // The cells read before a failure keep their new values.
    if (loading && (textPart() || differs)) makeTextPart() = std::move(text);
    return read;
}

void ZSceneElement::take() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    // The fade is marked fx, so update does not count it as busy work.
    startFade(false, 5, true);
    if (!host) return;
    // The former element is put back while the host still names it; untake does not fade in an
    // element the host no longer holds.
    if (ZSceneElement *previous = host->takenElement(); previous && previous != this) previous->untake();
    host->setTakenElement(this);
    holdTakenPicture();
}

// Keeps a use of the picture shown at the moment of taking. It is remembered separately, so the
// later release goes to the same picture even if the element shows another one by then.
void ZSceneElement::holdTakenPicture() {
    if (m_takenPicture) m_takenPicture->release();
    m_takenPicture = renderable();
    if (m_takenPicture) m_takenPicture->acquire();
}

void ZSceneElement::releaseTakenPicture() {
    if (m_takenPicture) m_takenPicture->release();
    // Clearing the pointer lets a second call do nothing.
    m_takenPicture = nullptr;
}

void ZSceneElement::untake() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    // The held picture is given back before the returns below, so it is released whichever way the
    // method ends.
    releaseTakenPicture();
    // An extension that answers true has handled the untaking itself, and the steps for the host
    // are left out.
    if (extension() && extension()->untake(*this)) return;
    if (!host || host->takenElement() != this) return;
    VySceneScript *root = m_scene->content().rootScript();
    VyScriptFunction *handler = root ? root->function("on_untake_element") : nullptr;
    // The handler runs while the host still names this element as taken, so a script can see which
    // one is going back. A function record with neither a script body nor a native handler is not
    // called.
    if (handler && (handler->declaration || handler->nativeHandler)) handler->call(true, 0);
    host->setTakenElement(nullptr);
    startFade(true, 5, true);
}

void ZSceneElement::fireOnEndMove() {
    VyElementHost *host = m_scene ? m_scene->host() : nullptr;
    if (!host) return;
    // The handlers read the drag's end element: this one while they run.
    ZSceneElement *const released = host->releasedElement();
    host->setReleasedElement(this);
    m_scene->script().topBlock.runTaskHandlers(m_scene->script(), ZId::on_end_move, this);
    // The former value is put back instead of null, so a handler that ends another move does not
    // lose the element of the outer call.
    host->setReleasedElement(released);
}
