#pragma once
// A small skeletal animation for the engine-side tests, written into the game folder by the test:
// "data/spine/<name>/<name>.atlas", ".json" and the page picture (a 40 x 16 ramp: a width that is not
// a power of two, whose texture the device pads or not).
//
// Atlas: "body" is the left 16 x 16 of the page, "skin" the right 16 x 16.
// Skeleton, y up: "root" at (0, 0); "arm" at (8, 0); "tip" 10 along the arm. Draw order: "body"
// (a 16 x 16 region centred on the root), "cloth" (an 8 x 8 mesh on the arm, its lower left corner at
// the arm's origin, tinted ff8080), "tipslot" (on the tip, nothing shown). Skins: "default", and
// "alt", which shows "skin" as the body. Animations: "idle" turns the arm from 0 to 90 degrees in a
// second and fires "step" (float 2) at 0.5; "move" slides the arm 10 along x in a second; "still"
// holds the arm at its setup angle for a second.

#include <string>

#include "tests/engine/objects/ObjectsTestSupport.h"
#include "tests/support/GameFolder.h"

namespace spine_test {

inline const char *const kAtlas = R"(
hero.png
size: 40,16
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
skin
  rotate: false
  xy: 16, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

inline const char *const kSkeleton = R"({
"skeleton": {"spine": "2.1.27"},
"bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "x": 8, "length": 10},
  {"name": "tip", "parent": "arm", "x": 10}
],
"slots": [
  {"name": "body", "bone": "root", "attachment": "body"},
  {"name": "cloth", "bone": "arm", "color": "ff8080ff", "attachment": "cloth"},
  {"name": "tipslot", "bone": "tip"}
],
"skins": {
  "default": {
    "body": {"body": {"width": 16, "height": 16}},
    "cloth": {"cloth": {"type": "mesh", "path": "skin", "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                        "triangles": [0, 1, 2, 2, 3, 0], "vertices": [0, 0, 8, 0, 8, 8, 0, 8], "hull": 4}}
  },
  "alt": {"body": {"body": {"path": "skin", "width": 16, "height": 16}}}
},
"events": {"step": {}},
"animations": {
  "idle": {
    "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
    "events": [{"time": 0.5, "name": "step", "float": 2}]
  },
  "move": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 0}]}}},
  "still": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}}
}
})";

inline objects_test::Picture pagePicture() { return objects_test::ramp(40, 16); }

// Writes the animation's files under data/spine/<name>/; atlasName replaces "<name>.atlas" (the
// half-resolution form), an empty json leaves the skeleton file out.
inline void writeAnimation(const std::string &name, const std::string &json = kSkeleton,
                           const std::string &atlasName = "") {
    const std::string folder = "data/spine/" + name + "/";
    writeGameFile(folder + (atlasName.empty() ? name + ".atlas" : atlasName), kAtlas);
    if (!json.empty()) writeGameFile(folder + name + ".json", json);
    EXPECT_TRUE(objects_test::writePicture(folder + "hero.png", pagePicture()));
}

}  // namespace spine_test
