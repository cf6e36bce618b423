#pragma once
// The empty root of the framework's object classes (window, game, batches, shaders, image
// handlers). It carries no state and no virtual operations of its own.

class KObjectBase {};
