#pragma once
// The demo game's music and sound effects, each made by the synthesiser (Synth.h).

#include "tools/makesound/Synth.h"

#include <string>
#include <vector>

namespace makesound {

// The music loops (eight bars each).
Buffer titleMusic();
Buffer workshopMusic();
Buffer drawerMusic();
Buffer loftMusic();
Buffer towerMusic();
Buffer worksMusic();
Buffer puzzlesMusic();

// One sound effect or voice line and the file it is written to, under the game's data/ folder
// (sounds/<name>.wav, voice/<name>.wav).
struct Effect {
    std::string path;
    Buffer sound;
};
std::vector<Effect> effects();

}  // namespace makesound
