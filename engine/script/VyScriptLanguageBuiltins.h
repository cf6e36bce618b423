#pragma once
// The built-ins of the language itself, which need nothing of the content beyond the script
// interface: control flow, numbers and variables, texts, type and geometry predicates, timers
// and signals, script-object dumps. Each family lives in its own file and installs its handlers
// into a runtime's main table; the runtime installs them all when it is made.
//
// Handlers run on the thread that runs the content's scripts.

#include <cstddef>

class VyScriptRuntime;
class VySceneScript;
struct VyScriptCommand;
struct ZValue;

void installControlBuiltins(VyScriptRuntime &runtime);       // VyScriptControlBuiltins.cpp
void installNumberBuiltins(VyScriptRuntime &runtime);        // VyScriptNumberBuiltins.cpp
void installTextBuiltins(VyScriptRuntime &runtime);          // VyScriptTextBuiltins.cpp
void installPredicateBuiltins(VyScriptRuntime &runtime);     // VyScriptPredicateBuiltins.cpp
void installTimerBuiltins(VyScriptRuntime &runtime);         // VyScriptTimerBuiltins.cpp
void installScriptObjectBuiltins(VyScriptRuntime &runtime);  // VyScriptObjectBuiltins.cpp
void installTimeBuiltins(VyScriptRuntime &runtime);          // VyScriptTimeBuiltins.cpp

inline void installLanguageBuiltins(VyScriptRuntime &runtime) {
    installControlBuiltins(runtime);
    installNumberBuiltins(runtime);
    installTextBuiltins(runtime);
    installPredicateBuiltins(runtime);
    installTimerBuiltins(runtime);
    installScriptObjectBuiltins(runtime);
    installTimeBuiltins(runtime);
}

// The comparison of every conditional built-in: a number rule when either side is a number, a
// text rule (equality only) when either is a text, else identity of the referenced objects.
// Null values count as absent; a null operator gives false.
bool compareScriptValues(const ZValue *a, const char *op, const ZValue *b);

// The comparison of parameters ia, iop and ib of a command.
bool compareParams(VySceneScript &script, VyScriptCommand &command, int ia, int iop, int ib);

// The longest length up to n at which text (longer than n bytes) can be cut without splitting
// a UTF-8 character.
size_t utf8CutLength(const char *text, size_t n);

// Joins the texts of parameters first..last into buffer (cut to fit at a whole character, always
// terminated), with a blank between them when separate; absent parameters add nothing, not even
// the blank.
void joinScriptParams(VySceneScript &script, VyScriptCommand &command, int first, int last, bool separate, char *buffer,
                      size_t capacity);

// The number at the start of a text as text_to_number reads it, independent of the locale.
float scriptLeadingNumber(const char *text);
