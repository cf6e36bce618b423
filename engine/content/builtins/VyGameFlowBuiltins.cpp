// The game-flow and content built-ins: quit and restart, web links, content switches and
// generated contents, screenshots, the collector's-edition extras, the publisher hooks and the
// scene queries.

#include "engine/content/builtins/VyElementBuiltinsModule.h"
#include "engine/content/builtins/VySceneBuiltins.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef VY_DEFAULT_LINK
// The build may define its own fallback page for open_link; this value applies only when it does
// not.
#define VY_DEFAULT_LINK ""
#endif

namespace {

constexpr int kPath = KSystem::kPathSize;
// Indexed by the script's resolution number minus one: 1 is "800x600", 6 is "1920x1080". The range
// check in runSaveWallpapers must change together with this list.
const char *const kResolutions[] = {"800x600", "1024x768", "1280x800", "1280x960", "1366x768", "1920x1080"};

// Goes from the script to its content and on to the engine; null when the script has no content,
// so a caller must check before using the result.
VyEngine *engineOf(VySceneScript &script) {
    VyContent *content = VyContent::of(script);
    return content ? content->engine() : nullptr;
}

// The string table keeps one pointer for equal texts, which lets the handlers below compare names
// by pointer and store them beyond the life of the script's own text.
const char *intern(const char *text) { return ZStringTable::instance().intern(text); }

// The format may hold at most one %s, filled with name or with nothing when name is null; a format
// without it ignores the argument. A text longer than kMaxReport is cut.
void scriptError(VySceneScript &script, const char *format, const char *name = nullptr) {
    char text[VySceneScript::kMaxReport + 1];
    std::snprintf(text, sizeof text, format, name ? name : "");
    script.reportError(text, nullptr, 0);
}

// A name from a script that becomes one file name: one path component, no NUL.
bool isOneComponent(const char *name) {
    // The backslash is refused along with "/" because Windows separates folders with either.
    // "forest.jpg" passes; "a/b", "..", an empty name and null do not.
    return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !std::strchr(name, '/') &&
           !std::strchr(name, '\\');
}

// The folder the extras go to: the documents folder, "/", the game's folder name and "CE".
std::string extrasFolder(VyEngine *engine) {
    // Builds the path only; creating the folder is left to the code that writes into it. Without a
    // documents folder and without an engine or host the result is "./GameCE".
    const char *documents = KSystem::getDocumentsFolder();
    const std::string game = engine && engine->host() ? engine->host()->gameDescription().safeGameName : "Game";
    return std::string(documents ? documents : ".") + "/" + game + "CE";
}

void runQuit(VySceneScript &script, VyScriptCommand &) {
    VyEngine *engine = engineOf(script);
    if (!engine) return;
    engine->runState().quitRequested = true;
    // A restart asked for earlier in the same tick is called off: the game ends.
    engine->runState().restartRequested = false;
    // The scene name is set through a static call, apart from runState, so it has to be cleared in
    // addition to the flag.
    VyEngine::setRestartSceneName("");
}

void runRestart(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    if (!engine) return;
    const ZValue *value = command.param(script, 0);
    // The type tag is checked before the cast, as object may point to other kinds of things. Any
    // other parameter counts as no scene and gives an empty restart name.
    VyScene *scene = value && value->type == ZValueType::Scene ? static_cast<VyScene *>(value->object) : nullptr;
    // A restart is a quit with a second flag set. As runQuit clears that flag, the later of the
    // two calls in a tick decides.
    engine->runState().quitRequested = true;
    engine->runState().restartRequested = true;
    VyEngine::setRestartSceneName(scene && scene->identity().fullName ? scene->identity().fullName : "");
}

void runOpenLink(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    if (!engine) return;
    const char *key = command.textParam(script, 0);
    const VyConfigurationValue *value =
        key && engine->config().linksConfig ? engine->config().linksConfig->findValue(key) : nullptr;
    // A key that is found ends the handler here, even when its address is refused; the default
    // page is only for a missing key or a missing links configuration.
    if (value) {
        char url[kPath];
        std::snprintf(url, sizeof url, "%s", value->value());
        if (KSystem::isOpenableUrl(url)) KSystem::openUrl(url);
        else
            KLog::warning(
                "Links", "\"%s\" is no http, https or mailto link and no document of the game folder, not opened", key);
        return;
    }
    // The unknown key is reported first, then the default page is opened under the same
    // isOpenableUrl condition as a configured link.
    char text[VyEngine::kMaxReportText + 1];
    std::snprintf(text, sizeof text, "There are no link  with \"%s\" key! Default page is %s!", key ? key : "",
                  VY_DEFAULT_LINK);
    engine->reportError(text);
    if (KSystem::isOpenableUrl(VY_DEFAULT_LINK)) KSystem::openUrl(VY_DEFAULT_LINK);
}

void runSurvey(VySceneScript &script, VyScriptCommand &) {
    if (VyEngine *engine = engineOf(script)) engine->openSurveyLink();
}

void runChangeContent(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    const char *text = command.textParam(script, 0);
    if (!engine || !text) return;
    const char *name = intern(text);
    VyContent *content = VyContent::of(script);
    // Compares pointers, not characters, so it depends on both names being interned.
    if (content && content->contentName() == name) {
        // Nothing is loaded in this case, but the signal is still raised, so a script that waits
        // for content_loaded goes on.
        VyContentScripts::raise(script.signal("content_loaded"));
        scriptError(script, "Warning: You are changing to content you already are in.");
        return;
    }
    // Contents made by generate_content are accepted as well as packaged ones; a name found in
    // neither list is reported and no load starts.
    if (engine->packages().findContent(name) || engine->packages().findGeneratedContent(name))
        engine->packages().startContentLoad(name);
    else scriptError(script, "The requested content \"%s\" does not exist!", name);
}

// Works in two stages: the original content and the scene list are checked first, then the record
// of that name is found or added and filled. An error return therefore leaves the list of
// generated contents as it was.
void runGenerateContent(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    const char *newText = command.textParam(script, 0);
    const char *originalText = command.textParam(script, 1);
    const ZValue *scenes = command.param(script, 2);
    if (!engine || !newText || !originalText || !scenes) return;
    const char *name = intern(newText);
    const char *original = intern(originalText);
    const ZContentInfo *originalInfo = engine->packages().findContent(original);
    if (!originalInfo) {
        scriptError(script, "The requested original content \"%s\" does not exist!", original);
        return;
    }
    // The scene list is gathered first: a record that exists keeps its place, and is changed
    // only when the new list is valid.
    std::vector<char *> names;
    // Entries that are not texts are skipped: an array of "a", 5, "b" gives two scenes. A
    // parameter that is no array leaves names empty and ends in the error below.
    if (const ZScriptArray *array = arrayOf(*scenes)) {
        for (const ZValue *slot : *array)
            if (slot && slot->isText()) names.push_back(const_cast<char *>(intern(slot->text)));
    }
    if (names.empty()) {
        scriptError(script, "Minimum one scene must exist!");
        return;
    }
    ZGeneratedContentInfo *record = nullptr;
    // Interned names make the pointer comparison enough. A record is added only when this search
    // finds none, so a repeated call for one name reuses its record.
    for (const auto &info : engine->packages().list().generated)
        if (info->name == name) record = info.get();
    if (!record) {
        // The list holds each record through a unique_ptr, so the record's address stays the same
        // when the list grows.
        engine->packages().list().generated.push_back(std::make_unique<ZGeneratedContentInfo>());
        record = engine->packages().list().generated.back().get();
        record->sceneNames.setGrowStep(10);
    }
    record->name = name;
    record->originalName = original;
    record->folder = originalInfo->folder;
    // The new list replaces the old one: a call with "a", "b" followed by one with "c" leaves only
    // "c".
    record->sceneNames.clear();
    for (char *scene : names) record->sceneNames.append(scene);
}

void runPushContent(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    if (!engine) return;
    // One content can be pushed at a time. This is tested before the name is read, so a second
    // push reports the pushed content even when its name is empty.
    if (engine->packages().pushed()) {
        scriptError(script, "Pushed content exist!");
        return;
    }
    const char *name = command.textParam(script, 0);
    if (!name || !name[0]) {
        scriptError(script, "Content name is empty");
        return;
    }
    engine->packages().pushContent(name);
}

void runPopContent(VySceneScript &script, VyScriptCommand &) {
    VyEngine *engine = engineOf(script);
    if (!engine) return;
    // Returning is an ordinary content load, started with the pushed content's name; this handler
    // does not clear the pushed content itself.
    if (engine->packages().pushed()) engine->packages().startContentLoad(engine->packages().pushed()->contentName());
    else scriptError(script, "Pushed content is not exist!");
}

// The screenshot is taken once the frame is drawn (VyElementBuiltinsModule::frameDrawn): a tick
// never draws, so a handler that asks for one cannot run itself again.
void runScreenshot(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    // The module is looked up because it holds the queue of paths; without it the request is
    // dropped silently.
    auto *module = engine ? engine->module<VyElementBuiltinsModule>() : nullptr;
    if (!module) return;
    const std::string folder = extrasFolder(engine);
    char path[kPath];
    const ZValue *naming = command.param(script, 0);
    // Any number other than 0 puts the content and the active scene in the file name, as in
    // "city_harbour_51234.png". With 0, no parameter or a text the name is
    // "screenshoot_51234.png". The millisecond count keeps successive pictures apart.
    if (naming && naming->isNumber() && naming->number != 0.0f) {
        VyContent *content = VyContent::of(script);
        VyScene *active = content ? content->activeScene() : nullptr;
        std::snprintf(path, sizeof path, "%s/%s_%s_%d.png", folder.c_str(),
                      content && content->contentName() ? content->contentName() : "",
                      active && active->identity().fullName ? active->identity().fullName : "",
                      KSystem::getMilliseconds());
    } else {
        std::snprintf(path, sizeof path, "%s/screenshoot_%d.png", folder.c_str(), KSystem::getMilliseconds());
    }
    // Only queues the path. The folder need not exist yet, since writeScreenshot creates it before
    // opening the file.
    module->requestScreenshot(path);
}

// Copies a data file; false when it could not be read or written.
bool copyDataFile(const char *dataName, const char *destination) {
    char source[kPath];
    // Turns a name relative to the game's data into a full path; the destination is passed on as
    // it is.
    KSystem::makeDataFilePath(dataName, source);
    return KSystem::copyFile(source, destination);
}

// A number parameter truncated toward zero; 0 when absent or out of any sensible range.
int truncatedParam(VySceneScript &script, VyScriptCommand &command, int i) {
    const float value = command.numberParam(script, i, 0.0f);
    // Converting a float that does not fit in an int is undefined in C++, so NaN, infinities and
    // large values are caught before the cast: 2.9 gives 2, -2.9 gives -2, 3e9 gives 0.
    return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : 0;
}

void runSaveWallpapers(VySceneScript &script, VyScriptCommand &command) {
    VyEngine *engine = engineOf(script);
    const char *name = command.textParam(script, 0);
    const int number = truncatedParam(script, command, 1);
    const int resolution = truncatedParam(script, command, 2);
    // A missing or unusable parameter arrives here as 0, so this one test also covers absent
    // numbers. It must stay before the kResolutions lookup below, which subtracts 1 from
    // resolution.
    if (number == 0 || resolution < 1 || resolution > 6) return;
    char file[kPath];
    // With "forest", 2 and 4 this gives "forest_wallpaper02_1280x960.jpg". The 0 before the number
    // is fixed text, not padding, so 12 becomes "012".
    std::snprintf(file, sizeof file, "%s_wallpaper0%d_%s.jpg", name ? name : "", number, kResolutions[resolution - 1]);
    // The name is tested on its own too: an empty name or ".." would pass once it is part of the
    // longer file name.
    if (!isOneComponent(name) || !isOneComponent(file)) {
        KLog::error("Extras", "wallpaper name \"%s\" is not one file name, not saved", name ? name : "");
        return;
    }
    const std::string folder = extrasFolder(engine);
    KSystem::createFolder(folder.c_str());
    const std::string source = std::string("CE/wallpapers/") + file;
    const std::string destination = folder + "/" + file;
    if (!copyDataFile(source.c_str(), destination.c_str())) {
        KLog::error("Extras", "cannot copy %s to %s", source.c_str(), destination.c_str());
        return;
    }
    // Interned: a script may keep the text it is given.
    ZValue path;
    path.setText(intern(destination.c_str()));
    // Reached only after a successful copy, so the script function can count on the file being
    // there. It receives the full destination path.
    VyContentScripts::call(script.function("on_wallpaper_saved"), &path);
}

void runSaveSoundtrack(VySceneScript &script, VyScriptCommand &) {
    VyEngine *engine = engineOf(script);
    const std::string folder = extrasFolder(engine);
    const std::string tracks = folder + "/soundtrack";
    // The parent folder is created before the soundtrack folder inside it.
    KSystem::createFolder(folder.c_str());
    KSystem::createFolder(tracks.c_str());
    std::vector<std::string> files;
    char listed[kPath];
    KSystem::makeDataFilePath("CE/soundtrack", listed);
    KSystem::listDirectory(
        listed,
        [](const char *entry, bool isFolder, void *user) {
            // The callback captures nothing, so the vector comes in through user. Subfolders are
            // left out, and copying starts only after the listing has ended.
            if (!isFolder && isOneComponent(entry)) static_cast<std::vector<std::string> *>(user)->push_back(entry);
            return true;
        },
        &files);
    // One failed file does not stop the others; it is logged and remembered here. The script
    // function runs only when no copy failed, which is also the case when the listing gave no
    // files.
    bool copied = true;
    for (const std::string &file : files) {
        const std::string source = "CE/soundtrack/" + file;
        const std::string destination = tracks + "/" + file;
        if (!copyDataFile(source.c_str(), destination.c_str())) {
            KLog::error("Extras", "cannot copy %s to %s", source.c_str(), destination.c_str());
            copied = false;
        }
    }
    if (!copied) return;
    ZValue path;
    path.setText(intern(tracks.c_str()));
    VyContentScripts::call(script.function("on_soundtrack_saved"), &path);
}

// This and the next handler open nothing: they only pass a fixed text to the engine's error
// report.
void runQpxRate(VySceneScript &script, VyScriptCommand &) {
    if (VyEngine *engine = engineOf(script)) engine->reportError("QPX rate game");
}

void runQpxTellFriend(VySceneScript &script, VyScriptCommand &) {
    if (VyEngine *engine = engineOf(script)) engine->reportError("QPX Tell a friend");
}

void runNetworkState(VySceneScript &script, VyScriptCommand &command) {
    // Answers 1 without asking the system about the network, so a script sees the same state on
    // each call.
    if (ZValue *out = command.param(script, 0, true)) out->setNumber(1.0f);
}

void runGetScene(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const char *name = command.textParam(script, 1);
    VyContent *content = VyContent::of(script);
    if (!out) return;
    if (content && name) {
        // The first scene in the stack with that full name is given. Characters are compared here,
        // as the script's text is not interned first. The script gets a plain pointer; the scene
        // stays owned by the stack.
        for (const auto &scene : content->stack().scenes()) {
            if (scene->identity().fullName && std::strcmp(scene->identity().fullName, name) == 0) {
                out->setObject(scene.get(), ZValueType::Scene);
                return;
            }
        }
    }
    // Without a content, a name or a match the script gets the number -1 in place of a scene, so
    // it can tell the two apart by type.
    out->setNumber(-1.0f);
}

void runGetSceneState(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    VyContent *content = VyContent::of(script);
    // The state is handed over as a plain number. Without a content the variable keeps its old
    // value, unlike in get_scene.
    if (out && content) out->setNumber(static_cast<float>(content->transitionState()));
}

}  // namespace

// Called from VyElementBuiltinsModule::start once the runtime exists. A new handler in the
// namespace above stays out of reach for scripts until it is bound to its ZId here.
void installGameFlowBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::quit, runQuit);
    runtime.setHandler(ZId::restart, runRestart);
    runtime.setHandler(ZId::open_link, runOpenLink);
    runtime.setHandler(ZId::survey, runSurvey);
    runtime.setHandler(ZId::change_content, runChangeContent);
    runtime.setHandler(ZId::generate_content, runGenerateContent);
    runtime.setHandler(ZId::push_content, runPushContent);
    runtime.setHandler(ZId::pop_content, runPopContent);
    runtime.setHandler(ZId::screenshoot, runScreenshot);
    runtime.setHandler(ZId::save_wallpapers, runSaveWallpapers);
    runtime.setHandler(ZId::save_soundtrack, runSaveSoundtrack);
    runtime.setHandler(ZId::qpx_rate, runQpxRate);
    runtime.setHandler(ZId::qpx_tell_friend, runQpxTellFriend);
    runtime.setHandler(ZId::ios_network_state, runNetworkState);
    runtime.setHandler(ZId::get_scene, runGetScene);
    runtime.setHandler(ZId::get_scene_state, runGetSceneState);
}
