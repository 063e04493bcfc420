#include "D3D8TestUtil.h"

#include <algorithm>

namespace
{
using PixelStage = DeviceTest;

// Pre-transformed vertex with both colours and one coordinate set.
struct SSpecVertex
{
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
constexpr DWORD kSpecFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

uint32_t Channel(uint32_t c, int k)
{
    return (c >> (8 * k)) & 255;
}

// The reference arithmetic: products of bytes rounded to nearest, sums saturated.
uint32_t Mul(uint32_t a, uint32_t b)
{
    return uint32_t(std::lround(a * b / 255.0));
}

uint32_t PerChannel(uint32_t a, uint32_t b, uint32_t (*f)(uint32_t, uint32_t))
{
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k)
        r |= f(Channel(a, k), Channel(b, k)) << (8 * k);
    return r;
}

uint32_t AddSat(uint32_t a, uint32_t b)
{
    return std::min(a + b, 255u);
}

// Channel values whose products round differently from a division by 256.
constexpr uint32_t kTex = 0xC8FF803F, kDiffuse = 0xFFC8FF81, kFactor = 0x40C8A0E0, kSpecular = 0x10302050;

void DrawSpecQuad(IDirect3DDevice8* d, float x0, float y0, float x1, float y1, DWORD diffuse, DWORD specular,
                  float z = 0.5f)
{
    SSpecVertex v[4] = {{x0, y0, z, 1, diffuse, specular, 0, 0},
                        {x1, y0, z, 1, diffuse, specular, 1, 0},
                        {x0, y1, z, 1, diffuse, specular, 0, 1},
                        {x1, y1, z, 1, diffuse, specular, 1, 1}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SSpecVertex));
}
} // namespace

TEST_F(PixelStage, EachOperationAndArgumentGivesItsColour)
{
    MakeDevice(4, 4);
    PlainState();
    m_device->SetVertexShader(kSpecFvf);
    IDirect3DTexture8* tex = MakeTexture(1, 1, {kTex});
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    struct SCase
    {
        const char* name;
        DWORD op, arg1, arg2, arg0;
        bool withTexture;
        uint32_t expected; // alpha from the same operation and arguments
    } cases[] = {
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true, kTex},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true, kDiffuse},
        {"select factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, true, kFactor},
        {"select specular", D3DTOP_SELECTARG1, D3DTA_SPECULAR, D3DTA_DIFFUSE, 0, true, kSpecular},
        {"current is diffuse at stage 0", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, 0, true, kDiffuse},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true, PerChannel(kTex, kDiffuse, Mul)},
        {"modulate factor", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, 0, true, PerChannel(kTex, kFactor, Mul)},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true, PerChannel(kTex, kDiffuse, AddSat)},
        {"multiply add", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_SPECULAR, true,
         PerChannel(kSpecular, PerChannel(kTex, kDiffuse, Mul), AddSat)},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0, true, ~kTex},
        {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0, true,
         (kTex >> 24) * 0x01010101u},
        {"complemented replicate", D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_TFACTOR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, 0, true,
         PerChannel(kTex, (255 - (kFactor >> 24)) * 0x01010101u, Mul)},
        {"no texture reads white", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, false, 0xFFFFFFFF},
        {"no texture modulates to diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, false, kDiffuse},
    };
    for (const SCase& c : cases)
    {
        m_device->SetTexture(0, c.withTexture ? tex : nullptr);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.arg0);
        // The colour lands in the back buffer without blending; alpha shows through the alpha test below.
        ClearTo(0);
        m_device->BeginScene();
        DrawSpecQuad(m_device, 0, 0, 4, 4, kDiffuse, kSpecular);
        m_device->EndScene();
        EXPECT_EQ(Pixel(1, 1), (c.expected & 0x00FFFFFF) | 0xFF000000u) << c.name;
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
        m_device->SetRenderState(D3DRS_ALPHAREF, c.expected >> 24);
        ClearTo(0);
        m_device->BeginScene();
        DrawSpecQuad(m_device, 0, 0, 4, 4, kDiffuse, kSpecular);
        m_device->EndScene();
        EXPECT_NE(Pixel(1, 1), 0xFF000000u) << c.name << ": alpha";
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, StagesCascadeAndDisableAsDocumented)
{
    MakeDevice(4, 4);
    PlainState();
    m_device->SetVertexShader(kSpecFvf);
    IDirect3DTexture8* tex = MakeTexture(1, 1, {kTex});
    m_device->SetTexture(0, tex);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    auto draw = [&] {
        ClearTo(0);
        m_device->BeginScene();
        DrawSpecQuad(m_device, 0, 0, 4, 4, kDiffuse, kSpecular);
        m_device->EndScene();
        return Pixel(1, 1);
    };
    // Stage 1 reads stage 0's result as CURRENT.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    EXPECT_EQ(draw(), (PerChannel(kTex, kFactor, Mul) & 0x00FFFFFF) | 0xFF000000u);
    // COLOROP DISABLE at stage 1 ends the cascade there.
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    EXPECT_EQ(draw(), (kTex & 0x00FFFFFF) | 0xFF000000u);
    // DISABLE at stage 0 turns texturing off: the diffuse colour.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    EXPECT_EQ(draw(), (kDiffuse & 0x00FFFFFF) | 0xFF000000u);
    // ALPHAOP DISABLE with the colour enabled passes the current (diffuse) alpha on.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
    m_device->SetRenderState(D3DRS_ALPHAREF, kDiffuse >> 24);
    EXPECT_EQ(draw(), (kTex & 0x00FFFFFF) | 0xFF000000u);
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, SpecularIsAddedAfterTheStages)
{
    MakeDevice(4, 4);
    PlainState();
    m_device->SetVertexShader(kSpecFvf);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    ClearTo(0);
    m_device->BeginScene();
    DrawSpecQuad(m_device, 0, 0, 4, 4, kDiffuse, kSpecular);
    m_device->EndScene();
    EXPECT_EQ(Pixel(1, 1), (PerChannel(kDiffuse, kSpecular, AddSat) & 0x00FFFFFF) | 0xFF000000u);
}

TEST_F(PixelStage, PointAndBilinearFilteringWithWrapAndClamp)
{
    MakeDevice(4, 1);
    PlainState();
    IDirect3DTexture8* tex = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    m_device->SetTexture(0, tex);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    struct
    {
        DWORD filter, address;
        uint32_t grey[4];
    } cases[] = {
        // Pixel centre x samples u = x / 4, i.e. texel position x / 2 - 0.5 for the bilinear filter.
        {D3DTEXF_POINT, D3DTADDRESS_CLAMP, {0, 0, 255, 255}},
        {D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, {0, 0, 128, 255}},
        {D3DTEXF_LINEAR, D3DTADDRESS_WRAP, {128, 0, 128, 255}},
        {D3DTEXF_ANISOTROPIC, D3DTADDRESS_WRAP, {128, 0, 128, 255}},
    };
    for (const auto& c : cases)
    {
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, c.filter);
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, c.address);
        ClearTo(0xFF0000FF);
        m_device->BeginScene();
        Rect(0, 0, 4, 1, 0xFFFFFFFF);
        m_device->EndScene();
        auto p = Pixels();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p[x], 0xFF000000u | c.grey[x] * 0x010101u)
                << "filter " << c.filter << " address " << c.address << " x " << x;
    }
    // Coordinates beyond 1 repeat the texture with WRAP and stretch its edge with CLAMP.
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    STlVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {4, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                      {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                      {4, 1, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
    for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
    {
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
        m_device->EndScene();
        auto p = Pixels();
        const uint32_t b = 0xFF000000u, w = 0xFFFFFFFFu;
        std::vector<uint32_t> expected =
            address == D3DTADDRESS_WRAP ? std::vector<uint32_t>{b, w, b, w} : std::vector<uint32_t>{b, w, w, w};
        EXPECT_EQ(p, expected) << "address " << address;
    }
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, BilinearWeighsFourTexelsIn2D)
{
    MakeDevice(2, 2);
    PlainState();
    // Red top left, green top right, blue bottom left, white bottom right; a 2 x 2 quad showing the texture
    // from texel centre to texel centre samples the exact centre of all four at pixel (0.5, 0.5)... which is
    // not a pixel centre, so draw the quad offset by half a pixel instead.
    IDirect3DTexture8* tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    m_device->SetTexture(0, tex);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Pixel (0, 0) samples u = v = 0.5: texel position (0.5, 0.5), halfway between all four texels.
    STlVertex v[4] = {{-1, -1, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {1, -1, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                      {-1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                      {1, 1, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ClearTo(0);
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STlVertex));
    m_device->EndScene();
    // Columns: (255 + 0) / 2 = 128 for red (rounded up), green 128, blue 128; then across.
    EXPECT_EQ(Pixel(0, 0), 0xFF808080u);
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, BlendFactorPairs)
{
    MakeDevice(2, 2);
    PlainState();
    const uint32_t dest = 0xFF804020, src = 0x80C0A040;
    auto factor = [&](DWORD mode, int k) -> uint32_t {
        uint32_t sa = src >> 24, da = 255; // the back buffer has no alpha: it reads as 1
        switch (mode)
        {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 255;
        case D3DBLEND_SRCCOLOR:
            return Channel(src, k);
        case D3DBLEND_INVSRCCOLOR:
            return 255 - Channel(src, k);
        case D3DBLEND_SRCALPHA:
            return sa;
        case D3DBLEND_INVSRCALPHA:
            return 255 - sa;
        case D3DBLEND_DESTALPHA:
            return da;
        case D3DBLEND_INVDESTALPHA:
            return 255 - da;
        case D3DBLEND_DESTCOLOR:
            return Channel(dest, k);
        case D3DBLEND_INVDESTCOLOR:
            return 255 - Channel(dest, k);
        case D3DBLEND_SRCALPHASAT:
            return std::min(sa, 255 - da);
        }
        return 0;
    };
    const std::pair<DWORD, DWORD> pairs[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {D3DBLEND_ONE, D3DBLEND_ZERO},
        {D3DBLEND_ZERO, D3DBLEND_ONE},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE},
        {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA},
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA},
        {D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR},
    };
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const auto& pr : pairs)
    {
        m_device->SetRenderState(D3DRS_SRCBLEND, pr.first);
        m_device->SetRenderState(D3DRS_DESTBLEND, pr.second);
        ClearTo(dest);
        m_device->BeginScene();
        Rect(0, 0, 2, 2, src);
        m_device->EndScene();
        uint32_t expected = 0xFF000000u;
        for (int k = 0; k < 3; ++k)
        {
            double v = (Channel(src, k) * factor(pr.first, k) + Channel(dest, k) * factor(pr.second, k)) / 255.0;
            expected |= uint32_t(std::min(std::lround(v), 255L)) << (8 * k);
        }
        EXPECT_EQ(Pixel(1, 1), expected) << "src " << pr.first << " dest " << pr.second;
    }
    // BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source alone.
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    for (DWORD both : {D3DBLEND_BOTHSRCALPHA, D3DBLEND_BOTHINVSRCALPHA})
    {
        m_device->SetRenderState(D3DRS_SRCBLEND, both);
        ClearTo(dest);
        m_device->BeginScene();
        Rect(0, 0, 2, 2, src);
        m_device->EndScene();
        uint32_t a = both == D3DBLEND_BOTHSRCALPHA ? src >> 24 : 255 - (src >> 24);
        uint32_t expected = 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            expected |= uint32_t(std::lround((Channel(src, k) * a + Channel(dest, k) * (255 - a)) / 255.0)) << (8 * k);
        EXPECT_EQ(Pixel(1, 1), expected) << "both " << both;
    }
}

TEST_F(PixelStage, AlphaTestComparesWithTheReference)
{
    MakeDevice(2, 2);
    PlainState();
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    const uint32_t alpha = 0x80;
    const DWORD refs[] = {0x7F, 0x80, 0x81};
    struct
    {
        DWORD func;
        bool pass[3]; // alpha 0x80 against each reference
    } cases[] = {{D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {false, false, true}},
                 {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {false, true, true}},
                 {D3DCMP_GREATER, {true, false, false}},     {D3DCMP_NOTEQUAL, {true, false, true}},
                 {D3DCMP_GREATEREQUAL, {true, true, false}}, {D3DCMP_ALWAYS, {true, true, true}}};
    for (const auto& c : cases)
        for (int r = 0; r < 3; ++r)
        {
            m_device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
            m_device->SetRenderState(D3DRS_ALPHAREF, refs[r]);
            ClearTo(0);
            m_device->BeginScene();
            Rect(0, 0, 2, 2, (alpha << 24) | 0xFFFFFF);
            m_device->EndScene();
            EXPECT_EQ(Pixel(0, 0) == 0xFFFFFFFFu, c.pass[r]) << "func " << c.func << " ref " << refs[r];
        }
}

TEST_F(PixelStage, ColorWriteEnableMasksChannels)
{
    MakeDevice(2, 2);
    PlainState();
    ClearTo(0xFF102030);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFAABBCC);
    m_device->EndScene();
    EXPECT_EQ(Pixel(1, 1), 0xFF10BB30u);
}

TEST_F(PixelStage, DepthFunctionsAndWrites)
{
    MakeDevice(2, 2);
    PlainState();
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    const float zs[] = {0.25f, 0.5f, 0.75f};
    struct
    {
        DWORD func;
        bool pass[3]; // new depth against the cleared 0.5
    } cases[] = {{D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {true, false, false}},
                 {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {true, true, false}},
                 {D3DCMP_GREATER, {false, false, true}},     {D3DCMP_NOTEQUAL, {true, false, true}},
                 {D3DCMP_GREATEREQUAL, {false, true, true}}, {D3DCMP_ALWAYS, {true, true, true}}};
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            for (BOOL write : {FALSE, TRUE})
            {
                m_device->SetRenderState(D3DRS_ZFUNC, c.func);
                m_device->SetRenderState(D3DRS_ZWRITEENABLE, write);
                m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
                m_device->BeginScene();
                Rect(0, 0, 2, 2, 0xFFFFFFFF, zs[i]);
                m_device->EndScene();
                d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
                EXPECT_EQ(Pixel(0, 0) == 0xFFFFFFFFu, c.pass[i]) << "func " << c.func << " z " << zs[i];
                uint32_t expectedDepth = (c.pass[i] && write) ? uint32_t(std::lround(zs[i] * 16777215.0))
                                                              : uint32_t(std::lround(0.5 * 16777215.0));
                EXPECT_EQ(depth[0], expectedDepth) << "func " << c.func << " z " << zs[i] << " write " << write;
            }
    // With ZENABLE off nothing is tested or written.
    m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF, 0.25f);
    m_device->EndScene();
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(depth[0], uint32_t(std::lround(0.5 * 16777215.0)));
}

TEST_F(PixelStage, StencilOperationsAndMasks)
{
    MakeDevice(2, 2);
    PlainState();
    m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_device->SetRenderState(D3DRS_STENCILREF, 0x42);
    struct
    {
        DWORD op;
        uint8_t from, to;
    } cases[] = {{D3DSTENCILOP_KEEP, 7, 7},        {D3DSTENCILOP_ZERO, 7, 0},         {D3DSTENCILOP_REPLACE, 7, 0x42},
                 {D3DSTENCILOP_INCRSAT, 255, 255}, {D3DSTENCILOP_INCRSAT, 7, 8},      {D3DSTENCILOP_DECRSAT, 0, 0},
                 {D3DSTENCILOP_DECRSAT, 7, 6},     {D3DSTENCILOP_INVERT, 0xA5, 0x5A}, {D3DSTENCILOP_INCR, 255, 0},
                 {D3DSTENCILOP_DECR, 0, 255}};
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    for (const auto& c : cases)
    {
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_device->SetRenderState(D3DRS_STENCILPASS, c.op);
        m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, c.from);
        m_device->BeginScene();
        Rect(0, 0, 2, 2, 0xFFFFFFFF);
        m_device->EndScene();
        d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
        EXPECT_EQ(stencil[0], c.to) << "op " << c.op << " from " << int(c.from);
    }
    // The write mask keeps the bits it leaves out.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INVERT);
    m_device->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F);
    m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0xA5);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    m_device->EndScene();
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    EXPECT_EQ(stencil[0], 0xAA);
    m_device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
    // (ref & mask) func (stencil & mask): only the masked bits count.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    m_device->SetRenderState(D3DRS_STENCILMASK, 0xF0);
    m_device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_TARGET, 0, 1.0f, 0x4F);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
    // A failing stencil test runs STENCILFAIL; a failing depth test STENCILZFAIL.
    m_device->SetRenderState(D3DRS_STENCILMASK, 0xFF);
    m_device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_REPLACE);
    m_device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_TARGET, 0, 1.0f, 3);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    m_device->EndScene();
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    EXPECT_EQ(stencil[0], 0x42);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 0.25f, 3);
    m_device->BeginScene();
    Rect(0, 0, 2, 2, 0xFFFFFFFF, 0.5f);
    m_device->EndScene();
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    EXPECT_EQ(stencil[0], 4);
}

TEST_F(PixelStage, ShadowVolumePassesDarkenTheCoveredPixels)
{
    MakeDevice(8, 8);
    PlainState();
    ClearTo(0xFFC08040);
    m_device->SetVertexShader(kColorFvf);
    // The shadow's passes: count front faces up and back faces down where they are in front of the scene.
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_STENCILREF, 1);
    // Clockwise on screen is the front: a left-half quad for the front, a top-left quarter for the back.
    SColorVertex front[4] = {{-1, 1, 0.3f, 0}, {0, 1, 0.3f, 0}, {-1, -1, 0.3f, 0}, {0, -1, 0.3f, 0}};
    SColorVertex back[4] = {{-1, 1, 0.4f, 0}, {-1, 0, 0.4f, 0}, {0, 1, 0.4f, 0}, {0, 0, 0.4f, 0}};
    m_device->BeginScene();
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front, sizeof(SColorVertex));
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, back, sizeof(SColorVertex)); // culled in this pass
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front, sizeof(SColorVertex)); // culled in this pass
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, back, sizeof(SColorVertex));
    // Darkening: the pixels whose count is not 0 are multiplied by the shadow colour.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetRenderState(D3DRS_STENCILREF, 0);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_device->SetVertexShader(kTlFvf);
    Rect(0, 0, 8, 8, 0xFF000000, 0.0f);
    m_device->EndScene();
    std::vector<uint32_t> depth;
    std::vector<uint8_t> stencil;
    d3d8_test::ReadDepthStencil(m_device, &depth, &stencil);
    const uint32_t lit = 0xFFC08040, dark = 0xFF604020;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            bool shadowed = x < 4 && y >= 4; // the left half minus the top-left quarter
            EXPECT_EQ(stencil[y * 8 + x], shadowed ? 1 : 0) << x << "," << y;
            EXPECT_EQ(Pixel(x, y), shadowed ? dark : lit) << x << "," << y;
        }
}

TEST_F(PixelStage, TexCoordIndexPicksTheCoordinateSet)
{
    MakeDevice(2, 1);
    PlainState();
    // The game's two-set format (0x2D2), unlit, through identity transforms.
    struct SVertex2
    {
        float x, y, z, nx, ny, nz;
        DWORD diffuse, specular;
        float u0, v0, u1, v1;
    };
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    ASSERT_EQ(fvf, 0x2D2u);
    m_device->SetVertexShader(fvf);
    IDirect3DTexture8* tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    m_device->SetTexture(0, tex);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Set 0 reads the left texel everywhere, set 1 the right one.
    SVertex2 v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0.1f, 0, 0.9f, 0},
                     {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0.1f, 0, 0.9f, 0},
                     {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0.1f, 1, 0.9f, 1},
                     {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0.1f, 1, 0.9f, 1}};
    for (DWORD set : {0u, 1u})
    {
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, set);
        ClearTo(0);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SVertex2));
        m_device->EndScene();
        EXPECT_EQ(Pixel(0, 0), set == 0 ? 0xFFFF0000u : 0xFF0000FFu) << "set " << set;
    }
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, PointSpritesSpreadTheTextureAcrossTheSquare)
{
    MakeDevice(8, 8);
    PlainState();
    IDirect3DTexture8* tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    m_device->SetTexture(0, tex);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(4.0f));
    STlVertex p = {4, 4, 0.5f, 1, 0xFFFFFFFF, 0.9f, 0.9f};
    for (BOOL sprite : {TRUE, FALSE})
    {
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
        ClearTo(0);
        m_device->BeginScene();
        m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof(STlVertex));
        m_device->EndScene();
        if (sprite)
        {
            EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
            EXPECT_EQ(Pixel(5, 2), 0xFF00FF00u);
            EXPECT_EQ(Pixel(2, 5), 0xFF0000FFu);
            EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
        }
        else
            for (int y = 2; y < 6; ++y)
                for (int x = 2; x < 6; ++x)
                    EXPECT_EQ(Pixel(x, y), 0xFFFFFFFFu) << x << "," << y; // the vertex's (0.9, 0.9)
    }
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, BilinearWeightsAtUnevenSteps)
{
    MakeDevice(3, 1);
    PlainState();
    const uint32_t texels[4] = {0xFF0000FF, 0xFF40C000, 0xFFFF2080, 0xFF808080};
    IDirect3DTexture8* tex = MakeTexture(4, 1, {texels[0], texels[1], texels[2], texels[3]});
    m_device->SetTexture(0, tex);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    ClearTo(0);
    m_device->BeginScene();
    Rect(0, 0, 3, 1, 0xFFFFFFFF); // four texels over three pixels
    m_device->EndScene();
    // Pixel x samples texel position 4x/3 - 0.5 in 16.16: x * round(65536 * 4 / 3) - 32768.
    for (int x = 0; x < 3; ++x)
    {
        int64_t pos = int64_t(x) * 87381 - 32768;
        int ix = int(pos >> 16);
        unsigned fx = unsigned(pos >> 8) & 255;
        uint32_t a = texels[std::clamp(ix, 0, 3)], b = texels[std::clamp(ix + 1, 0, 3)];
        uint32_t expected = 0;
        for (int k = 0; k < 32; k += 8)
            expected |= ((((a >> k) & 255) * (256 - fx) + ((b >> k) & 255) * fx + 128) >> 8) << k;
        EXPECT_EQ(Pixel(x, 0), expected | 0xFF000000u) << "x " << x;
    }
    m_device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(PixelStage, BilinearSpansMatchTheFilterAtEveryWeight)
{
    // Spans longer than a pixel chunk, at offsets that give weights 0, 128 and others across and down, with the
    // texture drawn 1:1 and at two texels per pixel, clamped and wrapped; each pixel against the filter's own
    // arithmetic.
    constexpr int kW = 80, kH = 4;
    MakeDevice(kW, kH);
    PlainState();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP})
        for (int scale : {1, 2})
        {
            m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
            m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
            const int tw = kW * scale, th = kH * scale;
            std::vector<uint32_t> texels(size_t(tw) * th);
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = uint32_t(i * 2654435761u) ^ uint32_t(i * i * 40503u);
            IDirect3DTexture8* tex = MakeTexture(UINT(tw), UINT(th), texels);
            m_device->SetTexture(0, tex);
            auto texel = [&](int x, int y) {
                if (address == D3DTADDRESS_WRAP)
                    return texels[size_t((y + th) % th) * tw + size_t((x + tw) % tw)];
                return texels[size_t(std::clamp(y, 0, th - 1)) * tw + size_t(std::clamp(x, 0, tw - 1))];
            };
            for (float ox : {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f})
                for (float oy : {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f})
                {
                    ClearTo(0);
                    m_device->BeginScene();
                    Rect(ox, oy, ox + kW, oy + kH, 0xFFFFFFFF);
                    m_device->EndScene();
                    auto p = Pixels();
                    // Rows and columns away from the quad's edges; pixel (x, y) samples texel position
                    // scale * (x - ox) - 0.5 across and the same down, in 1/256 texel.
                    for (int y = 1; y < kH - 1; ++y)
                        for (int x = 1; x < kW - 1; ++x)
                        {
                            const int pu = int(std::lround(256.0 * (scale * (x - ox) - 0.5)));
                            const int pv = int(std::lround(256.0 * (scale * (y - oy) - 0.5)));
                            const int ix = pu >> 8, iy = pv >> 8;
                            const uint32_t fx = uint32_t(pu & 255), fy = uint32_t(pv & 255);
                            uint32_t expected = 0xFF000000u;
                            for (int k = 0; k < 24; k += 8)
                            {
                                auto column = [&](int cx) {
                                    return (Channel(texel(cx, iy), k / 8) * (256 - fy) +
                                            Channel(texel(cx, iy + 1), k / 8) * fy + 128) >>
                                           8;
                                };
                                expected |= ((column(ix) * (256 - fx) + column(ix + 1) * fx + 128) >> 8) << k;
                            }
                            ASSERT_EQ(p[size_t(y) * kW + x], expected)
                                << "address " << address << " scale " << scale << " offset " << ox << "," << oy
                                << " pixel " << x << "," << y;
                        }
                }
            m_device->SetTexture(0, nullptr);
            tex->Release();
        }
}

TEST_F(PixelStage, AlphaTestAcrossLongSpans)
{
    // Alphas from 20 below to 29 above each reference along a span of 50 pixels (whole groups and a tail).
    constexpr int kW = 50;
    MakeDevice(kW, 1);
    PlainState();
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (uint32_t ref : {0u, 1u, 0x80u, 0xFEu, 0xFFu})
    {
        std::vector<uint32_t> texels(kW);
        for (int x = 0; x < kW; ++x)
            texels[size_t(x)] = (uint32_t(std::clamp(int(ref) - 20 + x, 0, 255)) << 24) | 0xFFFFFF;
        IDirect3DTexture8* tex = MakeTexture(kW, 1, texels);
        m_device->SetTexture(0, tex);
        m_device->SetRenderState(D3DRS_ALPHAREF, ref);
        for (DWORD func : {D3DCMP_GREATEREQUAL, D3DCMP_GREATER})
        {
            m_device->SetRenderState(D3DRS_ALPHAFUNC, func);
            ClearTo(0);
            m_device->BeginScene();
            Rect(0, 0, kW, 1, 0xFFFFFFFF);
            m_device->EndScene();
            auto p = Pixels();
            for (int x = 0; x < kW; ++x)
            {
                const uint32_t a = texels[size_t(x)] >> 24;
                const bool pass = func == D3DCMP_GREATER ? a > ref : a >= ref;
                EXPECT_EQ(p[size_t(x)] & 0xFFFFFFu, pass ? 0xFFFFFFu : 0u)
                    << "ref " << ref << " func " << func << " x " << x;
            }
        }
        m_device->SetTexture(0, nullptr);
        tex->Release();
    }
}

// Two triangles of a strip are drawn as one quad only when everything they shade agrees; the specular
// alpha a stage reads counts like every other channel.
TEST_F(PixelStage, SpecularAlphaKeepsTheTrianglesOfAQuadApart)
{
    MakeDevice(8, 8);
    PlainState();
    m_device->SetVertexShader(kSpecFvf);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    // The specular colour runs across both triangles alike; only its alpha differs, at the last corner.
    SSpecVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0x00000000, 0, 0},
                        {8, 0, 0.5f, 1, 0xFFFFFFFF, 0x00808080, 1, 0},
                        {0, 8, 0.5f, 1, 0xFFFFFFFF, 0x00000000, 0, 1},
                        {8, 8, 0.5f, 1, 0xFFFFFFFF, 0xFF808080, 1, 1}};
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SSpecVertex)), D3D_OK);
    m_device->EndScene();
    EXPECT_EQ(Channel(Pixel(0, 0), 0), 0u) << "the first triangle has no specular alpha";
    EXPECT_GT(Channel(Pixel(7, 7), 0), 0xA0u) << "the second one rises to full specular alpha at its corner";
}
