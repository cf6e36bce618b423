#pragma once
// Where one scene is in its life: initialising, its resources loaded (and loaded on its first
// opening), the scene loaded on its behalf, opened over a scene that stays visible, leaving, and
// the ticks it has run.
//
// Owned by value by its scene (VyScene::lifecycle), which moves it through its steps; the content
// marks what it decides when it makes and opens the scene. Main thread (and the content loader
// thread while the scene is built).

#include <cstdint>

class VyScene;

class VySceneLifecycleState {
public:
    // While the scene's init runs.
    bool initialising() const { return m_initialising; }
    void setInitialising(bool initialising) { m_initialising = initialising; }
    // Between loadResources and unloadResources.
    bool resourcesLoaded() const { return m_resourcesLoaded; }
    void setResourcesLoaded(bool loaded) { m_resourcesLoaded = loaded; }
    // The resources load when the scene first opens, and did.
    bool loadsOnFirstOpen() const { return m_loadsOnFirstOpen; }
    void setLoadsOnFirstOpen(bool loads) { m_loadsOnFirstOpen = loads; }
    bool loadedOnOpen() const { return m_loadedOnOpen; }
    void setLoadedOnOpen(bool loaded) { m_loadedOnOpen = loaded; }
    // The scene loadResources loaded on this scene's behalf (observed), or null.
    VyScene *fadeToScene() const { return m_fadeToScene; }
    void setFadeToScene(VyScene *scene) { m_fadeToScene = scene; }
    // Opened as a popup over a scene that stays visible.
    bool openedTransparent() const { return m_openedTransparent; }
    void setOpenedTransparent(bool transparent) { m_openedTransparent = transparent; }
    // While leave runs: the scene's scripts start no sound.
    bool isLeaving() const { return m_isLeaving; }
    void setLeaving(bool leaving) { m_isLeaving = leaving; }
    // Ticks run.
    int32_t updateCounter() const { return m_updateCounter; }
    void countTick() { m_updateCounter++; }

private:
    bool m_initialising = false;
    bool m_resourcesLoaded = false;
    bool m_loadsOnFirstOpen = false;
    bool m_loadedOnOpen = false;
    bool m_openedTransparent = false;
    bool m_isLeaving = false;
    int32_t m_updateCounter = 0;
    VyScene *m_fadeToScene = nullptr;
};
