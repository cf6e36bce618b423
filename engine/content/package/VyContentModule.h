#pragma once
// The content module: builds the engine's content packages (VyContent) and keeps the registry of
// scene kinds (VySceneKindRegistry) and the maker of each package's inventory (the gameplay
// module's). It registers the generic kinds itself ("zz_" zoom zones, "mg_" mini-games); the
// modules above the content register theirs when they start (hidden-object scenes, each
// mini-game). Listed after the script module, whose runtime the packages use. Main thread;
// createContent also on the content loader thread (the registry is only read there).

#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/core/engine/VyEngineModule.h"

class VyContent;

class VyContentModule final : public VyEngineModule {
public:
    VyContentModule();
    const char *moduleName() const override { return "content"; }
    std::unique_ptr<VyEngineContent> createContent(VyEngine &engine, const char *folder, const char *name) override;
    // The engine calls the current content's root function "on_forced_fullscreen_mode" when the
    // window is forced to full screen.
    void start(VyEngine &engine) override;
    void stop(VyEngine &engine) override;

    VySceneKindRegistry &sceneKinds() { return m_kinds; }

    // Makes the inventory of a new package (null maker: packages have no items).
    using InventoryMaker = std::unique_ptr<VyContentInventory> (*)(VyContentInventory::Context &context);
    void setInventoryMaker(InventoryMaker maker) { m_inventoryMaker = maker; }

private:
    VySceneKindRegistry m_kinds;
    InventoryMaker m_inventoryMaker = nullptr;
};
