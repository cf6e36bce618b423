#pragma once
// The system set-up of a content's root scene: the variables the engine writes for the scripts
// ("##content_name", "##platform", "##version", "##widescreen", ...), the localised texts
// ("##txt_<key>" and "##<key>"), the option variables that share the game's option cells, the
// root's handlers the content keeps, the journal layer's objective elements, and the natives
// bound to script functions: the root's engine functions ("save_profile", "select_profile", ...) and the hint functions of the HUD and journal layers.
//
// Owned by its content (VyContent::system), which sets it up once its scenes are built, sets the
// localised texts at the end of the load and hands the options over at the swap (adoptOptions).
// It binds the cells of the root that the scene stack, the pointer and the saves read (the saves'
// through its Context). Set up on the thread that builds the content (the engine's loader thread
// for a content switch: the option cells are then the set-up's own until the swap); afterwards
// main thread only.

#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngineHost.h"

#include <vector>

class VyContentPointer;
class VySceneStack;
class VySceneScript;
class VyScriptFunction;
struct VyScriptVariable;
class ZSceneElement;

class VyContentSystem {
public:
    // The journal layer's objective elements 00-09, found at the set-up (null where missing).
    static constexpr int kObjectiveCount = 10;
    struct JournalObjective {
        ZSceneElement *title = nullptr;           // "objective_title_NN"
        ZSceneElement *text = nullptr;            // "objective_text_NN"
        ZSceneElement *completedTitle = nullptr;  // "completed_title_NN"
    };
    // The root's handlers the content keeps: "on_invalid_use", told of a use nothing took,
    // "on_generic_dummy_use", which item uses fall back to, and "on_generic_right_click". A scene
    // replay that rebuilt the scripts mends them in place.
    struct RootFunctions {
        VyScriptFunction *invalidUse = nullptr;
        VyScriptFunction *genericDummyUse = nullptr;
        VyScriptFunction *genericRightClick = nullptr;
    };
    // An engine function that reaches the game's options or window ("save_settings", ...).
    using OptionCall = void (*)(VySceneScript &script, int argument);

    // What the set-up asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // The content's name (null: none), for "##content_name".
        virtual const char *contentName() const = 0;
        // The root's "##profile_index" cell goes to the saves.
        virtual void bindProfileIndexCell(ZValue *cell) = 0;
    };

    // The set-up of the stack's root scene: it reads the engine's host (the game's description and
    // options; none: no options, the version empty) and locale there, and binds the pointer's
    // position cells and loads its cursors.
    VyContentSystem(VySceneStack &stack, VyContentPointer &pointer, Context &context)
        : m_stack(stack), m_pointer(pointer), m_context(context) {}
    VyContentSystem(const VyContentSystem &) = delete;
    VyContentSystem &operator=(const VyContentSystem &) = delete;

    // The root-scene bindings the engine reads and writes, the root's handlers, the objectives and
    // the natives; nothing without a root scene.
    void setUp();
    // "##txt_<key>" (the key) and "##<key>" (its text) for every localised text, not saved.
    void setLocalisationVariables();
    // The option values the scripts set while the content was built on the loader thread go to
    // the game, the option variables share its cells from now on, and the engine functions kept
    // for the swap run.
    void adoptOptions();
    // An engine function called while the content is built on the loader thread is kept for the
    // swap: true when it was.
    bool deferOptionCall(OptionCall call);

    // Objective 0..kObjectiveCount-1 (an index outside gives an empty one).
    const JournalObjective &journalObjective(int index) const;
    RootFunctions &rootFunctions() { return m_rootFunctions; }

private:
    void setSystemVariable(const char *name, const ZValue &value);
    // The option variables ("##music_volume", ...) share the game's option cells; on the loader
    // thread they get cells of the set-up's own until adoptOptions.
    void bindOptionVariables();
    // A root variable (made when new) that saves leave out; null without a root scene.
    VyScriptVariable *unsavedRootVariable(const char *name);
    void findJournalObjectives();
    // The natives of the hint functions on the HUD and journal layers.
    void bindHintFunctions();
    // The engine functions on the root scene.
    void bindEngineFunctions();

    VySceneStack &m_stack;
    VyContentPointer &m_pointer;
    Context &m_context;

    // The options while the content is built on the loader thread (bindOptionVariables), until
    // adoptOptions: each option when the load began and the variable's cell meanwhile, and the
    // engine functions kept for the swap, in the order called.
    struct DeferredOption {
        ZValue atLoadStart;
        ZValue value;
    };
    struct DeferredOptions {
        bool active = false;
        DeferredOption options[VyEngineHost::kOptionCount];
        std::vector<OptionCall> calls;
    };
    DeferredOptions m_deferred;

    JournalObjective m_journalObjectives[kObjectiveCount];
    RootFunctions m_rootFunctions;
};
