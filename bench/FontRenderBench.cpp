// Text drawing cost per frame: RenderText of a 200-character paragraph (laying its quads into the text mesh
// and drawing it), and the layout calls around it. The renderer keeps its meshes in memory, so the figures
// are the font's own work plus the mesh writes.
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectMemory.h"
#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/VesperFont.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace
{
class CMemoryRenderer : public C3DEngine
{
  public:
    using C3DEngine::C3DEngine;
    RESULT SetLight(uint32_t) override
    {
        return eOK;
    }
    RESULT PointSpriteInit() override
    {
        return eOK;
    }
    RESULT FogingInit() override
    {
        return eOK;
    }
    RESULT CheckCaps() override
    {
        return eOK;
    }

  protected:
    C3DObject* NewObject(uint32_t format) override
    {
        return new (std::nothrow) C3DObjectMemory(m_pSharedInfos, format);
    }
    C3DObjectIndex* NewObjectIndex(uint32_t type) override
    {
        return new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, type);
    }
    C3DTexture* NewTexture() override
    {
        return new (std::nothrow) C3DTexture(m_pSharedInfos);
    }
    C3DShader* NewShader() override
    {
        return new (std::nothrow) C3DShader(m_pSharedInfos);
    }
    C3DStencilShadow* NewStencilShadow() override
    {
        return new (std::nothrow) C3DStencilShadow(m_pSharedInfos);
    }
};

// The world's font on DejaVu Sans at the default char size, and a paragraph wrapped to 600 units.
struct SFontBench
{
    SFontBench()
    {
        InitSharedInfos(m_Infos);
        m_Infos.m_p3DMath = &m_Math;
        m_Infos.m_wVirtualWidth = 1024;
        m_Infos.m_wVirtualHeight = 768;
        m_pRenderer = new CMemoryRenderer(&m_Infos);
        m_pFont = new CVesperFont(&m_Infos, m_pRenderer);
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_bReady = m_pFont->Create(FONT_SCREEN, 1024) == eOK &&
                   m_pFont->MakeTTFFromAddress(u"DejaVuSans.ttf", face.data(), uint32_t(face.size()), 30, 3) == eOK;
        while (m_Source.size() < 200)
            m_Source += u"The lantern swings over the cellar stairs, and a key glints beside the old clock. ";
        m_Source.resize(200);
        m_Wrapped.assign(400, u'\0');
        m_Wrapped.resize(m_pFont->WrapText(kScale, 0, m_Source.c_str(), m_Wrapped.data(), 400, 600, u' ', u"\u00AB",
                                           u"!?:;,.\"')]}\u00BB"));
    }
    ~SFontBench()
    {
        m_pFont->Release();
        delete m_pFont;
        m_pRenderer->Unload();
        delete m_pRenderer;
    }
    static constexpr float kScale = 20.0f;
    C3DMath m_Math;
    SSharedInfos m_Infos;
    CMemoryRenderer* m_pRenderer;
    CVesperFont* m_pFont;
    bool m_bReady = false;
    std::u16string m_Source, m_Wrapped;
};

SFontBench& Bench()
{
    static SFontBench bench;
    return bench;
}

void BM_RenderTextParagraph(benchmark::State& state)
{
    SFontBench& b = Bench();
    if (!b.m_bReady)
    {
        state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is needed");
        return;
    }
    C3DObjectMemory* mesh = static_cast<C3DObjectMemory*>(b.m_pFont->GetMesh());
    const uint32_t flags = TEXT_SCREEN_CENTER_X | TEXT_SHADOW;
    for (auto _ : state)
    {
        D3DVECTOR end = b.m_pFont->RenderText(b.m_Wrapped.c_str(), {0, 100, 0}, flags, 0xFFFFFFFF, SFontBench::kScale,
                                              24.0f, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(end);
        mesh->ClearDraws();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b.m_Wrapped.size()));
}
BENCHMARK(BM_RenderTextParagraph);

void BM_MeasureTextParagraph(benchmark::State& state)
{
    SFontBench& b = Bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.m_pFont->MeasureText(b.m_Wrapped.c_str(), SFontBench::kScale, 24.0f));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b.m_Wrapped.size()));
}
BENCHMARK(BM_MeasureTextParagraph);

void BM_WrapTextParagraph(benchmark::State& state)
{
    SFontBench& b = Bench();
    char16_t out[400];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.m_pFont->WrapText(SFontBench::kScale, 0, b.m_Source.c_str(), out, 400, 600, u' ', u"\u00AB", u"!?.,"));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b.m_Source.size()));
}
BENCHMARK(BM_WrapTextParagraph);
} // namespace
