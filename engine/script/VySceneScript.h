#pragma once
// The script context of one scene: everything the scene's scripts compile into and create at run
// time (the top-level block, the named variables, functions, tasks, signals and script objects)
// and the pools all of these come from. The scene owns its context; nothing in it is freed before
// the context goes. The root scene's context ("game") holds the global names.
//
// Names: every operation interns the text it is given and compares pointers. A word's sigil
// decides where it lives: '#' and '$' in this context, '%' in the local scope of the content's
// current block, "##", "#$", "#@" and "#^" in the root context (the linker chooses the context).
// A variable named name_NN (two digits) is also slot NN of the array of the variable "name".
//
// VySceneScript.cpp: construction, find-or-create, dereference, error report;
// VyScriptCompiler.cpp: the parser; VyScriptLinker.cpp: word resolution and the link pass.
//
// Threads: a context is filled and used by the thread that loads its content, then only by the
// main thread. Interning and the runtime's shared pools are locked; nothing here is.

#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptNameList.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZValue.h"

class VyScene;
class VyScriptContent;
class VyScriptRuntime;
class VySound;

class VySceneScript {
public:
    static constexpr int kMaxReport = 1023;          // a report is cut to this many characters
    static constexpr int kMaxFormattedMessage = 99;  // a message with a name is cut to this
    static constexpr int kMaxPath = 259;
    static constexpr int kMaxBaseName = 63;  // of a name_NN alias
    // An array index above this is a script error, not an allocation.
    static constexpr int kMaxArrayIndex = 99999;
    // Deeper block nesting and include chains are reported and skipped, so that no text can
    // exhaust the stack.
    static constexpr int kMaxBlockDepth = 100;
    static constexpr int kMaxIncludeDepth = 16;

    // Binds "#scene" to sceneValue and makes the functions "on_escape" and "on_dummy_click".
    // Single value cells come from the scene's value pool. The context joins the content's list
    // of contexts; its destructor leaves it and makes the others forget it.
    VySceneScript(VyScriptContent &content, VyScene *scene, ZProducer<ZValue> &valuePool);
    VySceneScript(const VySceneScript &) = delete;
    VySceneScript &operator=(const VySceneScript &) = delete;
    ~VySceneScript();

    VyScriptContent &content() const { return m_content; }
    VyScriptRuntime &runtime() const;
    VyScene *scene() const { return m_scene; }

    // ---- find-or-create (names are interned here) ----

    // The variable of that name: '%' names in the local scope of the content's current block (null
    // when there is none), others in this context. boundValue, when given, becomes the value cell
    // of a new variable. name_NN binds slot NN of the array of "name" at every lookup.
    VyScriptVariable *variable(const char *name, ZValue *boundValue = nullptr);
    // The variables of count names (found[i] for names[i], each as variable gives it without a
    // bound value), found or made in the order of the names. The names are looked up together:
    // this context's index is made ready for all of them first, and each name is interned and its
    // slot fetched a few names ahead of its lookup (a scene binding one variable per element).
    void variablesNamed(const char *const *names, VyScriptVariable **found, int count);
    // The same in a given scope (the local scope of a block).
    VyScriptVariable *variableIn(VyScriptScope &scope, const char *name, ZValue *boundValue = nullptr);
    VyScriptFunction *function(const char *name);
    VyScriptTask *task(const char *name);
    VyScriptSignal *signal(const char *name);
    // An empty name makes a fresh object named "o_" and 8 random characters.
    VyScriptObject *object(const char *name);

    // ---- values ----

    // The cell a parameter cell or expression denotes, for reading or for writing (null when there
    // is none or it cannot be assigned). Writing makes array slots, arrays, custom properties and
    // object members as needed; reading creates nothing except the missing function, task, signal
    // or variable that a scene::name expression names.
    ZValue *deref(ZValue &value, bool write);
    // deref of x[i] and x[i,j], for the callers that know the cell is one.
    ZValue *derefIndexing(const ZValueIndexing &indexing, bool write);

    // Whether a value cell lives in this context's own pools (parameters and the expression
    // records), so that it goes with the context.
    bool ownsCell(const ZValue *cell) const;

    // Whether an address lies in anything this context's pools hold (records, compiled code,
    // expression records, arrays): what goes with the context. Value cells of the scene's pool
    // are not among them; they outlive the context.
    bool ownsRecord(const void *address) const;
    // Whether a closure would reach this context when it runs: made by it, or its task, signal,
    // command or blocks come from its pools.
    bool reachedBy(const VyScriptClosure &closure) const;

    // Cells and arrays of this context's pools (zeroed); null when memory runs out.
    ZValue *newValues(int n = 1);
    ZScriptArray *newArray();

    // ---- compiling (VyScriptCompiler.cpp) ----

    // Compiles every script of the scene into the top-level block: common_pre, the common
    // scripts of the scene's kinds, the scene's own script, common_post. Missing files are skipped.
    void loadSceneScripts();
    // Compiles a data file into a block under a source name; a missing file does nothing.
    void compileFile(const char *path, VyScriptBlock &block, const char *sourceName);
    // Compiles a text into a block. With atFront the text's statements go to the front of the
    // block (in reverse order among themselves).
    void compileText(const char *text, VyScriptBlock &block, const char *sourceName, bool atFront);

    // ---- linking (VyScriptLinker.cpp) ----

    // The link pass: the active, main and root scene values are set for it, the top-level block
    // is linked and declared (VyScriptBlock::declare), and the values are cleared again.
    void link();
    // Resolves one word for a signature letter, postfix forms (x.name, scene::name, x[i]) first.
    void parseValue(char letter, const char *word, ZValue &out);
    // Resolves a word without postfix forms.
    void resolveLiteral(char letter, const char *word, ZValue &out);

    // A file name from a script stays in the game folder: no ".." component ('/' or '\\').
    static bool isSafeFileName(const char *name);

    // A new sub-task of a task for an element: empty name, the task's task flag and state.
    VyScriptTask *newSubTask(VyScriptTask &task, ZSceneElement *element);
    // ---- passes (VyScriptPasses.cpp, VyScriptClosure.cpp) ----

    // The init pass: the link scenes are set as for linking, every init block runs once.
    void runInit();
    // The five per-tick passes, each run by the content over its ticked contexts in turn.
    void tickTimedClosures();
    void tickSignals();
    void tickWaitingClosures();
    void tickCommands();
    void endTick();
    // Runs every pending timed closure now, the nearest first; the scene's leave calls it.
    void flushTimedClosures();
    // Drops every closure of this context that was made by the other context (which is going) or
    // refers to one of its tasks or signals, and clears the content's current task when it is one of those.
    void forgetContext(VySceneScript &other);

    // ---- script sounds (VyScriptSounds.cpp) ----

    // Sounds load at run time: the game description asks for it, or the scene's
    // "#runtime_loading" holds the number 1 (the variable is made when missing).
    bool runtimeSoundLoading();
    // Acquires a sound for the scene's scripts and lists it. At run time a sound acquired once and
    // still in use is not acquired (nor listed) again.
    void acquireSound(VySound *sound);
    // Gives back one listed acquisition (the sound unloads at its last use); a sound not listed
    // is left alone.
    void releaseSound(VySound *sound);
    // Gives back every listed acquisition, in list order, and empties the list (the scene does
    // it when it unloads its resources; the context when it goes).
    void releaseSounds();
    // One entry per acquisition made through acquireSound; a sound may stand in it more than once.
    ZArray<VySound *, 0> sounds;

    // ---- errors ----

    // The one error report of the script language: "Error in script <source>, line <n>: text"
    // (source "<console>" when null) for a line of 1 or more, else "Error: text"; cut at 1023
    // characters; handed to the engine's error report; sets the content's script-error flag.
    void reportError(const char *text, const char *sourceName, int line);
    // A message with one or two names, formatted into at most 99 characters first.
    void reportErrorf(const char *format, const char *a, const char *b = nullptr);

    // ---- data ----

    ZValue sceneValue;  // {scene, Scene}; the value of "#scene"
    VyScriptCommand *currentCommand = nullptr;
    VyScriptBlock topBlock;
    // Indexed by name: a scene binds a variable per element, and scripts may make many records.
    VyScriptNameList<VyScriptVariable *> variables;
    VyScriptNameList<VyScriptFunction *> functions;
    VyScriptNameList<VyScriptTask *> tasks;
    VyScriptNameList<VyScriptSignal *> signals;
    VyScriptNameList<VyScriptObject *> objects;
    VyScriptFunction *escapeFunction = nullptr;      // "on_escape"
    VyScriptFunction *dummyClickFunction = nullptr;  // "on_dummy_click"
    ZArray<char *, 0> includeFolders;                // interned folders of the files being compiled
    VyScriptClosureList timedClosures;               // owned: `after`, `after_fx`, ended animations
    VyScriptClosureList waitingClosures;             // owned: `wait`

    // Pools. Parameter cells are handed out in runs, one run per command.
    ZProducer<VyScriptObject> objectPool;
    ZProducer<VyScriptCommand> commandPool;
    ZProducer<VyScriptParameter> parameterPool;
    ZProducer<VyScriptBlock> blockPool;
    ZProducer<VyScriptScope> scopePool;
    ZProducer<VyScriptVariable> variablePool;
    ZProducer<VyScriptFunction> functionPool;
    ZProducer<VyScriptTask> taskPool;
    ZProducer<VyScriptSignal> signalPool;
    ZProducer<ZValueIndexing> indexingPool;
    ZProducer<ZValueProperty> propertyPool;
    ZProducer<ZValueSceneObject> sceneObjectPool;
    ZProducer<ZScriptArray> arrayPool;

private:
    struct ParseState;
    bool parseBlock(ParseState &state, VyScriptBlock &block, bool nested, bool atFront, int depth);
    bool parseStatement(ParseState &state, VyScriptBlock &block, const char *word, bool nested, bool atFront, int depth,
                        bool &blockEnded);
    bool skipBlock(ParseState &state);
    void runInclude(ParseState &state, VyScriptBlock &block, const char *word);
    void resolveVariable(const char *word, ZValue &out);
    VySceneScript *contextFor(const char *&name, char rootSigil);
    void setLinkScenes(VyScene *active, VyScene *main, VyScene *root);
    // The link scenes of this scene: itself, its main scene and the root above that.
    void setOwnLinkScenes();

    // The scope an interned variable name lives in: '%' names the current block's local scope
    // (null when there is none), others this context's.
    VyScriptScope *scopeOf(const char *interned);
    VyScriptVariable *findOrCreate(VyScriptScope &list, const char *interned, ZValue *boundValue, int depth);
    ZValue *derefProperty(const ZValueProperty &property, bool write);
    ZValue *derefSceneObject(const ZValueSceneObject &sceneObject);
    bool indexOf(const ZValue &value, int &index);

    VyScriptContent &m_content;
    VyScene *m_scene;
    ZProducer<ZValue> &m_values;
    // Interned paths of the files being compiled, innermost last: an include of one of them is
    // refused instead of followed forever.
    ZArray<const char *, 0> m_openFiles;
};
