#pragma once
// The demo game opens on its title menu; the tests that play a location pass it the way the
// start button does, straight into the workshop.

#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/core/base/ZStringTable.h"

// True while the title menu is the shown main scene; the first time, the workshop is asked for.
inline bool passDemoTitle(VyContent &content) {
    VyScene *main = content.mainScene;
    const char *title = ZStringTable::instance().find("title");
    if (!main || !title || main->fullName != title) return false;
    if (content.transitionState() == VyContent::kTransitionIdle)
        content.gotoScene(content.findScene("workshop"), nullptr);
    return true;
}
