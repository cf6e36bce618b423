#pragma once
// Script objects kept in XML stores (XMLDataStore), for data that outlives profiles: the bodies
// of the built-ins obj_to_store and store_to_obj (the persistence module, VyPersistModule,
// installs them).
//
// An object's properties become the store's entries: "<type>|<text form>" for plain values,
// a nested store for an object, one entry "<name>.<slot>" per filled slot of an array. The text
// form is the stored files' own: a number keeps two decimals (1.234 comes back as 1.23), and an
// inventory item is written but reads back as no change. Objects
// met again inside themselves (a cycle) are not written again. Reading creates objects, arrays
// and values from the object's script context; an array is read up to slot 299, and nesting
// deeper than kMaxDepth is not read.
//
// Main thread; the store and the object's context are used by one thread at a time.

class VyScriptObject;
class VyScriptRuntime;
class XMLDataStore;

namespace VyObjectStore {

constexpr int kMaxArraySlots = 300;
constexpr int kMaxDepth = 32;

// Writes the object into "<folder>/<store>_store.xml" (the store built-ins pass the scene's
// folder or the per-user state folder);
// sets "is_saved" to 1 when the file was written, and "save_revision" one up when asked. True
// when written.
bool saveToStore(VyScriptObject &object, const char *store, const char *folder, bool advanceRevision);
// Reads the store into the object; a missing or unreadable store is written anew, empty. Sets
// "is_loaded"; an old store without a save version calls the object's "deprecated_save". True
// when read.
bool loadFromStore(VyScriptObject &object, const char *store, const char *folder);

void installBuiltins(VyScriptRuntime &runtime);

}  // namespace VyObjectStore
