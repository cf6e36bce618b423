#pragma once
// What a scene may use of the content that owns it: the tick state and counter, this tick's input,
// the inventory, taking and dropping elements, the busy count, the popups and the scripts. A scene
// reaches it through VyScene::host(); a scene kind built in a module above the content uses only
// this, never the content package's own class.
//
// The content implements it (VySceneScriptContent answers for a content without a package: no
// inventory, no popups). Observed by the scenes; main thread only.

#include "engine/core/engine/VyInputSnapshot.h"

#include <cstdint>

class VyContentInventory;
class VyEngine;
class VyInventoryItem;
class VyParticlePool;
class VyScene;
class VyScriptContent;
class ZSceneElement;
struct VySceneTickState;

class VySceneHost {
public:
    virtual ~VySceneHost() = default;

    // ---- the tick ----
    // What the scenes' update and input share with the content this tick.
    virtual VySceneTickState &sceneTick() = 0;
    // Logic ticks the content has run.
    virtual int32_t tickCount() const = 0;
    // This tick's input.
    virtual const VyInputSnapshot &input() const = 0;
    // Counts work still running this tick (the content waits while the count is not zero).
    virtual void reportBusy() = 0;

    // ---- the content ----
    // The script side of the content: scene lookups, the active scene, the hint search.
    virtual VyScriptContent &scriptContent() = 0;
    // The engine, or null (tools and tests).
    virtual VyEngine *engine() const = 0;
    // The particle pool element emitters come from.
    virtual VyParticlePool &particles() = 0;

    // ---- inventory, take and drop ----
    // The content's inventory, or null when it has none.
    virtual VyContentInventory *inventory() const = 0;
    // A click that puts the taken element down on the scene; true when it did.
    virtual bool dropTakenElementOnClick(VyScene *scene) = 0;
    // The taken element goes back where it was taken from.
    virtual void putBackTakenElement() = 0;

    // ---- popups ----
    // Opens scene as a popup, zooming from element when given (transparent: the scene under it
    // stays drawn), and closes it over frames ticks.
    virtual void openPopupScene(VyScene *scene, ZSceneElement *element, bool transparent) = 0;
    virtual void closePopupScene(VyScene *scene, int frames) = 0;
};
