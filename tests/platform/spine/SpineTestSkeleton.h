#pragma once
// A small skeleton for the kit's tests, written here: an atlas of one 128 x 64 page (the file says
// 64 x 64; the texture hook gives the real size) with a plain, a rotated and a trimmed region, and
// a skeleton of four bones, three slots (region, mesh, skinned mesh), two skins, one event and
// animations for every timeline kind.
//
// Setup pose, y up: root at (0, 0); "arm" at (10, 0) turned 90 degrees; "hand" 20 along the arm, so at
// (10, 20); "free" 5 along the arm at (10, 5), keeping its own rotation (0) and scale (2, 1).

#include "platform/spine/SpAnimationState.h"
#include "platform/spine/SpAtlas.h"
#include "platform/spine/SpSkeleton.h"
#include "platform/spine/SpSkeletonJson.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

inline const char *kTestAtlas = R"(
sheet.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
box
  rotate: false
  xy: 0, 0
  size: 20, 10
  orig: 20, 10
  offset: 0, 0
  index: -1
box_red
  rotate: true
  xy: 20, 0
  size: 20, 10
  orig: 20, 10
  offset: 0, 0
  index: -1
small
  rotate: false
  xy: 0, 48
  size: 10, 4
  orig: 20, 10
  offset: 5, 3
  index: -1
quad
  rotate: false
  xy: 32, 32
  size: 16, 16
  split: 1, 1, 1, 1
  pad: 0, 0, 0, 0
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

inline const char *kTestSkeleton = R"({
"skeleton": {"spine": "2.1.27", "width": 40, "height": 40},
"bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "length": 20, "x": 10, "rotation": 90},
  {"name": "hand", "parent": "arm", "x": 20},
  {"name": "free", "parent": "arm", "x": 5, "scaleX": 2, "inheritRotation": false, "inheritScale": false}
],
"slots": [
  {"name": "body", "bone": "root", "attachment": "box"},
  {"name": "arm", "bone": "arm", "color": "ff800040", "attachment": "quad"},
  {"name": "hand", "bone": "hand", "attachment": "web", "blend": "additive"}
],
"skins": {
  "default": {
    "body": {
      "box": {"width": 20, "height": 10},
      "trimmed": {"path": "small", "width": 20, "height": 10}
    },
    "arm": {
      "quad": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
               "vertices": [0, 0, 10, 0, 10, 10, 0, 10], "hull": 4}
    },
    "hand": {
      "web": {"type": "skinnedmesh", "path": "quad", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
              "vertices": [1, 2, 0, 0, 1, 2, 1, 0, 0, 0.5, 2, 0, 0, 0.5, 1, 0, 3, 4, 1]}
    }
  },
  "red": {
    "body": {"box": {"path": "box_red", "width": 20, "height": 10, "color": "ff0000ff"}}
  }
},
"events": {"step": {"int": 1, "float": 0.5, "string": "hi"}},
"animations": {
  "wave": {
    "bones": {
      "arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
      "root": {"translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 10, "y": 0}]}
    },
    "events": [{"time": 0.5, "name": "step"}, {"time": 1, "name": "step", "float": 2}]
  },
  "hold": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}, {"time": 2, "angle": 90}]}}},
  "rest": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}}},
  "grow": {"bones": {"free": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 2}]}}},
  "blink": {
    "slots": {
      "body": {
        "attachment": [{"time": 0, "name": null}, {"time": 0.5, "name": "trimmed"}],
        "color": [{"time": 0, "color": "ff000080"}, {"time": 1, "color": "ffffffff"}]
      }
    }
  },
  "order": {"draworder": [{"time": 0, "offsets": [{"slot": "body", "offset": 2}]}, {"time": 1}]},
  "bend": {
    "ffd": {
      "default": {
        "arm": {"quad": [{"time": 0, "offset": 2, "vertices": [1, 1]}, {"time": 1}]},
        "hand": {"web": [{"time": 0, "vertices": [2, 0]}]}
      }
    }
  }
}
})";

// Serves files from memory and hands out fake page textures.
class TestHooks : public SpAtlasHooks {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> created;  // texture paths, in call order
    int disposed = 0;
    int textureWidth = 128, textureHeight = 64;

    bool readFile(const std::string &path, std::string &data) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    }
    void createTexture(SpAtlasPage &page, const std::string &path) override {
        created.push_back(path);
        page.rendererObject = &created;
        page.width = textureWidth;
        page.height = textureHeight;
    }
    void disposeTexture(SpAtlasPage &) override { ++disposed; }
};

// Atlas, data, skeleton and animation state of the test skeleton (or of other JSON text).
struct TestRig {
    explicit TestRig(const std::string &json = kTestSkeleton) {
        std::string error;
        atlas = SpAtlas::create(kTestAtlas, "anim/", &hooks, error);
        EXPECT_TRUE(atlas) << error;
        if (!atlas) return;
        SpSkeletonJson reader(*atlas);
        data = reader.readSkeletonData(json);
        EXPECT_TRUE(data) << reader.error;
        if (!data) return;
        skeleton = std::make_unique<SpSkeleton>(*data);
        stateData = std::make_unique<SpAnimationStateData>(*data);
        state = std::make_unique<SpAnimationState>(*stateData);
        skeleton->updateWorldTransform();
    }
    bool ok() const { return skeleton != nullptr; }

    // One tick the way the engine runs it: advance, pose, world transforms.
    void tick(float seconds) {
        state->update(seconds);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    SpBone &bone(const char *name) { return *skeleton->findBone(name); }

    TestHooks hooks;
    std::unique_ptr<SpAtlas> atlas;
    std::unique_ptr<SpSkeletonData> data;
    std::unique_ptr<SpSkeleton> skeleton;
    std::unique_ptr<SpAnimationStateData> stateData;
    std::unique_ptr<SpAnimationState> state;
};
