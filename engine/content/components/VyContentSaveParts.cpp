/*
 * One call sequence both writes and reads the default HUD message, through locals dropped on
 * return.
 */
#include "engine/content/components/VyContentSaveParts.h"

#include "engine/persist/VyScriptSaveArchive.h"

#include <cstdint>

bool VyContentSaveParts::serializeHudMessage(VyScriptSaveArchive &archive) {
    bool showing = false;
    int32_t length = 0, fade = 0;
    // The first field that fails skips the rest.
    return archive.serializeFlag(showing) && archive.serializeInt(length) && archive.serializeInt(fade);
}
