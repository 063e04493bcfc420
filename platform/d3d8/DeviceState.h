// The state a software device draws with, and its documented defaults.
#pragma once

#include "platform/d3d8/SoftResources.h"

#include <cstring>
#include <map>

struct SLightSlot
{
    D3DLIGHT8 light;
    bool enabled = false;
};

struct SDeviceState
{
    DWORD renderStates[D3DRS_COUNT];
    DWORD stageStates[D3DSTAGE_COUNT][D3DTSS_COUNT];
    CSoftTexture* textures[D3DSTAGE_COUNT] = {}; // each holds a device reference on the texture
    D3DMATRIX world, view, projection;
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::map<DWORD, SLightSlot> lights;
    CSoftVertexBuffer* stream = nullptr; // with a device reference
    UINT stride = 0;
    CSoftIndexBuffer* indices = nullptr; // with a device reference
    UINT baseVertex = 0;
    DWORD fvf = 0;
    DWORD pixelShader = 0;

    // The matrix of a transform type: world, view or projection; null for any other type.
    const D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE type) const
    {
        switch (type)
        {
        case D3DTS_WORLD:
            return &world;
        case D3DTS_VIEW:
            return &view;
        case D3DTS_PROJECTION:
            return &projection;
        default:
            return nullptr;
        }
    }
    D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE type)
    {
        return const_cast<D3DMATRIX*>(static_cast<const SDeviceState*>(this)->Transform(type));
    }
};

// Every render state, stage state, transform, material and the viewport at their defaults; no bindings.
void ResetDeviceState(SDeviceState* state, bool autoDepthStencil, UINT width, UINT height);

// The light LightEnable creates at an index never set: white, directional, pointing down +z.
D3DLIGHT8 DefaultLight();

D3DMATRIX IdentityMatrix();

inline float DwordToFloat(DWORD v)
{
    float f;
    static_assert(sizeof f == sizeof v, "32-bit float");
    std::memcpy(&f, &v, sizeof f);
    return f;
}

inline DWORD FloatToDword(float f)
{
    DWORD v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}
