/*
 * Turns skeleton JSON text into a SpSkeletonData, or into null plus an error text. The text is
 * parsed into a tree, and one Reader walks it in a fixed order (bones, slots, skins, events,
 * animations), because later parts look up names in earlier ones. Small typed accessors check what
 * they hand out and supply fallbacks. A bad value throws, which abandons the whole load and frees
 * what was built so far. Lengths and positions are multiplied by the loader's scale as they are
 * read; angles and scale factors are not.
 */
#include "platform/spine/SpSkeletonJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Keeps the file's order of skins and animations ("the first skin", "the first animation").
using Json = nlohmann::ordered_json;

// Thrown inside the reader only; readSkeletonData turns it into the error text.
struct ReadError {
    std::string text;
};

// Being [[noreturn]], it lets callers go straight on after a check: code behind a failed lookup or
// in a final else branch needs no return of its own.
[[noreturn]] void fail(std::string text) { throw ReadError{std::move(text)}; }

// A member of an object, or null when missing (or when `object` is not an object).
const Json *member(const Json &object, const char *key) {
    // The pointer leads into the parsed tree and lives as long as that does. A member that is
    // present but holds JSON null comes back as a pointer to that null, so callers that treat null
    // as missing test for both.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

float toFloat(const Json &value, const char *what) {
    if (!value.is_number()) fail(std::string("Invalid number for ") + what);
    double d = value.get<double>();
    // The limit keeps the cast to float in range (float ends near 3.4e38) and leaves room for the
    // later multiplication by the scale.
    if (!std::isfinite(d) || std::fabs(d) > 1e30) fail(std::string("Invalid number for ") + what);
    return float(d);
}

float number(const Json &object, const char *key, float fallback) {
    const Json *value = member(object, key);
    return value && !value->is_null() ? toFloat(*value, key) : fallback;
}

// An integral number in [low, high).
int toInt(const Json &value, int low, int high, const char *what) {
    if (!value.is_number()) fail(std::string("Invalid number for ") + what);
    double d = value.get<double>();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. The test is written as a negation so that NaN fails it too. 3.0 passes as 3,
    // while 3.5 is refused.
    if (!(d >= low && d < high) || d != std::floor(d)) fail(std::string("Value out of range for ") + what);
    return int(d);
}

// A number member cut to an int (kept within the int range).
int wholeNumber(const Json &object, const char *key, int fallback) {
    const Json *value = member(object, key);
    if (!value || value->is_null()) return fallback;
    // The cast drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. The clamp comes
    // first so that the cast cannot overflow.
    return int(std::clamp(toFloat(*value, key), -2.0e9f, 2.0e9f));
}

bool boolean(const Json &object, const char *key, bool fallback) {
    const Json *value = member(object, key);
    if (!value || value->is_null()) return fallback;
    if (!value->is_boolean()) fail(std::string("Invalid value for ") + key);
    return value->get<bool>();
}

// A text member; `fallback` when missing or null.
std::string text(const Json &object, const char *key, const std::string &fallback = std::string()) {
    const Json *value = member(object, key);
    if (!value || value->is_null()) return fallback;
    if (!value->is_string()) fail(std::string("Invalid value for ") + key);
    return value->get<std::string>();
}

std::string requiredText(const Json &object, const char *key, const char *what) {
    const Json *value = member(object, key);
    // An entry that is not an object ends up here as well, since member() returns null for it;
    // readers of array entries rely on this call to reject such entries. An empty string is
    // accepted.
    if (!value || !value->is_string()) fail(std::string(what) + " without " + key);
    return value->get<std::string>();
}

const Json &arrayMember(const Json &object, const char *key) {
    // Static, so that the returned reference stays valid after the call and callers can loop over
    // a missing list as over an empty one.
    static const Json empty = Json::array();
    const Json *value = member(object, key);
    if (!value || value->is_null()) return empty;
    if (!value->is_array()) fail(std::string("Invalid value for ") + key);
    return *value;
}

const Json &objectMember(const Json &object, const char *key) {
    static const Json empty = Json::object();
    const Json *value = member(object, key);
    if (!value || value->is_null()) return empty;
    if (!value->is_object()) fail(std::string("Invalid value for ") + key);
    return *value;
}

std::vector<float> floats(const Json &array, const char *what, float factor = 1) {
    std::vector<float> out;
    out.reserve(array.size());
    for (const Json &v : array) out.push_back(toFloat(v, what) * factor);
    return out;
}

void readColor(const Json &object, const char *key, float rgba[4]) {
    const Json *value = member(object, key);
    // A missing color leaves rgba untouched, so the caller must fill in its default (white)
    // beforehand.
    if (!value || value->is_null()) return;
    if (!value->is_string()) fail("Invalid color");
    const std::string &hex = value->get_ref<const std::string &>();
    if (hex.size() != 8) fail("Invalid color: " + hex);
    for (int i = 0; i < 4; ++i) {
        int byte = 0;
        for (int k = 0; k < 2; ++k) {
            char c = hex[i * 2 + k];
            // Each pair of hex digits makes one channel, in the order r, g, b, a. In "ff800040"
            // the second pair gives 8 * 16 + 0 = 128, so the color is 1, 0.502, 0, 0.251. Both
            // letter cases are accepted.
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) fail("Invalid color: " + hex);
            byte = byte * 16 + digit;
        }
        rgba[i] = float(byte) / 255.0f;
    }
}

SpCurve readCurve(const Json &key) {
    SpCurve curve;
    const Json *value = member(key, "curve");
    // A missing curve and the name "linear" give the same result: the curve as it is
    // default-constructed.
    if (!value || value->is_null()) return curve;
    if (value->is_string()) {
        const std::string &name = value->get_ref<const std::string &>();
        if (name == "stepped") curve.type = SpCurve::Type::Stepped;
        else if (name != "linear") fail("Invalid curve: " + name);
        return curve;
    }
    if (!value->is_array() || value->size() != 4) fail("Invalid curve");
    curve.type = SpCurve::Type::Bezier;
    // Control x values outside [0, 1] would make time run backwards between the keys.
    curve.cx1 = std::clamp(toFloat((*value)[0], "curve"), 0.0f, 1.0f);
    // Only x is clamped. A y outside 0 to 1 is kept, which lets the value overshoot its keys.
    curve.cy1 = toFloat((*value)[1], "curve");
    curve.cx2 = std::clamp(toFloat((*value)[2], "curve"), 0.0f, 1.0f);
    curve.cy2 = toFloat((*value)[3], "curve");
    return curve;
}

// Reads the time and curve of every key into the timeline; `each` reads the key's values.
template <typename Each>
void readKeys(const Json &keys, SpCurveTimeline &timeline, Each each) {
    // Times, curves and the values added by `each` are parallel lists, so `each` has to append
    // exactly one key's worth per call. It runs after the time is stored, which lets it read this
    // key's time from times.back(). Keys stay in file order.
    if (!keys.is_array()) fail("Invalid timeline");
    for (const Json &key : keys) {
        if (!key.is_object()) fail("Invalid timeline key");
        timeline.times.push_back(number(key, "time", 0));
        timeline.curves.push_back(readCurve(key));
        each(key);
    }
}

// Holds the state of one load: the borrowed atlas, the scale and the data under construction, in
// which the read functions look up names already loaded. If one of them throws, the partly built
// data goes away with the Reader.
class Reader {
public:
    Reader(const SpAtlas &atlas, float scale) : mAtlas(atlas), mScale(scale) {}

    std::unique_ptr<SpSkeletonData> read(const Json &root) {
        if (!root.is_object()) fail("Skeleton file is not a JSON object");
        mData = std::make_unique<SpSkeletonData>();
        // The order matters: slots name bones, skins name slots and count bones for their weights,
        // and animations name bones, slots, events and, for deforms, skin attachments. Moving a
        // step ahead of one it depends on makes its lookups fail.
        readBones(arrayMember(root, "bones"));
        readSlots(arrayMember(root, "slots"));
        readSkins(objectMember(root, "skins"));
        readEvents(objectMember(root, "events"));
        for (const auto &[name, animation] : objectMember(root, "animations").items()) readAnimation(name, animation);
        // A member is not moved implicitly on return, and a unique_ptr cannot be copied, so the
        // move must be spelled out. mData is null afterwards.
        return std::move(mData);
    }

private:
    void readBones(const Json &bones) {
        for (const Json &map : bones) {
            auto bone = std::make_unique<SpBoneData>();
            bone->name = requiredText(map, "name", "Bone");
            bone->index = int(mData->bones.size());
            std::string parent = text(map, "parent");
            if (!parent.empty()) {
                // Only bones already added can be found, so a parent has to precede its children
                // in the file. This gives the parents-first order and rules out cycles. The
                // pointer survives growth of the vector because the vector holds unique_ptrs, not
                // the bones themselves.
                bone->parent = mData->findBone(parent);
                if (!bone->parent) fail("Parent bone not found: " + parent);
            } else if (!mData->bones.empty()) {
                // Just the first bone may lack a parent, and it must, since a parent named there
                // could not be found yet. A skeleton with bones therefore has exactly one root, at
                // index 0.
                fail("Bone without parent after the root: " + bone->name);
            }
            bone->length = number(map, "length", 0) * mScale;
            bone->x = number(map, "x", 0) * mScale;
            bone->y = number(map, "y", 0) * mScale;
            bone->rotation = number(map, "rotation", 0);
            bone->scaleX = number(map, "scaleX", 1);
            bone->scaleY = number(map, "scaleY", 1);
            bone->inheritScale = boolean(map, "inheritScale", true);
            bone->inheritRotation = boolean(map, "inheritRotation", true);
            mData->bones.push_back(std::move(bone));
        }
    }

    void readSlots(const Json &slots) {
        for (const Json &map : slots) {
            auto slot = std::make_unique<SpSlotData>();
            slot->name = requiredText(map, "name", "Slot");
            slot->index = int(mData->slots.size());
            std::string boneName = requiredText(map, "bone", "Slot");
            slot->boneData = mData->findBone(boneName);
            if (!slot->boneData) fail("Slot bone not found: " + boneName);
            float rgba[4] = {1, 1, 1, 1};
            readColor(map, "color", rgba);
            slot->r = rgba[0];
            slot->g = rgba[1];
            slot->b = rgba[2];
            slot->a = rgba[3];
            slot->attachmentName = text(map, "attachment");
            std::string blend = text(map, "blend", "normal");
            // A true "additive" flag wins over whatever "blend" names. A blend name not listed
            // here leaves the slot at Normal.
            if (blend == "additive" || boolean(map, "additive", false)) slot->blendMode = SpBlendMode::Additive;
            else if (blend == "multiply") slot->blendMode = SpBlendMode::Multiply;
            else if (blend == "screen") slot->blendMode = SpBlendMode::Screen;
            mData->slots.push_back(std::move(slot));
        }
    }

    void readSkins(const Json &skins) {
        for (const auto &[skinName, slots] : skins.items()) {
            if (!slots.is_object()) fail("Invalid skin: " + skinName);
            auto skin = std::make_unique<SpSkin>(skinName);
            for (const auto &[slotName, attachments] : slots.items()) {
                int slotIndex = mData->findSlotIndex(slotName);
                if (slotIndex < 0) fail("Skin slot not found: " + slotName);
                if (!attachments.is_object()) fail("Invalid skin slot: " + slotName);
                for (const auto &[entryName, map] : attachments.items()) {
                    auto attachment = readAttachment(entryName, map);
                    // Null means an entry that is skipped, not an error. The skin files the
                    // attachment under the entry's key, which can differ from the attachment's own
                    // name; deform timelines look it up by that key.
                    if (attachment) skin->addAttachment(slotIndex, entryName, std::move(attachment));
                }
            }
            // Taken before the move below, which empties `skin`. The object itself stays where it
            // is, so the pointer remains good while the skin is in the list.
            if (skinName == "default") mData->defaultSkin = skin.get();
            mData->skins.push_back(std::move(skin));
        }
    }

    // A region missing from the atlas fails the whole load, so the attachments built here hold a
    // non-null region.
    const SpAtlasRegion *region(const std::string &path) {
        const SpAtlasRegion *found = mAtlas.findRegion(path);
        if (!found) fail("Region not found in atlas: " + path);
        return found;
    }

    std::unique_ptr<SpAttachment> readAttachment(const std::string &entryName, const Json &map) {
        if (!map.is_object()) fail("Invalid attachment: " + entryName);
        // Names fall back in a chain: the path defaults to the name, and the name to the entry's
        // key. Entry "arm" with neither uses region "arm"; with the name "arm-left" and no path it
        // uses region "arm-left".
        std::string name = text(map, "name", entryName);
        std::string type = text(map, "type", "region");
        float rgba[4] = {1, 1, 1, 1};
        readColor(map, "color", rgba);
        std::unique_ptr<SpAttachment> result;
        if (type == "region") {
            auto region = std::make_unique<SpRegionAttachment>();
            region->x = number(map, "x", 0) * mScale;
            region->y = number(map, "y", 0) * mScale;
            region->scaleX = number(map, "scaleX", 1);
            region->scaleY = number(map, "scaleY", 1);
            region->rotation = number(map, "rotation", 0);
            // The fallback is in file units and is scaled like a value from the file: at scale 0.5
            // a missing width becomes 16.
            region->width = number(map, "width", 32) * mScale;
            region->height = number(map, "height", 32) * mScale;
            region->path = text(map, "path", name);
            region->region = this->region(region->path);
            region->update();
            result = std::move(region);
        } else if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
            bool skinned = type != "mesh";
            auto mesh =
                std::make_unique<SpMeshAttachment>(skinned ? SpAttachmentType::SkinnedMesh : SpAttachmentType::Mesh);
            // Two values per vertex. They are read first because the vertices or weights and the
            // triangle indices below are checked against them.
            mesh->regionUVs = floats(arrayMember(map, "uvs"), "uvs");
            if (mesh->regionUVs.size() % 2 != 0) fail("Odd number of uvs in mesh: " + name);
            int vertexCount = mesh->vertexCount();
            const Json &vertices = arrayMember(map, "vertices");
            if (skinned) readWeights(*mesh, vertices, name);
            else {
                mesh->vertices = floats(vertices, "vertices", mScale);
                if (mesh->vertices.size() != mesh->regionUVs.size())
                    fail("Mesh vertices do not match its uvs: " + name);
            }
            for (const Json &index : arrayMember(map, "triangles")) {
                // Bounding each index by the vertex count here means that code walking the
                // triangles cannot be led past the vertex data.
                mesh->triangles.push_back(toInt(index, 0, vertexCount, "triangles"));
            }
            if (mesh->triangles.size() % 3 != 0) fail("Mesh triangles are not whole: " + name);
            mesh->hullLength = wholeNumber(map, "hull", 0);
            for (const Json &index : arrayMember(map, "edges"))
                mesh->edges.push_back(toInt(index, 0, 1 << 30, "edges"));
            mesh->width = number(map, "width", 0) * mScale;
            mesh->height = number(map, "height", 0) * mScale;
            mesh->path = text(map, "path", name);
            mesh->region = this->region(mesh->path);
            mesh->updateUVs();
            result = std::move(mesh);
        } else if (type == "boundingbox") {
            // Leaves before the shared fields are set below, as there is no object to set them on;
            // readSkins drops the entry.
            return nullptr;  // hit areas: not drawn, not used
        } else {
            fail("Unknown attachment type: " + type);
        }
        result->name = name;
        result->r = rgba[0];
        result->g = rgba[1];
        result->b = rgba[2];
        result->a = rgba[3];
        return result;
    }

    // Per vertex: bone count, then bone index, x, y, weight for each bone.
    void readWeights(SpMeshAttachment &mesh, const Json &vertices, const std::string &name) {
        // The array is used in two forms at the same position i: as floats for positions and
        // weights, and as JSON for counts and bone indices, so that toInt can refuse fractions.
        // Converting it all up front also proves that each entry is a number.
        std::vector<float> values = floats(vertices, "vertices");
        int boneCount = int(mData->bones.size());
        size_t i = 0;
        for (int v = 0, n = mesh.vertexCount(); v < n; ++v) {
            if (i >= values.size()) fail("Skinned mesh vertices end early: " + name);
            // The upper bound is exclusive, hence the + 1: a vertex may use all the bones, or
            // none.
            int count = toInt(vertices[i++], 0, boneCount + 1, "vertices");
            // The check covers all of this vertex's groups before any is read. i is at most the
            // size here, so the subtraction cannot wrap around.
            if (values.size() - i < size_t(count) * 4) fail("Skinned mesh vertices end early: " + name);
            mesh.bones.push_back(count);
            // For the values 2, 0, 10, 5, 0.75, 3, -4, 2, 0.25 at scale 1, one vertex hangs on
            // bones 0 and 3: bones receives 2, 0, 3 and weights receives 10, 5, 0.75, -4, 2, 0.25.
            // The two lists advance at different rates, so a reader must walk them together from
            // the start.
            for (int k = 0; k < count; ++k, i += 4) {
                mesh.bones.push_back(toInt(vertices[i], 0, boneCount, "vertices"));
                mesh.weights.push_back(values[i + 1] * mScale);
                mesh.weights.push_back(values[i + 2] * mScale);
                mesh.weights.push_back(values[i + 3]);
            }
        }
        // Left-over values mean that the counts and the uvs disagree about the number of vertices.
        if (i != values.size()) fail("Skinned mesh vertices do not match its uvs: " + name);
    }

    void readEvents(const Json &events) {
        for (const auto &[name, map] : events.items()) {
            auto event = std::make_unique<SpEventData>();
            event->name = name;
            // These values are the defaults for animation keys that fire the event; a key can
            // override each of them separately.
            event->intValue = wholeNumber(map, "int", 0);
            event->floatValue = number(map, "float", 0);
            event->stringValue = text(map, "string");
            mData->events.push_back(std::move(event));
        }
    }

    // Collects the timelines in the order bones, slots, events, draw order, deforms. The animation
    // joins the data only at the end, when all of its names have been resolved and its duration is
    // known.
    void readAnimation(const std::string &name, const Json &map) {
        if (!map.is_object()) fail("Invalid animation: " + name);
        auto animation = std::make_unique<SpAnimation>();
        animation->name = name;
        auto &timelines = animation->timelines;

        for (const auto &[boneName, boneTimelines] : objectMember(map, "bones").items()) {
            int boneIndex = mData->findBoneIndex(boneName);
            if (boneIndex < 0) fail("Animated bone not found: " + boneName);
            if (!boneTimelines.is_object()) fail("Invalid bone timelines: " + boneName);
            for (const auto &[kind, keys] : boneTimelines.items()) {
                if (kind == "rotate") {
                    auto timeline = std::make_unique<SpRotateTimeline>();
                    timeline->boneIndex = boneIndex;
                    // The lambda fills the timeline through the local pointer, so the timeline may
                    // be moved into the list only after readKeys returns. The other timelines
                    // below follow the same order.
                    readKeys(keys, *timeline,
                             [&](const Json &key) { timeline->angles.push_back(number(key, "angle", 0)); });
                    timelines.push_back(std::move(timeline));
                } else if (kind == "translate" || kind == "scale") {
                    auto timeline = std::make_unique<SpTranslateTimeline>();
                    timeline->boneIndex = boneIndex;
                    timeline->scale = kind == "scale";
                    float fallback = timeline->scale ? 1 : 0;
                    // Translations are distances and follow the skeleton's scale; scale keys are
                    // plain factors. At scale 0.5 a translate x of 40 becomes 20, while a scale x
                    // of 2 stays 2. A missing axis means no change: 0 for translate, 1 for scale.
                    float factor = timeline->scale ? 1 : mScale;
                    readKeys(keys, *timeline, [&](const Json &key) {
                        timeline->xs.push_back(number(key, "x", fallback) * factor);
                        timeline->ys.push_back(number(key, "y", fallback) * factor);
                    });
                    timelines.push_back(std::move(timeline));
                }
                // Other bone timelines (flips) are not played.
            }
        }

        for (const auto &[slotName, slotTimelines] : objectMember(map, "slots").items()) {
            int slotIndex = mData->findSlotIndex(slotName);
            if (slotIndex < 0) fail("Animated slot not found: " + slotName);
            if (!slotTimelines.is_object()) fail("Invalid slot timelines: " + slotName);
            for (const auto &[kind, keys] : slotTimelines.items()) {
                if (kind == "attachment") {
                    auto timeline = std::make_unique<SpAttachmentTimeline>();
                    timeline->slotIndex = slotIndex;
                    // A missing or null name is stored as an empty string, the same value that a
                    // slot without a setup attachment has.
                    readKeys(keys, *timeline, [&](const Json &key) { timeline->names.push_back(text(key, "name")); });
                    timelines.push_back(std::move(timeline));
                } else if (kind == "color") {
                    auto timeline = std::make_unique<SpColorTimeline>();
                    timeline->slotIndex = slotIndex;
                    readKeys(keys, *timeline, [&](const Json &key) {
                        float rgba[4] = {1, 1, 1, 1};
                        readColor(key, "color", rgba);
                        // Four floats per key, so key n starts at index 4 * n. A key without a
                        // color adds opaque white, which keeps that spacing intact.
                        timeline->rgba.insert(timeline->rgba.end(), rgba, rgba + 4);
                    });
                    timelines.push_back(std::move(timeline));
                } else {
                    // Stricter than for bones: an unknown kind of slot timeline stops the load,
                    // whereas an unknown bone timeline is passed over.
                    fail("Unknown slot timeline: " + kind);
                }
            }
        }

        if (const Json *events = member(map, "events")) {
            auto timeline = std::make_unique<SpEventTimeline>();
            readKeys(*events, *timeline, [&](const Json &key) {
                std::string eventName = requiredText(key, "name", "Event key");
                const SpEventData *data = mData->findEvent(eventName);
                if (!data) fail("Event not found: " + eventName);
                SpEvent event;
                event.data = data;
                // readKeys has just stored this key's time, so the last entry belongs to this
                // event.
                event.time = timeline->times.back();
                event.intValue = wholeNumber(key, "int", data->intValue);
                event.floatValue = number(key, "float", data->floatValue);
                event.stringValue = text(key, "string", data->stringValue);
                timeline->keyEvents.push_back(std::move(event));
            });
            // An empty key list adds no timeline; draw order and deforms do the same.
            if (!timeline->times.empty()) timelines.push_back(std::move(timeline));
        }

        const Json *drawOrder = member(map, "draworder");
        // Both spellings are accepted; if a file has both, the lower-case one is used. "ffd"
        // likewise goes before "deform" below.
        if (!drawOrder) drawOrder = member(map, "drawOrder");
        if (drawOrder) {
            auto timeline = std::make_unique<SpDrawOrderTimeline>();
            readKeys(*drawOrder, *timeline, [&](const Json &key) { timeline->orders.push_back(readDrawOrder(key)); });
            if (!timeline->times.empty()) timelines.push_back(std::move(timeline));
        }

        const Json *deforms = member(map, "ffd");
        if (!deforms) deforms = member(map, "deform");
        if (deforms) readDeforms(*deforms, timelines);

        // The animation lasts as long as its longest timeline, so this has to run after all of
        // them have been added.
        for (const auto &timeline : timelines)
            animation->duration = std::max(animation->duration, timeline->duration());
        mData->animations.push_back(std::move(animation));
    }

    // Slot indices in drawing order from a key's offsets (slots that moved); empty: the setup order.
    std::vector<int> readDrawOrder(const Json &key) {
        const Json &offsets = arrayMember(key, "offsets");
        if (offsets.empty()) return {};
        int slotCount = int(mData->slots.size());
        // -1 marks a free place. With four slots and slot 0 moved by +2, order[2] becomes 0 and
        // slots 1, 2, 3 count as unchanged; filling the free places from the back gives 1, 2, 0,
        // 3.
        std::vector<int> order(slotCount, -1);
        std::vector<int> unchanged;
        int original = 0;
        for (const Json &entry : offsets) {
            std::string slotName = requiredText(entry, "slot", "Draw order offset");
            int slotIndex = mData->findSlotIndex(slotName);
            if (slotIndex < 0) fail("Draw order slot not found: " + slotName);
            // `original` only moves forward, so offsets must be listed by rising slot index.
            // Naming a slot twice fails here as well, because `original` is already past it.
            if (slotIndex < original) fail("Draw order offsets out of order");
            while (original < slotIndex) unchanged.push_back(original++);
            const Json *offset = member(entry, "offset");
            // A missing offset counts as 0, which pins the slot to its setup place instead of
            // letting it shift with the unchanged ones.
            int target = original + (offset ? toInt(*offset, -slotCount, slotCount + 1, "offset") : 0);
            // Rejects places outside the list and two moved slots landing on the same place.
            if (target < 0 || target >= slotCount || order[target] != -1) fail("Invalid draw order offset");
            order[target] = original++;
        }
        while (original < slotCount) unchanged.push_back(original++);
        // Taking from the end of `unchanged` while walking backwards keeps those slots in their
        // setup order. Each slot was either placed or put in `unchanged`, so the free places and
        // the remaining slots come out even.
        for (int i = slotCount - 1; i >= 0; --i) {
            if (order[i] != -1) continue;
            if (unchanged.empty()) fail("Invalid draw order offset");
            order[i] = unchanged.back();
            unchanged.pop_back();
        }
        return order;
    }

    void readDeforms(const Json &deforms, std::vector<std::unique_ptr<SpTimeline>> &timelines) {
        if (!deforms.is_object()) fail("Invalid deform timelines");
        for (const auto &[skinName, slots] : deforms.items()) {
            const SpSkin *skin = mData->findSkin(skinName);
            if (!skin) fail("Deformed skin not found: " + skinName);
            if (!slots.is_object()) fail("Invalid deform timelines");
            for (const auto &[slotName, meshes] : slots.items()) {
                int slotIndex = mData->findSlotIndex(slotName);
                if (slotIndex < 0) fail("Deformed slot not found: " + slotName);
                if (!meshes.is_object()) fail("Invalid deform timelines");
                for (const auto &item : meshes.items()) {
                    const std::string &meshName = item.key();  // named apart: the key lambda uses it
                    const Json &keys = item.value();
                    const SpAttachment *attachment = skin->getAttachment(slotIndex, meshName);
                    // The cast below is valid only for meshes, and the skins built above hold just
                    // regions and the two mesh types. Bounding boxes were not stored, so a deform
                    // that names one also ends here.
                    if (!attachment || attachment->type == SpAttachmentType::Region) {
                        fail("Deformed mesh not found: " + meshName);
                    }
                    const auto &mesh = static_cast<const SpMeshAttachment &>(*attachment);
                    bool skinned = mesh.type == SpAttachmentType::SkinnedMesh;
                    int length = mesh.deformLength();
                    auto timeline = std::make_unique<SpDeformTimeline>();
                    timeline->slotIndex = slotIndex;
                    // Borrowed from the skin, which the same skeleton data owns.
                    timeline->attachment = attachment;
                    readKeys(keys, *timeline, [&](const Json &key) {
                        // Meshes keep whole positions, skinned meshes the offsets.
                        std::vector<float> values = skinned ? std::vector<float>(length, 0.0f) : mesh.vertices;
                        const Json &deltas = arrayMember(key, "vertices");
                        const Json *start = member(key, "offset");
                        // An offset equal to the length is allowed, but then the key can have no
                        // deltas.
                        int offset = start ? toInt(*start, 0, length + 1, "offset") : 0;
                        // offset is at most length, so the difference is not negative and the cast
                        // to size_t is sound. With length 8 and offset 6, at most two deltas fit.
                        if (deltas.size() > size_t(length - offset)) fail("Deform longer than its mesh: " + meshName);
                        for (size_t k = 0; k < deltas.size(); ++k) {
                            // The mesh's own vertices were scaled on loading, so the deltas must
                            // be too. At scale 0.5 a file position of 20 is held as 10, and a
                            // delta of 4 moves it to 12. Values that the key does not mention keep
                            // their starting value.
                            values[offset + k] += toFloat(deltas[k], "vertices") * mScale;
                        }
                        timeline->vertices.push_back(std::move(values));
                    });
                    if (!timeline->times.empty()) timelines.push_back(std::move(timeline));
                }
            }
        }
    }

    // Held by reference, so the atlas must outlive the Reader.
    const SpAtlas &mAtlas;
    float mScale;
    std::unique_ptr<SpSkeletonData> mData;
};

}  // namespace

std::unique_ptr<SpSkeletonData> SpSkeletonJson::readSkeletonData(std::string_view json) {
    error.clear();
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // tested next, instead of a throw outside the try block.
    Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded()) {
        error = "Invalid JSON";
        return nullptr;
    }
    try {
        // The Reader is a temporary, so a throw destroys it together with the half-built data. The
        // caller gets either complete data with an empty error, or null with the error set.
        return Reader(mAtlas, scale).read(root);
    } catch (const ReadError &e) {
        error = e.text;
    } catch (const std::exception &e) {
        error = e.what();
    }
    return nullptr;
}
