#pragma once
// The demo game opens on its title menu, in the content "main"; the adventure is the content
// "adventure". The tests that play a location leave the title the way its buttons do, through the
// title script's own functions: New game (start_new_game) or Continue (resume_game).

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"

// True while the title menu is the shown main scene; the first time it stands still, the
// adventure is asked for, new or continued.
inline bool passDemoTitle(VyContent &content, bool continued = false) {
    VyScene *main = content.mainScene();
    const char *title = ZStringTable::instance().find("title");
    if (!main || !title || main->identity().fullName != title) return false;
    if (content.transitionState() == VySceneTransition::kIdle && !content.engine()->packages().loadedContent())
        main->script().function(continued ? "resume_game" : "start_new_game")->call(true, 0);
    return true;
}
