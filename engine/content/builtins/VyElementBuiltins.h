#pragma once
// The element state built-ins (VyElementBuiltinsModule installs them). Each handler follows the
// built-in conventions: a parameter of the wrong type makes it do nothing, and every element read
// as a parameter is marked for the save. Those marked "group" also take a group as parameter 0 and
// then act on every member.
//
//   show e (group)          visible, and "alpha" the number 1
//   hide e (group)          not visible
//   move e x y (group)      pending position (absent numbers 0)
//   set_z e z               pending z (0)
//   rgba e r g b a (group)  pending colour: a channel given as a number other than -1 is
//                           number / 255; an absent one or -1 keeps the current r, g, b or a
//   rotate e angle (group)  pending angle in degrees (0)
//   blend e factor (group)  opacity factor (1)
//   set_image e source      e shows the source's renderable; its own first one is kept aside
//   show / hide e           also enable and focus, or disable and unfocus, e's text box
//   set_input_text e v...   e's text box (enabled, focused) and the script variable
//                           "#<name of e>" := the join of the values
//   clear_focus e           e's text box loses the keyboard focus
//   set_font e n            e's font := n (font 1 when the engine has no face n), the use of
//                           the old font given back and one of the new taken
//   set_tooltip e key       tooltip key := the text, or the empty text
//   set_parent e p          parent := p, or none when p is no element; nothing else moves
//   link_element e p        parent := p, with e's local values made so that it stays in place
//   unlink_element e        no parent, e's local values made from its world values
//   force_inherit_z e       e's z is relative to its parent's
//   clone_element e name    a copy of e in the script's scene (name cut to 255 bytes)
//   group_add e g           appends e (once); "crop_"/"mask_" groups give every member the
//                           scene's element of the group's name as crop or mask element
//   group_remove e g        removes e, clearing its crop or mask element
//   get_picked_element v    v := the element the player holds on the pointer, or empty
//   set_sprite_animation e n
//                           selects the animation of e's animated image by index or by name
//
// The animation family (VyElementAnimationBuiltins.cpp):
//
//   animate e from to speed { }     the frame animation from -100 x from to -100 x to ticks
//   animate_fx ...                  (to: from, speed 1 by default), then the block; a group with
//                                   neither to nor speed plays its own frame range
//   after_animate e { }             the block after the element's animation ends or loops
//   fadein e seconds { }, fadeout   a fade over round(seconds x 100) ticks, then the block;
//   fadein_fx, fadeout_fx           without an element or group the block runs at once
//   beizer_animate e [x,y,...] s { } moves e along the Bezier curve of the points in s seconds
//   beizer_animate_fx ...           (at most an hour), then the block
//   event !signal e seconds         the signal fires whenever e's frame position reaches
//                                   round(seconds x 100) ticks; no or a negative time removes it
//
// The plain forms count as pending work; the _fx forms do not.
//
// Main thread (scripts run there).

class VyScriptRuntime;

// Installs the handlers above into a runtime's main table (the animation family too).
void installElementBuiltins(VyScriptRuntime &runtime);
void installElementAnimationBuiltins(VyScriptRuntime &runtime);
// check_location_tasks (VyHintBuiltins.cpp); the event handlers that feed the hint search are
// the interaction built-ins.
void installHintBuiltins(VyScriptRuntime &runtime);
// get_local_text, text_width, elements_by_name, in_element and is_collided
// (VyElementQueryBuiltins.cpp).
void installElementQueryBuiltins(VyScriptRuntime &runtime);
