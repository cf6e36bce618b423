#pragma once
// The content module: builds the engine's content packages (VyContent) and keeps the table of
// scene classes that the subsystems above the content register when they start (hidden-object
// scenes, mini-games), and the maker of each package's inventory (the gameplay module's). Listed after the script module, whose runtime the packages use.
// Main thread; createContent also on the content loader thread (the class table is only read
// there).

#include "engine/content/VyContentInventory.h"
#include "engine/content/VySceneFactory.h"
#include "engine/core/engine/VyEngineModule.h"

class VyContentModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "content"; }
    std::unique_ptr<VyEngineContent> createContent(VyEngine &engine, const char *folder, const char *name) override;
    // The engine calls the current content's root function "on_forced_fullscreen_mode" when the
    // window is forced to full screen.
    void start(VyEngine &engine) override;
    void stop(VyEngine &engine) override;

    VySceneClassTable &sceneClasses() { return m_classes; }

    // Makes the inventory of a new package (null maker: packages have no items).
    using InventoryMaker = std::unique_ptr<VyContentInventory> (*)(VyContent &content);
    void setInventoryMaker(InventoryMaker maker) { m_inventoryMaker = maker; }

private:
    VySceneClassTable m_classes;
    InventoryMaker m_inventoryMaker = nullptr;
};
