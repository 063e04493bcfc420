// The software Direct3D 8 device drawing the reference frame (bench/ReferenceFrame.h) with bilinear filtering,
// each quad drawn the way the renderer draws a mesh (state block, texture stage states, world matrix, an
// indexed quad in the XYZ | DIFFUSE | TEX1 format through the screen projection), then presented.
#include "bench/ReferenceFrame.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8TestHooks.h"
#include "platform/d3d8/D3DX8.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace reference_frame;

struct SVertex
{
    float x, y, z;
    DWORD color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct SObject
{
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DTexture8* texture = nullptr;
    DWORD block = 0;
    float x = 0, y = 0;
    DWORD factor = 0xFFFFFFFF;
    bool additive = false, blended = false;
};

class CReferenceScene
{
  public:
    explicit CReferenceScene(int threads)
    {
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                            &m_device);
        d3d8_test::SetRasterThreads(m_device, threads);

        m_device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &m_ib);
        BYTE* p;
        m_ib->Lock(0, 0, &p, 0);
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, idx, sizeof idx);
        m_ib->Unlock();

        m_background = MakeTexture(1024, 768, BackgroundTexel);
        m_sprite = MakeTexture(128, 128, SpriteTexel);
        m_particle = MakeTexture(64, 64, ParticleTexel);

        ForEachQuad([this](EKind kind, float x, float y, float w, float h) {
            if (kind == EKind::Background)
                AddObject(x, y, w, h, m_background, false, false, 0xFFFFFFFF);
            else if (kind == EKind::Sprite)
                AddObject(x, y, w, h, m_sprite, true, false, 0xE0FFFFFF);
            else
                AddObject(x, y, w, h, m_particle, true, true, 0xFF808080);
        });

        D3DMATRIX proj{};
        proj._11 = 2.0f / kWidth;
        proj._22 = -2.0f / kHeight;
        proj._33 = 1.0f;
        proj._41 = -1.0f;
        proj._42 = 1.0f;
        proj._44 = 1.0f;
        m_projection = proj;
    }

    ~CReferenceScene()
    {
        for (SObject& o : m_objects)
        {
            m_device->DeleteStateBlock(o.block);
            o.vb->Release();
        }
        m_background->Release();
        m_sprite->Release();
        m_particle->Release();
        m_ib->Release();
        m_device->Release();
        m_d3d->Release();
    }

    void Frame()
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        m_device->BeginScene();
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        m_device->SetTransform(D3DTS_VIEW, &identity);
        m_device->SetTransform(D3DTS_PROJECTION, &m_projection);
        for (const SObject& o : m_objects)
        {
            m_device->ApplyStateBlock(o.block);
            m_device->SetRenderState(D3DRS_TEXTUREFACTOR, o.factor);
            // What the texture's Apply sets for a blended, linearly filtered texture.
            m_device->SetRenderState(D3DRS_ALPHATESTENABLE, o.blended);
            m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, o.blended);
            m_device->SetRenderState(D3DRS_SRCBLEND, o.additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
            m_device->SetRenderState(D3DRS_DESTBLEND, o.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
            m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
            m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            m_device->SetTexture(0, o.texture);
            D3DMATRIX world = identity;
            world._41 = o.x;
            world._42 = o.y;
            m_device->SetTransform(D3DTS_WORLD, &world);
            m_device->SetStreamSource(0, o.vb, sizeof(SVertex));
            m_device->SetVertexShader(kFvf);
            m_device->SetPixelShader(0);
            m_device->SetIndices(m_ib, 0);
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
        }
        m_device->EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
    }

  private:
    template <class F> IDirect3DTexture8* MakeTexture(int w, int h, F texel)
    {
        IDirect3DTexture8* t = nullptr;
        D3DXCreateTexture(m_device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
        D3DLOCKED_RECT r;
        t->LockRect(0, &r, nullptr, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] = texel(x, y);
        t->UnlockRect(0);
        return t;
    }

    void AddObject(float x, float y, float w, float h, IDirect3DTexture8* texture, bool blended, bool additive,
                   DWORD factor)
    {
        SObject o;
        o.x = x;
        o.y = y;
        o.texture = texture;
        o.blended = blended;
        o.additive = additive;
        o.factor = factor;
        m_device->CreateVertexBuffer(4 * sizeof(SVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFvf,
                                     D3DPOOL_SYSTEMMEM, &o.vb);
        BYTE* p;
        o.vb->Lock(0, 0, &p, 0);
        SVertex* v = reinterpret_cast<SVertex*>(p);
        v[0] = {0, 0, 0.5f, 0xFFFFFFFF, 0, 0};
        v[1] = {w, 0, 0.5f, 0xFFFFFFFF, 1, 0};
        v[2] = {0, h, 0.5f, 0xFFFFFFFF, 0, 1};
        v[3] = {w, h, 0.5f, 0xFFFFFFFF, 1, 1};
        o.vb->Unlock();
        // The mesh's recorded states, as the renderer records them for an interface quad.
        m_device->BeginStateBlock();
        m_device->SetTexture(1, nullptr);
        m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ALPHAREF, 1);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_device->EndStateBlock(&o.block);
        m_objects.push_back(o);
    }

    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DIndexBuffer8* m_ib = nullptr;
    IDirect3DTexture8 *m_background = nullptr, *m_sprite = nullptr, *m_particle = nullptr;
    std::vector<SObject> m_objects;
    D3DMATRIX m_projection{};
};

void BM_SoftwareDeviceReferenceFrame(benchmark::State& state)
{
    CReferenceScene scene(int(state.range(0)));
    RunFrames(state, [&] { scene.Frame(); });
}
} // namespace

BENCHMARK(BM_SoftwareDeviceReferenceFrame)
    ->ArgName("threads")
    ->Apply(ThreadCurve)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
