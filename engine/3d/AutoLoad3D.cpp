#include "engine/3d/AutoLoad3D.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/world/World.h"

namespace
{
const SAutoLoadSteps kTextureSteps{u"AutoLoadTextureFromParam", u"MakeTextureFromAddress", u"LoadTextureFromPacker",
                                   u"LoadTextureFromFile"};
const SAutoLoadSteps kNamedTextureSteps{u"AutoLoadTexture", u"MakeTextureFromAddress", u"LoadTextureFromPacker",
                                        u"LoadTextureFromFile"};
const SAutoLoadSteps kTextureExSteps{u"AutoLoadTextureFromParamEx", u"eMakeTextureFromAddress",
                                     u"eLoadTextureFromPacker", u"eLoadTextureFromFile"};
const SAutoLoadSteps kObjectSteps{u"AutoLoad3DObjectTextureFromParam", u"MakeTextureFromAddress",
                                  u"LoadTextureFromPacker", u"LoadTextureFromFile"};
const SAutoLoadSteps kObjectOneSteps{u"AutoLoad3DObjectOneTextureFromParam", u"MakeOneTextureFromAddress",
                                     u"LoadOneTextureFromPacker", u"LoadOneTextureFromFile"};
} // namespace

RESULT AutoLoadTextureFromParam(uint32_t kind, C3DTexture* texture, const char16_t* section, const char16_t* key,
                                const char16_t* defaultName, const CParam* param, SSharedInfos* shared)
{
    if (!texture && IsResourceKind(kind))
        return eFAILED;
    return AutoLoadResourceFromParam(
        kind, kTextureSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t* name) {
            return texture->MakeFromAddress(data, size, name);
        },
        [&](SPackerFile* packer) { return texture->LoadFromPacker(packer); },
        [&](const char16_t* path) { return texture->LoadFromFile(path); });
}

RESULT AutoLoadTexture(uint32_t kind, C3DTexture* texture, const char16_t* name, SSharedInfos* shared)
{
    if (!IsResourceKind(kind))
        return eOK;
    if (!texture || !shared)
        return eFAILED;
    char16_t path[kMaxPathChars];
    if (kind == RES__FILE)
    {
        WStrCopy(path, shared->m_szDataFolder);
        WStrCat(path, name);
    }
    else
        WStrCopy(path, name);
    return AutoLoadResource(
        kind, kNamedTextureSteps, shared, path, name,
        [&](const void* data, uint32_t size, const char16_t* n) { return texture->MakeFromAddress(data, size, n); },
        [&](SPackerFile* packer) { return texture->LoadFromPacker(packer); },
        [&](const char16_t* p) { return texture->LoadFromFile(p); });
}

C3DTexture* AutoLoadTextureFromParamEx(uint32_t kind, uint32_t kindFlags, uint32_t textureFlags,
                                       const char16_t* section, const char16_t* key, const char16_t* defaultName,
                                       const CParam* param, SSharedInfos* shared)
{
    if (!IsResourceKind(kind) || !shared)
        return nullptr;
    C3DEngine* engine = WorldRenderer(shared);
    C3DTexture* texture = nullptr;
    // Each loader's texture, or a failed step (also without a renderer).
    auto made = [&texture](C3DTexture* result) {
        texture = result;
        return texture ? eOK : eFAILED;
    };
    const RESULT result = AutoLoadResourceFromParam(
        kind, kTextureExSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t* name) {
            return made(engine ? engine->MakeTextureFromAddress(kindFlags, textureFlags, data, size, name) : nullptr);
        },
        [&](SPackerFile* packer) {
            return made(engine ? engine->LoadTextureFromPacker(kindFlags, textureFlags, packer) : nullptr);
        },
        [&](const char16_t* path) {
            return made(engine ? engine->LoadTextureFromFile(kindFlags, textureFlags, path) : nullptr);
        });
    return Failed(result) ? nullptr : texture;
}

RESULT AutoLoad3DObjectTextureFromParam(uint32_t kind, C3DObject* object, uint32_t kindFlags, uint32_t textureFlags,
                                        uint32_t stage, const char16_t* section, const char16_t* key,
                                        const char16_t* defaultName, const CParam* param, SSharedInfos* shared)
{
    if (!object && IsResourceKind(kind))
        return eFAILED;
    return AutoLoadResourceFromParam(
        kind, kObjectSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t* name) {
            return object->MakeTextureFromAddress(kindFlags, textureFlags, data, size, stage, name);
        },
        [&](SPackerFile* packer) { return object->LoadTextureFromPacker(kindFlags, textureFlags, packer, stage); },
        [&](const char16_t* path) { return object->LoadTextureFromFile(kindFlags, textureFlags, path, stage); });
}

RESULT AutoLoad3DObjectOneTextureFromParam(uint32_t kind, C3DObject* object, int32_t group, uint32_t stage,
                                           uint32_t kindFlags, uint32_t textureFlags, const char16_t* section,
                                           const char16_t* key, const char16_t* defaultName, const CParam* param,
                                           SSharedInfos* shared)
{
    if (!object && IsResourceKind(kind))
        return eFAILED;
    return AutoLoadResourceFromParam(
        kind, kObjectOneSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t* name) {
            return object->MakeOneTextureFromAddress(kindFlags, textureFlags, data, size, group, stage, name);
        },
        [&](SPackerFile* packer) {
            return object->LoadOneTextureFromPacker(kindFlags, textureFlags, packer, group, stage);
        },
        [&](const char16_t* path) {
            return object->LoadOneTextureFromFile(kindFlags, textureFlags, path, group, stage);
        });
}
