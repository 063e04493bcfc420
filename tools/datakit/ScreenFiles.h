// The files of the screens around play: the pictures of the background screens (the background, the two
// loading indicators, the intro logos), of the touch marks, the speech bubble and the flashlight at the
// names the engine's game parameters give; the splash picture beside the packer; and the two layered menus,
// each described as a scene with a [LAYERS] section, written as their raw files and models.
#pragma once

#include "tools/datakit/SampleScene.h"

#include <cstdint>
#include <string>
#include <vector>

class CDataKit;
class CPicture;
class CSampleText;

// One layer of a layered menu: the model's group that is the layer (its object's index), whether the
// animations and the pointer leave it out, its scale and how far it follows the pointer.
struct SMenuLayerDesc
{
    int32_t m_nGroup = 0;
    uint8_t m_bSkipOnAnimation = 0, m_bSkipOnPointer = 0;
    float m_fScale = 0, m_fDx = 0, m_fDy = 0;
};

struct SLayeredMenuDesc
{
    std::vector<SMenuLayerDesc> m_Layers;
    float m_fOffsetX = 0, m_fOffsetY = 0; // where the model's origin sits on the screen
    uint32_t m_dwFlags = 0;
};

// Reads [LAYERS] of a menu description whose scene is read already: the layers name their objects by NAME.
// Problems go to the text; false when this part added one.
bool ReadLayeredMenuDesc(CSampleText& text, const SSceneDesc& scene, SLayeredMenuDesc& out);
// The body after the scene body: the layer count, the 20-byte layer records, the base offset and the flags.
std::vector<uint8_t> LayeredMenuBodyBytes(const SLayeredMenuDesc& menu);

// The packer names of layered menu n's model ("%s_menu_%d.obj.3dx" with the raw prefix, as the game forms
// it) and of the folder of its pictures.
std::string LayeredMenuModelName(uint32_t index);
std::string LayeredMenuTextureFolder(uint32_t index);

// The splash picture for the game's virtual size, as the game looks for it in the data folder.
std::string SplashFileName(uint32_t splash, uint32_t width, uint32_t height);
// The picture as a baseline JPEG of the given quality (libjpeg); false when the encoder fails.
bool EncodeJpeg(const CPicture& picture, int quality, std::vector<uint8_t>& out);

// The steps: the pictures and the splash ("screens"), and the menus of [INTERFACE] INTRO_MENU and
// OUTRO_MENU ("layered menus").
bool BuildScreens(CDataKit& kit);
bool BuildLayeredMenus(CDataKit& kit);
