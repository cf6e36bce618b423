#pragma once
// Plugs the resource manager and the atlases into the engine (VyEngineHooks): the manager is
// made with the engine and deleted with it, configurations come from it, the HD/SD switch
// unloads and reloads graphics through it, the atlas maps are read and deleted here, and the
// application's pause and the volume options reach the manager's video and sound operations.
// The program calls this once at start, before the first engine is built.
void vyInstallResourceHooks();
