// The .3dx model format, read field by field (versions 2, 4, 8, 16) and written as version 16. All numbers
// are little-endian; the header is G, V, N, the version and the flags, five 32-bit words.
#include "base/BinaryIO.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/LimitedStreamSource.h"
#include "engine/3d/ModelFormats.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// A name field of 128 bytes fits the model's 260-byte name whole, while the 512-byte field of
// version 2 does not, so ReadVersion2 must find the terminator itself.
constexpr uint32_t kFixedNameBytes = 128; // versions 4 and 8
constexpr uint32_t kV2NameBytes = 512;
// The stored record is larger than what is kept: ReadVersion2 takes 12 + 12 + 4 + 4 + 8 = 40 bytes
// of it and skips 12 + 12 + 8 = 32.
constexpr uint32_t kV2VertexBytes = 72;
// The name, eight triples of floats and four 32-bit numbers: 512 + 96 + 16 = 624 bytes.
// ReadVersion2 must consume exactly this much before a group's vertices, because MeasureGroups
// steps over the block by this size.
constexpr uint32_t kV2GroupBytes = kV2NameBytes + 8 * 12 + 4 * 4;

bool Has(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0;
}

// Size of one vertex record in versions 4, 8 and 16, 40 bytes with every part present. It must
// agree with what ReadVertex consumes, or the size checks and the skipping in MeasureGroups go
// wrong.
uint32_t VertexBytes(uint32_t flags)
{
    return (Has(flags, X3D_POSITIONS) ? 12 : 0) + (Has(flags, X3D_NORMALS) ? 12 : 0) +
           (Has(flags, X3D_DIFFUSE) ? 4 : 0) + (Has(flags, X3D_SPECULAR) ? 4 : 0) + (Has(flags, X3D_TEXCOORDS) ? 8 : 0);
}

// The group block's fixed part: the record, the optional texture words and the material.
uint32_t GroupBytes(uint32_t version, uint32_t flags)
{
    if (version == 2)
        return kV2GroupBytes;
    // In version 16 the name is a length word followed by that many characters, so just the 4
    // bytes of the length are certain. The result is then a lower bound: with every flag set it is
    // 32 + 4 + 4 + 4 + 68 = 112 bytes, against 236 for versions 4 and 8.
    const uint32_t name = Has(flags, X3D_TEXTURE_NAMES) ? (version == 16 ? 4 : kFixedNameBytes) : 0;
    return 32 + name + (Has(flags, X3D_KIND_FLAGS) ? 4 : 0) + (Has(flags, X3D_TEXTURE_FLAGS) ? 4 : 0) +
           (Has(flags, X3D_MATERIALS) ? 68 : 0);
}

// Eight 32-bit words in file order, the order Write3DX writes them in. The chain stops at the
// first failed read and leaves the later fields unset, so a record must not be used after false.
bool ReadGroupRecord(CBinaryReader& r, SPrimitiveGroup& g)
{
    return r.I32(g.m_nDrawId) && r.I32(g.m_nBaseVertex) && r.I32(g.m_nVertexCount) && r.I32(g.m_nStartIndex) &&
           r.I32(g.m_nIndexCount) && r.I32(g.m_nPrimitiveCount) && r.I32(g.m_nPrimitiveType) && r.I32(g.m_nCullMode);
}

// Seventeen floats, the 68 bytes that GroupBytes counts for a material. Only the last read is
// tested, which relies on the reader staying failed once a read has come up short.
bool ReadMaterial(CBinaryReader& r, SMaterial& m)
{
    for (int i = 0; i < 4; ++i)
        r.F32(m.m_fDiffuse[i]);
    for (int i = 0; i < 4; ++i)
        r.F32(m.m_fAmbient[i]);
    for (int i = 0; i < 4; ++i)
        r.F32(m.m_fSpecular[i]);
    for (int i = 0; i < 4; ++i)
        r.F32(m.m_fEmissive[i]);
    return r.F32(m.m_fPower);
}

bool ReadFloats(CBinaryReader& r, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        r.F32(out[i]);
    return r.Ok();
}

// One vertex record of versions 4, 8 and 16 into entry i of the model's arrays.
bool ReadVertex(CBinaryReader& r, SObjectRawModel& m, uint32_t flags, uint64_t i)
{
    // The order of the parts is fixed by the format and matched by Write3DX. A part whose flag is
    // clear takes no bytes and leaves its array entry as it was.
    if (Has(flags, X3D_POSITIONS))
        ReadFloats(r, m.m_pPositions + 3 * i, 3);
    if (Has(flags, X3D_NORMALS))
        ReadFloats(r, m.m_pNormals + 3 * i, 3);
    if (Has(flags, X3D_DIFFUSE))
        r.U32(m.m_pDiffuse[i]);
    if (Has(flags, X3D_SPECULAR))
        r.U32(m.m_pSpecular[i]);
    if (Has(flags, X3D_TEXCOORDS))
        ReadFloats(r, m.m_pTexCoords + 2 * i, 2);
    return r.Ok();
}

// A fixed-size 8-bit name field into a 260-byte model field; it must end within 260 bytes.
bool ReadFixedName(CBinaryReader& r, char* out, uint32_t fieldBytes)
{
    return r.Name(out, kRawNameBytes, fieldBytes, fieldBytes > kRawNameBytes);
}

// What the readers of the different versions share: the source, the model being filled, the
// header's flags and the reason for a failure. The reader and the model are references, so both
// must outlive the context.
struct SReadContext
{
    CBinaryReader& r;
    SObjectRawModel& m;
    uint32_t flags;
    const char* reason;
};

// Returns false so that a reader can record the reason and leave in one statement. The text is
// kept as a pointer, which suits the string literals passed here.
bool Fail(SReadContext& c, const char* reason)
{
    c.reason = reason;
    return false;
}

// Fills m_pIndices[first, first + count) without checking the range. The callers pass either the
// whole array or a range that RangeInside has accepted.
bool ReadIndices32(SReadContext& c, uint64_t first, uint64_t count)
{
    for (uint64_t k = 0; k < count; ++k)
        if (!c.r.U32(c.m.m_pIndices[first + k]))
            return Fail(c, "short read in the indices");
    return true;
}

// These versions keep all group blocks first, then all vertices, then all indices, so one forward
// pass fills arrays sized from the header. Version 8 differs in its fixed-size names, in having no
// index type word and in its indices being 32-bit throughout.
bool ReadVersion16Or8(SReadContext& c, uint32_t version)
{
    SObjectRawModel& m = c.m;
    for (uint32_t g = 0; g < m.m_dwGroupCount; ++g)
    {
        if (!ReadGroupRecord(c.r, m.m_pGroups[g]))
            return Fail(c, "short read in a group record");
        if (Has(c.flags, X3D_TEXTURE_NAMES))
        {
            if (version == 16)
            {
                int32_t length;
                if (!c.r.I32(length))
                    return Fail(c, "short read in a texture name");
                // The limit leaves room for the terminator, which the file does not store: a
                // length of 259 puts it in the last byte of the 260-byte field. The test must come
                // before the length is turned into a size_t, where a negative one would become
                // huge.
                if (length < 0 || length >= int32_t(kRawNameBytes))
                    return Fail(c, "texture name length outside 0..259");
                if (!c.r.Bytes(m.m_pTextureNames[g], size_t(length)))
                    return Fail(c, "short read in a texture name");
                m.m_pTextureNames[g][length] = 0;
            }
            else if (!ReadFixedName(c.r, m.m_pTextureNames[g], kFixedNameBytes))
                return Fail(c, "short read in a texture name");
        }
        if (Has(c.flags, X3D_KIND_FLAGS) && !c.r.U32(m.m_pKindFlags[g]))
            return Fail(c, "short read in the kind flags");
        if (Has(c.flags, X3D_TEXTURE_FLAGS) && !c.r.U32(m.m_pTextureFlags[g]))
            return Fail(c, "short read in the texture flags");
        // Set first, so that a group of a file without materials still has defined values.
        SetDefaultMaterial(m.m_pMaterials[g]);
        if (Has(c.flags, X3D_MATERIALS) && !ReadMaterial(c.r, m.m_pMaterials[g]))
            return Fail(c, "short read in a material");
    }
    for (uint32_t i = 0; i < m.m_dwVertexCount; ++i)
        if (!ReadVertex(c.r, m, c.flags, i))
            return Fail(c, "short read in the vertices");
    // Without indices the file has no index type word either. Reading one here would fail on a
    // valid file that ends with its vertices.
    if (m.m_dwIndexCount == 0)
        return true;
    if (version == 8)
        return ReadIndices32(c, 0, m.m_dwIndexCount);
    if (!c.r.U32(m.m_dwIndexType))
        return Fail(c, "short read in the index type");
    // Any type other than INDEX_16 is read as 32-bit. Read3DX counted just 2 bytes for each index
    // of version 16, so a file too short for the wider ones is caught by the failing read.
    if (m.m_dwIndexType != INDEX_16)
        return ReadIndices32(c, 0, m.m_dwIndexCount);
    for (uint32_t k = 0; k < m.m_dwIndexCount; ++k)
    {
        uint16_t v;
        if (!c.r.U16(v))
            return Fail(c, "short read in the indices");
        // The model holds indices as 32-bit numbers whatever the file's width; m_dwIndexType
        // remembers the width for Write3DX.
        m.m_pIndices[k] = v;
    }
    return true;
}

// Inside [0, size): first >= 0 and first + count <= size, count >= 0.
bool RangeInside(int64_t first, int64_t count, uint64_t size)
{
    // The arguments are 64-bit so that the sum of two 32-bit file numbers cannot overflow, and the
    // signs are tested before the cast to unsigned. An empty range at the very end passes: first
    // 10, count 0, size 10.
    return first >= 0 && count >= 0 && uint64_t(first + count) <= size;
}

// Here the name and flag words come before the record, and each group's vertices and indices
// follow its block directly. MeasureGroups walks the same layout, so a change to one needs the
// same change in the other.
bool ReadVersion4(SReadContext& c)
{
    SObjectRawModel& m = c.m;
    for (uint32_t g = 0; g < m.m_dwGroupCount; ++g)
    {
        if (Has(c.flags, X3D_TEXTURE_NAMES) && !ReadFixedName(c.r, m.m_pTextureNames[g], kFixedNameBytes))
            return Fail(c, "short read in a texture name");
        if (Has(c.flags, X3D_KIND_FLAGS) && !c.r.U32(m.m_pKindFlags[g]))
            return Fail(c, "short read in the kind flags");
        if (Has(c.flags, X3D_TEXTURE_FLAGS) && !c.r.U32(m.m_pTextureFlags[g]))
            return Fail(c, "short read in the texture flags");
        // Read into a local and stored in the model once its ranges are checked and its data is
        // in. Where the ranges of two groups overlap, the later group's data replaces the earlier
        // one's.
        SPrimitiveGroup record;
        if (!ReadGroupRecord(c.r, record))
            return Fail(c, "short read in a group record");
        SetDefaultMaterial(m.m_pMaterials[g]);
        if (Has(c.flags, X3D_MATERIALS) && !ReadMaterial(c.r, m.m_pMaterials[g]))
            return Fail(c, "short read in a material");
        // The group's own vertices and indices go where its record places them, inside the arrays that the
        // first walk sized for them.
        if (!RangeInside(record.m_nBaseVertex, record.m_nVertexCount, m.m_dwVertexCount) ||
            !RangeInside(record.m_nStartIndex, record.m_nIndexCount, m.m_dwIndexCount))
            return Fail(c, "group data placed outside the arrays");
        for (int32_t i = 0; i < record.m_nVertexCount; ++i)
            if (!ReadVertex(c.r, m, c.flags, uint64_t(record.m_nBaseVertex) + uint32_t(i)))
                return Fail(c, "short read in the vertices");
        if (!ReadIndices32(c, uint64_t(record.m_nStartIndex), uint64_t(record.m_nIndexCount)))
            return false;
        m.m_pGroups[g] = record;
    }
    return true;
}

// Version 2 stores no placement, so the groups are laid end to end by two running totals: groups
// of 4 and 6 vertices start at 0 and 4 and leave the total at 10. MeasureGroups places them the
// same way.
bool ReadVersion2(SReadContext& c)
{
    SObjectRawModel& m = c.m;
    uint64_t vertexTotal = 0, indexTotal = 0;
    for (uint32_t g = 0; g < m.m_dwGroupCount; ++g)
    {
        char name[kV2NameBytes];
        if (!c.r.Bytes(name, sizeof name))
            return Fail(c, "short read in a texture name");
        // The terminator must lie within the 260 bytes that are copied, not just anywhere in the
        // 512-byte field; otherwise the model's name would be left unterminated.
        if (!std::memchr(name, 0, kRawNameBytes))
            return Fail(c, "texture name without a terminator in its first 260 bytes");
        std::memcpy(m.m_pTextureNames[g], name, kRawNameBytes);
        SMaterial& material = m.m_pMaterials[g];
        // The block gives three floats for diffuse, ambient and specular. Their fourth components,
        // the emissive colour and the power keep these defaults.
        SetDefaultMaterial(material);
        // The five skipped triples are not kept, but they must be stepped over to stay in line
        // with the block: with the three that are read they make up the 96 bytes counted in
        // kV2GroupBytes.
        c.r.Skip(12);
        ReadFloats(c.r, material.m_fDiffuse, 3);
        c.r.Skip(12);
        ReadFloats(c.r, material.m_fAmbient, 3);
        c.r.Skip(12);
        ReadFloats(c.r, material.m_fSpecular, 3);
        c.r.Skip(12);
        c.r.Skip(12);
        int32_t cull = 0, primitive = 0, n = 0, count = 0;
        c.r.I32(cull);
        c.r.I32(primitive);
        c.r.I32(n);
        // This test stands for the whole run of unchecked skips and reads since the name, again
        // relying on a reader that stays failed.
        if (!c.r.I32(count))
            return Fail(c, "short read in a group block");
        if (!RangeInside(int64_t(vertexTotal), n, m.m_dwVertexCount) ||
            !RangeInside(int64_t(indexTotal), count, m.m_dwIndexCount))
            return Fail(c, "group data placed outside the arrays");
        for (int32_t k = 0; k < n; ++k)
        {
            const uint64_t i = vertexTotal + uint32_t(k);
            // One 72-byte record; the skips of 12, 12 and 8 bytes pass over fields the model does
            // not keep.
            c.r.Skip(12);
            ReadFloats(c.r, m.m_pPositions + 3 * i, 3);
            c.r.Skip(12);
            ReadFloats(c.r, m.m_pNormals + 3 * i, 3);
            c.r.U32(m.m_pDiffuse[i]);
            c.r.U32(m.m_pSpecular[i]);
            c.r.Skip(8);
            if (!ReadFloats(c.r, m.m_pTexCoords + 2 * i, 2))
                return Fail(c, "short read in the vertices");
        }
        if (!ReadIndices32(c, indexTotal, uint64_t(count)))
            return false;
        // Version 2 stores neither word, so every group gets 1 and 82, the pair the 3DS importer
        // also passes with its texture names.
        m.m_pKindFlags[g] = 1;
        m.m_pTextureFlags[g] = 82;
        SPrimitiveGroup& r = m.m_pGroups[g];
        r.m_nDrawId = int32_t(g);
        r.m_nBaseVertex = int32_t(vertexTotal);
        r.m_nVertexCount = n;
        r.m_nStartIndex = int32_t(indexTotal);
        r.m_nIndexCount = count;
        r.m_nPrimitiveCount = count / 3;
        r.m_nPrimitiveType = primitive;
        r.m_nCullMode = cull;
        // Advanced after the record has taken its base and start, so the next group begins where
        // this one ends.
        vertexTotal += uint32_t(n);
        indexTotal += uint32_t(count);
    }
    return true;
}

struct S3dxHeader
{
    // Signed, so that Read3DX can refuse negative counts. The later casts to unsigned depend on
    // that check.
    int32_t m_nGroups, m_nVertices, m_nIndices, m_nVersion;
    uint32_t m_dwFlags;
};

// How far into the vertex and index arrays the groups of versions 2 and 4 reach.
struct SGroupExtent
{
    // Each is one past the highest entry placed so far, so it serves directly as an array size.
    uint64_t m_nVertices = 0;
    uint64_t m_nIndices = 0;
};

// Versions 2 and 4 keep each group's vertices and indices after its block. This first walk over the blocks
// takes the numbers that place them, checks each group's counts against the bytes that remain and skips its
// data: the header's totals may be larger than what the groups hold, but never smaller.
bool MeasureGroups(CBinaryReader& r, const S3dxHeader& h, SGroupExtent& extent, const char*& reason)
{
    const uint32_t flags = h.m_dwFlags;
    const bool v2 = h.m_nVersion == 2;
    // Bytes of a block before and after the numbers this walk needs.
    const uint64_t before = v2 ? kV2GroupBytes - 16
                               : (Has(flags, X3D_TEXTURE_NAMES) ? kFixedNameBytes : 0) +
                                     (Has(flags, X3D_KIND_FLAGS) ? 4 : 0) + (Has(flags, X3D_TEXTURE_FLAGS) ? 4 : 0);
    const uint64_t after = !v2 && Has(flags, X3D_MATERIALS) ? 68 : 0;
    const uint64_t vertexBytes = v2 ? kV2VertexBytes : VertexBytes(flags);
    for (int32_t g = 0; g < h.m_nGroups; ++g)
    {
        // The initial base and start put a group directly after the earlier ones, which is how
        // ReadVersion2 places it. Version 4 replaces both with the numbers of its record.
        int64_t base = int64_t(extent.m_nVertices), vertices = 0, start = int64_t(extent.m_nIndices), indices = 0;
        r.Skip(before);
        if (v2)
        {
            // The cull and primitive codes are read here just to reach the two counts behind them.
            int32_t codes[2], n = 0, m = 0;
            r.I32(codes[0]);
            r.I32(codes[1]);
            r.I32(n);
            r.I32(m);
            vertices = n;
            indices = m;
        }
        else
        {
            // Zeroed because the result of the read is not looked at here: after a short read the
            // fields still have defined values until the next test refuses the group.
            SPrimitiveGroup record{};
            ReadGroupRecord(r, record);
            base = record.m_nBaseVertex;
            vertices = record.m_nVertexCount;
            start = record.m_nStartIndex;
            indices = record.m_nIndexCount;
        }
        // This answers for the unchecked reads above as well as for the material, so the call is
        // needed even when there are 0 bytes to skip.
        if (!r.Skip(after))
        {
            reason = "short read in a group block";
            return false;
        }
        if (!RangeInside(base, vertices, uint32_t(h.m_nVertices)) ||
            !RangeInside(start, indices, uint32_t(h.m_nIndices)))
        {
            reason = "group data placed outside the header counts";
            return false;
        }
        // RangeInside has just ruled out negative counts, so the casts keep their values, and the
        // 64-bit products cannot wrap.
        if (!r.Skip(uint64_t(vertices) * vertexBytes) || !r.Skip(uint64_t(indices) * 4))
        {
            reason = "group data beyond the end of the file";
            return false;
        }
        // The maximum, not a sum, because version 4 groups may overlap or come in any order:
        // groups covering 0..9 and 4..7 need 10 entries.
        extent.m_nVertices = std::max(extent.m_nVertices, uint64_t(base + vertices));
        extent.m_nIndices = std::max(extent.m_nIndices, uint64_t(start + indices));
    }
    return true;
}

// The checks every reader's model passes after reading.
RESULT FinishModel(C3DObjectRaw& raw, SSharedInfos* shared, bool ok, const char* readReason)
{
    // The content is checked only after a complete read, since a half-filled model would give a
    // misleading reason. Either refusal goes through RefuseModel, which releases the model.
    if (!ok)
        return RefuseModel(raw, shared, u"Read3DX", readReason);
    const char* reason = nullptr;
    if (!ValidateRawModel(*raw.GetModel(), &reason))
        return RefuseModel(raw, shared, u"Read3DX", reason);
    return eOK;
}

// Versions 2 and 4: the rest of the model is taken into memory, walked once to size the arrays from what the
// groups place, and then read into them.
RESULT ReadGroupedModel(C3DObjectRaw& raw, SSharedInfos* shared, CBinaryReader& r, const S3dxHeader& h)
{
    const uint32_t version = uint32_t(h.m_nVersion), flags = h.m_dwFlags;
    // ReadVersion2 reads every part without looking at the flags, so a header that claims fewer
    // parts contradicts the records.
    if (version == 2 && (flags & X3D_ALL_VERTEX_PARTS) != X3D_ALL_VERTEX_PARTS)
        return RefuseModel(raw, shared, u"Read3DX", "version 2 without every vertex part");
    // Bounds the group count by the bytes present before it is used to size anything.
    if (uint64_t(h.m_nGroups) * GroupBytes(version, flags) > r.Remaining())
        return RefuseModel(raw, shared, u"Read3DX", "counts beyond the size of the file");
    // The data has to be passed over twice, once to measure and once to read, so the bytes are
    // kept and each pass gets its own reader starting at 0.
    std::vector<uint8_t> bytes;
    if (!r.ArrayU8(bytes, r.Remaining()))
        return RefuseModel(raw, shared, u"Read3DX", "short read");
    CBinaryReader walk(bytes.data(), bytes.size());
    SGroupExtent extent;
    const char* reason = nullptr;
    if (!MeasureGroups(walk, h, extent, reason))
        return RefuseModel(raw, shared, u"Read3DX", reason);
    // Vertices and indices that no group writes stay zero, but the arrays never hold more entries than the file
    // has bytes for (a vertex without stored parts counting one byte).
    const uint64_t vertexBytes = version == 2 ? kV2VertexBytes : std::max<uint64_t>(1, VertexBytes(flags));
    // A version 4 record can name a far place with little data behind it. Three 40-byte vertices
    // at base 1000000 give an extent of 1000003 and ask for 40000120 bytes, so a smaller file is
    // refused before the arrays are made.
    if (extent.m_nVertices * vertexBytes > bytes.size() || extent.m_nIndices * 4 > bytes.size())
        return RefuseModel(raw, shared, u"Read3DX", "group placements beyond the size of the file");

    if (Failed(raw.Create(uint32_t(h.m_nGroups), uint32_t(extent.m_nVertices), uint32_t(extent.m_nIndices))))
        return eFAILED;
    CBinaryReader body(bytes.data(), bytes.size());
    SReadContext c{body, *raw.GetModel(), flags, nullptr};
    const bool ok = version == 4 ? ReadVersion4(c) : ReadVersion2(c);
    return FinishModel(raw, shared, ok, c.reason);
}

// The largest index of any range of the index array, so that a model whose groups all span one long range
// is checked in time proportional to its size, not to groups x indices: ranges of up to two blocks are
// scanned, longer ones take the block maxima from a tree.
class CIndexMaxima
{
  public:
    // Keeps the pointer without copying the indices: the array must outlive this object, and it
    // must not change once the tree is built. The tree is made at the first long range, so a model
    // with short ranges allocates nothing.
    CIndexMaxima(const uint32_t* indices, uint64_t count) : m_pIndices(indices), m_nCount(count)
    {
    }
    ~CIndexMaxima()
    {
        delete[] m_pTree;
    }
    // A copy would delete the same tree a second time.
    CIndexMaxima(const CIndexMaxima&) = delete;
    CIndexMaxima& operator=(const CIndexMaxima&) = delete;

    // The maximum of [first, end), end > first, inside the array; false when the tree cannot be made.
    bool Max(uint64_t first, uint64_t end, uint32_t& out)
    {
        // Besides being cheap, this guarantees that a range reaching the code below holds at least
        // one whole block, as more than 128 entries remain and at most 63 are lost at either end.
        if (end - first <= 2 * kBlock)
        {
            out = Scan(first, end);
            return true;
        }
        if (!m_pTree && !Build())
            return false;
        // The first block is rounded up and the end block down, so the tree covers whole blocks
        // and Scan takes the ragged ends. For [10, 200) these are blocks 1 and 2, with 10..63 and
        // 192..199 scanned.
        const uint64_t firstBlock = (first + kBlock - 1) / kBlock, endBlock = end / kBlock;
        uint32_t best = std::max(Scan(first, firstBlock * kBlock), Scan(endBlock * kBlock, end));
        // Climbs from the leaves with r exclusive. An odd l, or an odd r, marks a node whose
        // parent would reach outside the range, so that node is taken by itself. With 4 leaves,
        // blocks 1 and 2 start as l = 5 and r = 7: nodes 5 and 6 are taken, both ends become 6,
        // then 3, and the loop ends.
        for (uint64_t l = firstBlock + m_nLeaves, r = endBlock + m_nLeaves; l < r; l >>= 1, r >>= 1)
        {
            if (l & 1)
                best = std::max(best, m_pTree[l++]);
            if (r & 1)
                best = std::max(best, m_pTree[--r]);
        }
        out = best;
        return true;
    }

  private:
    static constexpr uint64_t kBlock = 64;

    uint32_t Scan(uint64_t first, uint64_t end) const
    {
        // An empty range gives 0, which changes no maximum. Max relies on this when a range begins
        // or ends on a block boundary.
        uint32_t best = 0;
        for (uint64_t k = first; k < end; ++k)
            best = std::max(best, m_pIndices[k]);
        return best;
    }
    bool Build()
    {
        // Rounded up, so a short last block gets a leaf too: 250 indices make 4. Max calls this
        // only for ranges longer than 128, so there are at least 3 leaves and the loop below
        // cannot start from a wrapped value.
        m_nLeaves = (m_nCount + kBlock - 1) / kBlock;
        // Leaves occupy the upper half, node i has children 2i and 2i + 1, and slot 0 stays
        // unused. A failed allocation is returned as false, so ValidateRawModel can report it as a
        // reason instead of an exception.
        m_pTree = new (std::nothrow) uint32_t[2 * m_nLeaves]();
        if (!m_pTree)
            return false;
        for (uint64_t b = 0; b < m_nLeaves; ++b)
            m_pTree[m_nLeaves + b] = Scan(b * kBlock, std::min(m_nCount, (b + 1) * kBlock));
        // Runs downwards because both children of a node must be filled before it.
        for (uint64_t i = m_nLeaves - 1; i >= 1; --i)
            m_pTree[i] = std::max(m_pTree[2 * i], m_pTree[2 * i + 1]);
        return true;
    }

    const uint32_t* m_pIndices;
    uint64_t m_nCount;
    uint64_t m_nLeaves = 0;
    uint32_t* m_pTree = nullptr;
};

// Indices that primitive count p of a primitive code draws.
int64_t DrawnIndices(int32_t type, int64_t p)
{
    // Without this, a strip or fan of no primitives would claim 2 indices, and a line strip 1.
    if (p == 0)
        return 0;
    switch (type)
    {
    // In 64 bits 3 * p cannot overflow for a 32-bit count. Four triangles take 12 indices as a
    // list and 6 as a strip.
    case PRIMITIVE_TRIANGLE_LIST:
        return 3 * p;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return p + 2;
    case PRIMITIVE_LINE_LIST:
        return 2 * p;
    case PRIMITIVE_LINE_STRIP:
        return p + 1;
    default:
        return p;
    }
}
} // namespace

// Checks the numbers that tie groups, indices and vertices together, and stops at the first that
// fails. It changes nothing in the model. The order matters: later tests calculate with values
// that earlier ones have bounded.
bool ValidateRawModel(const SObjectRawModel& m, const char** reason)
{
    auto fail = [reason](const char* text) {
        if (reason)
            *reason = text;
        return false;
    };
    // Shared by all groups, so the tree is built at most once for the model.
    CIndexMaxima maxima(m.m_pIndices, m.m_dwIndexCount);
    for (uint32_t g = 0; g < m.m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup& r = m.m_pGroups[g];
        if (r.m_nDrawId < 0 || uint32_t(r.m_nDrawId) >= m.m_dwGroupCount)
            return fail("draw id outside the groups");
        if (!RangeInside(r.m_nBaseVertex, r.m_nVertexCount, m.m_dwVertexCount))
            return fail("group vertices outside the vertex count");
        if (!RangeInside(r.m_nStartIndex, r.m_nIndexCount, m.m_dwIndexCount))
            return fail("group indices outside the index count");
        // A range test on the code, made before DrawnIndices, whose default case would count an
        // unknown code as one index per primitive.
        if (r.m_nPrimitiveType < PRIMITIVE_TRIANGLE_STRIP || r.m_nPrimitiveType > PRIMITIVE_POINT_LIST)
            return fail("unknown primitive code");
        if (r.m_nCullMode < -1 || r.m_nCullMode > CULL_CCW_ALT)
            return fail("unknown cull code");
        if (r.m_nPrimitiveCount < 0)
            return fail("negative primitive count");
        const int64_t drawn = DrawnIndices(r.m_nPrimitiveType, r.m_nPrimitiveCount);
        // The difference cannot be negative, because the start was found inside the array above. A
        // group may draw past its own index count as long as it stays within the model's.
        if (drawn > int64_t(m.m_dwIndexCount) - r.m_nStartIndex)
            return fail("primitives drawn beyond the index count");
        // Every index the group holds or draws, plus its base vertex, names a vertex.
        const int64_t end = r.m_nStartIndex + (drawn > r.m_nIndexCount ? drawn : r.m_nIndexCount);
        uint32_t largest = 0;
        // Max needs a range that is not empty, and a group that holds and draws nothing has no
        // index to check.
        if (end > r.m_nStartIndex)
        {
            if (!maxima.Max(uint64_t(r.m_nStartIndex), uint64_t(end), largest))
                return fail("out of memory while checking the indices");
            // Added in 64 bits, since an index near 0xFFFFFFFF plus the base would wrap to a small
            // number and pass. The limit is the model's vertex count, not the group's own.
            if (uint64_t(largest) + uint32_t(r.m_nBaseVertex) >= m.m_dwVertexCount)
                return fail("index beyond the vertex count");
        }
    }
    return true;
}

// The common way out for a refused model: it logs the reason, releases the model and returns
// eFAILED, so a reader can return its result directly.
RESULT RefuseModel(C3DObjectRaw& raw, SSharedInfos* shared, const char16_t* reader, const char* reason)
{
    // Both shared and reason may be null. The reader's name is 16-bit text and the reason 8-bit,
    // hence %s for one and %S for the other.
    LogMessage(shared ? shared->m_szLogPath : nullptr, 1, u"# C3DObjectRaw::%s refused the model: %S\n", reader,
               reason ? reason : "");
    raw.Release();
    return eFAILED;
}

// Reads the header, then takes one of two ways: versions 8 and 16 are read straight from the
// stream into arrays sized by the header, while versions 2 and 4 go to ReadGroupedModel. Both end
// in FinishModel, so a model is accepted only after ValidateRawModel.
RESULT Read3DX(C3DObjectRaw& raw, SSharedInfos* shared, CStream& stream)
{
    // One bound for the whole model, so field reads need not ask the stream each time.
    CLimitedStreamSource source(stream, stream.Remaining());
    CBinaryReader r(source);
    S3dxHeader h;
    if (!r.I32(h.m_nGroups) || !r.I32(h.m_nVertices) || !r.I32(h.m_nIndices) || !r.I32(h.m_nVersion) ||
        !r.U32(h.m_dwFlags))
        return RefuseModel(raw, shared, u"Read3DX", "short header");
    const int32_t version = h.m_nVersion;
    if (version != 2 && version != 4 && version != 8 && version != 16)
        return RefuseModel(raw, shared, u"Read3DX", "unknown version");
    // Must come before the counts are cast to unsigned, where -1 would turn into the largest
    // count.
    if (h.m_nGroups < 0 || h.m_nVertices < 0 || h.m_nIndices < 0)
        return RefuseModel(raw, shared, u"Read3DX", "negative count");
    if (version == 2 || version == 4)
        return ReadGroupedModel(raw, shared, r, h);

    // Every group, vertex and index takes bytes of its own: counts that cannot be there are refused before
    // anything is allocated.
    // A vertex that stores no part still counts one byte, so a file without vertex parts cannot make a few
    // bytes claim millions of vertices.
    const uint64_t vertexBytes = std::max<uint64_t>(1, VertexBytes(h.m_dwFlags));
    // The index type word of version 16 lies behind the vertices and is not known yet, so the
    // narrower width is assumed. This can let a short file through to the reads, but does not
    // refuse a valid one.
    const uint64_t indexBytes = version == 16 ? 2 : 4;
    // A version 16 model with every flag, one group, 3 vertices and 3 indices needs at least 112 +
    // 3 * 40 + 3 * 2 + 4 = 242 bytes after the header.
    const uint64_t need = uint64_t(h.m_nGroups) * GroupBytes(uint32_t(version), h.m_dwFlags) +
                          uint64_t(h.m_nVertices) * vertexBytes + uint64_t(h.m_nIndices) * indexBytes +
                          (version == 16 && h.m_nIndices > 0 ? 4 : 0);
    if (need > r.Remaining())
        return RefuseModel(raw, shared, u"Read3DX", "counts beyond the size of the file");

    if (Failed(raw.Create(uint32_t(h.m_nGroups), uint32_t(h.m_nVertices), uint32_t(h.m_nIndices))))
        return eFAILED;
    SReadContext c{r, *raw.GetModel(), h.m_dwFlags, nullptr};
    const bool ok = ReadVersion16Or8(c, uint32_t(version));
    return FinishModel(raw, shared, ok, c.reason);
}

// Writes the layout that ReadVersion16Or8 expects, so the two must change together. The flags come
// from the caller and go into the header, which tells the reader what parts to look for.
RESULT Write3DX(const C3DObjectRaw& raw, CStream& stream, uint32_t flags)
{
    const SObjectRawModel* m = raw.GetModel();
    if (!m)
        return eFAILED;
    CStreamSink sink(stream);
    CBinaryWriter w(sink);
    w.U32(m->m_dwGroupCount);
    w.U32(m->m_dwVertexCount);
    w.U32(m->m_dwIndexCount);
    w.U32(16);
    w.U32(flags);
    for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup& r = m->m_pGroups[g];
        for (int32_t v : {r.m_nDrawId, r.m_nBaseVertex, r.m_nVertexCount, r.m_nStartIndex, r.m_nIndexCount,
                          r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode})
            w.I32(v);
        if (Has(flags, X3D_TEXTURE_NAMES))
        {
            const char* name = m->m_pTextureNames[g];
            // At most 259 characters, the longest name ReadVersion16Or8 accepts. The terminator is
            // not written, as the reader adds its own.
            const size_t length = strnlen(name, kRawNameBytes - 1);
            w.U32(uint32_t(length));
            w.Bytes(name, length);
        }
        if (Has(flags, X3D_KIND_FLAGS))
            w.U32(m->m_pKindFlags[g]);
        if (Has(flags, X3D_TEXTURE_FLAGS))
            w.U32(m->m_pTextureFlags[g]);
        if (Has(flags, X3D_MATERIALS))
        {
            const SMaterial& mat = m->m_pMaterials[g];
            // The same order as in ReadMaterial, with the power last.
            for (const float* part : {mat.m_fDiffuse, mat.m_fAmbient, mat.m_fSpecular, mat.m_fEmissive})
                for (int i = 0; i < 4; ++i)
                    w.F32(part[i]);
            w.F32(mat.m_fPower);
        }
    }
    // A 64-bit counter keeps 3 * i from wrapping for large vertex counts.
    for (uint64_t i = 0; i < m->m_dwVertexCount; ++i)
    {
        if (Has(flags, X3D_POSITIONS))
            for (int k = 0; k < 3; ++k)
                w.F32(m->m_pPositions[3 * i + k]);
        if (Has(flags, X3D_NORMALS))
            for (int k = 0; k < 3; ++k)
                w.F32(m->m_pNormals[3 * i + k]);
        if (Has(flags, X3D_DIFFUSE))
            w.U32(m->m_pDiffuse[i]);
        if (Has(flags, X3D_SPECULAR))
            w.U32(m->m_pSpecular[i]);
        if (Has(flags, X3D_TEXCOORDS))
            for (int k = 0; k < 2; ++k)
                w.F32(m->m_pTexCoords[2 * i + k]);
    }
    // The type word is left out together with the indices, as the reader expects none when the
    // count is 0.
    if (m->m_dwIndexCount > 0)
    {
        w.U32(m->m_dwIndexType);
        for (uint32_t k = 0; k < m->m_dwIndexCount; ++k)
            if (m->m_dwIndexType == INDEX_16)
                w.U16(uint16_t(m->m_pIndices[k])); // the low half, as the type says
            else
                w.U32(m->m_pIndices[k]);
    }
    // No single write above is tested, so this is where a failed one is noticed.
    return w.Ok() ? eOK : eFAILED;
}
