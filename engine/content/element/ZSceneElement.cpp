#include "engine/content/element/ZSceneElement.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VyTextInput.h"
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

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

ZSceneElement::ZSceneElement() {
    for (bool &flag : inherit) flag = true;
}

ZSceneElement::ZSceneElement(const ZSceneElement &source) : ZSceneElement() { copyFrom(source); }

// Shared attachments (hit mask, text input, shader, Spine skeleton, idle motion) go with their
// last holder; the element takes back no resource use here: the scene releases before it deletes.
ZSceneElement::~ZSceneElement() = default;

void ZSceneElement::splitNameAndPicture(const char *text, std::string &nameOut, std::string &pictureOut) {
    std::string whole = text ? text : "";
    const size_t colon = whole.find(':');
    nameOut = colon == std::string::npos ? whole : whole.substr(0, colon);
    pictureOut = colon == std::string::npos ? whole : whole.substr(colon + 1);
    if (nameOut.size() > kMaxNameLength) nameOut.resize(kMaxNameLength);
    if (pictureOut.size() > kMaxNameLength) pictureOut.resize(kMaxNameLength);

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

const VyScreenLayout &ZSceneElement::layout() const { return VyScene::layoutOf(ownerScene); }

void ZSceneElement::init(VyScene *scene, const char *recordText) {
    ownerScene = scene;
    sceneValue.setObject(scene, ZValueType::Scene);
    selfValue.setObject(this, ZValueType::Element);

    std::string nameText, pictureText;
    splitNameAndPicture(recordText, nameText, pictureText);
    ZStringTable &strings = ZStringTable::instance();
    name = strings.intern(nameText.c_str());
    imageName = strings.intern(pictureText.c_str());
    nameValue.setText(name);

    resetMembers();

    const char *lastPart = std::strrchr(name, '_');
    visible = !(lastPart && std::strcmp(lastPart, "_picked") == 0);
}

void ZSceneElement::resetMembers() {
    parentName = nullptr;
    parent = nullptr;
    parentValue.clear();
    renderable = nullptr;
    prototype = nullptr;
    ownRenderable = nullptr;

    const VyScreenLayout &screen = layout();
    x.setNumber(screen.visibleWidth * 0.5f);
    y.setNumber(screen.visibleHeight * 0.5f);
    quad.reset();
    for (ZValue *cell : {&z, &offsetZ, &angle, &sx, &sy, &flipX, &flipY, &cx, &cy, &currentFrame, &noSerialize,
                         &ignoreCamera, &proActive, &noHint, &index, &emission})
        cell->setNumber(0.0f);
    for (ZValue *cell : {&a, &alpha, &red, &green, &blue, &tooltipActive, &active}) cell->setNumber(1.0f);
    inventory.clear();
    m_text.reset();
    m_hoverSound.reset();
    m_pickup.reset();
    if (m_drag) {
        m_drag->moveTarget = nullptr;
        m_drag->mode = 0;
        m_drag->takeOnPress = false;
    }
    baseWidth = baseHeight = 0.0f;
    worldZ = 0.0f;
    worldScaleX = worldScaleY = 1.0f;
    for (bool &flag : inherit) flag = true;
    hotspotCentre[0] = hotspotCentre[1] = 0.0f;

    frameTime = 0.0f;
    frameCount = 0;
    firstFrame = lastFrame = 0.0f;
    frameSpeed = 1.0f;
    frameAnimRunning = frameAnimFx = afterAnimatePending = afterAnimateFx = false;
    fadeIsShow = fadeFx = false;
    fadeLength = fadeCounter = 0;
    emitter = secondEmitter = nullptr;
    secondEmitterDecay = 0.0f;
    emitterStarted = false;
    parallaxX = parallaxY = 0.0f;
    marks = 0;
    visible = true;
    alphaFactor = 1.0f;
    hoverAmount = 0.0f;
    parallaxAmount = parallaxSmoothing = 0.0f;
    parallaxOnX = parallaxOnY = 0;
    idleMotion.reset();
    wave = VyWaveSettings();

    pointerIndex = -1;
    isHudElement = isJournalImage = hasTextInput = modified = false;
    hotspots = nullptr;
    hotspotCount = 0;
    hitMask.reset();

    timelineEvents.clear();
    m_video = nullptr;
    particleSystem = nullptr;
    spineAnimation.reset();
    spineEnabled = false;
    shader.reset();
    shaderFile = nullptr;
    cropElement = maskElement = nullptr;
    tooltipKey = nullptr;
    portalScene = linkedScene = hoScene = nullptr;
    isBackPortal = false;

    resourcesAcquired = fontAcquired = placedInUpdateOrder = false;
    m_rangeX = m_rangeY = nullptr;
}

void ZSceneElement::copyFrom(const ZSceneElement &s) {
    ownerScene = s.ownerScene;
    sceneValue = s.sceneValue;
    selfValue.setObject(this, ZValueType::Element);
    name = s.name;
    imageName = s.imageName;
    nameValue = s.nameValue;
    parentName = s.parentName;
    parent = s.parent;
    parentValue = s.parentValue;
    renderable = s.renderable;
    prototype = s.prototype;
    ownRenderable = s.ownRenderable;

    x = s.x, y = s.y, z = s.z, offsetZ = s.offsetZ, angle = s.angle, sx = s.sx, sy = s.sy;
    a = s.a, alpha = s.alpha, red = s.red, green = s.green, blue = s.blue, flipX = s.flipX, flipY = s.flipY;
    quad = s.quad;
    cx = s.cx, cy = s.cy;
    currentFrame = s.currentFrame;
    baseWidth = s.baseWidth, baseHeight = s.baseHeight, worldZ = s.worldZ;
    worldScaleX = s.worldScaleX, worldScaleY = s.worldScaleY;
    std::memcpy(inherit, s.inherit, sizeof inherit);
    pending = s.pending, pendingZSet = s.pendingZSet, pendingZ = s.pendingZ;
    colourPending = s.colourPending;
    std::memcpy(pendingColour, s.pendingColour, sizeof pendingColour);
    imageSource = s.imageSource, originalRenderable = s.originalRenderable;
    hotspotCentre[0] = s.hotspotCentre[0];
    hotspotCentre[1] = s.hotspotCentre[1];

    frameTime = s.frameTime, frameCount = s.frameCount, visible = s.visible, alphaFactor = s.alphaFactor;
    hoverAmount = s.hoverAmount;
    firstFrame = s.firstFrame, lastFrame = s.lastFrame, frameSpeed = s.frameSpeed;
    frameAnimRunning = s.frameAnimRunning, frameAnimFx = s.frameAnimFx;
    fadeIsShow = s.fadeIsShow, fadeFx = s.fadeFx, fadeLength = s.fadeLength, fadeCounter = s.fadeCounter;
    parallaxX = s.parallaxX, parallaxY = s.parallaxY;
    parallaxAmount = s.parallaxAmount, parallaxSmoothing = s.parallaxSmoothing;
    parallaxOnX = s.parallaxOnX, parallaxOnY = s.parallaxOnY;
    idleMotion = s.idleMotion;
    wave = s.wave;

    pointerIndex = s.pointerIndex;
    isHudElement = s.isHudElement, isJournalImage = s.isJournalImage;
    if (s.m_pickup || m_pickup) makePickupPart().pickedUp = s.m_pickup && s.m_pickup->pickedUp;
    hasTextInput = s.hasTextInput, modified = s.modified;
    hotspots = s.hotspots, hotspotCount = s.hotspotCount;
    hitMask = s.hitMask;

    m_video = s.m_video, particleSystem = s.particleSystem;
    spineAnimation = s.spineAnimation, spineEnabled = s.spineEnabled;
    shader = s.shader, shaderFile = s.shaderFile;
    extension = s.extension;
    cropElement = s.cropElement, maskElement = s.maskElement, tooltipKey = s.tooltipKey;
    portalScene = s.portalScene, linkedScene = s.linkedScene, hoScene = s.hoScene, isBackPortal = s.isBackPortal;

    // The text is copied whole but for its warning; the copy warns of its own.
    if (s.m_text) {
        const bool warned = m_text && m_text->warned;
        makeTextPart() = *s.m_text;
        m_text->warned = warned;
    } else if (m_text) {
        const bool warned = m_text->warned;
        *m_text = ZSceneElementText();
        m_text->warned = warned;
    }
    noSerialize = s.noSerialize, ignoreCamera = s.ignoreCamera, tooltipActive = s.tooltipActive;
    active = s.active, proActive = s.proActive, noHint = s.noHint, index = s.index, inventory = s.inventory;
    emission = s.emission;
    // The hover sound and the drag's target and mode come along; levels and a drag in progress stay.
    if (s.m_hoverSound || m_hoverSound) {
        const ZSceneElementHoverSound from = s.m_hoverSound ? *s.m_hoverSound : ZSceneElementHoverSound();
        makeHoverSoundPart().sound = from.sound;
        m_hoverSound->volume = from.volume;
    }
    if (s.m_drag || m_drag) {
        const ZSceneElementDrag from = s.m_drag ? *s.m_drag : ZSceneElementDrag();
        makeDragPart().moveTarget = from.moveTarget;
        m_drag->mode = from.mode;
    }
    m_rangeX = s.m_rangeX;
    m_rangeY = s.m_rangeY;

    // A copy never gives back a use it did not take.
    resourcesAcquired = false;
    fontAcquired = false;
    placedInUpdateOrder = false;
}

ZNamedValue *ZSceneElement::findCustomProperty(const char *propertyName, bool create) {
    if (!propertyName) return nullptr;
    return customProperties.find(ZStringTable::instance().intern(propertyName), create);
}

ZSceneElementText &ZSceneElement::makeTextPart() {
    if (!m_text) m_text = std::make_unique<ZSceneElementText>();
    return *m_text;
}

const ZSceneElementText &ZSceneElement::textLook() const {
    static const ZSceneElementText kPlain;
    return m_text ? *m_text : kPlain;
}

ZSceneElementHoverSound &ZSceneElement::makeHoverSoundPart() {
    if (!m_hoverSound) m_hoverSound = std::make_unique<ZSceneElementHoverSound>();
    return *m_hoverSound;
}

ZSceneElementDrag &ZSceneElement::makeDragPart() {
    if (!m_drag) m_drag = std::make_unique<ZSceneElementDrag>();
    return *m_drag;
}

ZSceneElementPickup &ZSceneElement::makePickupPart() {
    if (!m_pickup) m_pickup = std::make_unique<ZSceneElementPickup>();
    return *m_pickup;
}

ZValue *ZSceneElement::rangePair(ZValue *&pair, bool second) {
    if (!pair && ownerScene) {
        pair = ownerScene->valuePool.allocate(2);
        if (pair) pair[1].setNumber(1.0f);  // the first starts empty and reads as 0
    }
    return pair ? pair + (second ? 1 : 0) : nullptr;
}

void ZSceneElement::resetRangeValues() {
    for (ZValue *pair : {m_rangeX, m_rangeY}) {
        if (!pair) continue;
        pair[0].setNumber(0.0f);
        pair[1].setNumber(1.0f);
    }
}

ZValue *ZSceneElement::getMember(const char *member) {
    if (!member) return nullptr;
    if (extension)
        if (ZValue *own = extension->member(*this, member)) return own;
    struct Entry {
        const char *id;
        ZValue ZSceneElement::*cell;
    };
    static const Entry kCells[] = {
        {ZId::x, &ZSceneElement::x},
        {ZId::y, &ZSceneElement::y},
        {ZId::z, &ZSceneElement::z},
        {ZId::offset_z, &ZSceneElement::offsetZ},
        {ZId::angle, &ZSceneElement::angle},
        {ZId::sx, &ZSceneElement::sx},
        {ZId::sy, &ZSceneElement::sy},
        {ZId::a, &ZSceneElement::a},
        {ZId::alpha, &ZSceneElement::alpha},
        {ZId::r, &ZSceneElement::red},
        {ZId::g, &ZSceneElement::green},
        {ZId::b, &ZSceneElement::blue},
        {ZId::cx, &ZSceneElement::cx},
        {ZId::cy, &ZSceneElement::cy},
        {ZId::current_frame, &ZSceneElement::currentFrame},
        {ZId::flip_x, &ZSceneElement::flipX},
        {ZId::flip_y, &ZSceneElement::flipY},
        {ZId::name, &ZSceneElement::nameValue},
        {ZId::scene, &ZSceneElement::sceneValue},
        {ZId::inventory, &ZSceneElement::inventory},
        {ZId::index, &ZSceneElement::index},
        {ZId::active, &ZSceneElement::active},
        {ZId::pro_active, &ZSceneElement::proActive},
        {ZId::no_hint, &ZSceneElement::noHint},
        {ZId::tooltip_active, &ZSceneElement::tooltipActive},
        {ZId::no_serialize, &ZSceneElement::noSerialize},
        {ZId::ignore_camera, &ZSceneElement::ignoreCamera},
    };
    for (const Entry &entry : kCells)
        if (member == entry.id) return &(this->*entry.cell);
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
    if (member == ZId::abs_x) return &quad.x;
    if (member == ZId::abs_y) return &quad.y;
    if (member == ZId::w) return &quad.width;
    if (member == ZId::h) return &quad.height;
    if (member == ZId::parent) {
        // Rebuilt from the link on every read: writing it does not re-parent.
        if (parent) parentValue.setObject(parent, ZValueType::Element);
        else parentValue.clear();
        return &parentValue;
    }
    if (member == ZId::x1) return rangePair(m_rangeX, false);
    if (member == ZId::x2) return rangePair(m_rangeX, true);
    if (member == ZId::y1) return rangePair(m_rangeY, false);
    if (member == ZId::y2) return rangePair(m_rangeY, true);
    // "ho_text_x" and "ho_text_y" are members only of elements with a hidden-object item; no
    // element has one yet, so they fall through to custom properties.
    return nullptr;
}

void ZSceneElement::sortHotspot(ZSceneElementHotspot &hotspot) {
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

void ZSceneElement::finishLoading() {
    float sumX = 0.0f, sumY = 0.0f;
    int points = 0;
    for (int h = 0; h < hotspotCount; h++) {
        ZSceneElementHotspot &hotspot = hotspots[h];
        if (!hotspot.points) continue;
        if (!(m_text && m_text->textStyle.rotateWithElement)) sortHotspot(hotspot);
        if (hotspot.count > 0) hotspot.points[hotspot.count] = hotspot.points[0];
        for (int i = 0; i < hotspot.count; i++) sumX += hotspot.points[i].x, sumY += hotspot.points[i].y;
        points += hotspot.count;
    }
    if (points > 0) {
        hotspotCentre[0] = sumX / static_cast<float>(points);
        hotspotCentre[1] = sumY / static_cast<float>(points);
    }
    isHudElement = startsWith(name, "_hud_");
    isJournalImage = imageName && std::strcmp(imageName, "journal") == 0;
    hasTextInput = startsWith(name, "KUIEdit_");
    if (hasTextInput && !textInput()) {
        ZSceneElementText &part = makeTextPart();
        part.textInput = std::make_shared<VyTextInput>();
        part.textInput->bind(this);
    }
    bindParticleSystem();
    if (idleMotion) idleMotion->restart();
}

void ZSceneElement::bindParticleSystem() {
    static constexpr size_t kSuffix = 10;  // ".particles"
    const size_t length = imageName ? std::strlen(imageName) : 0;
    if (length <= kSuffix || std::strcmp(imageName + length - kSuffix, ".particles") != 0) return;
    VyResourceManager *resources = resourceManager();
    if (!resources) return;
    VyEngine *engine = ownerScene ? ownerScene->engine() : nullptr;
    std::string path = std::string(VyParticleSystem::particleFolder(engine)) + imageName;
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    particleSystem = VyParticleSystem::get(*resources, path.c_str());
}

void ZSceneElement::loadShader() {
    const char *path = shaderFile;
    shaderFile = nullptr;
    auto material = std::make_shared<VyShader>();
    if (!material->load(path, this)) return;
    VySceneScript *root = ownerScene ? ownerScene->content().rootScript() : nullptr;
    VyScriptVariable *pointerX = root ? root->variable("##pointer_x") : nullptr;
    VyScriptVariable *pointerY = root ? root->variable("##pointer_y") : nullptr;
    material->setPointerCells(pointerX ? pointerX->value : nullptr, pointerY ? pointerY->value : nullptr);
    shader = std::move(material);
}

VyResourceManager *ZSceneElement::resourceManager() const {
    VyEngine *engine = ownerScene ? ownerScene->engine() : nullptr;
    return engine ? engine->resourceManager() : nullptr;
}

bool ZSceneElement::usesFont() const {
    return (m_text && (m_text->textKey.isText() || m_text->fontIndex > 0)) || hasTextInput;
}

void ZSceneElement::acquireResources() {
    // Uses are taken once and given back once: a second acquire without a release does nothing.
    if (resourcesAcquired) return;
    resourcesAcquired = true;
    if (renderable && !prototype) renderable->acquire();
    if (ownRenderable) ownRenderable->acquire();
    loadHitMask();
    if (particleSystem) particleSystem->acquireImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManager()) resources->acquire(m_video);
    VyEngine *engine = ownerScene ? ownerScene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    if (usesFont() && !fontAcquired && locale) {
        locale->setFontInUse(*engine, fontIndex(), true);
        fontAcquired = true;
    }
    if (spineEnabled && spineAnimation) spineAnimation->acquireAtlasTextures();
}

void ZSceneElement::releaseResources() {
    if (!resourcesAcquired) return;  // a copy never gives back a use it did not take
    resourcesAcquired = false;
    figuresTookResources = false;
    if (renderable && !prototype) renderable->release();
    hitMask.reset();
    if (ownRenderable) {
        ownRenderable->release();
        ownRenderable = nullptr;
    }
    if (particleSystem) particleSystem->releaseImages();
    if (m_video)
        if (VyResourceManager *resources = resourceManager()) resources->release(m_video);
    VyEngine *engine = ownerScene ? ownerScene->engine() : nullptr;
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    if (fontAcquired && locale) locale->setFontInUse(*engine, fontIndex(), false);
    fontAcquired = false;
    if (spineEnabled && spineAnimation) spineAnimation->releaseAtlasTextures();
}
