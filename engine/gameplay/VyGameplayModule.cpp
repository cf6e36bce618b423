/*
 * Connects the gameplay features to the engine at start: it reads the hidden-object colours,
 * prepares the fonts, and hands the content module an inventory factory and the scene kinds. The
 * script built-ins go in last, if a runtime exists. Drawing code later fetches the colours through
 * a static lookup that also works without the module.
 */
#include "engine/gameplay/VyGameplayModule.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyHiddenObjectKind.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyContentInventory> makeInventory(VyContentInventory::Context &context) {
    return std::make_unique<VyInventory>(context);
}

// data/game.cfg keys of the hidden-object colours, in the order of VyGameplayModule::hoColorsOf.
constexpr const char *kHoColorKeys[VyGameplayModule::kColourCount] = {
    "ho.color.normal_r",  "ho.color.normal_g",  "ho.color.normal_b",  "ho.color.complex_r",
    "ho.color.complex_g", "ho.color.complex_b", "ho.color.hidden_r",  "ho.color.hidden_g",
    "ho.color.hidden_b",  "ho.color.subzone_r", "ho.color.subzone_g", "ho.color.subzone_b",
};

}  // namespace

void VyGameplayModule::registerSceneKinds(VySceneKindRegistry &kinds) { VyHiddenObjectKind::registerAll(kinds); }

// Both results point at storage that outlives the call, twelve floats long. Before start has run,
// a module's own colours are all 0, not white.
const float *VyGameplayModule::hoColorsOf(const VyEngine *engine) {
    static constexpr float kWhite[kColourCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                   1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const VyGameplayModule *module = engine ? engine->module<VyGameplayModule>() : nullptr;
    return module ? module->m_hoColors : kWhite;
}

void VyGameplayModule::start(VyEngine &engine) {
    // Scales 0..255 to 0..1 without clamping: 51 gives 0.2, and an absent key gives 1.
    for (int i = 0; i < kColourCount; i++)
        m_hoColors[i] = static_cast<float>(engine.configInt(kHoColorKeys[i], 255)) / 255.0f;
    // The inventory's counts and the hidden-object lists are drawn from the first frame on.
    VyLocale::useConfiguredFonts(engine,
                                 {"hud.inventory.font", "hud.ho.inventory_font", "hud.ho_riddle.inventory_font"});
    if (VyContentModule *content = engine.module<VyContentModule>()) {
        content->setInventoryMaker(makeInventory);
        registerSceneKinds(content->sceneKinds());
    }
    const VyScriptModule *script = engine.module<VyScriptModule>();
    // The runtime is tested as well as the module, because installBuiltins takes it by reference.
    if (script && script->runtime()) VyInventory::installBuiltins(*script->runtime());
}
