// Text drawing cost per frame: RenderText of a 200-character paragraph (laying its quads into the text mesh
// and drawing it through the Direct3D 8.1 renderer on the software device), and the layout calls around it.
#include "engine/media/VesperFont.h"
#include "tests/support/SoftwareScreen.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The world's font on DejaVu Sans at the default char size, and a paragraph wrapped to 600 units.
struct SFontBench
{
    SFontBench()
    {
        m_bReady = m_Screen.Load() == eOK;
        m_pFont = new CVesperFont(&m_Screen.Infos(), &m_Screen.Engine());
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_bReady = m_bReady && m_pFont->Create(FONT_SCREEN, 1024) == eOK &&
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
    }
    static constexpr float kScale = 20.0f;
    CSoftwareScreen m_Screen{1024, 768};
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
    // Inside one scene: each iteration lays the paragraph into the text mesh and draws it on the software
    // device (one rasteriser thread), as a frame of the game does.
    const uint32_t flags = TEXT_SCREEN_CENTER_X | TEXT_SHADOW;
    b.m_Screen.Engine().BeginScene();
    for (auto _ : state)
    {
        D3DVECTOR end = b.m_pFont->RenderText(b.m_Wrapped.c_str(), {0, 100, 0}, flags, 0xFFFFFFFF, SFontBench::kScale,
                                              24.0f, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(end);
    }
    b.m_Screen.Engine().EndScene();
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
