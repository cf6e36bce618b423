// The records of a scene file read into its scene: elements, groups, tracks and includes.

#include "engine/content/scene/VySceneRecordReader.h"
#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scenefiles/VyScenePaths.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/script/VySceneScript.h"
#include "framework/resource/KResource.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the records of a scene file into elements, groups, tracks and pictures of one scene. The
// read loop takes a code at a time: an 'O' record makes an element and the records after it fill
// that element in, with LoaderState remembering what is being filled. Variables and parent names
// are gathered on the way and looked up in batches, before an include or at the end of the file.
// The bind functions attach pictures, videos, skeletal animations and shaders according to the
// element's name and picture name. Each record's values must be read in full, used or not, or the
// next header is read from the wrong place.
bool endsWith(const char *text, const char *suffix, size_t minLength) {
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    // minLength may not be smaller than the suffix's length less one, or the comparison would
    // start before the text. With ".spine" and 7, "a.spine" (7 characters) is refused and
    // "ab.spine" (8) is accepted.
    return length > minLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Holds a count read from the file between 0 and high: with a high of 100, -3 becomes 0 and 500
// becomes 100.
int limit(int value, int high) { return std::clamp(value, 0, high); }

// An element whose picture name ends ".spine" shows the skeletal animation named after the element
// (without its "_NN" index unless that is 00).
void bindSpine(ZSceneElement &element, VyEngine *engine, bool indexed) {
    if (!engine || !engine->resourceManager()) return;
    constexpr size_t kMaxBaseName = 99;
    std::string base(element.name(), std::min(std::strlen(element.name()), kMaxBaseName));
    if (indexed && base.size() > 3) base.resize(base.size() - 3);
    std::string atlasPath, jsonPath;
    // The attachments are touched only after the paths were found and the animation loaded, so a
    // failure leaves the element as it was.
    if (!SpineAnimation::pathsFor(base.c_str(), atlasPath, jsonPath)) return;
    auto animation = std::make_shared<SpineAnimation>(engine->resourceManager(), atlasPath.c_str(), jsonPath.c_str());
    if (!animation->load()) return;
    element.editAttachments().spineAnimation = std::move(animation);
    element.editAttachments().spineEnabled = true;
}

// A key record holds at least its header and a value.
constexpr int kSmallestKeyRecord = 12;

// The loader state of one file (an include has its own).
struct LoaderState {
    ZSceneElement *element = nullptr;
    // The cell that the next 'K' record writes directly; null once that key was read.
    ZValue *pendingTarget = nullptr;
    // Null when the last track header announced fewer than two keys, or when no track could be
    // allocated.
    ZSceneElementProperty *track = nullptr;
    float trackScale = 0.0f;
    // The polygon the next 'Q' record fills, counted from the last 'q' record.
    int hotspotIndex = 0;
    VySceneImage *image = nullptr;  // the plain picture the sprite-sheet records set
    ZSceneElementHotspot *polygon = nullptr;
    int pointIndex = 0;
    ZSceneGroup *group = nullptr;

    // What an 'O' record resets.
    void newElement(ZSceneElement *created) {
        // The group is kept on purpose of the records' order: 'c' records may follow further
        // elements and still join the last 'C' group. trackScale needs no reset, since each track
        // header sets it.
        element = created;
        image = nullptr;
        pendingTarget = nullptr;
        track = nullptr;
        hotspotIndex = 0;
        polygon = nullptr;
        pointIndex = 0;
    }
};

// A text for each of a run of elements, kept side by side while the records are read (hot), so
// that the texts can be looked up together afterwards.
struct ElementTexts {
    std::vector<ZSceneElement *> elements;
    // Offsets and not pointers, because bytes may move while it grows. After "$a" and "$bc" they
    // are 0 and 3, as the closing zero of the first text takes a byte too.
    std::vector<size_t> at;
    std::string bytes;

    // The element's text: prefix, then length bytes of text.
    void add(ZSceneElement &element, const char *prefix, const char *text, size_t length) {
        elements.push_back(&element);
        at.push_back(bytes.size());
        bytes.append(prefix).append(text, length).push_back('\0');
    }

    // The pointers lead into bytes, so they hold only until the next add or clear.
    std::vector<const char *> texts() const {
        std::vector<const char *> out(elements.size());
        for (size_t i = 0; i < elements.size(); i++) out[i] = bytes.data() + at[i];
        return out;
    }

    void clear() {
        elements.clear();
        at.clear();
        bytes.clear();
    }
};

// The "$name" variables of the elements read since the last binding, which bind them together
// (VySceneScript::variablesNamed): one at a time, each would wait for its own slot of the
// script's index of a large scene's names.
struct ElementVariables {
    // "$" and the name, cut to 63 bytes.
    static constexpr size_t kMaxName = 62;

    ElementTexts named;

    void add(ZSceneElement &element) {
        named.add(element, "$", element.name(), std::min(std::strlen(element.name()), kMaxName));
    }

    // Binds each variable to its element, in the order the elements came; a variable a script
    // declared is saved with the element, not on its own.
    void bind(VySceneScript &script) {
        const size_t count = named.elements.size();
        const std::vector<const char *> texts = named.texts();
        std::vector<VyScriptVariable *> found(count);
        // Fills found in the order of the texts, with null where the script has no such variable;
        // that element is then simply not bound.
        script.variablesNamed(texts.data(), found.data(), static_cast<int>(count));
        for (size_t i = 0; i < count; i++) {
            if (!found[i]) continue;
            found[i]->serialize = false;
            if (found[i]->value) found[i]->value->setObject(named.elements[i], ZValueType::Element);
        }
        // Emptied so that the next binding covers only the elements read after this one.
        named.clear();
    }
};

// The member a track header animates.
ZValue *trackTarget(ZSceneElement &element, char code) {
    using Animated = ZSceneElementCells::Animated;
    // The letters don't follow the member names: 'R' and 'S' lead to Sx and Sy, 'A' to Angle and
    // 'B' to A. The lower-case colour letters are fetched as members instead of animated cells.
    switch (code) {
        case 'X': return &element.cells().animated(Animated::X);
        case 'Y': return &element.cells().animated(Animated::Y);
        case 'Z': return &element.cells().animated(Animated::Z);
        case 'R': return &element.cells().animated(Animated::Sx);
        case 'S': return &element.cells().animated(Animated::Sy);
        case 'A': return &element.cells().animated(Animated::Angle);
        case 'B': return &element.cells().animated(Animated::A);
        case 'E': return &element.cells().animated(Animated::Emission);
        case 'r': return element.getMember(ZId::r);
        case 'g': return element.getMember(ZId::g);
        case 'b': return element.getMember(ZId::b);
        default: return nullptr;
    }
}

}  // namespace

// One pass over the file. Codes that need no current element ('O', 'C', 'c', 'L', 'K') are dealt
// with first and continue the loop; the switch below them can then rely on element not being null.
// An unreadable header or a failed allocation of an element or group ends the loop, and the
// lookups after it still run for what was read.
void VySceneRecordReader::read(ZSceneLoader &loader, const char *currentFolder) {
    LoaderState state;
    int keyCapacity = 0;
    // The parent names ('P'), interned together once the file is read: a parent is mostly named
    // far from where its name was interned, so each lookup would wait for memory on its own. Their
    // texts are copied side by side meanwhile, since a large file's records are out of the
    // caches by its end.
    ElementTexts parentNames;
    // Bound before an include, whose elements come after these, and once the file is read.
    ElementVariables variables;

    while (!loader.atEnd()) {
        char code = 0;
        int alternative = 0;
        if (!loader.readHeader(code, alternative)) break;
        ZSceneElement *element = state.element;

        if (code == 'O') {
            const char *recordText = loader.readString();
            ZSceneElement *created = m_scene.m_pools.element().allocate();
            if (!created) break;
            m_scene.parts().elements().append(created);
            // init has to come before the variable and bindElement, which both work from the names
            // it sets.
            created->init(&m_scene, recordText);
            state.newElement(created);
            variables.add(*created);
            bindElement(*created, currentFolder);
            continue;
        }
        if (code == 'C') {
            const char *groupName = loader.readString();
            int32_t declared[2] = {};
            // Only the record's form 0 carries the two numbers; other forms leave them at zero.
            if (alternative == 0) declared[0] = loader.readInt(), declared[1] = loader.readInt();
            ZSceneGroup *group = m_scene.m_pools.group().allocate();
            if (!group) break;
            group->init(&m_scene, groupName);
            group->keepDeclaration(declared[0], declared[1]);
            m_scene.parts().appendGroup(group);
            state.group = group;
            continue;
        }
        if (code == 'c') {
            ZSceneElement *member = m_scene.findElement(loader.readString());
            // A name that isn't found is skipped, and so is a member that comes before the first
            // 'C' record.
            if (state.group && member) state.group->append(member);
            continue;
        }
        if (code == 'L') {
            const std::string included = loader.readString();
            // Binding now keeps file order: if an included element has the same name as one read
            // here, its variable is set later and ends up on the included one.
            variables.bind(*m_scene.m_script);
            // The include is read into the same scene while this file's state stays untouched, so
            // records after the include go on with the element that was current before it.
            m_scene.load(currentFolder, included.c_str());
            continue;
        }
        if (code == 'K') {
            const int32_t time = alternative == 0 ? loader.readInt() : 0;
            const float value = loader.readFloat() * state.trackScale;
            if (element) element->animator().coverKeyTime(time);
            // The first key after a header also becomes the cell's present value. With a single
            // key there is no track, and this is all that happens to the member.
            if (state.pendingTarget) {
                state.pendingTarget->setNumber(value);
                state.pendingTarget = nullptr;
            }
            if (state.track) state.track->addKey(time, value);
            continue;
        }
        if (!element) {  // element records before the first 'O' are skipped value by value
            loader.skipValues(code, alternative);
            continue;
        }

        switch (code) {
            case 'p': {
                // Read into locals first, because C++ doesn't fix the order in which a call's
                // arguments are evaluated; only the last value is read inside the call.
                const float amount = loader.readFloat();
                const int32_t onX = loader.readInt();
                const int32_t onY = loader.readInt();
                element->transform().setParallax(amount, onX, onY, loader.readFloat());
                break;
            }
            case 'T': {
                // Works on a copy that is handed back whole, so setWave sees the complete record
                // and not one field at a time.
                VyWaveSettings wave = element->wave();
                wave.columns = limit(loader.readInt(), VyWaveSettings::kMaxCells);
                wave.columnSpeed = loader.readFloat();
                wave.columnAmplitude = loader.readFloat();
                wave.rows = limit(loader.readInt(), VyWaveSettings::kMaxCells);
                wave.rowSpeed = loader.readFloat();
                wave.rowAmplitude = loader.readFloat();
                wave.mode = loader.readInt() & 0xFF;
                wave.shadeColour = static_cast<uint32_t>(loader.readInt());
                element->setWave(wave);
                break;
            }
            case 'P': {
                const char *parent = loader.readString();
                parentNames.add(*element, "", parent, std::strlen(parent));
                break;
            }
            // Null for an animation or a picture that couldn't be bound. The sheet records below
            // ('m', 'f', 's', 'd', 'w', 'h') then still read their value, to stay in step with the
            // file, and drop it.
            case 'I': state.image = bindImage(*element, currentFolder, loader.readString()); break;
            case 'm': {
                const int32_t mode = loader.readInt();
                if (state.image) state.image->blendMode = static_cast<int8_t>(mode & 0xFF);
                break;
            }
            case 'f': {
                const float fps = loader.readFloat();
                if (state.image) state.image->fps = fps;
                break;
            }
            case 's': {
                const int32_t first = loader.readInt();
                if (state.image) state.image->firstFrame = first & 0xFF;
                break;
            }
            case 'd': {
                const float seconds = loader.readFloat();
                // Kept in hundredths of a second: 0.25 becomes 25.
                if (state.image) state.image->delay = static_cast<int16_t>(roundToInt(seconds * 100.0f));
                break;
            }
            case 'w':
            case 'h': {
                const float fraction = loader.readFloat();
                // The file gives one cell's share of the sheet: 0.25 makes 4 columns or rows, and
                // 0.333 rounds to 3. Zero or less means a single cell, which also avoids the
                // division by zero.
                const int cells = fraction > 0.0f ? roundToInt(1.0f / fraction) : 1;
                if (state.image) (code == 'w' ? state.image->columns : state.image->rows) = cells;
                break;
            }
            // 'W' and 'H' arrive as separate records, so each passes the other dimension back
            // unchanged; 'U' and 'V' do the same for the pivot.
            case 'W': element->transform().setBaseSize(loader.readFloat(), element->transform().baseHeight()); break;
            case 'H': element->transform().setBaseSize(element->transform().baseWidth(), loader.readFloat()); break;
            case 'U': element->setPivot(loader.readFloat(), element->quad().pivotY.numberOr0()); break;
            case 'V': element->setPivot(element->quad().pivotX.numberOr0(), loader.readFloat()); break;
            case 'q': {
                // Starts a new set of hotspots; 'Q' records then fill them from the first on. A
                // count of zero or less leaves the element with none.
                const int count = limit(loader.readInt(), 100);
                element->hitArea().setHotspots(count > 0 ? m_scene.m_pools.hotspot().allocate(count) : nullptr, count);
                state.hotspotIndex = 0;
                state.polygon = nullptr;
                break;
            }
            case 'Q': {
                const int count = limit(loader.readInt(), ZSceneElementHotspot::kMaxPoints);
                // Polygons beyond the number announced by 'q' are ignored; their count was read
                // already, so the reader stays in step.
                if (state.hotspotIndex >= element->hitArea().hotspotCount()) break;
                ZSceneElementHotspot &polygon = element->hitArea().hotspots()[state.hotspotIndex++];
                polygon.points = m_scene.m_pools.point().allocate(count + 1);
                // If the points couldn't be allocated the count is 0, and the test in 'u' and 'v'
                // then turns every point away before points is used.
                polygon.count = polygon.points ? count : 0;
                state.polygon = &polygon;
                state.pointIndex = 0;
                break;
            }
            case 'u':
            case 'v': {
                const float value = loader.readFloat();
                ZSceneElementHotspot *polygon = state.polygon;
                if (!polygon || state.pointIndex >= polygon->count) break;
                if (code == 'u') {
                    polygon->points[state.pointIndex].x = value;
                } else {
                    // The y axis is turned round, and 'v' completes the point, so 'u' must come
                    // before it: u 10 and v 5 give (10, -5), and the next 'u' starts another
                    // point.
                    polygon->points[state.pointIndex].y = -value;
                    state.pointIndex++;
                }
                break;
            }
            case 'F': {
                const char *flags = loader.readString();
                // Only '1' switches a flag on. A string shorter than the flags leaves the
                // remaining ones as they were.
                for (int i = 0; i < ZSceneElementTransform::kInheritFlags && flags[i]; i++)
                    element->transform().setInherit(i, flags[i] == '1');
                // Comes after the loop so that it overrides whatever the string says about z.
                element->transform().setInherit(ZSceneElementTransform::kInheritZ, false);
                break;
            }
            case 'X':
            case 'Y':
            case 'Z':
            case 'R':
            case 'S':
            case 'A':
            case 'B':
            case 'E':
            case 'r':
            case 'g':
            case 'b': {
                keyCapacity = loader.readInt();
                state.pendingTarget = trackTarget(*element, code);
                // Colour keys are written as 0 to 255 and stored as 0 to 1, so a key of 51 becomes
                // 0.2; other members keep their value.
                state.trackScale = code == 'r' || code == 'g' || code == 'b' ? 1.0f / 255.0f : 1.0f;
                state.track = nullptr;
                if (keyCapacity > 1) {
                    ZSceneElementProperty *track = m_scene.m_pools.track().allocate();
                    // pendingTarget is set by now, so without a track the first key still reaches
                    // the member.
                    if (!track) break;
                    // Room for no more keys than the rest of the file can hold: a damaged count
                    // never asks for more memory than the file justifies.
                    const int keysLeft = (loader.size - loader.position) / kSmallestKeyRecord;
                    // With 100 bytes left, 100 / 12 allows 8 keys: an announced 1000 gets room for
                    // 8, an announced 5 gets 5. The lower bound keeps room for one key at the very
                    // end of the file.
                    const int room = std::max(1, std::min(keyCapacity, keysLeft));
                    track->init(element, room, m_scene.m_pools.keyTime(), m_scene.m_pools.keyValue(), state.pendingTarget);
                    m_scene.parts().appendTrack(track);
                    state.track = track;
                }
                break;
            }
            case 't': {
                element->makeTextPart().textKey.setText(loader.readInternedString());
                break;
            }
            case 'G': {
                ZSceneElementText &part = element->makeTextPart();
                ZTextStyle &style = part.textStyle;
                // These reads follow the order of the values in the record, so moving one line
                // would shift the meaning of the others.
                part.fontIndex = loader.readInt();
                style.centred = loader.readInt() != 0;
                part.textColorR.setNumber(loader.readFloat() / 255.0f);
                part.textColorG.setNumber(loader.readFloat() / 255.0f);
                part.textColorB.setNumber(loader.readFloat() / 255.0f);
                style.rotateWithElement = loader.readInt() != 0;
                style.quadMode = loader.readInt() != 0;
                style.spacing = loader.readFloat();
                style.wrap = loader.readInt() != 0;
                style.outlineRadius = loader.readInt();
                // Only 1 counts here, while the flags above accept any number but zero.
                style.rightAligned = loader.readInt() == 1;
                break;
            }
            case 'D': {
                auto motion = std::make_shared<VyElementIdleMotion>();
                motion->init(element);
                VyElementIdleMotion::Settings &s = motion->settings;
                // As in the text record, the order of these lines is the order in the file, not a
                // matter of grouping.
                s.enabled = loader.readInt();
                s.swingPeriod = loader.readFloat();
                s.swingAmplitude = loader.readFloat();
                s.swingRandom = loader.readInt();
                s.pulsePeriod = loader.readFloat();
                s.pulseAmplitudeX = loader.readFloat();
                s.pulseAmplitudeY = loader.readFloat();
                s.pulseRandom = loader.readInt();
                s.easedCurve = loader.readInt();
                s.swayPeriod = loader.readFloat();
                s.swayDistanceX = loader.readFloat();
                s.swayDistanceY = loader.readFloat();
                s.swayRandomX = loader.readInt();
                s.swayRandomY = loader.readInt();
                s.opacityPeriod = loader.readFloat();
                s.opacityAmplitude = loader.readFloat();
                s.opacityRandom = loader.readInt();
                // Attached only once filled, so the element never holds a motion with half its
                // settings; a second 'D' record replaces the first.
                element->editAttachments().idleMotion = std::move(motion);
                break;
            }
            // Unknown codes are stepped over value by value, so the records after them can still
            // be read.
            default: loader.skipValues(code, alternative); break;
        }
    }

    variables.bind(*m_scene.m_script);
    const std::vector<const char *> texts = parentNames.texts();
    std::vector<const char *> interned(texts.size());
    ZStringTable::instance().internAll(texts.data(), interned.data(), static_cast<int>(texts.size()));
    // Only the name is stored here. The parent itself is found by VySceneParts::buildUpdateOrder,
    // so it may stand later in the file or in an include.
    for (size_t i = 0; i < texts.size(); i++) parentNames.elements[i]->links().nameParent(interned[i]);
}

// Applies what the element's own name and picture name decide, straight after init and before its
// further records are read. The suffix tests compare the whole ending, so at most one of them fits
// a given picture name.
void VySceneRecordReader::bindElement(ZSceneElement &element, const char *currentFolder) {
    // "lamp_07" is index 7.
    const size_t length = std::strlen(element.name());
    const char *tail = element.name() + length - 3;
    int index = 0;
    // Needs an underscore and exactly two digits after at least one other character: "lamp_7",
    // "lamp_107" and a bare "_07" get no index.
    if (length > 3 && tail[0] == '_' && tail[1] >= '0' && tail[1] <= '9' && tail[2] >= '0' && tail[2] <= '9') {
        index = (tail[1] - '0') * 10 + (tail[2] - '0');
        element.cells().setIndex(index);
    }

    if (endsWith(element.links().imageName(), ".ogv", 4)) bindVideo(element, currentFolder);
    if (endsWith(element.links().imageName(), ".spine", 7)) bindSpine(element, m_scene.m_engine, index != 0);
    // A material is named after the element, whatever the rest of the picture name says.
    if (endsWith(element.links().imageName(), ".shader", 7)) {
        // The element's name becomes part of a path, so one that isn't a plain file name is logged
        // and the element stays without a shader.
        if (!VySceneScript::isSafeFileName(element.name())) {
            KLog::error("Scene", "shader of element \"%s\" is not a file name, not used", element.name());
        } else {
            char path[ZSceneElement::kMaxPathLength + 1];
            std::snprintf(path, sizeof path, "data/shaders/%s.shader", element.name());
            // path is a local buffer, so the attachment is given the interned text, which outlasts
            // this call.
            element.editAttachments().shaderFile = ZStringTable::instance().intern(path);
        }
    }
}

// Returns the picture that the sheet records may go on to set, or null when there is none: for an
// animation, a path that doesn't resolve or a failed allocation. The ".anim" test looks at the
// element's picture name, not at file.
VySceneImage *VySceneRecordReader::bindImage(ZSceneElement &element, const char *currentFolder, const char *file) {
    if (endsWith(element.links().imageName(), ".anim", 5)) {
        // An animation names its own pictures in its definition.
        VyAnimatedImage *animation = m_scene.m_pools.animatedImage().allocate();
        if (!animation) return nullptr;
        if (m_scene.m_engine) animation->load(*m_scene.m_engine, currentFolder, element.links().imageName());
        element.setRenderable(animation);
        return nullptr;
    }
    std::string path;
    if (!VyScenePaths::resolveFile(currentFolder, file, path)) return nullptr;
    VySceneImage *image = m_scene.m_pools.image().allocate();
    if (!image) return nullptr;
    const char *interned = ZStringTable::instance().intern(path.c_str());
    // Without an engine nothing is loaded and the picture only remembers its name.
    if (m_scene.m_engine) image->setImage(*m_scene.m_engine, interned);
    else image->name = interned;
    element.setRenderable(image);
    return image;
}

void VySceneRecordReader::bindVideo(ZSceneElement &element, const char *currentFolder) {
    // Set before the path is checked, so the element is active even when its video is refused.
    element.cells().setActive(1.0f);
    std::string path;
    if (!VyScenePaths::normalise(std::string(currentFolder ? currentFolder : "") + "/" + element.links().imageName(),
                                 path)) {
        KLog::error("Scene", "video \"%s\" is outside the game folder, not used", element.links().imageName());
        return;
    }
    char fullPath[KSystem::kPathSize];
    KSystem::makeDataFilePath(path.c_str(), fullPath);
    KResourceFileInfo info;
    // The scene's own folder goes first. If the file isn't there, or has no modification time,
    // path is replaced by the one in data/movies, whose existence isn't tested here.
    if (!KResource::getFileInfo(fullPath, &info) || info.modificationTime == 0) {
        if (!VyScenePaths::normalise(std::string("data/movies/") + element.links().imageName(), path)) {
            KLog::error("Scene", "video \"%s\" is outside the game folder, not used", element.links().imageName());
            return;
        }
    }
    if (m_scene.m_engine && m_scene.m_engine->resourceManager())
        element.setVideo(m_scene.m_engine->resourceManager()->getResource(path.c_str(), kVyResourceVideo, false));
}
