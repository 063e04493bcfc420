/*
 * Keeps a mesh's vertices and render states on the device and draws its groups. Create makes the
 * buffer, Lock opens it, the accessors read and write through m_pVertices, and Unlock closes it.
 * RecordStates stores the render states in a block that ApplyStates replays. A full draw runs
 * PrepareStates, then BindGeometry, then DrawSlot for a group; that order matters, because
 * replaying the block also unbinds the textures that DrawSlot binds. The DrawGroup calls and
 * DrawRange skip PrepareStates and work with states already on the device.
 */
#include "engine/3d/dx81/3DObjectDX81.h"

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/dx81/3DEngineDX81.h"

#include <cstring>

// DrawSlot copies a group's material byte for byte into the device's structure, which needs equal
// sizes.
static_assert(sizeof(SMaterial) == sizeof(D3DMATERIAL8), "the material record has the device's layout");

namespace
{
// RecordStates gives the device this range for point objects; point sizes outside it are clamped.
constexpr float kPointSizeMin = 0.0f;
constexpr float kPointSizeMax = 100.0f;

// Primitive codes 0 to 5; false for any other code (nothing is drawn).
bool PrimitiveTypeOf(int32_t code, D3DPRIMITIVETYPE* type)
{
    // The position in the table is the code: 1 gives a triangle list, 5 a point list. Direct3D
    // numbers its types differently, so a code can't be cast to the enum.
    static constexpr D3DPRIMITIVETYPE kTypes[6] = {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN,
                                                   D3DPT_LINELIST,      D3DPT_LINESTRIP,    D3DPT_POINTLIST};
    // On a refused code *type stays untouched, so the caller must test the result before using it.
    if (code < 0 || code > 5)
        return false;
    *type = kTypes[code];
    return true;
}

// The cull mode of a code. Groups store -1 for "no culling" (DrawRange's caller means counter-clockwise
// by it); any code outside -1..3 culls counter-clockwise.
DWORD CullModeOf(int32_t code, DWORD minusOne)
{
    switch (code)
    {
    case -1:
        return minusOne;
    case 0:
        return D3DCULL_NONE;
    case 2:
        return D3DCULL_CW;
    // Codes 1 and 3 end up here too, together with out-of-range values such as 7.
    default:
        return D3DCULL_CCW;
    }
}
} // namespace

C3DObjectDX81::C3DObjectDX81(SSharedInfos* sharedInfos, const SVertexLayoutDX81& layout)
    : C3DObjectPrivate(sharedInfos), m_Layout(layout)
{
}

C3DObjectDX81::~C3DObjectDX81()
{
    // DeleteObject releases first; a buffer left here is the object's own.
    ReleaseVertexBuffer();
}

// The device is fetched anew on each call and not kept in the object; callers here test it for
// null before using it.
IDirect3DDevice8* C3DObjectDX81::Device() const
{
    return DeviceDX81(m_pSharedInfos);
}

RESULT C3DObjectDX81::Reset()
{
    const RESULT result = C3DObject::Reset();
    // Create hands this usage to the device. It is 0 in a new object, so Reset has to succeed
    // before Create for the flags to take effect.
    if (Succeeded(result))
        m_dwUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    return result;
}

void C3DObjectDX81::ReleaseVertexBuffer()
{
    if (m_pVertexBuffer)
    {
        // Closes each lock still open before the buffer goes: at depth 2 Unlock runs twice. A
        // second call to this method finds a null buffer and just clears the fields again.
        for (; m_dwLockDepth > 0; --m_dwLockDepth)
            m_pVertexBuffer->Unlock();
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_dwLockDepth = 0;
    m_pVertices = nullptr;
}

void C3DObjectDX81::DeleteStateBlock()
{
    // A live state block holds the device, so the device is there to delete it.
    if (m_dwStateBlock)
        if (IDirect3DDevice8* device = Device())
            device->DeleteStateBlock(m_dwStateBlock);
    // Zero stands for "no block", which makes the next RecordStates begin a new one.
    m_dwStateBlock = 0;
}

RESULT C3DObjectDX81::Release()
{
    ReleaseVertexBuffer();
    DeleteStateBlock();
    return C3DObject::Release();
}

RESULT C3DObjectDX81::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    if (Failed(C3DObject::Create(groupCount, vertexCount, indexCount)))
        return eFAILED;
    // Creating again replaces the buffer, so the old one is released here before its pointer is
    // overwritten; otherwise it would leak.
    ReleaseVertexBuffer();
    // Direct3D makes no empty buffer: a mesh without vertices has none and draws nothing.
    if (vertexCount == 0)
        return eOK;
    // The product is taken in 64 bits so that the size test below can see an overflow. With a
    // 40-byte stride, 107374183 vertices need 4294967320 bytes, which in 32 bits would wrap to 24.
    const uint64_t bytes = uint64_t(vertexCount) * m_Layout.m_dwStride;
    IDirect3DDevice8* device = Device();
    if (!device || bytes > 0xFFFFFFFFu ||
        FAILED(
            device->CreateVertexBuffer(UINT(bytes), m_dwUsage, m_Layout.m_dwFVF, D3DPOOL_SYSTEMMEM, &m_pVertexBuffer)))
    {
        // After a failure the null pointer keeps ReleaseVertexBuffer from touching a buffer that
        // was not made.
        m_pVertexBuffer = nullptr;
        return eFAILED;
    }
    return eOK;
}

RESULT C3DObjectDX81::Lock()
{
    RESULT result = C3DObject::Lock();
    // A mesh without a buffer just returns the base result. Its m_pVertices stays null, so setters
    // do nothing and getters give zeros.
    if (m_pVertexBuffer)
    {
        BYTE* data = nullptr;
        if (FAILED(m_pVertexBuffer->Lock(0, 0, &data, 0)))
            return eFAILED;
        // Set on each nested lock too; the depth counts how many Unlock calls the buffer is owed.
        m_pVertices = data;
        ++m_dwLockDepth;
    }
    return result;
}

RESULT C3DObjectDX81::Unlock(uint8_t rerecord)
{
    // The base step runs first because computing normals needs the vertices still open.
    const RESULT result = C3DObjectPrivate::Unlock(rerecord);
    // An Unlock without a matching Lock leaves the vertex buffer alone and can't take the depth
    // below zero.
    if (m_pVertexBuffer && m_dwLockDepth > 0)
    {
        m_pVertexBuffer->Unlock();
        // Nested locks keep the vertices open until the outermost Unlock.
        if (--m_dwLockDepth == 0)
            m_pVertices = nullptr;
    }
    if (m_pIndexInUse)
        m_pIndexInUse->Unlock();
    return result;
}

void* C3DObjectDX81::GetVertexData(uint8_t* stride)
{
    // Callers that want just the buffer may pass null. The stride travels as one byte, so a
    // layout's stride has to stay below 256. No reference is added to the returned buffer: the
    // object still owns it.
    if (stride)
        *stride = uint8_t(m_Layout.m_dwStride);
    return m_pVertexBuffer;
}

// ---- Vertex accessors (valid between Lock and Unlock) ----

void C3DObjectDX81::Put(uint32_t i, int8_t offset, const void* value, size_t size)
{
    // The write is dropped without notice if the format lacks the attribute, the vertices are not
    // locked or i is out of range. In format 3, with stride 16 and the colour at offset 12, the
    // colour of vertex 2 goes to byte 2 * 16 + 12 = 44.
    if (offset >= 0)
        if (uint8_t* vertex = VertexAt(i))
            std::memcpy(vertex + offset, value, size);
}

bool C3DObjectDX81::Get(uint32_t i, int8_t offset, void* value, size_t size) const
{
    // The output is filled on both paths: an unlocked mesh or an index out of range also gives
    // zeros. The return value tells a real zero from a missing one.
    const uint8_t* vertex = offset >= 0 ? VertexAt(i) : nullptr;
    if (vertex)
        std::memcpy(value, vertex + offset, size);
    else
        std::memset(value, 0, size); // an attribute the format lacks reads as zero
    return vertex != nullptr;
}

void C3DObjectDX81::SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                              float ny, float nz, uint32_t specular)
{
    // One call serves all formats: Put skips each attribute whose offset is -1, so callers may
    // pass values that the format has no room for.
    const float position[3] = {x, y, z}, normal[3] = {nx, ny, nz}, uv[2] = {u, v};
    Put(i, m_Layout.m_nPosition, position, sizeof position);
    Put(i, m_Layout.m_nNormal, normal, sizeof normal);
    Put(i, m_Layout.m_nDiffuse, &diffuse, sizeof diffuse);
    Put(i, m_Layout.m_nSpecular, &specular, sizeof specular);
    Put(i, m_Layout.m_nUV, uv, sizeof uv);
    Put(i, m_Layout.m_nUV2, uv, sizeof uv); // format 2 writes both coordinate sets
}

void C3DObjectDX81::SetVertexPosition(uint32_t i, const float* position)
{
    Put(i, m_Layout.m_nPosition, position, 3 * sizeof(float));
}

void C3DObjectDX81::SetVertexUV(uint32_t i, const float* uv)
{
    Put(i, m_Layout.m_nUV, uv, 2 * sizeof(float));
}

void C3DObjectDX81::SetVertexUV2(uint32_t i, const float* uv)
{
    Put(i, m_Layout.m_nUV2, uv, 2 * sizeof(float));
}

void C3DObjectDX81::SetVertexNormal(uint32_t i, const float* normal)
{
    Put(i, m_Layout.m_nNormal, normal, 3 * sizeof(float));
}

void C3DObjectDX81::SetVertexColor(uint32_t i, uint32_t color)
{
    Put(i, m_Layout.m_nDiffuse, &color, sizeof color);
}

void C3DObjectDX81::SetVertexSpecular(uint32_t i, uint32_t color)
{
    Put(i, m_Layout.m_nSpecular, &color, sizeof color);
}

float* C3DObjectDX81::GetVertexPosition(float* out, uint32_t i)
{
    // The getters drop the result of Get and return the caller's own array, so a missing attribute
    // shows up as zeros and not as null.
    Get(i, m_Layout.m_nPosition, out, 3 * sizeof(float));
    return out;
}

float* C3DObjectDX81::GetVertexUV(float* out, uint32_t i)
{
    Get(i, m_Layout.m_nUV, out, 2 * sizeof(float));
    return out;
}

float* C3DObjectDX81::GetVertexUV2(float* out, uint32_t i)
{
    Get(i, m_Layout.m_nUV2, out, 2 * sizeof(float));
    return out;
}

float* C3DObjectDX81::GetVertexNormal(float* out, uint32_t i)
{
    Get(i, m_Layout.m_nNormal, out, 3 * sizeof(float));
    return out;
}

uint32_t C3DObjectDX81::GetVertexColor(uint32_t i)
{
    // Needs no initial value, since Get writes it whether or not the vertex can be read.
    uint32_t color;
    Get(i, m_Layout.m_nDiffuse, &color, sizeof color);
    return color;
}

uint32_t C3DObjectDX81::GetVertexSpecular(uint32_t i)
{
    uint32_t color;
    Get(i, m_Layout.m_nSpecular, &color, sizeof color);
    return color;
}

// ---- States ----

RESULT C3DObjectDX81::RecordStates()
{
    IDirect3DDevice8* d = Device();
    if (!d)
        return eFAILED;
    const SSharedInfos* si = m_pSharedInfos;
    const uint32_t f = m_dwRenderFlags;
    // A first recording goes into a new block; later ones set the states on the device and capture them
    // into the block they already have.
    const bool fresh = m_dwStateBlock == 0;
    if (fresh && FAILED(d->BeginStateBlock()))
        return eFAILED;

    // Both stages start from a neutral state, so the block carries nothing over from what was
    // drawn before. The stage number doubles as the light number here. Later calls override parts
    // of this, since the last value set for a state wins.
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        d->SetTexture(stage, nullptr);
        d->LightEnable(stage, FALSE);
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }

    // Stage 0 modulates; with the colour-word flag the texture factor takes the first argument.
    DWORD arg1 = D3DTA_TEXTURE, arg2 = D3DTA_DIFFUSE;
    // With the factor and stage 0 flags the result is factor times texture, and the vertex colour
    // drops out. With the factor flag alone it is factor times vertex colour, and with neither it
    // is texture times vertex colour.
    if (f & RENDER_COLOR_FACTOR)
    {
        arg1 = D3DTA_TFACTOR;
        arg2 = (f & RENDER_TEXTURE_STAGE_0) ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, arg1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, arg2);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, arg1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, arg2);

    // A light needs both the object's flag and its shared record to be on. The shared values are
    // read at recording time, so a later change reaches the block when the states are recorded
    // again.
    const bool lights = (f & RENDER_LIGHTS) != 0;
    d->LightEnable(0, lights && si->m_Lights[0].m_bCurrent);
    d->LightEnable(1, lights && si->m_Lights[1].m_bCurrent);
    d->LightEnable(2, FALSE);

    // PrepareStates sets fog, specular highlights and depth writing again for each draw. Lighting
    // and the ambient colour are not among the states it refreshes and come from this recording.
    d->SetRenderState(D3DRS_FOGENABLE, (f & RENDER_FOG) && si->m_Fog.m_bCurrent);
    d->SetRenderState(D3DRS_LIGHTING, (f & RENDER_LIGHTING) && si->m_Lighting.m_bCurrent);
    d->SetRenderState(D3DRS_SPECULARENABLE, (f & RENDER_SPECULAR) && si->m_Specular.m_bCurrent);
    d->SetRenderState(D3DRS_ZENABLE, (f & RENDER_DEPTH_TEST) ? D3DZB_TRUE : D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, (f & RENDER_DEPTH_WRITE) != 0);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // While the alpha test is on, this rejects pixels with alpha 0 and keeps those with alpha 1 or
    // more out of 255.
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    d->SetRenderState(D3DRS_AMBIENT, si->m_dwAmbientColor);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Normals are brought back to unit length after the transform, so a scaling world matrix does
    // not change the brightness of the lighting.
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    d->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    d->SetRenderState(D3DRS_LOCALVIEWER, FALSE);

    // COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour. With the flag, just
    // the emissive part comes from the material that DrawSlot sets.
    if (f & RENDER_MATERIAL)
    {
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
    else
    {
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2);
        d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2);
        d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2);
    }
    // Without this the device would ignore the vertex colour sources chosen above and use the
    // material.
    d->SetRenderState(D3DRS_COLORVERTEX, TRUE);

    if (f & RENDER_ALPHA_RECORDED)
    {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The enable is what this branch adds; the values around it repeat those set earlier.
        // PrepareStates sets the alpha test again after applying the block, so this one counts
        // when ApplyStates is used by itself.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAREF, 1);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }

    // Has to follow the general settings, because it replaces some of them for points, such as
    // lighting and shading.
    if (IsPointObject())
    {
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        // A starting value: PrepareStates and DrawRange put the object's own point size in its
        // place.
        d->SetRenderState(D3DRS_POINTSIZE, FloatBitsDX81(si->m_fPointSpriteMax));
        d->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBitsDX81(kPointSizeMin));
        d->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBitsDX81(kPointSizeMax));
        d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        // With A at 1 and B and C at 0, distance would not change the size even if point scaling
        // were on.
        d->SetRenderState(D3DRS_POINTSCALE_A, FloatBitsDX81(1.0f));
        d->SetRenderState(D3DRS_POINTSCALE_B, FloatBitsDX81(0.0f));
        d->SetRenderState(D3DRS_POINTSCALE_C, FloatBitsDX81(0.0f));
    }

    if (fresh)
    {
        DWORD handle = 0;
        // The handle is stored on success alone. After a failure m_dwStateBlock is still 0, and
        // the next call starts a new recording.
        if (FAILED(d->EndStateBlock(&handle)))
            return eFAILED;
        m_dwStateBlock = handle;
        return eOK;
    }
    // A capture refreshes the values of the states the block already holds; it adds no states to
    // it.
    return FAILED(d->CaptureStateBlock(m_dwStateBlock)) ? eFAILED : eOK;
}

void C3DObjectDX81::ApplyStates()
{
    IDirect3DDevice8* d = Device();
    if (!d)
        return;
    // The block holds the colour from recording time, so the factor is set after it. Without a
    // block, the factor is all that gets set.
    if (m_dwStateBlock)
        d->ApplyStateBlock(m_dwStateBlock);
    // The colour can change between recordings.
    d->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
}

RESULT C3DObjectDX81::RestoreDeviceObjects()
{
    // ReleaseDeviceObjects has zeroed the handle, so this records into a new block on the reset
    // device.
    return RecordStates();
}

RESULT C3DObjectDX81::ReleaseDeviceObjects()
{
    // Direct3D 8 refuses to reset a device while state blocks exist.
    DeleteStateBlock();
    return eOK;
}

// ---- Drawing ----

void C3DObjectDX81::PrepareStates(IDirect3DDevice8* d, bool depthTest)
{
    const SSharedInfos* si = m_pSharedInfos;
    const uint32_t f = m_dwRenderFlags;
    // Comes first so that the current switches set below win over the recorded values.
    if (f & RENDER_STATE_BLOCK)
        ApplyStates();
    // Render asks for this. The single-group calls leave the depth test as the block or the caller
    // set it.
    if (depthTest)
        d->SetRenderState(D3DRS_ZENABLE, (f & RENDER_DEPTH_TEST) ? D3DZB_TRUE : D3DZB_FALSE);
    // The always-on switch pair is the shared depth-write switch.
    d->SetRenderState(D3DRS_ZWRITEENABLE, (f & RENDER_DEPTH_WRITE) && si->m_AlwaysOn.m_bCurrent);
    d->SetRenderState(D3DRS_FOGENABLE, (f & RENDER_FOG) && si->m_Fog.m_bCurrent);
    // Blending and the alpha test go on and off together, and need both the object's flag and the
    // shared switch.
    const bool alpha = (f & RENDER_ALPHA) && si->m_AlphaBlending.m_bCurrent;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, alpha);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, alpha);
    d->SetRenderState(D3DRS_SPECULARENABLE, (f & RENDER_SPECULAR) && si->m_Specular.m_bCurrent);
    d->SetRenderState(D3DRS_FILLMODE, ((f & RENDER_WIREFRAME) || si->m_bWireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    if (IsPointObject())
        d->SetRenderState(D3DRS_POINTSIZE, FloatBitsDX81(m_fPointSize));
}

void C3DObjectDX81::BindGeometry(IDirect3DDevice8* d)
{
    // A virtual call: a leaf can replace the view, as the format 4 meshes do.
    ApplyCamera();
    // A matrix supplied through m_pMatrix takes precedence over the object's own.
    const D3DMATRIX world = MatrixDX81(m_pMatrix ? m_pMatrix : m_matOwn);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetStreamSource(0, m_pVertexBuffer, m_Layout.m_dwStride);
    d->SetVertexShader(m_Layout.m_dwFVF); // the FVF code is also the vertex shader handle
    d->SetPixelShader(0);
}

void C3DObjectDX81::DrawRecordPrimitives(IDirect3DDevice8* d, const SPrimitiveGroup& g)
{
    // Fields from level or model data: a negative one names nothing to draw.
    if (g.m_nStartIndex < 0 || g.m_nPrimitiveCount <= 0 || g.m_nVertexCount < 0)
        return;
    if (IsPointObject())
    {
        // Direct3D draws no indexed point lists: the group's start index serves as its first vertex.
        d->DrawPrimitive(D3DPT_POINTLIST, UINT(g.m_nStartIndex), UINT(g.m_nPrimitiveCount));
        return;
    }
    D3DPRIMITIVETYPE type;
    // The indices are those SelectGroup bound just before. A triangle list with start index 6 and
    // 2 primitives reads indices 6 to 11, and their values must lie below the group's vertex
    // count.
    if (PrimitiveTypeOf(g.m_nPrimitiveType, &type))
        d->DrawIndexedPrimitive(type, 0, UINT(g.m_nVertexCount), UINT(g.m_nStartIndex), UINT(g.m_nPrimitiveCount));
}

void C3DObjectDX81::DrawSlot(IDirect3DDevice8* d, uint32_t slot, EGroupDraw mode, bool cull)
{
    const SPrimitiveGroup* g = DrawRecord(slot);
    if (!g)
        return;
    // The group's own material and textures are those of the record it draws.
    const uint32_t record = uint32_t(g - m_pIndexInUse->GetGroup(0));
    // A record beyond the object's group count has no material or textures here; it is still
    // drawn, with those the device has.
    if (mode != EGroupDraw::DrawOnly && record < m_dwGroupCount)
    {
        const uint32_t f = m_dwRenderFlags;
        // Keeps a group without a texture from showing the previous group's.
        d->SetTexture(0, nullptr);
        if (f & RENDER_MATERIAL)
        {
            D3DMATERIAL8 material;
            std::memcpy(&material, &m_pMaterials[record], sizeof material);
            d->SetMaterial(&material);
        }
        // Every group's textures read the mesh's colour as the factor: an additive texture of an earlier
        // group has replaced it by its grey.
        if (f & RENDER_COLOR_FACTOR)
            d->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
        // Textures lie in pairs, one for each stage: record 3 uses entries 6 and 7. A null entry
        // is skipped.
        if (f & RENDER_TEXTURE_STAGE_0)
            if (C3DTexture* texture = m_pTextures[2 * record])
                texture->Apply(f, 0);
        if (f & RENDER_TEXTURE_STAGE_1)
            if (C3DTexture* texture = m_pTextures[2 * record + 1])
                texture->Apply(f, 1);
    }
    // Without cull the device keeps the mode the caller chose, as in DrawGroup and
    // RenderGroupTextured.
    if (cull)
        d->SetRenderState(D3DRS_CULLMODE, CullModeOf(g->m_nCullMode, D3DCULL_NONE));
    m_pIndexInUse->SelectGroup(g);
    if (mode != EGroupDraw::Prepare)
        DrawRecordPrimitives(d, *g);
}

void C3DObjectDX81::Render()
{
    IDirect3DDevice8* d = Device();
    if (!d || !m_pIndexInUse)
        return;
    PrepareStates(d, true);
    BindGeometry(d);
    // Slots are drawn in rising order, which decides what blended groups are drawn over.
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
        DrawSlot(d, slot, EGroupDraw::Render, true);
}

void C3DObjectDX81::RenderGroup(uint32_t group)
{
    IDirect3DDevice8* d = Device();
    if (!d || !m_pIndexInUse)
        return;
    PrepareStates(d, false);
    BindGeometry(d);
    DrawSlot(d, group, EGroupDraw::Render, true);
}

void C3DObjectDX81::RenderGroupTextured(uint32_t group)
{
    IDirect3DDevice8* d = Device();
    if (!d || !m_pIndexInUse)
        return;
    PrepareStates(d, false);
    BindGeometry(d);
    // Stops short of drawing and leaves the group's states, textures and indices on the device for
    // draws that follow.
    DrawSlot(d, group, EGroupDraw::Prepare, false);
}

void C3DObjectDX81::DrawGroups()
{
    IDirect3DDevice8* d = Device();
    if (!d || !m_pIndexInUse)
        return;
    // Sets no render states besides each group's cull mode, so the caller must have the others in
    // place.
    BindGeometry(d);
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
        DrawSlot(d, slot, EGroupDraw::DrawOnly, true);
}

void C3DObjectDX81::DrawGroup(uint32_t group)
{
    IDirect3DDevice8* d = Device();
    if (!d || !m_pIndexInUse)
        return;
    BindGeometry(d);
    DrawSlot(d, group, EGroupDraw::DrawOnly, false);
}

void C3DObjectDX81::DrawRange(uint32_t, uint32_t startVertex, uint32_t primitiveCount, int32_t primitiveType,
                              int32_t cullMode)
{
    IDirect3DDevice8* d = Device();
    D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
    // Code -1 keeps the point list chosen above. Other codes go through the table, and a bad one
    // such as 6 returns before a state is changed.
    if (!d || (primitiveType != -1 && !PrimitiveTypeOf(primitiveType, &type)))
        return;
    if (IsPointObject())
        d->SetRenderState(D3DRS_POINTSIZE, FloatBitsDX81(m_fPointSize));
    d->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwColor);
    d->SetRenderState(D3DRS_CULLMODE, CullModeOf(cullMode, D3DCULL_CCW));
    // Reads vertices in order without indices: a strip (code 0) from vertex 4 with 2 primitives
    // uses vertices 4 to 7. The stream must already be bound, as BindGeometry does.
    d->DrawPrimitive(type, startVertex, primitiveCount);
}
