#pragma once
// The main scene's timed switch: the fade-out of the scene that goes (its camera zooming toward
// the element the switch came from), the switch itself (after the transition scene's time when
// there is one; at once toward the scene's fade-to scene, which cross-fades), the fade-in of the
// scene that comes, and the countdown of the transition scene while the engine swaps contents.
// The visibility it keeps (1 shown, 0 hidden) fades the picture, the music and the sounds.
//
// The scene a content opens first has no fade-out before it to decode its pictures in: the
// content's build decodes them (decodeFirstScene), on the loader thread, and the switch that
// opens the scene hands them to the resources' decode-ahead, so it takes them ready.
//
// Owned by its content's scene stack (VySceneStack::transition), stepped once per tick before the
// popups; it observes the scenes. What it needs of the content besides the stack comes through
// its Context. Main thread,
// except that the thread building the content (the loader thread) calls decodeFirstScene; the
// engine's hand-over of the built content orders that before any main-thread call.

#include "engine/core/engine/VyEngineContent.h"
#include "engine/core/resources/VyDecodeAhead.h"

#include <cstdint>
#include <vector>

struct VyCameraBounce;
class VyContentMusic;
class VyEngine;
class VyResource;
class VyResourceManager;
class VyResources;
class VyScene;
class VySceneStack;
struct VyScreenLayout;
class VyTexture;
class ZSceneElement;

class VySceneTransition {
public:
    static constexpr int kIdle = 0;
    static constexpr int kFadingOut = 1;
    static constexpr int kSwitching = VyEngineContent::kTransitionSwitching;
    static constexpr int kFadingIn = 3;
    static constexpr int kContentChange = VyEngineContent::kTransitionContentChange;

    // What the transition asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        virtual VyContentMusic &music() = 0;
        virtual const VyCameraBounce &cameraBounce() const = 0;
        // A new main scene was set and arrived: the inventory's slide starts over.
        virtual void mainSceneChanged() = 0;
        // The main scene starts fading out: the tooltip announcing an added item goes at once, so
        // it does not stay over the fade.
        virtual void hideItemTooltip() = 0;
        // On every tick of a switch, also while it waits for the transition scene: the picking
        // flights land at once, the emitters end and the script sounds stop.
        virtual void stopAllEffects() = 0;
        // The new main scene (loaded) arrives, before it is entered: a gameplay location saves the
        // game and the profiles.
        virtual void arrive() = 0;
    };

    // The transition of the stack's main scene; the stack gives the scenes, the screen, the engine
    // and the tick.
    VySceneTransition(VySceneStack &stack, Context &context);
    // Deletes the pictures decoded for the first scene that no switch took.
    ~VySceneTransition();
    VySceneTransition(const VySceneTransition &) = delete;
    VySceneTransition &operator=(const VySceneTransition &) = delete;

    // Requests a switch to scene (null: the game.cfg "startup" scene) from element (may be null):
    // the main scene fades out (from where a fade-in had come to), or, without one, the switch
    // comes at once. A request for the scene already requested does nothing.
    void gotoScene(VyScene *scene, ZSceneElement *element);
    // The scene a content that waits to be swapped in opens first (its transition target; none:
    // the game.cfg start-up scene). Its pictures are decoded ahead unless they already are.
    void setFirstScene(VyScene *scene);
    // During the content's build, once its scenes are made: decodes the pictures of the scene it
    // will open first. On the loader thread they are decoded there and kept for the switch; a
    // content built on the main thread has them decoded by the resources' worker while the rest
    // of the build and the current content go on, after the pictures of the scenes the build
    // loads now (loadedNow, the system scenes), whose loads then take what the worker decoded.
    void decodeFirstScene(const std::vector<VyScene *> &loadedNow);
    // One tick of the current state.
    void update();

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    // 1 shown, 0 hidden.
    float visibility() const { return m_visibility; }
    void setVisibility(float visibility) { m_visibility = visibility; }
    // The scene switched to, until the switch; null without a request.
    VyScene *target() const { return m_target; }
    // The ticks of the current fade.
    int32_t frameCount() const { return m_count; }
    // The scene switched to is the main scene's fade-to scene (the one its load loaded with it,
    // VyScene::lifecycle): the two cross-fade, with no transition scene between them. The fade-to
    // scene goes on under the main scene (updated and drawn first), the fade has no black veil
    // and the music changes at once.
    bool crossFades() const;
    // The next tick switches the main scene to another scene of this content: the fade-out is
    // over and no transition scene's time is left to play.
    bool switchesNextTick() const;
    // Called at the end of the frame whose next tick switches (switchesNextTick), and on a
    // content waiting to be swapped in at the end of the frame before the swap: takes a use of
    // each picture and sound the switch's load of the scene will acquire that nothing holds now,
    // which loads them (and hands the pictures to the device) in this frame, whose screen is a
    // plain veil, instead of in the switch's frame, which draws the new scene. The switch gives
    // the uses back once the scene holds its own, so every use count ends as it would have; a
    // resource in use now is left alone, so nothing is kept that the switch would have unloaded.
    // Does nothing while the loader thread runs (the switch waits for it before it loads).
    void loadSwitchResourcesAhead();

private:
    // Starts decoding the pictures the scene will load when it becomes the main scene, on the
    // resources module's worker, while the scene before fades out (off the main thread: decodes
    // them at once and keeps them for the switch).
    void decodeSceneAhead(VyScene *scene);
    // The textures the scene will load when it opens, through the resources module it answers
    // (null when there is nothing to decode: no engine or module, or a scene that loads nothing
    // at its opening).
    VyResources *texturesToLoad(VyScene *scene, std::vector<VyTexture *> &textures) const;
    void stepFadeOut();
    void switchMainScene();
    void stepFadeIn();
    void stepContentChange();
    // Gives back the uses loadSwitchResourcesAhead took.
    void releaseResourcesLoadedAhead();
    // The pictures the build decoded for the scene (decodeFirstScene) go to the decode-ahead,
    // where the scene's load takes them instead of decoding them again.
    void handOverFirstPictures(VyScene *scene);
    void zoomCameraDuringFadeOut();
    // game.cfg readings: the fallback without an engine; configNumber is false without the key.
    float configFloat(const char *key, float fallback) const;
    bool configNumber(const char *key, float &out) const;

    VySceneStack &m_stack;
    Context &m_context;
    VyScene *m_target = nullptr;
    ZSceneElement *m_element = nullptr;
    int m_state = kIdle;
    float m_visibility = 1.0f;
    int32_t m_counter = 0;
    int32_t m_count = 0;
    bool m_quickSwitch = false;
    bool m_fadeToRequestedMusic = false;
    // The countdowns of the transition scene, in the content-change state and in the switch.
    int32_t m_contentChangeCountdown = -1;
    int32_t m_contentChangeTotal = 0;
    int32_t m_switchCountdown = -1;
    // The scene whose pictures were last decoded ahead (by the worker or into m_firstPictures),
    // and the pictures decodeFirstScene decoded on the loader thread, until the switch.
    VyScene *m_decodedScene = nullptr;
    std::vector<VyDecodeAhead::Decoded> m_firstPictures;
    // The uses loadSwitchResourcesAhead took for the scene it names, and their manager.
    VyScene *m_loadedAheadFor = nullptr;
    VyResourceManager *m_loadedAheadBy = nullptr;
    std::vector<VyResource *> m_loadedAhead;
};
