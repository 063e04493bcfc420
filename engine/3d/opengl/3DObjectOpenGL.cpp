/*
 * Keeps a mesh's vertices in one client-memory array and draws its groups, each from its compiled
 * display list when it has one and otherwise from vertex arrays. Callers fill the array through
 * the format template at the end, which knows the byte offsets and converts colours and
 * coordinates. Unlock then compiles the lists while the indices can still be read. A draw resolves
 * a slot to its group record, pushes the object's matrix, draws and pops. GL state outlives each
 * call, so pushes and pops must pair, and the client arrays must point at a record's base vertex
 * before its indices are drawn.
 */
#include "engine/3d/opengl/3DObjectOpenGL.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/3DObjectIndexOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"

#include <cstring>
#include <new>

namespace
{
// The diffuse colour is kept as the bytes red, green, blue, alpha (what glColorPointer(4, GL_UNSIGNED_BYTE)
// reads); callers give and get ARGB words.
void StoreDiffuse(uint8_t* p, uint32_t argb)
{
    // Shifting instead of copying the word fixes the byte order on any host: 0x80FF4020 is stored
    // as FF, 40, 20, 80.
    p[0] = uint8_t(argb >> 16);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb);
    p[3] = uint8_t(argb >> 24);
}

uint32_t LoadDiffuse(const uint8_t* p)
{
    // Exact inverse of StoreDiffuse: the bytes FF, 40, 20, 80 give back 0x80FF4020.
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

void StoreFloats(uint8_t* p, const float* values, size_t count)
{
    // The copy goes through memcpy because the target is a raw byte array, not an array of float
    // objects.
    std::memcpy(p, values, count * sizeof(float));
}

void LoadFloats(const uint8_t* p, float* values, size_t count)
{
    std::memcpy(values, p, count * sizeof(float));
}

// v is kept as 1 - v (GL's rows run bottom up); u as it is.
void StoreUV(uint8_t* p, const float* uv)
{
    // A caller's v of 0.25 is stored as 0.75, so code that reads the array directly sees the
    // turned value.
    const float stored[2] = {uv[0], 1.0f - uv[1]};
    StoreFloats(p, stored, 2);
}

void LoadUV(const uint8_t* p, float* uv)
{
    LoadFloats(p, uv, 2);
    // The same subtraction undoes the storing: 0.75 comes back as 0.25, within float rounding.
    uv[1] = 1.0f - uv[1];
}

void Color4Word(const SGLFunctions& gl, uint32_t argb)
{
    const SColorFloats color = ColorFloats(argb);
    gl.Color4f(color.m_f[0], color.m_f[1], color.m_f[2], color.m_f[3]);
}
} // namespace

C3DObjectOpenGL::C3DObjectOpenGL(SSharedInfos* sharedInfos) : C3DObjectPrivate(sharedInfos)
{
}

C3DObjectOpenGL::~C3DObjectOpenGL()
{
    delete[] m_pVertices;
}

const SGLFunctions& C3DObjectOpenGL::GL() const
{
    return *OpenGLData(m_pSharedInfos)->m_pGL;
}

C3DObjectIndexOpenGL* C3DObjectOpenGL::Index() const
{
    // The renderer makes every index object of its meshes.
    return static_cast<C3DObjectIndexOpenGL*>(m_pIndexInUse);
}

RESULT C3DObjectOpenGL::Release()
{
    delete[] m_pVertices;
    // Clearing the pointer keeps the destructor from freeing the array twice and makes Vertex and
    // ArraysCover turn down later calls.
    m_pVertices = nullptr;
    return Failed(C3DObject::Release()) ? eFAILED : eOK;
}

RESULT C3DObjectOpenGL::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    // The object core goes first; when it fails, the old vertex array is left as it was.
    if (Failed(C3DObject::Create(groupCount, vertexCount, indexCount)))
        return eFAILED;
    delete[] m_pVertices;
    m_pVertices = nullptr;
    // Widened before multiplying, so that on a 64-bit build a large count is not cut to 32 bits:
    // 100,000,000 vertices of 48 bytes need 4.8 billion bytes.
    const size_t bytes = size_t(vertexCount) * m_nStride;
    // An empty mesh is not a failure: the pointer stays null, and the accessors and array draws
    // skip their work.
    if (bytes)
    {
        // The trailing parentheses zero the bytes, so vertices not yet written read as zero.
        m_pVertices = new (std::nothrow) uint8_t[bytes]();
        if (!m_pVertices)
        {
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
    }
    return eOK;
}

// Two steps are needed because the list and texture tables are indexed by record, not by slot. The
// record number is written only when a group is returned, so callers must test the result before
// reading it.
const SPrimitiveGroup* C3DObjectOpenGL::SlotRecord(uint32_t slot, uint32_t* record) const
{
    if (!m_pIndexInUse)
        return nullptr;
    const SPrimitiveGroup* group = m_pIndexInUse->GetDrawGroup(slot);
    if (group)
        *record = uint32_t(m_pIndexInUse->GetGroup(slot)->m_nDrawId);
    return group;
}

bool C3DObjectOpenGL::ArraysCover(const SPrimitiveGroup* group) const
{
    // The sign is tested before the cast, which would turn -1 into a huge number. With 100
    // vertices, base 99 passes and base 100 does not.
    return m_pVertices && group->m_nBaseVertex >= 0 && uint32_t(group->m_nBaseVertex) < m_dwVertexCount;
}

void C3DObjectOpenGL::DisableTextureUnits()
{
    const SOpenGLRendererData* data = OpenGLData(m_pSharedInfos);
    const SGLFunctions& gl = *data->m_pGL;
    if (data->m_bMultitexture)
    {
        for (GLenum unit = 0; unit < 2; ++unit)
        {
            // GL keeps the texture enable separately for each unit, so the unit must be selected
            // before it is switched off.
            gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
            gl.Disable(GL_TEXTURE_2D);
        }
    }
    else
        gl.Disable(GL_TEXTURE_2D);
}

bool C3DObjectOpenGL::ApplyGroupTextures(uint32_t record)
{
    // Nothing is switched off here: on this return the group draws untextured only because the
    // callers have already disabled the units.
    if ((m_dwRenderFlags & kWireframe) || !m_pTextures || record >= m_dwGroupCount)
        return false;
    bool applied = false;
    // The two-stage flag is tested first, so it wins when both texture flags are set. The table
    // holds two entries per record: record 3 uses entries 6 and 7.
    if (m_dwRenderFlags & kTexture01)
    {
        for (uint32_t stage = 0; stage < 2; ++stage)
            if (C3DTexture* texture = m_pTextures[2 * record + stage])
            {
                texture->Apply(m_dwRenderFlags, stage);
                applied = true;
            }
    }
    else if (m_dwRenderFlags & kTexture0)
    {
        if (C3DTexture* texture = m_pTextures[2 * record])
        {
            texture->Apply(m_dwRenderFlags, 0);
            applied = true;
        }
    }
    // Render keeps this result to know whether the units must be disabled again before the next
    // group.
    return applied;
}

// Back faces are the ones culled throughout; the choice is made by telling GL which winding counts
// as the front.
void C3DObjectOpenGL::ApplyCullMode(int32_t cullMode)
{
    const SGLFunctions& gl = GL();
    switch (cullMode)
    {
    case CULL_NONE:
    case -1: // a group record's -1 draws every face
        gl.Disable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        break;
    case CULL_CW:
        gl.Enable(GL_CULL_FACE);
        // With counter-clockwise as the front, the clockwise faces become the back and are
        // dropped.
        gl.FrontFace(GL_CCW);
        break;
    default: // 1, its twin 3, and any code outside the table cull the counter-clockwise faces
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        break;
    }
    gl.CullFace(GL_BACK);
}

void C3DObjectOpenGL::DrawRecordGeometry(uint32_t record, const SPrimitiveGroup* group)
{
    const SGLFunctions& gl = GL();
    C3DObjectIndexOpenGL* index = Index();
    // A list carries its own vertex data and colours, so no array is set up and the colour flag is
    // not consulted.
    if (const uint32_t list = index->GetList(record))
    {
        gl.CallList(list);
        return;
    }
    // Must come before the cast and the pointer arithmetic below, which need an existing array and
    // a base vertex inside it.
    if (!ArraysCover(group))
        return;
    const uint32_t base = uint32_t(group->m_nBaseVertex);
    // All four setters run for each record, because each record may have another base vertex and
    // an array left on by another mesh would otherwise still be read.
    SetVertexArray(base);
    SetColorArray(base);
    SetNormalArray(base);
    SetTexCoordArray(base);
    if (m_dwRenderFlags & kColorFactor)
    {
        // Has to follow SetColorArray, which switches the array on; while it is on, GL takes
        // colours from it and not from the current colour.
        gl.DisableClientState(GL_COLOR_ARRAY);
        Color4Word(gl, m_dwColor);
    }
    index->DrawElements(group);
}

void C3DObjectOpenGL::Render()
{
    if (m_dwRenderFlags & kStates)
        ApplyStates();
    ApplyCamera();
    // Clears texturing left by an earlier draw; inside the loop it is repeated only after a group
    // that bound something.
    DisableTextureUnits();
    bool textured = false;
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
    {
        // Unset until SlotRecord returns a group, so it is read only after the null test.
        uint32_t record;
        const SPrimitiveGroup* group = SlotRecord(slot, &record);
        if (!group)
            continue;
        ApplyCullMode(group->m_nCullMode);
        // A group without a texture draws untextured, not with the one the group before it bound.
        if (textured)
            DisableTextureUnits();
        textured = ApplyGroupTextures(record);
        DrawRecordGeometry(record, group);
    }
    if (m_dwRenderFlags & kStates)
        ResetDepthStates();
    PopModelview();
}

void C3DObjectOpenGL::RenderGroup(uint32_t slot)
{
    uint32_t record;
    // Looked up before any state is set or matrix pushed, so an unknown slot leaves GL untouched.
    const SPrimitiveGroup* group = SlotRecord(slot, &record);
    if (!group)
        return;
    if (m_dwRenderFlags & kStates)
        ApplyStates();
    ApplyCamera();
    ApplyCullMode(group->m_nCullMode);
    DisableTextureUnits();
    ApplyGroupTextures(record);
    DrawRecordGeometry(record, group);
    if (m_dwRenderFlags & kStates)
        ResetDepthStates();
    PopModelview();
}

void C3DObjectOpenGL::ApplyCamera()
{
    // The projection is set before the matrix mode below, so the push lands on the model-view
    // stack whichever mode was current.
    if (C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr)
        camera->ApplyProjection();
    const SGLFunctions& gl = GL();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    // Multiplied onto the pushed copy, so the transform already on the stack stays in effect and
    // PopModelview brings it back.
    gl.MultMatrixf(m_pMatrix);
}

void C3DObjectOpenGL::DrawGroups()
{
    // One push serves all the groups, since they share the object's matrix; states and textures
    // stay as the caller set them.
    ApplyCamera();
    for (uint32_t slot = 0; slot < m_dwGroupCount; ++slot)
    {
        uint32_t record;
        if (const SPrimitiveGroup* group = SlotRecord(slot, &record))
            DrawRecordGeometry(record, group);
    }
    PopModelview();
}

void C3DObjectOpenGL::DrawGroup(uint32_t slot)
{
    uint32_t record;
    const SPrimitiveGroup* group = SlotRecord(slot, &record);
    if (!group)
        return;
    ApplyCamera();
    DrawRecordGeometry(record, group);
    PopModelview();
}

void C3DObjectOpenGL::RenderGroupTextured(uint32_t slot)
{
    if (m_dwRenderFlags & kStates)
        ApplyStates();
    // Left pushed for EndGroupTextured.
    ApplyCamera();
    uint32_t record;
    const SPrimitiveGroup* group = SlotRecord(slot, &record);
    // The matrix is already pushed here, so EndGroupTextured must be called even when the slot
    // names no group.
    if (!group)
        return;
    ApplyCullMode(group->m_nCullMode);
    // The arrays are set even when the record has a list, in which case DrawRange leaves them
    // unused.
    if (ArraysCover(group))
    {
        const uint32_t base = uint32_t(group->m_nBaseVertex);
        SetVertexArray(base);
        SetNormalArray(base);
        SetTexCoordArray(base);
        if (m_dwRenderFlags & kColorFactor)
            GL().DisableClientState(GL_COLOR_ARRAY);
        else
            SetColorArray(base);
    }
    DisableTextureUnits();
    ApplyGroupTextures(record);
}

void C3DObjectOpenGL::DrawRange(uint32_t group, uint32_t, uint32_t, int32_t, int32_t)
{
    // The arrays still point where RenderGroupTextured left them, so this should be the record of
    // the prepared slot: if slot 2 has draw id 5, pass 5.
    const SPrimitiveGroup* r = m_pIndexInUse ? m_pIndexInUse->GetGroup(group) : nullptr;
    if (!r)
        return;
    C3DObjectIndexOpenGL* index = Index();
    if (const uint32_t list = index->GetList(group))
    {
        GL().CallList(list);
        return;
    }
    // RenderGroupTextured only switched the colour array off; the colour that replaces it is sent
    // here, just before drawing.
    if (m_dwRenderFlags & kColorFactor)
        Color4Word(GL(), m_dwColor);
    if (ArraysCover(r))
        index->DrawElements(r);
}

void C3DObjectOpenGL::EndGroupTextured()
{
    if (m_dwRenderFlags & kStates)
        ResetDepthStates();
    PopModelview();
}

// The indices must still be locked, since the vertices are read through GetIndex. The lists are
// compiled from the current arrays, so later vertex writes do not show in them until the next
// compile.
RESULT C3DObjectOpenGL::CompileLists(C3DObjectIndexOpenGL* index)
{
    const SGLFunctions& gl = GL();
    // Old lists go first, so a failure further on leaves cleared entries rather than lists of
    // outdated geometry.
    index->DeleteLists();
    ApplyStates();
    ApplyCamera();
    gl.MatrixMode(GL_MODELVIEW);
    // Replaces only the copy ApplyCamera pushed; the pop at the end restores the matrix below it.
    gl.LoadIdentity();
    RESULT result = eOK;
    const uint32_t count = index->GetGroupCount();
    // GenLists reserves consecutive names and returns 0 when it cannot; an empty table does not
    // ask for any.
    const GLuint base = count ? gl.GenLists(GLsizei(count)) : 0;
    // Without lists (the table stays cleared) the groups draw from the arrays.
    if (base && gl.IsList(base))
    {
        // The whole range is handed over before compiling, so names whose group fails below are
        // deleted with the rest.
        index->SetListRange(base, count);
        gl.ListBase(base);
        for (uint32_t slot = 0; slot < count; ++slot)
        {
            const int32_t record = index->GetGroup(slot)->m_nDrawId;
            // The list is named by the record, which must lie in the table.
            if (record < 0 || uint32_t(record) >= count)
            {
                // The failure is remembered but the loop goes on, so the other groups still get
                // their lists.
                result = eFAILED;
                continue;
            }
            // Named by record so that GetList finds it when drawing: with base 10, a slot whose
            // draw id is 2 compiles record 2 into list 12. Two slots with the same draw id compile
            // the same list again, the second replacing the first with equal content.
            const GLuint list = base + GLuint(record);
            index->SetList(uint32_t(record), list);
            gl.NewList(list, GL_COMPILE);
            DrawGroupImmediate(index->GetGroup(uint32_t(record)));
            gl.EndList();
        }
    }
    PopModelview();
    return result;
}

// The order matters: lists are compiled before the index object is unlocked, because GetIndex
// gives only 0xFFFFFFFF afterwards. A failed compile turns the result into eFAILED, but the
// indices are still closed.
RESULT C3DObjectOpenGL::Unlock(uint8_t rebuild)
{
    RESULT result = C3DObjectPrivate::Unlock(rebuild);
    C3DObjectIndexOpenGL* index = Index();
    if (rebuild && !(m_dwFlags & OBJECT_FLAG_20000) && index && Failed(CompileLists(index)))
        result = eFAILED;
    if (index)
        index->Unlock();
    return result;
}

RESULT C3DObjectOpenGL::RecordStates()
{
    // Nothing is stored for later replay; the states reach GL at once.
    ApplyStates();
    return eOK;
}

void C3DObjectOpenGL::ApplyStates()
{
    const SSharedInfos* si = m_pSharedInfos;
    const SGLFunctions& gl = GL();
    const uint32_t flags = m_dwRenderFlags;
    auto set = [&gl](GLenum cap, bool on) { on ? gl.Enable(cap) : gl.Disable(cap); };

    set(GL_FOG, (flags & kFog) && si->m_Fog.m_bCurrent);
    set(GL_ALPHA_TEST, (flags & kAlpha) != 0);
    set(GL_BLEND, (flags & kAlpha) != 0);
    // The blend function is set only with blending on, as GL ignores it otherwise.
    if (flags & kAlpha)
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool points = (m_dwFlags & OBJECT_FORMAT_3) != 0;
    set(GL_POINT_SPRITE_ARB, points);
    if (points)
        gl.PointSize(m_fPointSize);
    set(GL_COLOR_MATERIAL, (flags & kColorMaterial) != 0);
    set(GL_LIGHT0, (flags & kLight0) != 0);
    set(GL_LIGHT1, (flags & kLight0) && si->m_Lights[1].m_bEnabled);
    set(GL_LIGHTING, (flags & kLighting) != 0);

    // Writing depth takes both the object's flag and the shared switch; either one can turn it
    // off.
    const bool depthWrite = (flags & kDepthWrite) && si->m_AlwaysOn.m_bCurrent;
    if (flags & kDepthTest)
    {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    }
    else
    {
        set(GL_DEPTH_TEST, depthWrite);
        // GL writes depth only while the depth test is enabled, so writing without testing needs
        // the test on with GL_ALWAYS. Without writing, the test is off: GL_NEVER then has no
        // effect, and fragments pass without touching the depth buffer.
        gl.DepthFunc(depthWrite ? GL_ALWAYS : GL_NEVER);
        gl.DepthMask(GL_TRUE);
    }
    // The shared wireframe switch forces lines on objects without the flag, but unlike the flag it
    // does not stop textures.
    gl.PolygonMode(GL_FRONT_AND_BACK, ((flags & kWireframe) || si->m_bWireframe) ? GL_LINE : GL_FILL);
}

RESULT C3DObjectOpenGL::RestoreDeviceObjects()
{
    return eOK;
}

RESULT C3DObjectOpenGL::ReleaseDeviceObjects()
{
    return eOK;
}

void C3DObjectOpenGL::PopModelview()
{
    const SGLFunctions& gl = GL();
    // Selected again because the calls since the push may have left another matrix stack current.
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
}

void C3DObjectOpenGL::ResetDepthStates()
{
    const SGLFunctions& gl = GL();
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    // The mask also governs depth clears, so leaving it off would make a later clear keep the old
    // depths.
    gl.DepthMask(GL_TRUE);
    gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
}

// The four base setters ignore the base vertex. A format without an array falls back to them, so
// that GL does not read through a pointer left by another mesh.
void C3DObjectOpenGL::SetVertexArray(uint32_t)
{
    GL().DisableClientState(GL_VERTEX_ARRAY);
}

void C3DObjectOpenGL::SetTexCoordArray(uint32_t)
{
    GL().DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void C3DObjectOpenGL::SetNormalArray(uint32_t)
{
    GL().DisableClientState(GL_NORMAL_ARRAY);
}

void C3DObjectOpenGL::SetColorArray(uint32_t)
{
    GL().DisableClientState(GL_COLOR_ARRAY);
}

template <uint32_t Format>
C3DObjectOpenGLFormat<Format>::C3DObjectOpenGLFormat(SSharedInfos* sharedInfos) : C3DObjectOpenGL(sharedInfos)
{
    // Must be set before Create, which sizes the array with it; a stride of 0 would allocate
    // nothing.
    m_nStride = kVertexLayouts[Format].m_nStride;
}

// The common gate of the accessors: null for a missing array or a number past the end. In the
// 16-byte format, vertex 2 starts at byte 32.
template <uint32_t Format> uint8_t* C3DObjectOpenGLFormat<Format>::Vertex(uint32_t i) const
{
    return m_pVertices && i < m_dwVertexCount ? m_pVertices + size_t(i) * kVertexLayouts[Format].m_nStride : nullptr;
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::ApplyCamera()
{
    // Both branches push exactly one matrix, so PopModelview closes either of them.
    if constexpr (Format == 4)
    {
        // Interface quads: virtual pixels through the screen projection, the object's matrix as the model-view.
        if (C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr)
            camera->ApplyView();
        const SGLFunctions& gl = GL();
        gl.MatrixMode(GL_MODELVIEW);
        gl.PushMatrix();
        // Loaded, not multiplied, so the transform already on the stack plays no part.
        gl.LoadMatrixf(m_pMatrix);
    }
    else
        C3DObjectOpenGL::ApplyCamera();
}

template <uint32_t Format> void* C3DObjectOpenGLFormat<Format>::GetVertexData(uint8_t* stride)
{
    if (stride)
        *stride = kVertexLayouts[Format].m_nStride;
    // Hands out the stored encoding, so a caller writing here must turn v and order the colour
    // bytes itself. Null when there is no array.
    return m_pVertices;
}

template <uint32_t Format>
void C3DObjectOpenGLFormat<Format>::SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v,
                                              float nx, float ny, float nz, uint32_t specular)
{
    constexpr SVertexLayout L = kVertexLayouts[Format];
    uint8_t* p = Vertex(i);
    if (!p)
        return;
    const float position[3] = {x, y, z};
    StoreFloats(p, position, 3);
    StoreDiffuse(p + L.m_nDiffuse, diffuse);
    const float uv[2] = {u, v};
    // A negative offset marks a field the format lacks; the test is made at compile time, so no
    // code touching it is generated.
    if constexpr (L.m_nUV >= 0)
        StoreUV(p + L.m_nUV, uv);
    // Both sets start with the same coordinates; SetVertexUV2 gives the second its own.
    if constexpr (L.m_nUV2 >= 0)
        StoreUV(p + L.m_nUV2, uv);
    if constexpr (L.m_nNormal >= 0)
    {
        const float normal[3] = {nx, ny, nz};
        StoreFloats(p + L.m_nNormal, normal, 3);
        // Kept as the caller's ARGB word, unlike the diffuse colour, because it goes to GL through
        // ColorFloats and not through a colour array.
        std::memcpy(p + L.m_nSpecular, &specular, 4);
    }
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexPosition(uint32_t i, const float* position)
{
    // The position has no offset: it starts the vertex in each format.
    if (uint8_t* p = Vertex(i))
        StoreFloats(p, position, 3);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexUV(uint32_t i, const float* uv)
{
    // For a format without coordinates the call compiles to nothing and the value is dropped.
    if constexpr (kVertexLayouts[Format].m_nUV >= 0)
        if (uint8_t* p = Vertex(i))
            StoreUV(p + kVertexLayouts[Format].m_nUV, uv);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexUV2(uint32_t i, const float* uv)
{
    if constexpr (kVertexLayouts[Format].m_nUV2 >= 0)
        if (uint8_t* p = Vertex(i))
            StoreUV(p + kVertexLayouts[Format].m_nUV2, uv);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexNormal(uint32_t i, const float* normal)
{
    if constexpr (kVertexLayouts[Format].m_nNormal >= 0)
        if (uint8_t* p = Vertex(i))
            StoreFloats(p + kVertexLayouts[Format].m_nNormal, normal, 3);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexColor(uint32_t i, uint32_t color)
{
    if (uint8_t* p = Vertex(i))
        StoreDiffuse(p + kVertexLayouts[Format].m_nDiffuse, color);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexSpecular(uint32_t i, uint32_t color)
{
    if constexpr (kVertexLayouts[Format].m_nSpecular >= 0)
        if (uint8_t* p = Vertex(i))
            std::memcpy(p + kVertexLayouts[Format].m_nSpecular, &color, 4);
}

// The caller's buffer must hold three floats; it is also the return value, so the call can be used
// inside an expression.
template <uint32_t Format> float* C3DObjectOpenGLFormat<Format>::GetVertexPosition(float* out, uint32_t i)
{
    if (const uint8_t* p = Vertex(i))
        LoadFloats(p, out, 3);
    else
        out[0] = out[1] = out[2] = 0.0f;
    return out;
}

template <uint32_t Format> float* C3DObjectOpenGLFormat<Format>::GetVertexUV(float* out, uint32_t i)
{
    // Zeroed first, so a missing field and a bad vertex number give the same answer, with v at 0
    // and not turned to 1.
    out[0] = out[1] = 0.0f;
    if constexpr (kVertexLayouts[Format].m_nUV >= 0)
        if (const uint8_t* p = Vertex(i))
            LoadUV(p + kVertexLayouts[Format].m_nUV, out);
    return out;
}

template <uint32_t Format> float* C3DObjectOpenGLFormat<Format>::GetVertexUV2(float* out, uint32_t i)
{
    out[0] = out[1] = 0.0f;
    if constexpr (kVertexLayouts[Format].m_nUV2 >= 0)
        if (const uint8_t* p = Vertex(i))
            LoadUV(p + kVertexLayouts[Format].m_nUV2, out);
    return out;
}

template <uint32_t Format> float* C3DObjectOpenGLFormat<Format>::GetVertexNormal(float* out, uint32_t i)
{
    out[0] = out[1] = out[2] = 0.0f;
    if constexpr (kVertexLayouts[Format].m_nNormal >= 0)
        if (const uint8_t* p = Vertex(i))
            LoadFloats(p + kVertexLayouts[Format].m_nNormal, out, 3);
    return out;
}

template <uint32_t Format> uint32_t C3DObjectOpenGLFormat<Format>::GetVertexColor(uint32_t i)
{
    const uint8_t* p = Vertex(i);
    // A bad vertex number gives 0, the same as a stored transparent black.
    return p ? LoadDiffuse(p + kVertexLayouts[Format].m_nDiffuse) : 0;
}

template <uint32_t Format> uint32_t C3DObjectOpenGLFormat<Format>::GetVertexSpecular(uint32_t i)
{
    uint32_t color = 0;
    if constexpr (kVertexLayouts[Format].m_nSpecular >= 0)
        if (const uint8_t* p = Vertex(i))
            std::memcpy(&color, p + kVertexLayouts[Format].m_nSpecular, 4);
    return color;
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::DrawGroupImmediate(const SPrimitiveGroup* group)
{
    constexpr SVertexLayout L = kVertexLayouts[Format];
    GLenum mode;
    if (!group || !PrimitiveModeOpenGL(group->m_nPrimitiveType, &mode))
        return;
    const SOpenGLRendererData* data = OpenGLData(m_pSharedInfos);
    const SGLFunctions& gl = *data->m_pGL;
    // Chosen once before the loop: the two-unit call needs both the render flag and the
    // multitexture extension.
    const bool bothUnits = (m_dwRenderFlags & kTexture01) && data->m_bMultitexture;
    gl.Begin(mode);
    for (int32_t k = 0; k < group->m_nIndexCount; ++k)
    {
        // The sum is made in 64 bits so that it cannot overflow a signed int. The indices count
        // from the base vertex: index 7 with base 100 reads vertex 107.
        const uint32_t v = GetIndex(uint32_t(group->m_nStartIndex + int64_t(k))) + uint32_t(group->m_nBaseVertex);
        const uint8_t* p = Vertex(v);
        // No vertex is sent for a number past the array; the loop goes on with the next index.
        if (!p)
            continue;
        const uint8_t* c = p + L.m_nDiffuse;
        gl.Color4f(c[0] * kByteToFloat, c[1] * kByteToFloat, c[2] * kByteToFloat, c[3] * kByteToFloat);
        if constexpr (L.m_nUV >= 0)
        {
            // Coordinates go as stored (v already turned for GL).
            float uv[2];
            LoadFloats(p + L.m_nUV, uv, 2);
            if (bothUnits)
            {
                // A format with a single set sends it to both units; a second set replaces this
                // copy.
                float uv2[2] = {uv[0], uv[1]};
                if constexpr (L.m_nUV2 >= 0)
                    LoadFloats(p + L.m_nUV2, uv2, 2);
                gl.MultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[0], uv[1]);
                gl.MultiTexCoord2fARB(GL_TEXTURE1_ARB, uv2[0], uv2[1]);
            }
            else
                gl.TexCoord2f(uv[0], uv[1]);
        }
        if constexpr (L.m_nNormal >= 0)
        {
            uint32_t s;
            std::memcpy(&s, p + L.m_nSpecular, 4);
            // Material changes are among the calls GL permits between glBegin and glEnd, which
            // lets the specular colour vary by vertex.
            gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ColorFloats(s).m_f);
            float n[3];
            LoadFloats(p + L.m_nNormal, n, 3);
            gl.Normal3f(n[0], n[1], n[2]);
        }
        else if constexpr (Format == 4)
            gl.Normal3f(0.0f, 0.0f, 0.0f);
        float position[3];
        LoadFloats(p, position, 3);
        // Must come last: glVertex emits the vertex with the colour, coordinates and normal
        // current at that moment.
        gl.Vertex3f(position[0], position[1], position[2]);
    }
    gl.End();
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetVertexArray(uint32_t baseVertex)
{
    const SGLFunctions& gl = GL();
    gl.EnableClientState(GL_VERTEX_ARRAY);
    // Moving the pointer adds the base vertex, so the indices go to GL unchanged: base 10 with
    // 24-byte vertices starts at byte 240. 16-bit indices can thus reach vertices past 65535.
    // Callers check ArraysCover first.
    gl.VertexPointer(3, GL_FLOAT, kVertexLayouts[Format].m_nStride, m_pVertices + size_t(baseVertex) * m_nStride);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetTexCoordArray(uint32_t baseVertex)
{
    if constexpr (kVertexLayouts[Format].m_nUV >= 0)
    {
        const SGLFunctions& gl = GL();
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kVertexLayouts[Format].m_nStride,
                           m_pVertices + size_t(baseVertex) * m_nStride + kVertexLayouts[Format].m_nUV);
    }
    else
        C3DObjectOpenGL::SetTexCoordArray(baseVertex);
}

template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetNormalArray(uint32_t baseVertex)
{
    // Normals take no component count, as GL fixes it at three; formats without them switch the
    // array off.
    if constexpr (kVertexLayouts[Format].m_nNormal >= 0)
    {
        const SGLFunctions& gl = GL();
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.NormalPointer(GL_FLOAT, kVertexLayouts[Format].m_nStride,
                         m_pVertices + size_t(baseVertex) * m_nStride + kVertexLayouts[Format].m_nNormal);
    }
    else
        C3DObjectOpenGL::SetNormalArray(baseVertex);
}

// Needs no format test, since all four layouts hold a diffuse colour. The kColorFactor draw
// switches the array off again afterwards.
template <uint32_t Format> void C3DObjectOpenGLFormat<Format>::SetColorArray(uint32_t baseVertex)
{
    const SGLFunctions& gl = GL();
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, kVertexLayouts[Format].m_nStride,
                    m_pVertices + size_t(baseVertex) * m_nStride + kVertexLayouts[Format].m_nDiffuse);
}

// The template bodies are in this source file, so the leaf classes elsewhere link against these
// four instantiations; a new format needs its own line here.
template class C3DObjectOpenGLFormat<1>;
template class C3DObjectOpenGLFormat<2>;
template class C3DObjectOpenGLFormat<3>;
template class C3DObjectOpenGLFormat<4>;
