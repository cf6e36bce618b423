#pragma once
// The event handlers of tasks and actions (on_look, on_pick, on_use, on_click, on_goto, on_move,
// on_hover, on_slide ...), the HUD message built-ins msg and msg_top, and the item built-ins use
// and untake.
//
// An event handler runs every tick inside its task's block, with the task as the content's
// current task and the task's element as "its" element. What it does depends on the content's
// mode: in the scan pass of the input step it marks its element as interactive (and sets the
// pointer shape over it); in the hint pass it offers the element to the hint search; otherwise
// (run mode) it runs its block when the input step chose its element as this tick's target.
// "Firing" a handler puts its task into the interacting state while the block runs, and the task
// then completes (a task) or is enabled again (an action).
//
// Main thread (scripts run there).

class VyScriptRuntime;

// Installs the handlers into a runtime's main table (VyInteractionBuiltins.cpp, VySlideHandler.cpp).
void installInteractionBuiltins(VyScriptRuntime &runtime);
void installSlideHandler(VyScriptRuntime &runtime);
// use and untake (VyInventoryUse.cpp).
void installUseBuiltins(VyScriptRuntime &runtime);
