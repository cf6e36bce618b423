/*
 * Defines the scene interface's virtual destructor outside its header.
 */
#include "engine/content/element/VyElementScene.h"

VyElementScene::~VyElementScene() = default;
