/*
 * Defines the host interface's virtual destructor outside its header.
 */
#include "engine/content/element/VyElementHost.h"

VyElementHost::~VyElementHost() = default;
