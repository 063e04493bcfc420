// The texture and 3D-object members of the AutoLoad* family: a picture named by a parameter key (or given
// by name) loaded from the build's source kind into a texture or into the texture slots of a mesh.
#pragma once

#include "engine/core/ResourceLoading.h"

class C3DTexture;
class C3DObject;

// Into a texture: its make-from-address, load-from-packer or load-from-file operation.
RESULT AutoLoadTextureFromParam(uint32_t kind, C3DTexture* texture, const char16_t* section, const char16_t* key,
                                const char16_t* defaultName, const CParam* param, SSharedInfos* shared);
// The same with the name given; kind 4 loads data folder + name, logs that path and names the plain name in
// the error text.
RESULT AutoLoadTexture(uint32_t kind, C3DTexture* texture, const char16_t* name, SSharedInfos* shared);
// A texture of its own through the renderer's cached loaders (the renderer of the world in the shared
// record), with the two flag words of the request; null on failure and for kinds other than 1, 2 and 4.
C3DTexture* AutoLoadTextureFromParamEx(uint32_t kind, uint32_t kindFlags, uint32_t textureFlags,
                                       const char16_t* section, const char16_t* key, const char16_t* defaultName,
                                       const CParam* param, SSharedInfos* shared);
// Into one stage of every group of a mesh, through the renderer's texture cache.
RESULT AutoLoad3DObjectTextureFromParam(uint32_t kind, C3DObject* object, uint32_t kindFlags, uint32_t textureFlags,
                                        uint32_t stage, const char16_t* section, const char16_t* key,
                                        const char16_t* defaultName, const CParam* param, SSharedInfos* shared);
// Into one stage of one group of a mesh.
RESULT AutoLoad3DObjectOneTextureFromParam(uint32_t kind, C3DObject* object, int32_t group, uint32_t stage,
                                           uint32_t kindFlags, uint32_t textureFlags, const char16_t* section,
                                           const char16_t* key, const char16_t* defaultName, const CParam* param,
                                           SSharedInfos* shared);
