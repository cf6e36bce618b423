#include "engine/content/scene/VyScene.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/VyFontText.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/element/ZSceneElementPainter.h"
#include "engine/content/scene/VyElementNameScripts.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VyScenePointer.h"
#include "engine/content/scene/VySceneRecordReader.h"
#include "engine/content/scene/VySceneSave.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/scenefiles/VyScenePaths.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/media/VyVideo.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KFrameTrace.h"
#include "framework/system/KLog.h"
#include "framework/window/KWindowD3D9.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

VyScene::VyScene(VyScriptContent &content, VyEngine *engine)
    : m_parts(*this), m_pools(content.sceneHost() ? &content.sceneHost()->drawCells() : nullptr), m_content(content),
      m_host(content.sceneHost()), m_engine(engine) {
    m_script = std::make_unique<VySceneScript>(content, this, m_pools.value());
}

const VyScreenLayout &VyScene::layoutOf(const VyScene *scene) {
    static const VyScreenLayout kNone;
    return scene && scene->m_host ? scene->m_host->layout() : kNone;
}

const VyScreenLayout &VyScene::layout() const { return layoutOf(this); }

VyScene::~VyScene() {
    m_view.dropCamera();
    // Effects and pending closures refer to the elements and the script context: they go first.
    m_parts.effects().clear();
    // One pass: a large scene's elements are no longer in the caches.
    for (ZSceneElement *element : m_parts.elements()) {
        element->dropClosures();
        if (element->bookkeeping().resourcesAcquired()) element->releaseResources();
    }
    m_parts.forgetAll();
    m_pools.freeCopies();
    m_script.reset();
    // The pools go in the reverse order of their declaration, as members do.
}

void VyScene::setIdentity(const Identity &identity) {
    m_identity = identity;
    auto name = [](ZValue &value, const char *text) {
        if (text) value.setText(text);
        else value.clear();
    };
    name(m_identity.localNameValue, identity.localName);
    name(m_identity.nameValue, identity.fullName);
    if (identity.parentScene) m_identity.parentValue.setObject(identity.parentScene, ZValueType::Scene);
    else m_identity.parentValue.clear();
}

ZValue *VyScene::getMember(const char *memberName) {
    if (memberName == ZId::name) return &m_identity.nameValue;
    if (memberName == ZId::local_name) return &m_identity.localNameValue;
    if (memberName == ZId::parent_scene) return &m_identity.parentValue;
    if (memberName == ZId::main_group) return m_parts.mainGroupValue();
    return m_view.camera() ? m_view.camera()->getMember(memberName) : nullptr;
}

namespace {

// A picture of its own showing what source shows: a scene image bound to the same name with the
// same sheet, or an animated image read from the same file. Other kinds cannot be copied.
std::unique_ptr<VyRenderable> copyPicture(const VyRenderable *source, VyEngine *engine) {
    if (!source) return nullptr;
    if (source->kind == VyRenderable::kSceneImage) {
        const auto &image = static_cast<const VySceneImage &>(*source);
        auto copy = std::make_unique<VySceneImage>();
        if (engine) copy->setImage(*engine, image.name);
        else copy->name = image.name;
        copy->columns = image.columns;
        copy->rows = image.rows;
        copy->firstFrame = image.firstFrame;
        copy->fps = image.fps;
        copy->delay = image.delay;
        return copy;
    }
    if (source->kind == VyRenderable::kAnimatedImage) {
        const auto &animation = static_cast<const VyAnimatedImage &>(*source);
        auto copy = std::make_unique<VyAnimatedImage>();
        if (engine && animation.folder && animation.fileName) copy->load(*engine, animation.folder, animation.fileName);
        return copy;
    }
    return nullptr;
}

// What the pointer mapping takes of a "CAMERA" element (none: not shown).
VySceneView::CameraElement cameraElementOf(const ZSceneElement *camera) {
    VySceneView::CameraElement taken;
    if (!camera || !camera->isVisible()) return taken;
    taken.shown = true;
    taken.scale = camera->transform().worldScaleX();
    taken.angle = camera->cells().angle().numberOr0();
    taken.x = camera->cells().cx().numberOr0();
    taken.y = camera->cells().cy().numberOr0();
    return taken;
}

}  // namespace

ZSceneElement *VyScene::cloneElement(const ZSceneElement &source, const char *newName) {
    auto copy = std::make_unique<ZSceneElement>(source);
    copy->bookkeeping().setModified(false);
    copy->cells().setNeverSaved(false);
    copy->rename(ZStringTable::instance().intern(newName ? newName : ""));
    copy->links().forgetImageName();
    copy->bookkeeping().setPlacedInUpdateOrder(true);
    ZSceneElement *element = m_pools.keepClone(std::move(copy));
    m_parts.appendCopy(*element);
    return element;
}

bool VyScene::isInventoryAllowed() const {
    if (!m_cells.noInventory) return false;
    return !(m_cells.noInventory->isNumber() && m_cells.noInventory->number != 0.0f);
}

ZValue *VyScene::variable(const char *variableName) {
    VyScriptVariable *found = m_script->variable(variableName ? variableName : "");
    return found ? found->value : nullptr;
}

void VyScene::load(const char *fromFolder, const char *sceneName) {
    // Files being read: the outermost is the scene's own, each further one an include.
    const int depth = static_cast<int>(m_includeChain.size());
    std::string sceneFolder, name;
    if (!VyScenePaths::splitSceneName(fromFolder, sceneName, sceneFolder, name)) return;
    const std::string path = sceneFolder + "/" + name + ".scene";

    if (depth > kMaxSceneIncludeDepth) {
        KLog::error("Scene", "%s is included more than %d levels deep, not loaded", path.c_str(), kMaxSceneIncludeDepth);
        return;
    }
    if (std::find(m_includeChain.begin(), m_includeChain.end(), path) != m_includeChain.end()) {
        KLog::error("Scene", "%s includes itself, not loaded again", path.c_str());
        return;
    }

    ZSceneLoader loader;
    ZSceneLoader::OpenResult opened = loader.open(path.c_str());
    if (opened == ZSceneLoader::OpenResult::Missing) {
        const std::string templatePath = "data/templates/" + name + ".scene";
        opened = loader.open(templatePath.c_str());
    }
    if (opened != ZSceneLoader::OpenResult::Opened) return;

    m_includeChain.push_back(path);
    VySceneRecordReader(*this).read(loader, ZStringTable::instance().intern(sceneFolder.c_str()));
    m_includeChain.pop_back();
}

void VyScene::build() {
    load(m_identity.folder, m_identity.localName);
    const int elementsBefore = m_parts.elements().count();
    const int tracksBefore = m_parts.tracks().count();

    // A zoom zone without its own backdrop takes the frame scene of its background's size.
    bool frameLoaded = false;
    ZSceneElement *background = findElement("BACKGROUND");
    if (m_identity.isZoomZone && !findElement("BACKDROP") && background) {
        char frameName[100];
        std::snprintf(frameName, sizeof frameName, "zz_%d_%d", roundToInt(background->transform().baseWidth()),
                      roundToInt(background->transform().baseHeight()));
        const char *frameFullName = ZStringTable::instance().find(frameName);
        if (VyScene *frame = frameFullName ? m_content.findScene(frameFullName) : nullptr) {
            load(frame->identity().folder, frame->identity().localName);
            frameLoaded = true;
            // The frame's script goes into this scene's context.
            char scriptPath[VySceneScript::kMaxPath + 1];
            std::snprintf(scriptPath, sizeof scriptPath, "%s/%s.script",
                          frame->identity().folder ? frame->identity().folder : "", frameName);
            m_script->compileFile(scriptPath, m_script->topBlock, scriptPath);
        }
    }

    m_parts.buildUpdateOrder();

    ZSceneElement *root = frameLoaded ? findElement("BACKGROUND_ROOT") : nullptr;
    if (!root) return;
    const float dx = root->cells().x().numberOr0(), dy = root->cells().y().numberOr0(),
                dz = root->cells().z().numberOr0();
    for (int i = 0; i < elementsBefore; i++) {
        ZSceneElement *element = m_parts.elements()[i];
        if (!element->links().parent()) {
            element->cells().moveTo(element->cells().x().numberOr0() + dx, element->cells().y().numberOr0() + dy);
        }
        element->cells().setDepth(element->cells().z().numberOr0() + dz);
    }
    for (int i = 0; i < tracksBefore; i++) {
        ZSceneElementProperty *track = m_parts.tracks()[i];
        ZSceneElement *element = track->element;
        if (!element) continue;
        float offset = 0.0f;
        if (track->target == &element->cells().x() && !element->links().parent()) offset = dx;
        else if (track->target == &element->cells().y() && !element->links().parent()) offset = dy;
        else if (track->target == &element->cells().z()) offset = dz;
        else continue;
        for (int k = 0; k < track->count; k++) track->values[k] += offset;
    }
}

void VyScene::bindCells() {
    m_cells.zoomScale = variable("#zoom_scale");
    m_cells.zoomAlpha = variable("#zoom_alpha");
    struct Default {
        ZValue *VyScene::Cells::*cell;
        const char *name;
        float value;
    };
    // "#background_fade" takes game.cfg's "scenes.background_fade" when the game sets it.
    float backgroundFade = 1.0f;
    if (const VyConfiguration *configuration = m_content.gameConfiguration())
        if (const VyConfigurationValue *value = configuration->findValue("scenes.background_fade"))
            backgroundFade = value->number;
    const Default defaults[] = {
        {&VyScene::Cells::noInventory, "#no_inventory", 0.0f},
        {&VyScene::Cells::noPointer, "#no_pointer", 0.0f},
        {&VyScene::Cells::noHud, "#no_hud", 0.0f},
        {&VyScene::Cells::layer, "#layer", 0.0f},
        {&VyScene::Cells::openTime, "#open_time", 0.5f},
        {&VyScene::Cells::closeTime, "#close_time", 0.5f},
        {&VyScene::Cells::backgroundFade, "#background_fade", backgroundFade},
        {&VyScene::Cells::nonBlocking, "#non_blocking", 0.0f},
    };
    for (const Default &entry : defaults) {
        m_cells.*entry.cell = variable(entry.name);
        if (m_cells.*entry.cell) (m_cells.*entry.cell)->setNumber(entry.value);
    }
    m_cells.backgroundMusic = variable("#background_music");
    m_cells.backgroundMusicRandomSeek = variable("#background_music_random_seek");

}

void VyScene::init() {
    m_lifecycle.setInitialising(true);
    m_parts.bindMainGroup();
    for (ZSceneElement *element : m_parts.elements()) element->finishLoading();
    for (ZSceneGroup *group : m_parts.groups()) group->bindCropOrMask();
    m_view.setParallaxFollowsPointer(true);
    bindCells();
    m_view.makeCamera(*this).bindVariables();

    update();
    for (ZSceneElement *element : m_parts.elements()) VyElementNameScripts::generate(*this, *element);
    m_lifecycle.setInitialising(false);
    m_cells.punishmentFunction = m_script->function("ho_punishment");
}

bool VyScene::parallaxPointer(bool refresh, float &x, float &y) {
    // The tick's pointer, read only when the offset is taken again.
    if (!refresh || !m_host) return m_view.parallaxPointer(nullptr, layout(), x, y);
    const VyPoint pointer = pointerOf(m_host->input());
    return m_view.parallaxPointer(&pointer, layout(), x, y);
}

VySceneView VyScene::cameraView() const {
    VySceneView view;
    view.screen = layout();
    if (const VySceneCamera *sceneCamera = this->view().camera()) {
        view.zoom = sceneCamera->zoom();
        view.centreX = sceneCamera->centreX();
        view.centreY = sceneCamera->centreY();
        view.cameraElement = cameraElementOf(sceneCamera->cameraElement());
        return view;
    }
    // Before init made the camera: an unmoved one, on the visible area's centre.
    view.centreX = view.screen.offsetX + view.screen.centreX;
    view.centreY = view.screen.offsetY + view.screen.centreY;
    view.cameraElement = cameraElementOf(findElement("CAMERA"));
    return view;
}

ZSceneElement *VyScene::makeGhostClone(const ZSceneElement &source) {
    auto made = std::make_unique<ZSceneElement>(source);
    ZSceneElement &clone = *made;
    // Never saved, no motion of its own, nothing borrowed that it could give back.
    clone.bookkeeping().setModified(false);
    clone.cells().setNeverSaved(true);
    clone.editAttachments().idleMotion.reset();
    clone.links().forgetBorrowedPictures();
    clone.setVideo(nullptr);
    clone.setParticleSystem(nullptr);
    clone.holdScale(clone.pending().sx, clone.pending().sy);
    std::unique_ptr<VyRenderable> picture = copyPicture(source.renderable(), m_engine);
    clone.setRenderable(picture.get());
    clone.bookkeeping().setPlacedInUpdateOrder(true);
    m_parts.appendCopy(clone);
    if (m_lifecycle.resourcesLoaded()) clone.acquireResources();
    m_pools.keepGhost(std::move(made), std::move(picture));
    return &clone;
}

void VyScene::deleteGhostClone(ZSceneElement *clone) {
    if (!m_pools.isGhost(clone)) return;
    m_parts.removeElement(clone);
    if (clone->bookkeeping().resourcesAcquired()) clone->releaseResources();
    clone->dropClosures();
    m_pools.freeGhost(clone);
}

// One tick of a scene: its elements' frame counters, its effects, its keyframe tracks, its elements in update
// order (parents before children) and the sort that keeps the element list in world-z order.
void VyScene::update() {
    m_lifecycle.countTick();
    VySceneTickState *state = m_host ? &m_host->sceneTick() : nullptr;
    for (ZSceneElement *element : m_parts.elements()) element->updateFrameAnimation();
    m_parts.effects().tick();
    m_parts.evaluateTracks();
    for (ZSceneElement *element : m_parts.updateOrder()) {
        if (!state) {
            element->update(nullptr);
            continue;
        }
        const ZSceneElement::PointerTargets targets{state->targets().underPointer, state->targets().clickedElement};
        state->addBusy(element->update(&targets));
    }
    m_parts.sortByWorldZ();
    tickStep();
}

// The input step of a scene: the interaction marks set again by the script's scan, the drop
// target of a held item or a taken element, and the pointer routed to the frontmost element that
// takes it (the element list is in world-z order, smallest first).
namespace {

constexpr uint16_t kScannedMarks = ZSceneElement::kMarkLook | ZSceneElement::kMarkPick | ZSceneElement::kMarkUseTarget |
                                   ZSceneElement::kMarkSecondUseTarget | ZSceneElement::kMarkMove |
                                   ZSceneElement::kMarkRotate | ZSceneElement::kMarkGoTo | ZSceneElement::kMarkClick |
                                   ZSceneElement::kMarkSlide;

}  // namespace

bool VyScene::handleInput() {
    if (!m_host) return false;
    VySceneTickState *state = &m_host->sceneTick();

    for (ZSceneElement *element : m_parts.elements()) {
        element->interaction().startScan(kScannedMarks, ZSceneElement::kMarkClick);
    }

    // The event handlers mark the elements they handle instead of running.
    {
        VyScriptProbePass scan(content().probe(), VyScriptProbePass::Scan);
        m_script->topBlock.tick(*m_script);
    }

    markItemTargets();

    VyScenePointer pointer(*this, *state);
    const bool dropTarget = pointer.findDropTarget();
    if (!dropTarget && m_host && m_host->dropTakenElementOnClick(this)) return true;
    pointer.routePointer(dropTarget);
    const char *hud = ZStringTable::instance().find("hud");
    pointer.finishInput(!hud || m_identity.fullName != hud);

    if (state->anyHoverTarget()) return true;
    if (state->pointer().clicked)
        if (VyScriptFunction *dummy = m_script->function("on_dummy_click")) dummy->call(true, 0);
    return false;
}

VyInventoryItem *VyScene::findInventoryItem(const char *itemName) {
    if (m_identity.parentScene) return m_identity.parentScene->findInventoryItem(itemName);
    return m_content.findInventoryItem(nullptr, itemName);
}

void VyScene::markItemTargets() {
    for (VyScene *ancestor = m_identity.parentScene; ancestor; ancestor = ancestor->identity().parentScene) {
        if (ancestor->kind().marksSubSceneItemTargets()) {
            ancestor->markItemTargets();
            return;
        }
    }
    // The elements on_use handlers offered to the items this tick take the use (hidden-object
    // targets are the hidden-object scenes' to mark).
    if (m_host) m_host->markInventoryTargets();
}

// How a scene draws its elements.
namespace {

constexpr int kDrawAhead = 4;      // elements between the one drawn and the one fetched
constexpr size_t kCacheLine = 64;  // bytes

}  // namespace

void VyScene::draw(float alpha, ZSceneGroup *group, VySceneDrawState &state) {
    m_view.beginDraw(alpha, nullptr);
    if (!group) group = &m_parts.rootGroup();
    // "#runtime_loading" 1: pictures load when first drawn and go while hidden.
    bool runtimeLoading = false;
    if (ZValue *cell = variable("#runtime_loading")) runtimeLoading = cell->isNumber() && cell->number == 1.0f;

    const int count = group->elements().count();
    if (count == 0 && m_view.firstEmptyDraw())
        KLog::warning("Scene", "%s has no elements to draw", m_identity.fullName ? m_identity.fullName : "(unnamed)");
    m_view.setDrawing(&state);
    const bool wholeScene = group == &m_parts.rootGroup();
    // A plain picture is drawn from its element's draw record alone (ZSceneElementPainter::drawFromCells):
    // the records of a scene's elements lie together and are read in order, where the elements'
    // own records are large and scattered. Pictures loading at run time take the full draw.
    std::vector<ZSceneGroup::DrawPlace> &places = group->drawPlaces(size_t(count));
    for (int i = count - 1; i >= 0; i--) {
        ZSceneElement *element = group->elements()[i];
        if (!element) continue;
        // The record a few places ahead is fetched while this one draws (when known: the first
        // frame learns them).
        if (i >= kDrawAhead) {
            if (const VyDrawCells *ahead = places[size_t(i - kDrawAhead)].cells) {
                const char *bytes = reinterpret_cast<const char *>(ahead);
                for (size_t at = 0; at < sizeof(VyDrawCells); at += kCacheLine) __builtin_prefetch(bytes + at);
            }
        }
        ZSceneGroup::DrawPlace &place = places[size_t(i)];
        if (place.element != element || place.cells->owner() != static_cast<const VyDrawnElement *>(element)) {
            place.element = element;
            place.cells = &element->drawCells();
        }
        if (!runtimeLoading && ZSceneElementPainter(*element, state).drawFromCells(*place.cells, *this, alpha, i))
            continue;
        element->draw(alpha, runtimeLoading, i, state);
    }
    m_view.setDrawing(nullptr);
    if (m_engine) m_engine->unbindTexture();
    state.endStencil();
    // The content's free-running emitters of this scene, over its elements.
    if (m_host) {
        m_host->drawEmitters(this);
        if (m_engine) m_engine->unbindTexture();
    }
    if (wholeScene) {
        m_view.setDrawing(&state);
        drawKind(DrawStep::OverElements, nullptr, state);
        m_view.setDrawing(nullptr);
    }
    if (m_engine) m_engine->unbindTexture();
    state.endScene();
}

void VyScene::drawWithCamera(float alpha, VySceneDrawState &state) {
    VySceneDrawState::Cull cull;
    if (m_view.camera()) {
        VySceneCamera &camera = *m_view.camera();
        camera.updateView();
        const VySceneCamera::View &view = camera.view();
        cull = {view.x, view.y, 1.0f};
        if (m_view.mainDrawCount() > 0 && view.scale > 0.0f) cull.scale = view.scale;
        state.setCull(cull);
        state.setWorldView(VySceneDrawState::View{view.x, -view.y, view.angle, view.scale});
    } else {
        state.setCull(cull);
    }
    draw(alpha, nullptr, state);
    state.setWorldView(VySceneDrawState::View{});
}

// A scene's resource life cycle (loaded with the scenes that go with it, on opening, on first
// open) and the steps the content runs when the scene becomes or stops being the main scene or a
// popup.
namespace {

// Finds or creates the signal of the scene's script and fires it.
void raiseSignal(VyScene &scene, const char *signalName) {
    if (VyScriptSignal *signal = scene.script().signal(signalName)) signal->fired = true;
}

// A child that is loaded and unloaded with its parent: not loaded on its own opening, and a zoom
// zone or no gameplay scene.
bool goesWithParent(VyScene &child) {
    return !child.variableIsOne("#lock_on_open") && (child.identity().isZoomZone || !child.identity().isGameplay);
}

template <class Step>
void forEachChild(VyScene &scene, Step step) {
    VySceneHost *host = scene.host();
    if (!host) return;
    for (int i = 0; i < host->sceneCount(); i++) {
        VyScene *child = host->sceneAt(i);
        if (child && child != &scene && child->identity().parentScene == &scene && goesWithParent(*child)) step(*child);
    }
}

// The scene's fade-to scene when loading this scene loads it too, else null.
VyScene *fadeToSceneToLoad(VyScene &scene) {
    const ZValue *fadeTo = scene.variable("#e_fade_to_scene");
    if (!fadeTo || fadeTo->type != ZValueType::Scene) return nullptr;
    auto *other = static_cast<VyScene *>(fadeTo->object);
    return other && other != &scene && other->identity().isTopLevel && !other->lifecycle().resourcesLoaded() ? other : nullptr;
}

// Under runtime loading the elements acquire what they show when first drawn. The pointers layer
// always loads whole: it is drawn every frame.
bool loadsElementsWhenDrawn(VyScene &scene) {
    const char *pointers = ZStringTable::instance().find("pointers");
    return scene.variableIsOne("#runtime_loading") && !(pointers && scene.identity().fullName == pointers);
}

// The scenes loadResources loads with scene, in its order: the fade-to scene to load and its
// children, then the scene and its children.
void scenesLoadedWith(VyScene &scene, std::vector<VyScene *> &scenes) {
    // One step along fade-to scenes: a scene faded to from the one faded to loads with it anyway.
    auto addWithChildren = [&scenes](VyScene &added, const auto &self) -> void {
        scenes.push_back(&added);
        forEachChild(added, [&self](VyScene &child) { self(child, self); });
    };
    if (VyScene *other = fadeToSceneToLoad(scene)) addWithChildren(*other, addWithChildren);
    addWithChildren(scene, addWithChildren);
}

// The pictures of scene's own elements that loadResources acquires and nothing holds.
void namePicturesOfElements(VyScene &scene, ZArray<const char *, 0> &names) {
    if (!loadsElementsWhenDrawn(scene))
        for (ZSceneElement *element : scene.elements()) {
            if (element->bookkeeping().resourcesAcquired()) continue;
            if (element->renderable() && !element->links().prototype())
                element->renderable()->collectResourceNames(names);
            if (element->links().ownRenderable()) element->links().ownRenderable()->collectResourceNames(names);
        }
}

}  // namespace

bool VyScene::variableIsOne(const char *variableName) {
    const ZValue *cell = variable(variableName);
    return cell && cell->isNumber() && cell->number == 1.0f;
}

void VyScene::loadResources() {
    KFrameTrace::Span span("scene load");
    if (VyScene *other = fadeToSceneToLoad(*this)) {
        other->loadResources();
        m_lifecycle.setFadeToScene(other);
    }
    m_lifecycle.setResourcesLoaded(true);
    if (!loadsElementsWhenDrawn(*this))
        for (ZSceneElement *element : m_parts.elements()) element->acquireResources();
    {
        KFrameTrace::Span soundSpan("sounds");
        m_script->topBlock.preloadSounds(*m_script);
    }
    forEachChild(*this, [](VyScene &child) { child.loadResources(); });
}

void VyScene::namePicturesToLoad(ZArray<const char *, 0> &names) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(*this, scenes);
    for (VyScene *scene : scenes) namePicturesOfElements(*scene, names);
}

void VyScene::nameSoundsToLoad(std::vector<VySound *> &sounds) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(*this, scenes);
    for (VyScene *scene : scenes) scene->m_script->topBlock.nameSoundsToPreload(*scene->m_script, sounds);
}

void VyScene::unloadResources() {
    if (m_lifecycle.resourcesLoaded()) {
        // Under runtime loading only what drawing acquired on demand is held; release gives back
        // only uses that were taken either way.
        for (ZSceneElement *element : m_parts.elements()) element->releaseResources();
        m_script->releaseSounds();
        m_lifecycle.setResourcesLoaded(false);
        m_parts.effects().clear();
    }
    forEachChild(*this, [](VyScene &child) { child.unloadResources(); });
    if (VyScene *other = m_lifecycle.fadeToScene()) {
        const VyScene *target = m_host ? m_host->transitionTarget() : nullptr;
        if (other->lifecycle().resourcesLoaded() && other != target) {
            other->unloadResources();
            m_lifecycle.setFadeToScene(nullptr);
        }
    }
}

void VyScene::loadOnOpen() {
    if (m_lifecycle.loadsOnFirstOpen()) {
        if (m_lifecycle.loadedOnOpen()) return;
        loadResources();
        m_lifecycle.setLoadedOnOpen(true);
    } else if (variableIsOne("#lock_on_open")) {
        loadResources();
    }
}

void VyScene::unloadOnClose() {
    if (m_lifecycle.loadsOnFirstOpen()) {
        if (!m_lifecycle.loadedOnOpen()) return;
        unloadResources();
        m_lifecycle.setLoadedOnOpen(false);
    } else if (variableIsOne("#lock_on_open") || variableIsOne("#runtime_loading")) {
        unloadResources();
    }
}

void VyScene::enter() {
    loadOnOpen();
    if (m_view.camera()) m_view.camera()->reset();
    raiseSignal(*this, "enter");
    for (ZSceneElement *element : m_parts.elements()) {
        if (element->frameTime() > 0.0f) element->setFrameTime(0.0f);
        if (element->renderable()) element->setHoverAmount(0.0f);
    }
}

void VyScene::entered() { raiseSignal(*this, "entered"); }

void VyScene::leaving() { raiseSignal(*this, "leaving"); }

void VyScene::leave() {
    unloadOnClose();
    raiseSignal(*this, "leave");
    m_lifecycle.setLeaving(true);
    m_script->flushTimedClosures();
    for (ZSceneElement *element : m_parts.elements()) element->dropClosures();
    m_lifecycle.setLeaving(false);
    if (m_host) m_host->setHeldItem(nullptr);
}

void VyScene::open() {
    loadOnOpen();
    raiseSignal(*this, "open");
    for (ZSceneElement *element : m_parts.elements())
        if (element->renderable()) element->setHoverAmount(0.0f);
}

void VyScene::opened() { raiseSignal(*this, "opened"); }

void VyScene::close() { raiseSignal(*this, "close"); }

void VyScene::closed() {
    unloadOnClose();
    raiseSignal(*this, "closed");
}

// A scene replayed from its loaded state (its script context and elements made afresh), and the
// videos a scene holds while another scene takes the input.
namespace {

// The video of an element that has a clip, else null.
VyVideo *videoOf(const ZSceneElement &element) {
    if (!element.video() || element.video()->kind() != kVyResourceVideo) return nullptr;
    auto *video = static_cast<VyVideo *>(element.video());
    return video->clip ? video : nullptr;
}

}  // namespace

std::unique_ptr<VySceneScript> VyScene::replaceScript() {
    // The old context leaves the content's list before the new one joins it; it stays alive for
    // its caller, who mends what still points into it before letting it go.
    std::unique_ptr<VySceneScript> old = std::move(m_script);
    m_content.removeScript(old.get());
    m_script = std::make_unique<VySceneScript>(m_content, this, m_pools.value());
    m_cells.punishmentFunction = nullptr;
    return old;
}

void VyScene::forgetElements() {
    m_parts.effects().clear();
    for (ZSceneElement *element : m_parts.elements()) {
        element->dropClosures();
        element->emitters().drop();
        element->releaseResources();
    }
    if (m_host) m_host->forgetElementsOf(*this);
    m_parts.forgetAll();
    m_lifecycle.setResourcesLoaded(false);
}

void VyScene::pauseVideos() {
    for (ZSceneElement *element : m_parts.updateOrder())
        if (VyVideo *video = videoOf(*element)) video->hold();
}

void VyScene::resumeVideos() {
    for (ZSceneElement *element : m_parts.updateOrder()) {
        VyVideo *video = videoOf(*element);
        if (!video || roundToInt(element->cells().active().numberOr0()) <= 0 || !video->paused || !video->playing)
            continue;
        video->playing = false;
        video->play();
    }
}

bool VyScene::serialize(VyScriptSaveArchive &archive) { return VySceneSave(*this).serialize(archive); }

int VyScene::completePendingActions(int maxRounds) { return VySceneSave(*this).completePendingActions(maxRounds); }
