// Every chunk is a 16-bit id and a 32-bit length that counts its 6-byte header; a container holds some fields
// of its own and then its child chunks. Which chunks lib3ds reads as containers depends on the chunk that
// holds them, so the walk knows each container by its place, as lib3ds does, and treats the rest as data.
#include "engine/3d/Model3dsChunks.h"

#include "base/BinaryIO.h"

#include <lib3ds/chunk.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kChunkHeaderBytes = 6;
constexpr size_t kNameBytes = 64;            // lib3ds's name buffers, terminator included
constexpr uint32_t kNoParent = 0xFFFF;       // a node's parent number when it has none
constexpr uint32_t kMaxGradientColours = 3;  // lib3ds keeps three colours of each kind for a gradient
constexpr size_t kKeyframerNameBytes = 13;   // the keyframer header's name buffer
constexpr size_t kTrackHeadBytes = 14;       // flags, 8 bytes not used, the key count
constexpr uint16_t kKeyParameterBits = 0x1F; // tension, continuity, bias, ease to, ease from: a float each

// What lib3ds reads a chunk as.
enum class EChunkKind
{
    Data,      // fields only, or skipped
    Main,      // the file chunk
    Editor,    // MDATA
    Keyframer, // KFDATA
    Layout,    // a viewport layout: 14 bytes, then data chunks
    List,      // data chunks only: colours, percentages, the default view, ...
    Map,       // a material's texture map or mask: data chunks, its file name among them
    Gradient,  // 4 bytes, then colours
    Fog,       // fog, layer fog and distance cue: 16 bytes, then data chunks
    Material,
    Object, // a name, then a mesh, a camera or a light
    Mesh,
    Faces,     // the face list, then the face groups
    Light,     // 12 bytes, then data chunks and the spotlight
    Spotlight, // 20 bytes, then data chunks
    Camera,    // 32 bytes, then data chunks
    Node,      // a keyframer node: data chunks, its tracks among them
};

// The kind of chunk id inside a chunk of kind parent.
EChunkKind KindIn(EChunkKind parent, uint16_t id)
{
    switch (parent)
    {
    case EChunkKind::Main:
        return id == LIB3DS_MDATA ? EChunkKind::Editor : id == LIB3DS_KFDATA ? EChunkKind::Keyframer : EChunkKind::Data;
    case EChunkKind::Editor:
        switch (id)
        {
        case LIB3DS_VIEWPORT_LAYOUT:
            return EChunkKind::Layout;
        case LIB3DS_DEFAULT_VIEW:
        case LIB3DS_AMBIENT_LIGHT:
        case LIB3DS_SOLID_BGND:
            return EChunkKind::List;
        case LIB3DS_V_GRADIENT:
            return EChunkKind::Gradient;
        case LIB3DS_FOG:
        case LIB3DS_LAYER_FOG:
        case LIB3DS_DISTANCE_CUE:
            return EChunkKind::Fog;
        case LIB3DS_MAT_ENTRY:
            return EChunkKind::Material;
        case LIB3DS_NAMED_OBJECT:
            return EChunkKind::Object;
        default:
            return EChunkKind::Data;
        }
    case EChunkKind::Keyframer:
        if (id == LIB3DS_VIEWPORT_LAYOUT)
            return EChunkKind::Layout;
        if (id == LIB3DS_DEFAULT_VIEW)
            return EChunkKind::List;
        return id >= LIB3DS_AMBIENT_NODE_TAG && id <= LIB3DS_SPOTLIGHT_NODE_TAG ? EChunkKind::Node : EChunkKind::Data;
    case EChunkKind::Material:
        switch (id)
        {
        case LIB3DS_MAT_AMBIENT:
        case LIB3DS_MAT_DIFFUSE:
        case LIB3DS_MAT_SPECULAR:
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_SELF_ILPCT:
        case LIB3DS_MAT_REFBLUR:
            return EChunkKind::List;
        case LIB3DS_MAT_TEXMAP:
        case LIB3DS_MAT_TEXMASK:
        case LIB3DS_MAT_TEX2MAP:
        case LIB3DS_MAT_TEX2MASK:
        case LIB3DS_MAT_OPACMAP:
        case LIB3DS_MAT_OPACMASK:
        case LIB3DS_MAT_BUMPMAP:
        case LIB3DS_MAT_BUMPMASK:
        case LIB3DS_MAT_SPECMAP:
        case LIB3DS_MAT_SPECMASK:
        case LIB3DS_MAT_SHINMAP:
        case LIB3DS_MAT_SHINMASK:
        case LIB3DS_MAT_SELFIMAP:
        case LIB3DS_MAT_SELFIMASK:
        case LIB3DS_MAT_REFLMAP:
        case LIB3DS_MAT_REFLMASK:
            return EChunkKind::Map;
        default:
            return EChunkKind::Data;
        }
    case EChunkKind::Object:
        return id == LIB3DS_N_TRI_OBJECT     ? EChunkKind::Mesh
               : id == LIB3DS_N_CAMERA       ? EChunkKind::Camera
               : id == LIB3DS_N_DIRECT_LIGHT ? EChunkKind::Light
                                             : EChunkKind::Data;
    case EChunkKind::Mesh:
        return id == LIB3DS_FACE_ARRAY ? EChunkKind::Faces : EChunkKind::Data;
    case EChunkKind::Light:
        return id == LIB3DS_DL_SPOTLIGHT ? EChunkKind::Spotlight : EChunkKind::Data;
    default:
        return EChunkKind::Data;
    }
}

// Bytes of the fixed fields a container keeps before its children.
size_t FixedFieldBytes(EChunkKind kind)
{
    switch (kind)
    {
    case EChunkKind::Layout:
        return 14;
    case EChunkKind::Gradient:
        return 4;
    case EChunkKind::Light:
        return 12;
    case EChunkKind::Fog:
        return 16;
    case EChunkKind::Spotlight:
        return 20;
    case EChunkKind::Camera:
        return 32;
    default:
        return 0;
    }
}

// What a container's walk learns for the chunk that holds it, and the counts its own checks need.
struct SScope
{
    uint32_t m_dwPoints = 0;       // mesh: the points of its last point list
    uint32_t m_dwFaces = 0;        // mesh and face list: the faces of the last face list
    uint32_t m_dwLargestPoint = 0; // mesh and face list: the largest point number a face names
    uint32_t m_dwColours[2] = {};  // gradient: plain and linear colours
    uint32_t m_dwNodeNumber = 0;   // keyframer: the number the next node takes
    // node: its number and its parent's; lib3ds makes a node zeroed, so a node whose file gives no parent has
    // parent 0
    uint32_t m_dwNodeId = 0;
    uint32_t m_dwNodeParent = 0;
};

class C3dsWalk
{
  public:
    const char* m_szReason = nullptr;

    bool File(const uint8_t* data, size_t size)
    {
        CBinaryReader r(data, size);
        uint16_t id = 0;
        uint32_t length = 0;
        if (!r.U16(id) || !r.U32(length) || length < kChunkHeaderBytes)
            return Fail("chunk shorter than its header");
        if (length > size)
            return Fail("chunk longer than the file");
        EChunkKind kind;
        if (id == LIB3DS_M3DMAGIC || id == LIB3DS_MLIBMAGIC || id == LIB3DS_CMAGIC)
            kind = EChunkKind::Main;
        else if (id == LIB3DS_MDATA)
            kind = EChunkKind::Editor;
        else
            return Fail("not a 3DS file");
        SScope file;
        return Container(kind, data + kChunkHeaderBytes, length - kChunkHeaderBytes, file);
    }

  private:
    bool Fail(const char* reason)
    {
        m_szReason = reason;
        return false;
    }

    // One container's data: its own fields, its children, then the checks that need all of them.
    bool Container(EChunkKind kind, const uint8_t* data, size_t size, SScope& parent)
    {
        SScope scope;
        size_t fields = FixedFieldBytes(kind);
        if (kind == EChunkKind::Object && !(fields = Name(data, size)))
            return false;
        if (kind == EChunkKind::Faces && !FaceList(data, size, fields, scope))
            return false;
        if (kind == EChunkKind::Node)
            scope.m_dwNodeId = parent.m_dwNodeNumber++ & 0xFFFF;
        if (fields > size)
            return Fail("chunk shorter than its fields");
        // lib3ds reads the face groups only of a list that has faces.
        if (!(kind == EChunkKind::Faces && scope.m_dwFaces == 0) &&
            !Children(kind, data + fields, size - fields, scope))
            return false;
        switch (kind)
        {
        case EChunkKind::Faces:
            parent.m_dwFaces = scope.m_dwFaces;
            parent.m_dwLargestPoint = scope.m_dwLargestPoint;
            return true;
        case EChunkKind::Mesh:
            // lib3ds takes each face's normal from its points once the mesh is read.
            if (scope.m_dwFaces > 0 && scope.m_dwLargestPoint >= scope.m_dwPoints)
                return Fail("face point beyond the mesh's points");
            return true;
        case EChunkKind::Node:
            // lib3ds would move such a node under itself again and again.
            if (scope.m_dwNodeParent != kNoParent && scope.m_dwNodeParent == scope.m_dwNodeId)
                return Fail("node that is its own parent");
            return true;
        default:
            return true;
        }
    }

    bool FaceList(const uint8_t* data, size_t size, size_t& fields, SScope& scope)
    {
        CBinaryReader r(data, size);
        uint16_t faces = 0;
        if (!r.U16(faces) || !r.CanHold(faces, 8))
            return Fail("faces beyond their chunk");
        for (uint32_t f = 0; f < faces; ++f)
        {
            uint16_t point[3], flags;
            r.U16(point[0]);
            r.U16(point[1]);
            r.U16(point[2]);
            r.U16(flags);
            scope.m_dwLargestPoint = std::max<uint32_t>({scope.m_dwLargestPoint, point[0], point[1], point[2]});
        }
        scope.m_dwFaces = faces;
        fields = 2 + size_t(faces) * 8;
        return true;
    }

    bool Children(EChunkKind kind, const uint8_t* data, size_t size, SScope& scope)
    {
        size_t at = 0;
        while (at < size)
        {
            CBinaryReader r(data + at, size - at);
            uint16_t id = 0;
            uint32_t length = 0;
            if (!r.U16(id) || !r.U32(length) || length < kChunkHeaderBytes)
                return Fail("chunk shorter than its header");
            if (length > size - at)
                return Fail("chunk longer than the chunk that holds it");
            const uint8_t* body = data + at + kChunkHeaderBytes;
            const size_t bodySize = length - kChunkHeaderBytes;
            const EChunkKind child = KindIn(kind, id);
            if (child == EChunkKind::Data ? !DataChunk(kind, id, body, bodySize, scope)
                                          : !Container(child, body, bodySize, scope))
                return false;
            at += length;
        }
        return true;
    }

    // The data chunks whose numbers lib3ds follows, and those it reads a name from: a name without its
    // terminator makes lib3ds give up halfway, leaving what it was building unfreed.
    bool DataChunk(EChunkKind parent, uint16_t id, const uint8_t* data, size_t size, SScope& scope)
    {
        CBinaryReader r(data, size);
        switch (parent)
        {
        case EChunkKind::Editor:
            return id != LIB3DS_BIT_MAP || Name(data, size);
        case EChunkKind::Keyframer:
            if (id != LIB3DS_KFHDR)
                return true;
            if (size < 2)
                return Fail("keyframer header beyond its chunk");
            return Name(data + 2, size - 2, kKeyframerNameBytes) != 0;
        case EChunkKind::Material:
            return id != LIB3DS_MAT_NAME || Name(data, size);
        case EChunkKind::Map:
            return id != LIB3DS_MAT_MAPNAME || Name(data, size);
        case EChunkKind::Spotlight:
            return id != LIB3DS_DL_SPOT_PROJECTOR || Name(data, size);
        case EChunkKind::Mesh: {
            const uint32_t elementBytes = id == LIB3DS_POINT_ARRAY        ? 12
                                          : id == LIB3DS_POINT_FLAG_ARRAY ? 2
                                          : id == LIB3DS_TEX_VERTS        ? 8
                                                                          : 0;
            if (elementBytes == 0)
                return true;
            uint16_t count = 0;
            if (!r.U16(count) || !r.CanHold(count, elementBytes))
                return Fail("mesh list beyond its chunk");
            if (id == LIB3DS_POINT_ARRAY)
                scope.m_dwPoints = count;
            return true;
        }
        case EChunkKind::Faces:
            if (id == LIB3DS_SMOOTH_GROUP && !r.CanHold(scope.m_dwFaces, 4))
                return Fail("smoothing groups beyond their chunk");
            if (id == LIB3DS_MSH_MAT_GROUP)
                return MaterialGroup(data, size, scope.m_dwFaces);
            if (id == LIB3DS_MSH_BOXMAP)
                for (int side = 0; side < 6; ++side)
                {
                    const size_t name = Name(data, size);
                    if (!name)
                        return false;
                    data += name;
                    size -= name;
                }
            return true;
        case EChunkKind::Gradient:
            if (id == LIB3DS_COLOR_F || id == LIB3DS_LIN_COLOR_F)
                if (++scope.m_dwColours[id == LIB3DS_LIN_COLOR_F] > kMaxGradientColours)
                    return Fail("gradient of more than three colours");
            return true;
        case EChunkKind::Node:
            return NodeChunk(id, data, size, scope);
        default:
            return true;
        }
    }

    // The bytes of a name that ends within its chunk and lib3ds's buffer; 0, with the reason, otherwise.
    size_t Name(const uint8_t* data, size_t size, size_t buffer = kNameBytes)
    {
        const void* end = std::memchr(data, 0, std::min(size, buffer));
        if (!end)
            Fail("name without a terminator");
        return end ? size_t(static_cast<const uint8_t*>(end) - data) + 1 : 0;
    }

    // A material's name and the faces that take it; lib3ds stores the name into each face it names.
    bool MaterialGroup(const uint8_t* data, size_t size, uint32_t faces)
    {
        const size_t name = Name(data, size);
        if (!name)
            return false;
        CBinaryReader r(data + name, size - name);
        uint16_t count = 0;
        if (!r.U16(count) || !r.CanHold(count, 2))
            return Fail("material group beyond its chunk");
        for (uint32_t k = 0; k < count; ++k)
        {
            uint16_t face = 0;
            r.U16(face);
            if (face >= faces)
                return Fail("material group names a face the mesh does not have");
        }
        return true;
    }

    bool NodeChunk(uint16_t id, const uint8_t* data, size_t size, SScope& scope)
    {
        CBinaryReader r(data, size);
        if (id == LIB3DS_NODE_ID)
        {
            uint16_t number = 0;
            if (!r.U16(number))
                return Fail("node number beyond its chunk");
            scope.m_dwNodeId = number;
        }
        else if (id == LIB3DS_NODE_HDR)
        {
            const size_t name = Name(data, size);
            if (!name)
                return false;
            uint16_t flags1 = 0, flags2 = 0, parent = 0;
            CBinaryReader rest(data + name, size - name);
            if (!rest.U16(flags1) || !rest.U16(flags2) || !rest.U16(parent))
                return Fail("node header beyond its chunk");
            scope.m_dwNodeParent = parent;
        }
        else if (id == LIB3DS_INSTANCE_NAME)
            return Name(data, size) != 0;
        else if (id >= LIB3DS_POS_TRACK_TAG && id <= LIB3DS_HIDE_TRACK_TAG)
            return Track(id, data, size);
        return true;
    }

    // lib3ds makes and reads as many keys as the track says, wherever the data ends: every key must be there.
    bool Track(uint16_t id, const uint8_t* data, size_t size)
    {
        // After each key's frame number and flags come the parameters its flags name, then its value.
        const size_t valueBytes =
            id == LIB3DS_ROT_TRACK_TAG                                                               ? 16
            : id == LIB3DS_POS_TRACK_TAG || id == LIB3DS_SCL_TRACK_TAG || id == LIB3DS_COL_TRACK_TAG ? 12
            : id == LIB3DS_HIDE_TRACK_TAG || id == LIB3DS_MORPH_TRACK_TAG                            ? 0
                                                                                                     : 4;
        CBinaryReader r(data, size);
        int32_t keys = 0;
        if (!r.Skip(kTrackHeadBytes - 4) || !r.I32(keys))
            return Fail("track beyond its chunk");
        for (int32_t k = 0; k < keys; ++k)
        {
            int32_t frame = 0;
            uint16_t flags = 0;
            if (!r.I32(frame) || !r.U16(flags) || !r.Skip(4 * uint64_t(__builtin_popcount(flags & kKeyParameterBits))))
                return Fail("track keys beyond their chunk");
            if (id == LIB3DS_MORPH_TRACK_TAG)
            {
                const size_t at = size - size_t(r.Remaining());
                const size_t name = Name(data + at, size - at);
                if (!name || !r.Skip(name))
                    return false;
            }
            else if (!r.Skip(valueBytes))
                return Fail("track keys beyond their chunk");
        }
        return true;
    }
};
} // namespace

bool Check3dsChunks(const uint8_t* data, size_t size, const char** reason)
{
    C3dsWalk walk;
    const bool ok = data && walk.File(data, size);
    if (!ok && reason)
        *reason = walk.m_szReason ? walk.m_szReason : "no data";
    return ok;
}
