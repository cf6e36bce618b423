#pragma once
// What the shooting mini-games (the ball chain and the bubble shooter) share: showing a ball kind
// on one of the gun's places, script events that take numbers, the random draws that decide a
// play, the drawer of a game's balls in place of the render element's picture, and figures made
// from template elements.
//
// Everything here observes the scene and its elements; the render element's drawer is owned by
// the game that hangs it. Main thread only.

#include "engine/content/element/VyElementDrawer.h"
#include "engine/figure/VyFigure.h"
#include "engine/script/VyScriptRecords.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class VyScene;
class ZSceneElement;
struct ZValue;

// A '#' setting of a shooting game's scene: where its variable's cell goes, and the number the
// variable is given when the scene's script left it unset (none: the cell as it stands).
struct VyShooterSetting {
    ZValue **cell;
    const char *name;
    std::optional<float> fallback = std::nullopt;
};
// What counts as unset: no value at all, or also the number 0 (a script that clears a setting
// asks for its default).
enum class VyUnsetSetting { None, NoneOrZero };
// Finds (or makes) each setting's variable in the scene, gives the unset ones their defaults and
// stores the cells.
void readShooterSettings(VyScene &scene, VyUnsetSetting unset, std::initializer_list<VyShooterSetting> settings);

// Shows the picture of a kind element on a place element: the place keeps its own picture aside
// the first time, the kind's picture is acquired when "#runtime_loading" is the number 1 (its
// resources are otherwise loaded with the scene), and the place remembers the kind it shows.
void showKind(VyScene &scene, ZSceneElement &place, ZSceneElement *kind);

// The element a value cell holds, or null.
ZSceneElement *elementIn(const ZValue *cell);

// The number of an element's custom property (created with 0 when the element lacks it).
float customNumber(ZSceneElement *element, const char *name);

// Binds a native handler to the function of that name of the scene's script.
void bindNative(VyScene &scene, const char *name, VyScriptFunction::NativeHandler handler);

// Calls the function of that name of the scene's script when a script declared it, with the
// numbers in its formal parameters as far as it names them. False when nothing was called.
bool raiseEvent(VyScene &scene, const char *functionName, std::initializer_list<float> arguments);

// A random integer from 0 to n - 1 drawn from the engine's seeded generator (0 when n < 1).
int randomBelow(int n);

// The direction from (0, 0) to (dx, dy) in degrees, 0 pointing down the screen and 90 right.
float directionDegrees(float dx, float dy);

// A figure mirroring an element (null: an empty node) of the scene.
std::unique_ptr<VyFigure> makeFigure(VyScene &scene, ZSceneElement *element);
// Makes a figure of element at the parent's position and hangs it under the parent (the parent
// owns it); the child, or null without an element.
VyFigure *addFigureChild(VyFigure &parent, ZSceneElement *element);

// The drawer of a shooting game's render element: the game's balls (drawing, with the element's
// drawn alpha) in place of the picture of the scene's element of that name, which keeps its size
// and place in the drawing order. Null when the element or its picture is missing, or when the
// element carries another extension.
std::unique_ptr<VyElementDrawer> drawInPlaceOf(VyScene &scene, const char *elementName,
                                               std::function<void(float alpha)> drawing);
