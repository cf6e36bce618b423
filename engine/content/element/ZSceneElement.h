#pragma once
// One thing of a scene: a picture, an animation, a text, a clickable hotspot, a video, an emitter.
//
// Scripts see an element as a value of type element and read and write its members through
// getMember: every member is a ZValue cell inside the element, so a pointer to it stays valid as
// long as the element. Any other member name is a custom property.
//
// Ownership: the scene owns its elements (its element pool, or separately for clones) and the
// records they point at from its pools (renderable, hotspots, tracks). Of what an element owns
// itself, the hit mask, text input, shader, Spine skeleton and idle motion are shared with its
// copies (copyFrom) through counted pointers: whichever of source and copy goes last frees them,
// and a release or a re-load on one never leaves the other with a freed one. Resources of the
// resource manager are used, not owned: an element releases only the uses it acquired.
//
// Threads: built on the thread that builds its scene's content (main or content loader); after
// the content is swapped in, main thread only.

#include "engine/content/draw/VySceneView.h"
#include "engine/content/draw/ZHitMask.h"
#include "engine/content/element/VyElementAnimator.h"
#include "engine/content/element/VyElementExtension.h"
#include "engine/content/element/VyElementParts.h"
#include "engine/content/element/VyElementScene.h"
#include "engine/content/element/ZSceneElementAttachments.h"
#include "engine/content/element/ZSceneElementBookkeeping.h"
#include "engine/content/element/ZSceneElementCells.h"
#include "engine/content/element/ZSceneElementCompletions.h"
#include "engine/content/element/ZSceneElementEffectTarget.h"
#include "engine/content/element/ZSceneElementEmitters.h"
#include "engine/content/element/ZSceneElementHitArea.h"
#include "engine/content/element/ZSceneElementHoverSound.h"
#include "engine/content/element/ZSceneElementInteraction.h"
#include "engine/content/element/ZSceneElementLinks.h"
#include "engine/content/element/ZSceneElementText.h"
#include "engine/content/element/ZSceneElementTransform.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VyResourceManager;
class VyScriptSaveArchive;
class VySound;
class VyScene;
class VyRenderable;
class VyResource;
class VyElementIdleMotion;
class VyTextInput;
class VyShader;
class SpineAnimation;
class VyParticleSystemInstance;
class VyScriptSignal;
class VySceneDrawState;

// The drawn part (renderable, colour, flips, frame time, world quad, wave grid, crop and mask
// elements) is the scene objects' VyDrawnElement.
// Effects act on it through its effect target (effectTarget); the scene's effect list owns them.
class ZSceneElement : public VyDrawnElement {
public:
    static constexpr int kMaxNameLength = 255;
    static constexpr size_t kMaxPathLength = 259;

    // An element not yet initialised (init gives it its scene, names and defaults): what the
    // scene's pool constructs, with its draw record from records (the content's pool, handed down
    // by the scene; null: a record of its own), or with a record of its own.
    explicit ZSceneElement(VyDrawCellsPool *records);
    ZSceneElement() : ZSceneElement(nullptr) {}
    // A copy of source (copyFrom), its draw record from the same pool as source's.
    ZSceneElement(const ZSceneElement &source);
    virtual ~ZSceneElement();

    // Binds the element to its scene and resets it: name and picture from text (see
    // splitElementNameAndPicture), every member to its default.
    virtual void init(VyElementScene *scene, const char *text);
    // The live cell of a member (name interned), or null when the name is no built-in member.
    ZValue *getMember(const char *name);
    // Takes a use of what the element shows (renderable, video, font) and gives it back.
    virtual void acquireResources();
    virtual void releaseResources();

    // Copies the source's state except its custom properties; shared attachments are shared,
    // pending work (closures, emitters) and resource uses are not copied.
    void copyFrom(const ZSceneElement &source);
    // Shows source's picture in place of its own (kept to show again once source is gone), taking
    // a use of the picture when takeUse (a scene loading its pictures at run time).
    void showPictureOf(ZSceneElement &source, bool takeUse);

    // The custom property of that name (interned here, added when new), or null.
    ZNamedValue *findCustomProperty(const char *name, bool create);

    // The set-up after the whole scene was loaded: hotspot order and closing, the name flags, the
    // idle-motion restart.
    void finishLoading();
    // The particle definition a ".particles" picture name names (under "paths.particles"), from
    // the resource manager; none without one.
    void bindParticleSystem();
    // Loads the material of shaderFile and gives it the pointer cells "##pointer_x"/"##pointer_y"
    // of the root context; a material that does not load is dropped (it logged why).
    void loadShader();

    // What effects act on: the element as an effect target.
    ZSceneElementEffectTarget &effectTarget() { return m_effectTarget; }

    // ---- hit testing ----
    // Reads the ".hit" mask next to a plain picture (none for other renderables, which keep what
    // they have); a missing file leaves no mask.
    void loadHitMask();
    // Whether the pointer at point (logical screen coordinates, offsets included) is over the
    // element: its hotspot polygons of 3 or more points when it has any, else its drawn rectangle
    // refined by its mask. The scene camera is undone first. local, when given, receives the
    // point in the rectangle's own unturned coordinates (0, 0 at its top-left corner), hit or
    // not.
    bool hitTest(const VyPoint &point, VyPoint *local = nullptr) const;
    // The same through a given view of the camera.
    bool hitTest(const VySceneView &view, const VyPoint &point, VyPoint *local = nullptr) const;
    // The screen layout of the element's scene (an empty one outside a scene).
    const VyScreenLayout &layout() const;

    // ---- per-tick update ----
    // One tick of the frame counter: the animation step while active, the timeline events
    // (whether or not active), then the completion.
    void updateFrameAnimation();
    // Runs the counter from first to last at speed (at least 0.01) per tick; fx work is not busy.
    // The closure (replacing an earlier one) runs in the timed pass after the animation completes.
    void startFrameAnimation(float speed, float first, float last, bool fx,
                             std::unique_ptr<VyScriptClosure> closure = nullptr);
    // Picks the animation of the element's animated image by index (a number) or name (a text);
    // the counter and "current_frame" start again at 0 (also when the pick fails). False when the
    // picture is no animated image or no animation answers.
    bool setSpriteAnimation(const ZValue &which);
    // Shows or hides over ticks; a fade started while one runs keeps the proportion done, unless
    // either fade has a closure: the running one is then finished first. The closure runs in the
    // timed pass after the fade finishes.
    void startFade(bool show, int32_t ticks, bool fx, std::unique_ptr<VyScriptClosure> closure = nullptr);
    void finishFade();
    // Deletes the pending closures without running them (a scene that is left, a scene that goes).
    void dropClosures();
    // The element's tick after the tracks: fade, hover, typing, transform, parallax, idle motion,
    // alpha, emitters and skeleton; the work it still runs that the content waits for (busy
    // counts). targets are the content's pointer targets of the tick (null: no content tick, the
    // pointer unread).
    struct PointerTargets {
        const ZSceneElement *underPointer = nullptr;
        const ZSceneElement *clicked = nullptr;
    };
    int32_t update(const PointerTargets *targets);
    // The transform step (ZSceneElementTransform::place): the held values into the cells, then
    // the world position, turn, size and hotspot centre from the cells and the parent's world
    // values.
    void updateTransform();
    // The video's tick: a range asked for is sought; while visible, with
    // the play value ("emission") on and not past the stop frame, the video plays while "active"
    // and loops by the "loop" property, and its end calls the scene's "video_finished" once;
    // otherwise it stops, and "active" becomes 0 once the range reached its stop frame.
    void updateVideo();

    // ---- saving and taking ----
    // Writes the element's changeable state into a save, or reads it back, by the archive's
    // direction and file version; false at the first archive failure (fields read before it keep
    // their new values). Marks the element modified: one saved or loaded stays in every save.
    // A parent read back is set but the update order is the scene's to rebuild.
    virtual bool serialize(VyScriptSaveArchive &archive);
    // The pointer takes the element (it fades out over 5 ticks; a previously taken one is put
    // back first), and puts it back (it fades in again; the root's "on_untake_element" runs, or
    // the kind of an element that carries its extension puts it back: VyElementExtension::untake).
    void take();
    void untake();
    // The picture stays loaded while the pointer carries the element, whatever the scene does:
    // holdTakenPicture takes a use of it (giving back one held before), releaseTakenPicture gives
    // it back.
    void holdTakenPicture();
    void releaseTakenPicture();
    // Runs the "on_end_move" handlers of this element's tasks in its scene's script at once, as
    // if its drag had just ended (a save, or a popup opening while it is dragged).
    void fireOnEndMove();

    // ---- drawing (ZSceneElementPainter, made for each draw; the scene's walk draws plain
    // pictures from their draw records through it too) ----
    // Draws the element with its parent's alpha: picture (cut by the "x1"/"x2" and "y1"/"y2"
    // pairs, clipped by its crop or mask element), then text, then the glow when pass is 0 (the
    // front-most element). runtimeLoading acquires resources on first draw and releases them
    // while hidden. A zero-sized element or a missing picture is logged once and skipped.
    void draw(float parentAlpha, bool runtimeLoading, int pass, VySceneDrawState &state);
    // The video's latest frame, flipped by "flip_x"/"flip_y", tinted, through the mask element
    // when there is one; nothing without a clip or a frame.
    void drawVideo(float alpha, VySceneDrawState &state);
    // The element shows its whole picture again: the "x1"/"x2" and "y1"/"y2" pairs already taken
    // go back to 0 and 1.
    void resetRangeValues();
    // The value of the "animate_frames" property, or null when the element has none: looked up
    // again only after the properties changed.
    const ZValue *animateFrames();

    // ---- identity ----
    const char *name() const { return m_name; }  // interned
    // A new name (interned), which the "name" cell shows.
    void rename(const char *interned);
    VyScene *scene() const { return m_scene ? m_scene->asScene() : nullptr; }
    // The same as what the element asks of its scene (VyElementScene), or null.
    VyElementScene *sceneSide() const { return m_scene; }
    // Moves the element to answer to another scene (its "scene" cell stays what it was).
    void setScene(VyElementScene *scene) {
        touchDraw();
        m_scene = scene;
    }

    // The member cells scripts see (ZSceneElementCells.h): read through cells() const, changed
    // through its operations.
    const ZSceneElementCells &cells() const { return m_cells; }
    ZSceneElementCells &cells() { return m_cells; }

    // What the input scan and the element's name say about clicking it, where it is hit, and its
    // bookkeeping (each in the header named for it): read through the const accessors, changed
    // through their operations.
    const ZSceneElementInteraction &interaction() const { return m_interaction; }
    ZSceneElementInteraction &interaction() { return m_interaction; }
    const ZSceneElementHitArea &hitArea() const { return m_hitArea; }
    ZSceneElementHitArea &hitArea() { return m_hitArea; }
    const ZSceneElementBookkeeping &bookkeeping() const { return m_bookkeeping; }
    ZSceneElementBookkeeping &bookkeeping() { return m_bookkeeping; }

    // Where the element stands in the world (its transform step's component) and what it is tied
    // to (parent, picture name, borrowed pictures, tooltip, the scenes it leads to), each in the
    // header named for it: read through the const accessors, changed through their operations.
    const ZSceneElementTransform &transform() const { return m_transform; }
    ZSceneElementTransform &transform() { return m_transform; }
    const ZSceneElementLinks &links() const { return m_links; }
    ZSceneElementLinks &links() { return m_links; }

    // The frame animation and the fade (VyElementAnimator); they start and finish through the
    // element's calls above, which move the frame counter and run their completions.
    const VyElementAnimator &animator() const { return m_animator; }
    VyElementAnimator &animator() { return m_animator; }
    using TimelineEvent = ZSceneElementCompletions::TimelineEvent;

    // ---- what changes how the element draws: kept behind calls, each of which tells the drawn
    // part that the element's drawing changed (VyDrawnElement::drawRevision) ----
    bool isVisible() const { return m_visible; }
    void setVisible(bool show) {
        if (show != m_visible) touchDraw();
        m_visible = show;
    }
    // The particle emitters it runs (ZSceneElementEmitters.h): their operations tell the drawn
    // part themselves.
    const ZSceneElementEmitters &emitters() const { return m_emitters; }
    ZSceneElementEmitters &emitters() { return m_emitters; }
    // Most elements have no attachment: they read an empty set, and the first edit makes theirs.
    const ZSceneElementAttachments &attachments() const {
        return m_parts.m_slots ? m_parts.m_slots->attachments : kNoAttachments;
    }
    ZSceneElementAttachments &editAttachments();
    // The custom properties (any member name that is no built-in one): an empty list until the
    // first edit makes the element's own. A change through editProperties forgets the
    // "animate_frames" value found before.
    const ZPropertiesArray &properties() const;
    ZPropertiesArray &editProperties();

    // ---- interaction marks (interaction().hasMark): cleared and set again by every input step's
    // scan ----
    enum Mark : uint16_t {
        kMarkLook = 1 << 0,
        kMarkPick = 1 << 1,
        kMarkUseTarget = 1 << 2,
        kMarkSecondUseTarget = 1 << 3,
        kMarkMove = 1 << 4,
        kMarkRotate = 1 << 5,
        kMarkGoTo = 1 << 6,
        kMarkClick = 1 << 7,
        kMarkSlide = 1 << 8,
    };

    // ---- parts an element has only when it uses them (VyElementParts) ----
    // Each is null until made (the make... call, on first write); copyFrom copies them, init
    // drops them. Readers take a missing part as one of defaults.
    VyElementParts &parts() { return m_parts; }
    const VyElementParts &parts() const { return m_parts; }
    ZSceneElementText *textPart() const { return m_parts.m_slots ? m_parts.m_slots->text.get() : nullptr; }
    ZSceneElementText &makeTextPart();
    // The text part, or one of defaults shared by every element without one (which shows no
    // text, in font 0).
    const ZSceneElementText &textLook() const;
    // The text field of a "KUIEdit_" element, or null; shared with its copies.
    VyTextInput *textInput() const {
        const ZSceneElementText *text = textPart();
        return text ? text->textInput.get() : nullptr;
    }

    // ---- the scene kind's own ----
    // What the element's scene kind keeps for it, or null; observed (the kind owns it). A copy of
    // the element shares its source's.
    VyElementExtension *extension() const { return m_extension; }
    void setExtension(VyElementExtension *extension) {
        touchDraw();
        m_extension = extension;
    }
    // The extension when the kind whose class is T attached it (T::kExtensionKind is its tag),
    // else null.
    template <class T>
    T *extensionAs() const {
        return m_extension && m_extension->kindTag() == &T::kExtensionKind ? static_cast<T *>(m_extension) : nullptr;
    }

    // ---- attachments ----
    // The video the element plays (the resource manager's; its playing state is the video's own),
    // or null.
    VyResource *video() const { return m_video; }
    void setVideo(VyResource *resource) {
        touchDraw();
        m_video = resource;
    }

private:
    friend class ZSceneElementEmitters;  // tells the drawn part of its changes
    // The element's draw, split out for its size: it reads the cuts (m_ranges) as the element does.
    friend class ZSceneElementPainter;

    void resetMembers();
    // The "x1"/"x2" or "y1"/"y2" pair, taken from the scene's value pool on first use.
    ZValue *rangePair(ZValue *&pair, bool second);

    static const ZSceneElementAttachments kNoAttachments;

    VyElementScene *m_scene = nullptr;
    ZSceneElementCells m_cells;
    ZSceneElementInteraction m_interaction;
    ZSceneElementHitArea m_hitArea;
    ZSceneElementEmitters m_emitters{*this};
    ZSceneElementTransform m_transform;
    bool m_visible = true;
    VyElementExtension *m_extension = nullptr;
    VyResource *m_video = nullptr;
    VyRenderable *m_takenPicture = nullptr;  // the picture take() holds a use of, until untake()
    // The "x1"/"x2" and "y1"/"y2" cuts: two cells each of the scene's value pool, or null.
    struct Ranges {
        ZValue *x = nullptr;
        ZValue *y = nullptr;
    };
    Ranges m_ranges;
    VyElementAnimator m_animator;
    ZSceneElementEffectTarget m_effectTarget{*this};

    // The passes over every element of a scene (the update order a load builds from the parent
    // names, the scene's teardown) read only this one cache line of each element: its
    // bookkeeping, its parts, its name, and its parent's name and link (at the front of links).
    // A large scene's elements are far out of the caches by then.
    alignas(64) ZSceneElementBookkeeping m_bookkeeping;
    VyElementParts m_parts;
    const char *m_name = nullptr;  // interned
    ZSceneElementLinks m_links;
};

// Name and picture parts of an element record's text, with the '.' and '|' rules; each cut to
// ZSceneElement::kMaxNameLength bytes.
void splitElementNameAndPicture(const char *text, std::string &name, std::string &picture);

// A stable insertion sort of an element list, ascending by world z: an element moves before
// another only on a strictly smaller key.
void sortElementsByWorldZ(ZArray<ZSceneElement *, 0> &list);
