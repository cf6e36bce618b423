#pragma once
// The blocks every small record of one scene lives in (key times and values, points, elements,
// pictures, tracks, hotspots, groups, value cells), freed with the scene and never singly, and
// the elements made as copies (cloneElement, the ghost effect's copies), owned one by one.
//
// The elements take their draw records from the draw-record pool the scene's host hands down
// (none: each element keeps its own). Owned by value by its scene (VyScene::pools); whoever
// builds into the scene takes its records here. Main thread (and the content loader thread while
// the scene is built).

#include "engine/content/element/ZSceneElement.h"
#include "engine/content/element/ZSceneElementProducer.h"
#include "engine/content/element/ZSceneElementProperty.h"
#include "engine/content/scene/ZSceneGroup.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/content/scenefiles/ZScenePoint.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZValue.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyCustomImage.h"
#include "engine/objects/VyDrawableImage.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VySceneImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyDrawCellsPool;

class VyScenePools {
public:
    explicit VyScenePools(VyDrawCellsPool *drawCells) : m_element(drawCells) {}
    VyScenePools(const VyScenePools &) = delete;
    VyScenePools &operator=(const VyScenePools &) = delete;

    // ---- the blocks ----
    ZProducer<int32_t> &keyTime() { return m_keyTime; }
    ZProducer<float> &keyValue() { return m_keyValue; }
    ZProducer<ZScenePoint> &point() { return m_point; }
    ZSceneElementProducer &element() { return m_element; }
    ZProducer<VySceneImage> &image() { return m_image; }
    ZProducer<VyAnimatedImage> &animatedImage() { return m_animatedImage; }
    ZProducer<VyDrawableImage> &drawableImage() { return m_drawableImage; }  // canvases made by draw_init
    ZProducer<VyCustomImage> &customImage() { return m_customImage; }        // pictures made by render
    ZProducer<ZSceneElementProperty> &track() { return m_track; }
    ZProducer<ZSceneElementHotspot> &hotspot() { return m_hotspot; }
    ZProducer<ZSceneGroup> &group() { return m_group; }
    ZProducer<ZValue> &value() { return m_value; }

    // ---- the copies ----
    // Keeps a copy made by cloneElement; the element it keeps.
    ZSceneElement *keepClone(std::unique_ptr<ZSceneElement> clone);
    bool isClone(const ZSceneElement *element) const;
    // Keeps a ghost copy with the picture it shows (null when its source's kind cannot be copied).
    void keepGhost(std::unique_ptr<ZSceneElement> ghost, std::unique_ptr<VyRenderable> picture);
    bool isGhost(const ZSceneElement *element) const;
    // Frees a ghost copy with its picture (nothing for an element that is none).
    void freeGhost(const ZSceneElement *ghost);
    // Frees every copy (the scene's end: before its script context and its blocks go).
    void freeCopies();

private:
    ZProducer<int32_t> m_keyTime;
    ZProducer<float> m_keyValue;
    ZProducer<ZScenePoint> m_point;
    ZSceneElementProducer m_element;
    ZProducer<VySceneImage> m_image;
    ZProducer<VyAnimatedImage> m_animatedImage;
    ZProducer<VyDrawableImage> m_drawableImage;
    ZProducer<VyCustomImage> m_customImage;
    ZProducer<ZSceneElementProperty> m_track;
    ZProducer<ZSceneElementHotspot> m_hotspot;
    ZProducer<ZSceneGroup> m_group;
    ZProducer<ZValue> m_value;

    std::vector<std::unique_ptr<ZSceneElement>> m_clones;
    struct Ghost {
        std::unique_ptr<ZSceneElement> element;
        std::unique_ptr<VyRenderable> picture;
    };
    std::vector<Ghost> m_ghosts;
};
