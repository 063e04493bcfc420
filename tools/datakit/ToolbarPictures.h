// The play screen's interface pictures, drawn with cairo at the names the engine's game parameters give
// them: the nine pieces of the toolbar's frame (a gold border whose edges and transparent body repeat), the
// menubar, the sheet of the menubar's in-game buttons (objective, no objective, zoom, zoom fixed), the hint
// timer's 4 x 4 sheet (pictures 0 to 14 filling up, 15 the disabled look) and the hint's sparkle. Every
// picture has power-of-two sides: the menubar's name tells the part of it the game shows.
#pragma once

#include "tools/datakit/ScenePictures.h"

#include <string>

class CDataKit;

// The picture a game-parameter key names, as drawn: its packer name and its pixel size.
struct SToolbarPicture
{
    const char* m_szSection;
    const char* m_szKey;
    std::string m_strName;
    int m_nWidth, m_nHeight;
};
// Every picture of the step, named by the engine's game parameters.
std::vector<SToolbarPicture> ToolbarPictures();

// The step: every picture into the packer.
bool BuildToolbarPictures(CDataKit& kit);
