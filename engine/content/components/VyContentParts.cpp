/*
 * Casts a script's content to its package parts; any other content yields null.
 */
#include "engine/content/components/VyContentParts.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

VyContentParts *VyContentParts::of(VySceneScript &script) { return dynamic_cast<VyContentParts *>(&script.content()); }
