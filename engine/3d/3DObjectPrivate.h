// The renderer-independent operations of a mesh that need the vertex accessors of the leaves: the
// end-of-write step with the requested normals, face and smooth normals, merging, the normal-line view,
// procedural shapes and the per-group texture slots through the renderer's texture cache. The base of
// both renderer layers (and of the memory leaf used by tests).
#pragma once

#include "engine/3d/3DObject.h"

class C3DObjectPrivate : public C3DObject
{
  public:
    explicit C3DObjectPrivate(SSharedInfos* sharedInfos);

    uint32_t SetTexture(C3DTexture* texture, uint32_t stage) override;
    RESULT SetGroupTexture(C3DTexture* texture, uint32_t group, uint32_t stage) override;
    // Reads each requested attribute through the leaf's per-attribute getter.
    void GetVertex(uint32_t i, float* position, uint32_t* diffuse, float* uv, float* normal,
                   uint32_t* specular) override;
    // The renderer layers call this first in their own Unlock, then unlock their storage.
    RESULT Unlock(uint8_t rerecord) override;
    void ComputeFaceNormals() override;
    void ComputeSmoothNormals() override;
    RESULT MakeTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data, uint32_t size,
                                  uint32_t stage, const char16_t* name) override;
    RESULT MakeOneTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data, uint32_t size,
                                     int32_t group, uint32_t stage, const char16_t* name) override;
    RESULT LoadTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry,
                                 uint32_t stage) override;
    RESULT LoadOneTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry, int32_t group,
                                    uint32_t stage) override;
    RESULT LoadTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path,
                               uint32_t stage) override;
    RESULT LoadOneTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path, int32_t group,
                                  uint32_t stage) override;
    RESULT SaveTextureToFile(const char16_t* path) override;
    C3DTexture* GetGroupTexture(uint32_t group, uint32_t stage) override;
    RESULT ReleaseTextures(uint32_t stage) override;
    RESULT ReleaseGroupTexture(uint32_t group, uint32_t stage) override;
    // The generated shapes live in their own source file (3DObjectPrimitive.cpp).
    RESULT CreatePrimitive(uint32_t shape, void* parameters) override;
    // Mend: a target that is among its sources is refused (it would be released before being read).
    RESULT Merge(C3DObject** objects, uint32_t count, const char16_t* texturePrefix) override;
    RESULT MergeEx(C3DObject** objects, uint32_t count, float length, uint32_t color) override;

  protected:
    // Stores a texture the caller holds one reference on into one group (group >= 0) or every group (-1),
    // each slot taking its own reference, then drops the caller's.
    RESULT StoreLoadedTexture(C3DTexture* texture, int32_t group, uint32_t stage);
};
