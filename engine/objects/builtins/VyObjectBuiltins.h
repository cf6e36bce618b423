#pragma once
// The scene objects' script built-ins and the engine module that installs them. Built so far: the
// canvas commands of drawable images; every handler follows the built-in conventions (a
// parameter of the wrong type makes it do nothing; an element parameter is marked for the save).
//
//   draw_init e          the element's picture becomes a canvas (a drawable image from its scene's
//                        pool); nothing without a picture or when it already shows a canvas
//   draw_eraser e x y radius strength hardness
//                        rubs alpha out of the canvas (x, y, radius 0 and strength, hardness 1 by
//                        default; strength 1 takes 255)
//   draw_total_alpha v e v := the canvas's alpha sum; v is untouched without a canvas
//   draw_restore e       brings the canvas back as it was made
//
// Main thread (scripts run there).

#include "engine/core/engine/VyEngineModule.h"

class VyScriptRuntime;

// Installs the handlers above into a runtime's main table.
void installObjectBuiltins(VyScriptRuntime &runtime);

class VyObjectBuiltinsModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "object built-ins"; }
    // Installs the handlers into the script module's runtime (listed after the script module).
    void start(VyEngine &engine) override;
};
