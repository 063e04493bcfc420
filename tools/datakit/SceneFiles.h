// The files of one scene: its raw file (the header every raw file carries, then the scene body), and its
// two models built as raw models for the engine's .3dx writer: the display model, one textured quad per
// object, and the collision model, one triangle list per object.
#pragma once

#include "engine/world/ManagedWorld.h"
#include "tools/datakit/SampleScene.h"

#include <cstdint>
#include <string>
#include <vector>

class C3DObjectRaw;

// The raw-file header: the 16-bit version (kRawFileVersion, which the world checks), the 32-bit length of
// the build text, the text with its zero.
std::vector<uint8_t> RawFileHeader(const std::string& applicationName);
// The scene body as the engine's scenes read it: size, scene value, object count, the 53-byte records,
// the order list.
std::vector<uint8_t> SceneBodyBytes(const SSceneDesc& scene);

// Every raw data entry's name begins with the raw prefix, "_raw.full.Win32/"; name is the rest
// ("_construct.raw").
std::string RawEntryName(const std::string& name);

// The name of scene n's file: "<prefix>_<part>_<n><suffix>" ("Grimholt_level_0.obj.3dx").
std::string SceneFileName(const std::string& prefix, const char* part, uint32_t n, const char* suffix);
// The packer names of level n's files.
std::string LevelRawName(uint32_t level);
std::string LevelDisplayModelName(const std::string& applicationName, uint32_t level);
std::string LevelCollisionModelName(const std::string& applicationName, uint32_t level);
std::string LevelSilhouetteModelName(const std::string& applicationName, uint32_t level);
std::string LevelTextureName(uint32_t level, const std::string& objectName);
// The folder of level n's pictures, "levels/level_n".
std::string LevelTextureFolder(uint32_t level);
// An object's picture in a scene's picture folder: "<folder>/<object>.png".
std::string SceneTextureName(const std::string& folder, const std::string& objectName);

// .3dx parts written for each model.
constexpr uint32_t kDisplayModelParts = 0x3D50000;   // positions, diffuse, coordinates, materials, textures
constexpr uint32_t kCollisionModelParts = 0x0150000; // positions, diffuse, coordinates

// Group i is object i: a quad over its box with its picture (v runs up the picture), or its shape's
// triangles with coordinates across its box (none for an object without collision). Every group draws
// itself (draw id = its number). The pictures are those of the scene's picture folder. false when the raw
// model cannot be built.
bool BuildDisplayModel(const SSceneDesc& scene, const std::string& textureFolder, C3DObjectRaw& raw);
bool BuildCollisionModel(const SSceneDesc& scene, C3DObjectRaw& raw);
// A level's pictures as the toolbar draws them in its image row: group i a quad of object i's picture,
// centred on the origin, of SilhouetteSize (LevelFiles.h).
bool BuildSilhouetteModel(const SSceneDesc& scene, const std::string& textureFolder, C3DObjectRaw& raw);
