// The model file formats behind C3DObjectRaw: the engine's own .3dx (versions 2, 4, 8 and 16 read, 16
// written), Wavefront OBJ from the two exporters the game's tools used, and 3DS through lib3ds. Every reader
// hands its model to ValidateRawModel before anybody uses it, so a mesh never indexes outside its arrays.
#pragma once

#include "engine/core/ResultCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class C3DObjectRaw;
class CStream;
struct SObjectRawModel;
struct SSharedInfos;

// .3dx flag bits: the parts a file holds.
enum E3dxFlags : uint32_t
{
    X3D_POSITIONS = 0x10000,
    X3D_NORMALS = 0x20000,
    X3D_DIFFUSE = 0x40000,
    X3D_SPECULAR = 0x80000,
    X3D_TEXCOORDS = 0x100000,
    X3D_MATERIALS = 0x400000,
    X3D_TEXTURE_NAMES = 0x800000,
    X3D_KIND_FLAGS = 0x1000000,
    X3D_TEXTURE_FLAGS = 0x2000000,
    X3D_ALL_VERTEX_PARTS = 0x1F0000, // what version 2 requires
};

// The header and the version dispatch; the stream stands on the model's first byte and holds nothing else
// past its end that matters. eFAILED (with a log line) for a model that breaks the format's rules.
RESULT Read3DX(C3DObjectRaw& raw, SSharedInfos* shared, CStream& stream);
// Version 16 with the parts the flags select.
RESULT Write3DX(const C3DObjectRaw& raw, CStream& stream, uint32_t flags);

// Opens the file "rb" (eFILE_NOT_FOUND, stored, when it does not open), reads it, closes it.
RESULT LoadOBJ(C3DObjectRaw& raw, SSharedInfos* shared, const char16_t* path);
// Reads UTF-16LE lines from the file's current position to its end.
RESULT ReadOBJ(C3DObjectRaw& raw, SSharedInfos* shared, FILE* file);
// A 3DS file through lib3ds: one triangle-list group per material.
RESULT Import3DS(C3DObjectRaw& raw, SSharedInfos* shared, const char16_t* path);
// The same from the file's bytes in memory; the chunk tree is walked and checked before lib3ds reads it.
RESULT Import3DSFromMemory(C3DObjectRaw& raw, SSharedInfos* shared, const void* data, size_t size);

// The rules every model must keep before it is used: groups, indices and vertices inside the arrays,
// primitive and cull codes known, the drawn primitives inside the index array. false with a reason.
bool ValidateRawModel(const SObjectRawModel& model, const char** reason);
// Logs the refusal of a model by one reader and releases the model; returns eFAILED.
RESULT RefuseModel(C3DObjectRaw& raw, SSharedInfos* shared, const char16_t* reader, const char* reason);
