// check_location_tasks: whether a location (and the scenes below it) has something left to do,
// from the content's hint search (VyHintSearch::checkLocationTasks).
#include "engine/content/package/VyContent.h"
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"

namespace {

// check_location_tasks v scene: 0 into v when the scene has something left to do, else -1.
void runCheckLocationTasks(VySceneScript &script, VyScriptCommand &command) {
    auto *content = VyContent::of(script);
    if (!content) return;
    ZValue *out = command.param(script, 0, true);
    const ZValue *scene = command.param(script, 1);
    VyScene *location = scene && scene->type == ZValueType::Scene ? static_cast<VyScene *>(scene->object) : nullptr;
    // Without a scene the location named by "##check_location_name" is checked instead.
    if (!location) command.reportError(script, "input scene is invalid or missing!");
    content->hints().checkLocationTasks(out, location);
}

}  // namespace

void installHintBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::check_location_tasks, runCheckLocationTasks);
}
