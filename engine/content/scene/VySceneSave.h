#pragma once
// A scene's state in a save, and the pending work a save finishes first (VyScene::serialize,
// VyScene::completePendingActions).
//
// The scene block, one marker byte before each record:
//   'S' full name          (written here, read by the content, which then picks the scene)
//   'E' name, element      a changed element; 'R' name, value: one of its custom properties
//   'V' name, value        a saved script variable
//   'T' name, task         a script task; 'P' name, value: one of its custom properties
//   'A' name, countdown, fired   a signal that is counting down or has fired
//   'G' name, count, names a changed group and its members
//   'X'                    the end of the scene
//
// Made by the scene for one call and gone after it; the scene is observed, and changed through
// what it hands out (its elements, groups and script context). Threads: as the scene (main thread).

#include <cstdint>

class VyScene;
class VyScriptSaveArchive;

class VySceneSave {
public:
    explicit VySceneSave(VyScene &scene) : m_scene(scene) {}
    VySceneSave(const VySceneSave &) = delete;
    VySceneSave &operator=(const VySceneSave &) = delete;

    // Writes the scene block, or reads it back (after the content read 'S' and the name), then
    // the kind's own record; an archive that neither writes nor resolves does nothing and
    // answers true.
    bool serialize(VyScriptSaveArchive &archive);
    // Runs pending work of the scene at once, the nearest first (see VyScene::completePendingActions);
    // the number that ran.
    int completePendingActions(int maxRounds);

private:
    // The scene's own records up to and including its 'X', in one direction each.
    bool writeRecords(VyScriptSaveArchive &archive);
    bool readRecords(VyScriptSaveArchive &archive);

    VyScene &m_scene;
};
