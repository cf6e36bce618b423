#pragma once
// The scene objects' script built-ins and the engine module that installs them: the canvas
// commands of drawable images, the particle and render commands, the effects and the skeletal
// animation commands. Every handler follows the built-in conventions (a parameter of the wrong
// type makes it do nothing; an element parameter is marked for the save unless said otherwise).
//
//   draw_init e          the element's picture becomes a canvas (a drawable image from its scene's
//                        pool); nothing without a picture or when it already shows a canvas
//   draw_eraser e x y radius strength hardness
//                        rubs alpha out of the canvas (x, y, radius 0 and strength, hardness 1 by
//                        default; strength 1 takes 255)
//   draw_total_alpha v e v := the canvas's alpha sum; v is untouched without a canvas
//   draw_restore e       brings the canvas back as it was made
//
// Particles and render (VyParticleBuiltins.cpp):
//
//   particles a [b] [s]  a's emitter fades out over s seconds (50; 0 keeps its particles' opacity)
//                        and, with b, a new one of b's definition follows a
//   emit e t dx dy f c   a free-running emitter of e's definition at t (+dx, dy), following t when
//                        f is 1, looping when c >= 0.5; drawn by the script's scene
//   pre_emit e           e's emitter runs until it is full
//   render e g [scene]   draws group g (or one element) into e's picture (made when e has none)
//
// Effects (VyEffectBuiltins.cpp), each on an element or every element of a group unless said
// otherwise, with a completion block (or a per-tick and a completion function) at the end; the
// new effect's id is in "#effect_id":
//
//   effect_move e x y height s, effect_rotate e delta s, effect_rotate_to e angle backwards s,
//   effect_rotate_around e cx cy angle turn s, effect_tick var value s, effect_wobble e step
//   range, effect_wobble_once e ax ay speed decay damping smoothing sx sy (no completion),
//   effect_ghostin e s, effect_ghostout e s and their _fx forms, effect_gradient e r g b a r g b a
//   (element only), effect_stretch e from to, effect_changepage page front back direction,
//   effect_sand e s columns rows, effect_explode e settings s, effect_rope e length pieces joints,
//   effect_blackhole e x y s, effect_brush e brush, effect_finish id, effect_remove id;
//   invert e s { } and invert_fx fade each element in when hidden and out when shown.
//
// The skeletal animation commands (VySpineBuiltins.cpp), on an element's skeletal animation:
//
//   sp_animate e name loop mix      plays the animation (loops only for the number 1; mix, when a
//                                   number, from the animation playing now)
//   sp_set_mix e from to d, sp_mix_all e d
//                                   mix durations (0, respectively 1, by default)
//   sp_set_skin e name
//   sp_show_slot e slot v           the number 0 shows the slot, anything else hides it
//   sp_show_parent_slot e name v    the reverse, for the slot and the slots under the bone
//   sp_rotate_slot e slot angle     turns the slot's bone (1 degree by default)
//   sp_after_animate e { }          the block after the animation ends (replaces a waiting one)
//   sp_after_loop e f, sp_after_event e name f
//                                   f called with the loop count, or the event's float value
//   sp_copy_animation e target      target shows its own copy of e's animation instead of a picture
//   sp_seek e t                     every track to t seconds (t >= 0)
//   sp_attach_element e other slot, sp_dettach_element e other
//                                   other follows (or stops following) the slot's bone
//   sp_set_speed e s                time scale (1)
//   sp_load e name, sp_unload e     the animation "data/spine/name/name" (name is one path
//                                   component) with its pictures, or none
//
// Main thread (scripts run there).

#include "engine/core/engine/VyEngineModule.h"

class VyScriptRuntime;

// Installs the handlers above into a runtime's main table (all three families).
void installObjectBuiltins(VyScriptRuntime &runtime);
void installParticleBuiltins(VyScriptRuntime &runtime);
void installEffectBuiltins(VyScriptRuntime &runtime);
void installSpineBuiltins(VyScriptRuntime &runtime);

class VyObjectBuiltinsModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "object built-ins"; }
    // Installs the handlers into the script module's runtime (listed after the script module).
    void start(VyEngine &engine) override;
};
