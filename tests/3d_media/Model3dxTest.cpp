// The .3dx format: hand-made files of versions 2, 4, 8 and 16 written field by field, round trips through
// the version 16 writer, and the refusal of every model that breaks the format's rules.
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/ModelFormats.h"
#include "base/BinaryIO.h"
#include "tests/3d_media/MediaTestSupport.h"
#include "tests/support/Fake3DEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
// Little-endian fields appended one by one.
struct SFields
{
    Bytes m_Bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v)
    {
        U32(uint32_t(v));
    }
    void U16(uint16_t v)
    {
        m_Bytes.push_back(uint8_t(v));
        m_Bytes.push_back(uint8_t(v >> 8));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s, size_t field)
    {
        for (size_t i = 0; i < field; ++i)
            m_Bytes.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void Zero(size_t n)
    {
        m_Bytes.insert(m_Bytes.end(), n, 0);
    }
    void Record(const SPrimitiveGroup& g)
    {
        for (int32_t v : {g.m_nDrawId, g.m_nBaseVertex, g.m_nVertexCount, g.m_nStartIndex, g.m_nIndexCount,
                          g.m_nPrimitiveCount, g.m_nPrimitiveType, g.m_nCullMode})
            I32(v);
    }
    void Material(float base)
    {
        for (int i = 0; i < 17; ++i)
            F32(base + float(i));
    }
};

constexpr uint32_t kAllParts = 0x3DF0000; // every part the readers know

// A version 16 model described field by field: two triangle-list groups over four vertices.
struct SModel16
{
    int32_t G = 2, V = 4, N = 6;
    uint32_t flags = kAllParts;
    std::vector<SPrimitiveGroup> groups{{0, 0, 3, 0, 3, 1, 1, 0}, {1, 1, 3, 3, 3, 1, 1, 2}};
    std::vector<std::string> names{"stone.png", "moss.jpg"};
    int32_t nameLengthOverride = -2; // -2: the name's own length
    uint32_t indexType = 1;
    std::vector<uint32_t> indices{0, 1, 2, 0, 1, 2};
    size_t cut = 0; // bytes removed from the end

    Bytes Build() const
    {
        SFields f;
        for (int32_t v : {G, V, N, 16})
            f.I32(v);
        f.U32(flags);
        for (size_t g = 0; g < groups.size(); ++g)
        {
            f.Record(groups[g]);
            if (flags & X3D_TEXTURE_NAMES)
            {
                f.I32(nameLengthOverride == -2 ? int32_t(names[g].size()) : nameLengthOverride);
                f.Text(names[g], names[g].size());
            }
            if (flags & X3D_KIND_FLAGS)
                f.U32(1 + uint32_t(g));
            if (flags & X3D_TEXTURE_FLAGS)
                f.U32(82 + uint32_t(g));
            if (flags & X3D_MATERIALS)
                f.Material(float(10 * g));
        }
        // The vertices actually stored: four, whatever the header claims.
        for (int32_t v = 0; v < 4; ++v)
        {
            if (flags & X3D_POSITIONS)
                for (int k = 0; k < 3; ++k)
                    f.F32(float(v * 10 + k));
            if (flags & X3D_NORMALS)
                for (int k = 0; k < 3; ++k)
                    f.F32(k == 1 ? 1.0f : 0.0f);
            if (flags & X3D_DIFFUSE)
                f.U32(0xFF000000u + uint32_t(v));
            if (flags & X3D_SPECULAR)
                f.U32(0x11000000u + uint32_t(v));
            if (flags & X3D_TEXCOORDS)
            {
                f.F32(0.25f * float(v));
                f.F32(0.5f);
            }
        }
        if (N > 0)
        {
            f.U32(indexType);
            for (uint32_t i : indices)
                if (indexType == 1)
                    f.U16(uint16_t(i));
                else
                    f.U32(i);
        }
        f.m_Bytes.resize(f.m_Bytes.size() - std::min(cut, f.m_Bytes.size()));
        return f.m_Bytes;
    }
};

class Model3dxTest : public ::testing::Test
{
  protected:
    RESULT Read(const Bytes& bytes, const char16_t* name = u"model.3dx")
    {
        return m_Raw.MakeFromAddress(bytes.data(), uint32_t(bytes.size()), name);
    }
    const SObjectRawModel& M() const
    {
        return *m_Raw.GetModel();
    }

    S3DTestWorld m_World;
    C3DObjectRaw m_Raw{&m_World.m_Infos};
    CTempFolder m_Folder;
};

TEST_F(Model3dxTest, Version16FileReadsFieldByField)
{
    ASSERT_EQ(Read(SModel16().Build()), eOK);
    const SObjectRawModel& m = M();
    EXPECT_EQ(m.m_dwGroupCount, 2u);
    EXPECT_EQ(m.m_dwIndexType, 1u);
    EXPECT_STREQ(m.m_pTextureNames[1], "moss.jpg");
    EXPECT_EQ(m.m_pKindFlags[1], 2u);
    EXPECT_EQ(m.m_pTextureFlags[0], 82u);
    EXPECT_EQ(m.m_pMaterials[1].m_fDiffuse[0], 10.0f);
    EXPECT_EQ(m.m_pMaterials[1].m_fPower, 26.0f);
    EXPECT_EQ(m.m_pGroups[1].m_nCullMode, 2);
    EXPECT_EQ(m.m_pPositions[3 * 3 + 2], 32.0f);
    EXPECT_EQ(m.m_pNormals[3 * 2 + 1], 1.0f);
    EXPECT_EQ(m.m_pDiffuse[3], 0xFF000003u);
    EXPECT_EQ(m.m_pSpecular[2], 0x11000002u);
    EXPECT_EQ(m.m_pTexCoords[2 * 3], 0.75f);
    EXPECT_EQ(m.m_pIndices[5], 2u);

    // Without index bytes a model of N = 0 ends after its vertices.
    SModel16 empty;
    empty.N = 0;
    empty.groups = {{0, 0, 4, 0, 0, 0, 5, 0}};
    empty.G = 1;
    empty.names = {"a"};
    ASSERT_EQ(Read(empty.Build()), eOK);
    EXPECT_EQ(M().m_dwIndexType, 0u);
}

TEST_F(Model3dxTest, Version8FixedNamesAndPlainIndices)
{
    SFields f;
    for (int32_t v : {1, 3, 3, 8})
        f.I32(v);
    f.U32(X3D_POSITIONS | X3D_TEXTURE_NAMES | X3D_KIND_FLAGS);
    f.Record({0, 0, 3, 0, 3, 1, 1, 0});
    const std::string name128(128, 'n');
    f.Text(name128, 128);
    f.U32(7);
    for (int i = 0; i < 9; ++i)
        f.F32(float(i));
    for (uint32_t i : {2u, 1u, 0u})
        f.U32(i);
    ASSERT_EQ(Read(f.m_Bytes), eOK);
    EXPECT_EQ(std::string(M().m_pTextureNames[0]), name128) << "128 characters, then the zeroed field";
    EXPECT_EQ(M().m_pKindFlags[0], 7u);
    EXPECT_EQ(M().m_pTextureFlags[0], 0u);
    EXPECT_EQ(M().m_pMaterials[0].m_fPower, 20.0f) << "absent materials keep the default";
    EXPECT_EQ(M().m_pIndices[0], 2u);
    EXPECT_EQ(M().m_pPositions[8], 8.0f);
}

// A version 4 group block with a texture-flags word, a material and vertices of position and texture
// coordinates (x counting up from firstX), its indices 0, 1, 2, ...
constexpr uint32_t kVersion4Parts = X3D_POSITIONS | X3D_TEXCOORDS | X3D_TEXTURE_FLAGS | X3D_MATERIALS;
void Version4Group(SFields& f, const SPrimitiveGroup& r, uint32_t textureFlags, float firstX)
{
    f.U32(textureFlags);
    f.Record(r);
    f.Material(1);
    for (int v = 0; v < r.m_nVertexCount; ++v)
    {
        f.F32(firstX + float(v));
        f.F32(0);
        f.F32(0);
        f.F32(0.5f);
        f.F32(0.25f);
    }
    for (int i = 0; i < r.m_nIndexCount; ++i)
        f.U32(uint32_t(i));
}

SFields Header(int32_t groups, int32_t vertices, int32_t indices, int32_t version, uint32_t flags)
{
    SFields f;
    for (int32_t v : {groups, vertices, indices, version})
        f.I32(v);
    f.U32(flags);
    return f;
}

TEST_F(Model3dxTest, Version4GroupsPlaceTheirOwnVertices)
{
    // Two groups stored in reverse order: the first record says base vertex 10, start index 3.
    SFields f = Header(2, 13, 6, 4, kVersion4Parts);
    Version4Group(f, {1, 10, 3, 3, 3, 1, 1, 0}, 83, 100);
    Version4Group(f, {0, 0, 10, 0, 3, 1, 1, 0}, 82, 200);
    ASSERT_EQ(Read(f.m_Bytes), eOK);
    const SObjectRawModel& m = M();
    EXPECT_EQ(m.m_pPositions[3 * 10], 100.0f);
    EXPECT_EQ(m.m_pPositions[3 * 12], 102.0f);
    EXPECT_EQ(m.m_pPositions[0], 200.0f);
    EXPECT_EQ(m.m_pPositions[3 * 9], 209.0f);
    EXPECT_EQ(m.m_pTexCoords[2 * 11 + 1], 0.25f);
    EXPECT_EQ(m.m_pGroups[0].m_nBaseVertex, 10);
    EXPECT_EQ(m.m_pGroups[1].m_nVertexCount, 10);
    EXPECT_EQ(m.m_pTextureFlags[0], 83u);
    EXPECT_EQ(m.m_pIndices[4], 1u);
    EXPECT_EQ(m.m_pMaterials[1].m_fAmbient[0], 5.0f);
}

// A version 2 group block: 512-byte name, colours, codes, 72-byte vertices, local indices.
void Version2Group(SFields& f, const std::string& name, int32_t vertices, int32_t indices, float colour)
{
    f.Text(name, 512);
    f.Zero(12);
    for (int k = 0; k < 3; ++k)
        f.F32(colour);
    f.Zero(12);
    for (int k = 0; k < 3; ++k)
        f.F32(colour + 0.25f);
    f.Zero(12);
    for (int k = 0; k < 3; ++k)
        f.F32(colour + 0.5f);
    f.Zero(12);
    f.Zero(12);
    f.I32(2); // cull
    f.I32(1); // triangle list
    f.I32(vertices);
    f.I32(indices);
    for (int v = 0; v < vertices; ++v)
    {
        f.Zero(12);
        for (int k = 0; k < 3; ++k)
            f.F32(float(v + k));
        f.Zero(12);
        for (int k = 0; k < 3; ++k)
            f.F32(k == 2 ? 1.0f : 0.0f);
        f.U32(0xFFFFFFFF);
        f.U32(0xFF000000);
        f.Zero(8);
        f.F32(0.5f);
        f.F32(0.75f);
    }
    for (int i = 0; i < indices; ++i)
        f.U32(uint32_t(i % vertices));
}

TEST_F(Model3dxTest, Version2GroupsFollowEachOther)
{
    SFields f;
    for (int32_t v : {2, 10, 18, 2})
        f.I32(v);
    f.U32(X3D_ALL_VERTEX_PARTS);
    Version2Group(f, "wall.png", 4, 6, 0.25f);
    Version2Group(f, "roof.png", 6, 12, 0.5f);
    ASSERT_EQ(Read(f.m_Bytes), eOK);
    const SObjectRawModel& m = M();
    const SPrimitiveGroup& g1 = m.m_pGroups[1];
    EXPECT_EQ(m.m_pGroups[0].m_nBaseVertex, 0);
    EXPECT_EQ(g1.m_nBaseVertex, 4);
    EXPECT_EQ(g1.m_nStartIndex, 6);
    EXPECT_EQ(m.m_pGroups[0].m_nPrimitiveCount, 2);
    EXPECT_EQ(g1.m_nPrimitiveCount, 4);
    EXPECT_EQ(g1.m_nDrawId, 1);
    EXPECT_EQ(g1.m_nCullMode, 2);
    EXPECT_EQ(m.m_pKindFlags[1], 1u);
    EXPECT_EQ(m.m_pTextureFlags[1], 82u);
    EXPECT_STREQ(m.m_pTextureNames[1], "roof.png");
    EXPECT_EQ(m.m_pMaterials[1].m_fDiffuse[0], 0.5f);
    EXPECT_EQ(m.m_pMaterials[1].m_fSpecular[2], 1.0f);
    EXPECT_EQ(m.m_pMaterials[1].m_fDiffuse[3], 0.0f) << "alphas keep the default";
    EXPECT_EQ(m.m_pPositions[3 * 5 + 1], 2.0f);
    EXPECT_EQ(m.m_pTexCoords[2 * 9 + 1], 0.75f);
    EXPECT_EQ(m.m_pIndices[6 + 5], 5u) << "indices stay local to the group";
}

TEST_F(Model3dxTest, Versions2And4SizeTheArraysByWhatTheGroupsPlace)
{
    // Version 4: the header claims 20 vertices and 10 indices, the groups place 13 and 6.
    SFields v4 = Header(2, 20, 10, 4, kVersion4Parts);
    Version4Group(v4, {1, 10, 3, 3, 3, 1, 1, 0}, 82, 100);
    Version4Group(v4, {0, 0, 10, 0, 3, 1, 1, 0}, 82, 200);
    ASSERT_EQ(Read(v4.m_Bytes), eOK);
    EXPECT_EQ(M().m_dwVertexCount, 13u);
    EXPECT_EQ(M().m_dwIndexCount, 6u);
    EXPECT_EQ(M().m_pPositions[3 * 12], 102.0f);

    // Vertices between the groups' places stay zero.
    SFields gap = Header(2, 8, 6, 4, kVersion4Parts);
    Version4Group(gap, {0, 0, 3, 0, 3, 1, 1, 0}, 82, 1);
    Version4Group(gap, {1, 5, 3, 3, 3, 1, 1, 0}, 82, 6);
    ASSERT_EQ(Read(gap.m_Bytes), eOK);
    EXPECT_EQ(M().m_dwVertexCount, 8u);
    EXPECT_EQ(M().m_pPositions[3 * 4], 0.0f);
    EXPECT_EQ(M().m_pPositions[3 * 5], 6.0f);

    // Version 2: the header claims 12 vertices and 30 indices, the groups hold 4 + 6 and 6 + 12.
    SFields v2 = Header(2, 12, 30, 2, X3D_ALL_VERTEX_PARTS);
    Version2Group(v2, "wall.png", 4, 6, 0.25f);
    Version2Group(v2, "roof.png", 6, 12, 0.5f);
    ASSERT_EQ(Read(v2.m_Bytes), eOK);
    EXPECT_EQ(M().m_dwVertexCount, 10u);
    EXPECT_EQ(M().m_dwIndexCount, 18u);
    EXPECT_EQ(M().m_pGroups[1].m_nBaseVertex, 4);

    // Claims the bytes cannot hold are refused before anything is allocated, with a log line.
    SLogFile log(m_World.m_Infos);
    for (int32_t version : {2, 4})
    {
        const uint32_t flags = version == 2 ? X3D_ALL_VERTEX_PARTS : kVersion4Parts;
        EXPECT_EQ(Read(Header(1, 0x7FFFFFFF, 0x7FFFFFFF, version, flags).m_Bytes), eFAILED) << "20 bytes, 1 group";
        EXPECT_EQ(Read(Header(1, int32_t(0x80000000), 0, version, flags).m_Bytes), eFAILED) << "2^31 vertices";
        ASSERT_EQ(Read(Header(0, 0x7FFFFFFF, 0x7FFFFFFF, version, flags).m_Bytes), eOK);
        EXPECT_EQ(M().m_dwVertexCount, 0u) << "no group, no vertices, whatever the header says";
    }
    EXPECT_NE(log.Text().find("Read3DX refused the model: counts beyond the size of the file"), std::string::npos);
    // A group that says it holds more than the file does, and one placed far beyond what the file could fill.
    SFields longGroup = Header(1, 0x7FFFFFFF, 3, 4, kVersion4Parts);
    Version4Group(longGroup, {0, 0, 3, 0, 3, 1, 1, 0}, 82, 0);
    WriteLE32(longGroup.m_Bytes.data() + 20 + 4 + 8, 0x7FFFFFF0); // the record's vertex count
    EXPECT_EQ(Read(longGroup.m_Bytes), eFAILED);
    SFields far = Header(1, 0x7FFFFFFF, 3, 4, kVersion4Parts);
    Version4Group(far, {0, 0x7FFFFFF0, 3, 0, 3, 1, 1, 0}, 82, 0);
    EXPECT_EQ(Read(far.m_Bytes), eFAILED);
    EXPECT_NE(log.Text().find("group placements beyond the size of the file"), std::string::npos);
}

TEST_F(Model3dxTest, WriterRoundTripsTheSelectedParts)
{
    const uint32_t flagSets[] = {
        kAllParts,
        X3D_POSITIONS,
        X3D_POSITIONS | X3D_TEXCOORDS | X3D_TEXTURE_NAMES,
        X3D_NORMALS | X3D_DIFFUSE | X3D_SPECULAR | X3D_MATERIALS,
        X3D_DIFFUSE | X3D_KIND_FLAGS | X3D_TEXTURE_FLAGS | 0x200000 | 0x80000000u, // unused bits are carried
    };
    ASSERT_EQ(Read(SModel16().Build()), eOK);
    for (uint32_t flags : flagSets)
    {
        const std::u16string path = m_Folder.Engine("round.3dx");
        ASSERT_EQ(m_Raw.SaveToFile(path.c_str(), flags), eOK);
        C3DObjectRaw back(&m_World.m_Infos);
        ASSERT_EQ(back.LoadFromFile(path.c_str()), eOK) << std::hex << flags;
        const SObjectRawModel& a = M();
        const SObjectRawModel& b = *back.GetModel();
        EXPECT_EQ(std::memcmp(a.m_pGroups, b.m_pGroups, 2 * sizeof(SPrimitiveGroup)), 0);
        EXPECT_EQ(std::memcmp(a.m_pIndices, b.m_pIndices, 6 * 4), 0);
        EXPECT_EQ(b.m_pPositions[7], flags & X3D_POSITIONS ? a.m_pPositions[7] : 0.0f);
        EXPECT_EQ(b.m_pNormals[4], flags & X3D_NORMALS ? a.m_pNormals[4] : 0.0f);
        EXPECT_EQ(b.m_pDiffuse[3], flags & X3D_DIFFUSE ? a.m_pDiffuse[3] : 0u);
        EXPECT_EQ(b.m_pSpecular[3], flags & X3D_SPECULAR ? a.m_pSpecular[3] : 0u);
        EXPECT_EQ(b.m_pTexCoords[6], flags & X3D_TEXCOORDS ? a.m_pTexCoords[6] : 0.0f);
        EXPECT_STREQ(b.m_pTextureNames[1], flags & X3D_TEXTURE_NAMES ? "moss.jpg" : "");
        EXPECT_EQ(b.m_pKindFlags[1], flags & X3D_KIND_FLAGS ? 2u : 0u);
        EXPECT_EQ(b.m_pTextureFlags[1], flags & X3D_TEXTURE_FLAGS ? 83u : 0u);
        EXPECT_EQ(b.m_pMaterials[1].m_fPower, flags & X3D_MATERIALS ? 26.0f : 20.0f);
        back.Release();
    }

    // Index type 1 writes the low half of each index.
    m_Raw.GetModel()->m_pIndices[2] = 0x10002;
    ASSERT_EQ(m_Raw.SaveToFile(m_Folder.Engine("low.3dx").c_str(), X3D_POSITIONS), eOK);
    std::ifstream in(m_Folder.Host("low.3dx"), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t indexBytes = file.size() - 12; // six 16-bit indices at the end
    EXPECT_EQ(file[indexBytes + 4], 2);
    EXPECT_EQ(file[indexBytes + 5], 0);
}

TEST_F(Model3dxTest, NamesAndPathsChooseTheFormat)
{
    const Bytes model = SModel16().Build();
    EXPECT_EQ(Read(model, u"model.3DX"), eOK);
    EXPECT_EQ(Read(model, u"model.bin"), eFAILED);
    EXPECT_EQ(Read(Bytes{}, u"model.3dx"), eFAILED);
    EXPECT_EQ(m_Raw.LoadFromFile(m_Folder.Engine("a.lwo").c_str()), eFAILED);

    // From a packer entry followed by more data.
    SPackerFixture packer;
    ASSERT_TRUE(packer.Open("model.3dx", model, Bytes(100, 0xEE)));
    ASSERT_EQ(m_Raw.LoadFromPacker(&packer.m_Packer), eOK);
    EXPECT_EQ(M().m_dwVertexCount, 4u);

    // Saving as .3ds is refused before the file is opened: an existing file keeps its bytes.
    m_Folder.Write("keep.3ds", std::string("3DS!"));
    EXPECT_EQ(m_Raw.SaveToFile(m_Folder.Engine("keep.3ds").c_str(), kAllParts), eFAILED);
    EXPECT_EQ(std::filesystem::file_size(m_Folder.Host("keep.3ds")), 4u);
    EXPECT_EQ(m_Raw.SaveToFile(m_Folder.Engine("new.3DS").c_str(), kAllParts), eFAILED);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Host("new.3DS")));
    EXPECT_EQ(m_Raw.SaveToFile(m_Folder.Engine("missing/x.3dx").c_str(), kAllParts), eFAILED);
}

TEST_F(Model3dxTest, ModelsThatBreakTheRulesAreRefused)
{
    using Edit = std::function<void(SModel16&)>;
    struct
    {
        const char* what;
        Edit edit;
    } const cases[] = {
        {"negative group count", [](SModel16& m) { m.G = -1; }},
        {"vertex count beyond the file", [](SModel16& m) { m.V = 0x7FFFFFFF; }},
        {"index count beyond the file", [](SModel16& m) { m.N = 1000000; }},
        {"vertices without parts beyond the file",
         [](SModel16& m) {
             m.flags = X3D_TEXTURE_FLAGS;
             m.V = 100000;
         }},
        {"group count beyond the file", [](SModel16& m) { m.G = 100000; }},
        {"draw id = G", [](SModel16& m) { m.groups[1].m_nDrawId = 2; }},
        {"draw id -1", [](SModel16& m) { m.groups[1].m_nDrawId = -1; }},
        {"negative base vertex", [](SModel16& m) { m.groups[0].m_nBaseVertex = -1; }},
        {"vertices past V", [](SModel16& m) { m.groups[1].m_nVertexCount = 4; }},
        {"negative start index", [](SModel16& m) { m.groups[0].m_nStartIndex = -3; }},
        {"indices past N", [](SModel16& m) { m.groups[1].m_nIndexCount = 4; }},
        {"negative index count", [](SModel16& m) { m.groups[1].m_nIndexCount = -1; }},
        {"primitive code 6", [](SModel16& m) { m.groups[0].m_nPrimitiveType = 6; }},
        {"primitive code -1", [](SModel16& m) { m.groups[0].m_nPrimitiveType = -1; }},
        {"cull code 4", [](SModel16& m) { m.groups[0].m_nCullMode = 4; }},
        {"cull code -2", [](SModel16& m) { m.groups[0].m_nCullMode = -2; }},
        {"list draws past N", [](SModel16& m) { m.groups[1].m_nPrimitiveCount = 2; }},
        {"strip draws past N",
         [](SModel16& m) {
             m.groups[1].m_nPrimitiveType = 0;
             m.groups[1].m_nPrimitiveCount = 2;
         }},
        {"fan draws past N",
         [](SModel16& m) {
             m.groups[1].m_nPrimitiveType = 2;
             m.groups[1].m_nPrimitiveCount = 2;
         }},
        {"lines draw past N",
         [](SModel16& m) {
             m.groups[1].m_nPrimitiveType = 3;
             m.groups[1].m_nPrimitiveCount = 2;
         }},
        {"line strip draws past N",
         [](SModel16& m) {
             m.groups[1].m_nPrimitiveType = 4;
             m.groups[1].m_nPrimitiveCount = 3;
         }},
        {"points draw past N",
         [](SModel16& m) {
             m.groups[1].m_nPrimitiveType = 5;
             m.groups[1].m_nPrimitiveCount = 4;
         }},
        {"negative primitive count", [](SModel16& m) { m.groups[1].m_nPrimitiveCount = -1; }},
        {"huge primitive count", [](SModel16& m) { m.groups[0].m_nPrimitiveCount = 0x7FFFFFFF; }},
        {"index + base past V", [](SModel16& m) { m.indices[5] = 3; }},
        {"index past V", [](SModel16& m) { m.indices[0] = 4; }},
        {"name length 260",
         [](SModel16& m) {
             m.nameLengthOverride = 260;
             m.names = {std::string(260, 'a'), std::string(260, 'b')};
         }},
        {"name length -1", [](SModel16& m) { m.nameLengthOverride = -1; }},
        {"short read", [](SModel16& m) { m.cut = 1; }},
        {"short read in the groups", [](SModel16& m) { m.cut = 200; }},
    };
    ASSERT_EQ(Read(SModel16().Build()), eOK) << "the unedited model is valid";
    for (const auto& c : cases)
    {
        SModel16 model;
        c.edit(model);
        EXPECT_EQ(Read(model.Build()), eFAILED) << c.what;
        EXPECT_EQ(m_Raw.GetModel(), nullptr) << c.what;
    }
    // Within the rules: a name of 259 characters, cull code -1, a strip that draws exactly to the end.
    SModel16 edge;
    edge.names = {std::string(259, 'x'), "b"};
    edge.groups[1] = {1, 1, 3, 3, 3, 1, 0, -1};
    ASSERT_EQ(Read(edge.Build()), eOK);
    EXPECT_EQ(std::strlen(M().m_pTextureNames[0]), 259u);

    // Unknown versions and the other versions' own rules.
    Bytes version3 = SModel16().Build();
    version3[12] = 3;
    EXPECT_EQ(Read(version3), eFAILED);
    auto version2 = [](uint32_t flags, int32_t headerVertices, const std::string& name) {
        SFields f;
        for (int32_t v : {1, headerVertices, 6, 2})
            f.I32(v);
        f.U32(flags);
        Version2Group(f, name, 4, 6, 0.5f);
        return f.m_Bytes;
    };
    EXPECT_EQ(Read(version2(X3D_ALL_VERTEX_PARTS, 4, "a.png")), eOK);
    EXPECT_EQ(Read(version2(X3D_ALL_VERTEX_PARTS & ~X3D_SPECULAR, 4, "a.png")), eFAILED) << "a part missing";
    EXPECT_EQ(Read(version2(X3D_ALL_VERTEX_PARTS, 3, "a.png")), eFAILED) << "totals beyond the header";
    EXPECT_EQ(Read(version2(X3D_ALL_VERTEX_PARTS, 4, std::string(260, 'n'))), eFAILED) << "no terminator in 260";
    EXPECT_EQ(Read(version2(X3D_ALL_VERTEX_PARTS, 4, std::string(259, 'n'))), eOK);

    SFields v4 = Header(1, 3, 3, 4, X3D_POSITIONS);
    v4.Record({0, 1, 3, 0, 3, 1, 1, 0}); // places vertices 1 to 3 of 3
    for (int i = 0; i < 9; ++i)
        v4.F32(0);
    for (uint32_t i : {0u, 1u, 2u})
        v4.U32(i);
    EXPECT_EQ(Read(v4.m_Bytes), eFAILED) << "version 4 placement beyond V";
}

TEST_F(Model3dxTest, LongIndexRangesAreCheckedEverywhere)
{
    // One group of 1000 indices, checked through the block maxima: a bad index anywhere is found.
    for (size_t bad : {size_t(0), size_t(63), size_t(64), size_t(500), size_t(936), size_t(999)})
    {
        SModel16 model;
        model.G = 1;
        model.N = 1000;
        model.names = {"a"};
        model.groups = {{0, 1, 3, 0, 1000, 333, 1, 0}};
        model.indices.assign(1000, 2);
        ASSERT_EQ(Read(model.Build()), eOK);
        model.indices[bad] = 3;
        EXPECT_EQ(Read(model.Build()), eFAILED) << bad;
        // A range that starts and ends inside blocks.
        model.groups = {{0, 1, 3, 5, 990, 330, 1, 0}};
        EXPECT_EQ(Read(model.Build()), bad >= 5 && bad < 995 ? eFAILED : eOK) << bad;
    }
}

TEST_F(Model3dxTest, ModelsLoadIntoMeshesThroughTheObject)
{
    C3DObject* object = m_World.m_pEngine->CreateObject(0x2, 0);
    ASSERT_NE(object, nullptr);
    const Bytes model = SModel16().Build();
    ASSERT_EQ(object->MakeFromAddress(model.data(), uint32_t(model.size()), u"model.3dx"), eOK);
    int32_t base = -1, primitives = -1;
    object->GetGroupFields(1, &base, nullptr, nullptr, nullptr, &primitives, nullptr, nullptr, nullptr);
    EXPECT_EQ(base, 1);
    EXPECT_EQ(primitives, 1);
    Bytes broken = model;
    broken.resize(broken.size() - 2);
    EXPECT_EQ(object->MakeFromAddress(broken.data(), uint32_t(broken.size()), u"model.3dx"), eFAILED);
    m_World.m_pEngine->DeleteObject(object);
}
} // namespace
