#include "engine/world/ManagedWorld.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "base/BinaryIO.h"
#include "engine/core/FileStream.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Param.h"
#include "engine/core/ParamText.h"
#include "engine/core/ParamTextFromFile.h"
#include "engine/core/ParamTextFromPacker.h"
#include "engine/core/ResourceLoading.h"
#include "base/Text.h"
#include "engine/media/AutoLoadFont.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/CursorOverlay.h"
#include "engine/media/InputEngine.h"
#include "engine/media/MusicManager.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "engine/media/VesperPagedFont.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinUser.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr const char16_t* kWorldProperty = u"pWorld";
constexpr const char16_t* kInvalidConstruction = u"Invalid construction,\na new construction must be made";
constexpr const char16_t* kRawVersionChanged = u"The raw version files changed,\na new construction must be made";
constexpr float kWheelStep = 0.05f;

// Holding Alt+Enter switches once: the latch is set by the first key-down and cleared by the key-up. One
// byte for the process, as there is one world.
uint8_t g_bAltEnterLatch = 0;

DWORD WindowStyle(uint8_t fullscreen, uint8_t resizable)
{
    if (fullscreen)
        return kFullscreenWindowStyle;
    return resizable ? kResizableWindowStyle : kFixedWindowStyle;
}

// The Direct3D renderers lose their device when the display changes under them.
bool IsDirect3DFamily(const SModuleDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    for (uint32_t bit : {0x1u, 0x2u, 0x4u, 0x8u})
        if ((descriptor->m_dwFlags & (MODULE_FLAG_3D | bit)) == (MODULE_FLAG_3D | bit))
            return true;
    return false;
}

// A world-owned object: released by its own operation, then deleted.
template <class T, class FRelease> void ReleaseObject(T*& object, FRelease&& release)
{
    if (!object)
        return;
    release(*object);
    delete object;
    object = nullptr;
}

int32_t GameParamInt(const CParam* param, const char16_t* section, const char16_t* key, int32_t value)
{
    return param ? param->GetInt(section, key, value) : value;
}

// The stream of a resource, opened; a stream that does not open is closed and deleted.
CStream* OpenStream(CStream* stream)
{
    if (!stream)
        return nullptr;
    if (Failed(stream->Open()))
    {
        CloseStream(stream);
        return nullptr;
    }
    return stream;
}
} // namespace

RESULT DefaultHostEvent(uint32_t, uintptr_t)
{
    return eFAILED;
}

ERawHeaderCheck CheckRawFileHeader(CStream& stream, uint16_t expectedVersion, const char* expectedBuildText)
{
    CStreamSource source(stream);
    CBinaryReader reader(source);
    uint16_t version;
    if (!reader.U16(version))
        return RAW_HEADER_SHORT;
    if (version != expectedVersion)
        return RAW_HEADER_BAD_VERSION;
    uint32_t length;
    if (!reader.U32(length))
        return RAW_HEADER_SHORT;
    // The text is the application name: a longer one is no header of ours, and is never read.
    if (length > kRawBuildTextMax)
        return RAW_HEADER_BAD_TEXT;
    char text[kRawBuildTextMax];
    if (length && !reader.Bytes(text, length))
        return RAW_HEADER_SHORT;
    if (!memchr(text, 0, length))
        return RAW_HEADER_BAD_TEXT;
    if (strcmp(text, expectedBuildText ? expectedBuildText : "") != 0)
        return RAW_HEADER_OTHER_BUILD;
    return RAW_HEADER_OK;
}

CManagedWorld::CManagedWorld()
    : m_bForceCharsetFont(0), m_dwResourceWord(0x400), m_dwPlatformIndex(PLATFORM_NONE), m_fSpeedFactor(1.0f),
      m_bIgnoreInput(0), m_nFontType(FONT_TYPE_NONE), m_pFont(nullptr),
      m_wPopupBorder(0), m_MenuFontSize{0, 0, -1}, m_GameFontSize{0, 0, -1}, m_pScreenshot(nullptr),
      m_pBrightnessManager(nullptr), m_pStringsManager(nullptr), m_pSoundsManager(nullptr), m_pMusicManager(nullptr),
      m_pCursorOverlay(nullptr), m_ExternalPacker{}, m_pExternalParam(nullptr), m_pPointerDevice(nullptr),
      m_pKeyDevice(nullptr), m_szText{}, m_szClassName{}, m_szApplicationNameA{}, m_szApplicationName{},
      pfOnHostEvent(DefaultHostEvent), m_pWindowInfo(nullptr)
{
}

CManagedWorld::~CManagedWorld()
{
    // Unload releases everything else; what needs no renderer goes here too, for a world never unloaded.
    PackerClose(&m_ExternalPacker);
    delete m_pExternalParam;
}

RESULT CManagedWorld::OutOfMemory()
{
    m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
    return eOUT_OF_MEMORY;
}

// ---- Load, frames and Unload ----

RESULT CManagedWorld::Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen,
                           uint8_t resizable, uint8_t vsync, uint32_t orientation, const char16_t* dataFolder,
                           uint16_t virtualWidth, uint16_t virtualHeight)
{
    SSharedInfos* infos = m_pSharedInfos;
    // The game's virtual size scales the window: the world below sees the virtual size.
    if (virtualWidth != 0xFFFF && virtualHeight != 0xFFFF && virtualWidth != 0 && virtualHeight != 0)
    {
        infos->m_fScaleX = static_cast<float>(width) / static_cast<float>(virtualWidth);
        infos->m_fScaleY = static_cast<float>(height) / static_cast<float>(virtualHeight);
        infos->m_fScaleZ = 1.0f;
        width = FloatToIntClamp<uint16_t>(std::floor(static_cast<float>(width) / infos->m_fScaleX));
        height = FloatToIntClamp<uint16_t>(std::floor(static_cast<float>(height) / infos->m_fScaleY));
    }
    if (CWorld::Load(window, width, height, colorDepth, fullscreen, resizable, vsync, orientation, dataFolder,
                     virtualWidth, virtualHeight) < 0)
        return eFAILED;
    m_fSpeedFactor = infos->m_pGameParam ? infos->m_pGameParam->GetFloat(u"CAMERA", u"SPEED_FACTOR", 1.0f) : 1.0f;
    return eOK;
}

RESULT CManagedWorld::Update()
{
    SSharedInfos* infos = m_pSharedInfos;
    infos->m_dFrameDelta *= m_fSpeedFactor;
    CWorld::Update();
    m_bIgnoreInput = 0;
    if (m_pPointerDevice)
    {
        m_pPointerDevice->Poll();
        const float x = infos->m_fMouseX, y = infos->m_fMouseY;
        if (infos->m_MousePressed[0])
        {
            OnMouseDown(x, y, 0);
            OnMouseMove(x, y, 0);
        }
        else if (infos->m_MouseReleased[0])
        {
            OnMouseMove(x, y, 0);
            OnMouseUp(x, y, 0);
        }
        else
            OnMouseMove(x, y, 0);
    }
    if (m_pKeyDevice)
        m_pKeyDevice->Poll();
    if (m_pCursorOverlay)
        m_pCursorOverlay->Update();
    return eOK;
}

RESULT CManagedWorld::Render()
{
    if (m_pCursorOverlay)
        m_pCursorOverlay->Render();
    return eOK;
}

RESULT CManagedWorld::Unload()
{
    // Everything here holds renderer or audio resources: it goes before the modules do.
    ReleaseObject(m_pFont, [](CVesperFont& font) { font.Release(); });
    ReleaseObject(m_pScreenshot, [](CScreenshot& screenshot) { screenshot.Unload(); });
    ReleaseObject(m_pBrightnessManager, [](CBrightnessManager& brightness) { brightness.Restore(); });
    ReleaseObject(m_pStringsManager, [](CStringsManager& strings) { strings.Unload(); });
    ReleaseObject(m_pSoundsManager, [](CSoundsManager& sounds) { sounds.Unload(); });
    ReleaseObject(m_pMusicManager, [](CMusicManager& music) { music.Unload(); });
    ReleaseObject(m_pCursorOverlay, [](CCursorOverlay& overlay) { overlay.Unload(); });
    for (CInputDevice** device : {&m_pPointerDevice, &m_pKeyDevice})
    {
        if (*device && m_pInputEngine)
            m_pInputEngine->ReleaseDevice(*device);
        *device = nullptr;
    }
    PackerClose(&m_ExternalPacker);
    delete m_pExternalParam;
    m_pExternalParam = nullptr;
    return CWorld::Unload() < 0 ? eFAILED : eOK;
}

void CManagedWorld::SetOrientation(uint32_t)
{
}

void CManagedWorld::OnTilt(float, float, float)
{
}

void CManagedWorld::SetResourceMode(uint32_t resourceWord, const char16_t* className, const char16_t* applicationName,
                                    const char16_t* dataFolder, int32_t word)
{
    m_dwResourceWord = resourceWord;
    WStrCopy(m_szClassName, className);
    WStrCopy(m_szApplicationName, applicationName);
    WideToNarrow(m_szApplicationName, m_szApplicationNameA);
    WStrCopy(m_pSharedInfos->m_szDataFolder, dataFolder);
    m_pSharedInfos->m_nResourceWord = word;
}

// ---- Resources ----

CStream* CManagedWorld::OpenResource(const char16_t* name, uint32_t mode)
{
    SSharedInfos* infos = m_pSharedInfos;
    if (!name)
        return nullptr;
    CStream* stream = nullptr;
    switch (ResourceKind())
    {
    case RES__PACKER: {
        SPackerFile* packer = nullptr;
        if (m_ExternalPacker.m_pFile && PackerFindEntry(name, &m_ExternalPacker) == eOK)
            packer = &m_ExternalPacker;
        else if (!(mode == RESOURCE_SEARCH_EXTERNAL_ONLY && m_ExternalPacker.m_pFile) && infos->pfGetResPacker &&
                 infos->pfGetResPacker(name, &infos->m_MainPacker) == eOK)
            packer = &infos->m_MainPacker;
        if (!packer)
            return nullptr;
        stream = new (std::nothrow) CPackerStream(STREAM_READ, packer);
        break;
    }
    case RES__STATIC:
        if (!infos->pfGetResStatic || infos->pfGetResStatic(name, &infos->m_StaticResource) != eOK)
            return nullptr;
        stream = new (std::nothrow)
            CMemoryStream(STREAM_READ, infos->m_StaticResource.m_pAddress, infos->m_StaticResource.m_dwSize);
        break;
    case RES__FILE:
        stream = new (std::nothrow) CFileStream(STREAM_READ, name);
        break;
    default:
        return nullptr;
    }
    if (!stream)
    {
        OutOfMemory();
        return nullptr;
    }
    return OpenStream(stream);
}

CStream* CManagedWorld::OpenRawFile(const char16_t* name, uint16_t expectedVersion, const char* expectedBuildText,
                                    uint32_t mode)
{
    CStream* stream = OpenResource(name, mode);
    if (!stream)
    {
        WStrCopy(m_pSharedInfos->m_szErrorText, kInvalidConstruction);
        return nullptr;
    }
    const ERawHeaderCheck check = CheckRawFileHeader(*stream, expectedVersion, expectedBuildText);
    if (check == RAW_HEADER_OK)
        return stream;
    if (check == RAW_HEADER_BAD_VERSION)
        WStrCopy(m_pSharedInfos->m_szErrorText, kRawVersionChanged);
    CloseStream(stream);
    return nullptr;
}

RESULT CManagedWorld::LoadExternalPacker(const char16_t* path)
{
    PackerClose(&m_ExternalPacker);
    if (path)
        PackerOpen(&m_ExternalPacker, path, 0, m_pSharedInfos->m_szLogPath);
    return eOK;
}

RESULT CManagedWorld::LoadExternalParam_FromPacker(const char16_t* name)
{
    SSharedInfos* infos = m_pSharedInfos;
    if (ResourceKind() != RES__PACKER || !name)
        return eFAILED;
    CParam* param = nullptr;
    // An open external packer is the only place looked at: its parameters belong with its resources.
    if (m_ExternalPacker.m_pFile)
    {
        if (PackerFindEntry(name, &m_ExternalPacker) == eOK)
            param = new (std::nothrow) CParamTextFromPacker(name, PackerFindEntry, &m_ExternalPacker);
    }
    else if (infos->pfGetResPacker && infos->pfGetResPacker(name, &infos->m_MainPacker) == eOK)
        param = new (std::nothrow) CParamTextFromPacker(name, infos->pfGetResPacker, &infos->m_MainPacker);
    if (!param)
    {
        LogMessage(infos->m_szLogPath, 0,
                   u"# CManagedWorld::LoadExternalParam_FromPacker failed! \"%s\" is missing !!!\n", name);
        return eFAILED;
    }
    delete m_pExternalParam;
    m_pExternalParam = param;
    return eOK;
}

RESULT CManagedWorld::LoadExternalParam_FromStatic(const char16_t* name)
{
    SSharedInfos* infos = m_pSharedInfos;
    if (ResourceKind() != RES__STATIC || !name)
        return eFAILED;
    if (!infos->pfGetResStatic || infos->pfGetResStatic(name, &infos->m_StaticResource) != eOK)
    {
        LogMessage(infos->m_szLogPath, 0,
                   u"# CManagedWorld::LoadExternalParam_FromStatic failed! Can't retrieve external param \"%s\"\n",
                   name);
        return eFAILED;
    }
    CParam* param = new (std::nothrow) CParamText(infos->m_StaticResource.m_pAddress, infos->m_StaticResource.m_dwSize);
    if (!param)
        return OutOfMemory();
    delete m_pExternalParam;
    m_pExternalParam = param;
    return eOK;
}

RESULT CManagedWorld::LoadExternalParam_FromFile(const char16_t* path)
{
    CParam* param = new (std::nothrow) CParamTextFromFile(path);
    if (!param)
        return OutOfMemory();
    delete m_pExternalParam;
    m_pExternalParam = param;
    return eOK;
}

// ---- The font ----

RESULT CManagedWorld::LoadFont(uint8_t force)
{
    SSharedInfos* infos = m_pSharedInfos;
    const CParam* game = infos->m_pGameParam;
    m_nFontType = force ? FONT_TYPE_CHARSET : GameParamInt(game, u"MAIN_FONT", u"LOAD_FONT_TYPE", 0);
    ReleaseObject(m_pFont, [](CVesperFont& font) { font.Release(); });
    if (m_nFontType == FONT_TYPE_CHARSET)
        m_pFont = new (std::nothrow) CVesperPagedFont(infos, m_p3DEngine);
    else
        m_pFont = new (std::nothrow) CVesperFont(infos, m_p3DEngine);
    if (!m_pFont)
        return OutOfMemory();
    if (m_pFont->Create(FONT_SCREEN, 1024) != eOK)
    {
        LogMessage(infos->m_szLogPath, 0, u"# CManagedWorld::LoadFont failed! CVesperFont error\n");
        return eFAILED;
    }
    const uint32_t kind = ResourceKind();
    switch (m_nFontType)
    {
    case FONT_TYPE_TRUETYPE: {
        const auto charSize =
            static_cast<uint8_t>(GameParamInt(game, u"MAIN_FONT", u"MAIN_FONT_TTF_CHAR_SIZE_REF", 30));
        const auto spaceSize =
            static_cast<uint8_t>(GameParamInt(game, u"MAIN_FONT", u"MAIN_FONT_TTF_SPACE_SIZE_REF", 3));
        return Failed(AutoLoadFontTTFFromParam(kind, m_pFont, charSize, spaceSize, game, u"MAIN_FONT",
                                               u"MAIN_FONT_TTF_FILE_PATH", u"MAIN_FONT_TTF_FILE_PATH", infos))
                   ? eFAILED
                   : eOK;
    }
    case FONT_TYPE_GLYPH:
        return Failed(AutoLoadFontGlyphFromParam(kind, m_pFont, game, u"MAIN_FONT", u"MAIN_FONT_GLYPH_TEXTURE_PATH",
                                                 u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT",
                                                 u"MAIN_FONT_GLYPH_FILE_PATH", u"MAIN_FONT_GLYPH_FILE_PATH", infos))
                   ? eFAILED
                   : eOK;
    case FONT_TYPE_CHARSET:
        return LoadCharsetFont();
    default:
        return eOK; // a font with nothing to load
    }
}

RESULT CManagedWorld::LoadCharsetFont()
{
    SSharedInfos* infos = m_pSharedInfos;
    const CParam* game = infos->m_pGameParam;
    auto* font = static_cast<CVesperPagedFont*>(m_pFont);

    // The charset file.
    const uint32_t kind = ResourceKind();
    if (kind == RES__PACKER)
    {
        char16_t* scratch = infos->m_szScratchPath;
        scratch[0] = 0;
        if (game)
            game->GetString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"", scratch, kMaxPathChars);
        char16_t name[kMaxPathChars];
        WStrCopy(name, scratch);
        if (m_ExternalPacker.m_pFile && PackerFindEntry(name, &m_ExternalPacker) == eOK)
        {
            if (Failed(font->LoadCharsetFromPacker(&m_ExternalPacker)))
            {
                LogMessage(infos->m_szLogPath, 1,
                           u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker external failed! (\"%s\")\n", name);
                return eFAILED;
            }
        }
        else if (!infos->pfGetResPacker || infos->pfGetResPacker(name, &infos->m_MainPacker) != eOK ||
                 Failed(font->LoadCharsetFromPacker(&infos->m_MainPacker)))
        {
            LogMessage(infos->m_szLogPath, 1, u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker failed! (\"%s\")\n",
                       name);
            return eFAILED;
        }
    }
    else if (Failed(AutoLoadFontCharsetFromParam(kind, font, game, u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"",
                                                 infos)))
        return eFAILED;

    // The page pictures: one texture per page the file announces (at most its page count).
    const uint32_t count = font->GetTextureCount();
    C3DTexture* textures[kMaxCharsetPages] = {};
    const bool fromExternal = count && FontPagesFromExternal();
    RESULT result = eOK;
    for (uint32_t page = 0; page < count; ++page)
    {
        textures[page] = LoadFontPageTexture(page, fromExternal);
        if (!textures[page])
        {
            result = eFAILED;
            break;
        }
    }
    if (result == eOK && Failed(font->SetCharsetTextures(textures, count)))
        result = eFAILED;
    // Each page group took its own reference.
    for (C3DTexture* texture : textures)
        if (texture)
            m_p3DEngine->DeleteTexture(texture);
    return result;
}

bool CManagedWorld::FontPagesFromExternal()
{
    // Page 0 decides where all pages come from.
    if (FontPageKind() != RES__PACKER || !m_ExternalPacker.m_pFile)
        return false;
    char16_t name[kMaxPathChars];
    CVesperPagedFont::FormatPageName(m_pSharedInfos->m_pGameParam, 0, name);
    return PackerFindEntry(name, &m_ExternalPacker) == eOK;
}

C3DTexture* CManagedWorld::LoadFontPageTexture(uint32_t page, bool fromExternal)
{
    SSharedInfos* infos = m_pSharedInfos;
    char16_t name[kMaxPathChars];
    CVesperPagedFont::FormatPageName(infos->m_pGameParam, page, name);
    C3DTexture* texture = m_p3DEngine ? m_p3DEngine->CreateTexture(kFontTextureKind, kFontTextureFlags) : nullptr;
    if (!texture)
        return nullptr;
    RESULT result;
    const uint32_t kind = FontPageKind();
    if (kind == RES__PACKER)
    {
        SPackerFile* packer = fromExternal ? &m_ExternalPacker : &infos->m_MainPacker;
        const bool found = fromExternal ? PackerFindEntry(name, packer) == eOK
                                        : infos->pfGetResPacker && infos->pfGetResPacker(name, packer) == eOK;
        if (!found)
        {
            LogMessage(infos->m_szLogPath, 0,
                       fromExternal ? u"# CManagedWorld::LoadFont failed! Can't retrieve external packer file \"%s\"\n"
                                    : u"# CManagedWorld::LoadFont failed! Can't retrieve packer file \"%s\"\n",
                       name);
            result = eFAILED;
        }
        else
            result = texture->LoadFromPacker(packer);
    }
    else
        result = AutoLoadTexture(kind, texture, name, infos);
    if (Failed(result))
    {
        m_p3DEngine->DeleteTexture(texture);
        return nullptr;
    }
    return texture;
}

CVesperPagedFont* CManagedWorld::PagedFont() const
{
    return m_nFontType == FONT_TYPE_CHARSET ? dynamic_cast<CVesperPagedFont*>(m_pFont) : nullptr;
}

RESULT CManagedWorld::ReleaseFontPage(uint32_t page)
{
    CVesperPagedFont* font = PagedFont();
    return font ? font->SetPageTexture(page, nullptr) : eFAILED;
}

RESULT CManagedWorld::LoadFontPage(uint32_t page)
{
    CVesperPagedFont* font = PagedFont();
    if (!font || page >= font->GetTextureCount())
        return eFAILED;
    C3DTexture* texture = LoadFontPageTexture(page, FontPagesFromExternal());
    if (!texture)
        return eFAILED;
    const RESULT result = font->SetPageTexture(page, texture);
    // The page's group took its own reference.
    m_p3DEngine->DeleteTexture(texture);
    return Failed(result) ? eFAILED : eOK;
}

// ---- The other resource loaders ----

RESULT CManagedWorld::LoadScreenshot()
{
    ReleaseObject(m_pScreenshot, [](CScreenshot& screenshot) { screenshot.Unload(); });
    m_pScreenshot = new (std::nothrow) CScreenshot(m_pSharedInfos);
    if (!m_pScreenshot)
        return OutOfMemory();
    return Failed(m_pScreenshot->Load(m_dwResourceWord)) ? eFAILED : eOK;
}

RESULT CManagedWorld::LoadBrightnessManager()
{
    ReleaseObject(m_pBrightnessManager, [](CBrightnessManager& brightness) { brightness.Restore(); });
    m_pBrightnessManager = new (std::nothrow) CBrightnessManager(m_pSharedInfos);
    if (!m_pBrightnessManager)
        return OutOfMemory();
    return Failed(m_pBrightnessManager->Save()) ? eFAILED : eOK;
}

RESULT CManagedWorld::LoadStringsManager()
{
    if (m_pStringsManager)
        return eOK;
    m_pStringsManager = new (std::nothrow) CStringsManager(m_pSharedInfos);
    if (!m_pStringsManager)
        return OutOfMemory();
    return Failed(m_pStringsManager->Load()) ? eFAILED : eOK;
}

RESULT CManagedWorld::LoadSoundsManager()
{
    if (!m_pAudioEngine || m_pSoundsManager)
        return eOK;
    m_pSoundsManager = new (std::nothrow) CSoundsManager(m_pSharedInfos);
    if (!m_pSoundsManager)
        return OutOfMemory();
    return Failed(m_pSoundsManager->Load()) ? eFAILED : eOK;
}

RESULT CManagedWorld::LoadMusicManager()
{
    if (!m_pAudioEngine)
        return eOK;
    ReleaseObject(m_pMusicManager, [](CMusicManager& music) { music.Unload(); });
    m_pMusicManager = new (std::nothrow) CMusicManager(m_pSharedInfos);
    if (!m_pMusicManager)
        return OutOfMemory();
    return Failed(m_pMusicManager->Load()) ? eFAILED : eOK;
}

RESULT CManagedWorld::LoadMouseCursor(uint32_t flags)
{
    ReleaseObject(m_pCursorOverlay, [](CCursorOverlay& overlay) { overlay.Unload(); });
    m_pCursorOverlay = new (std::nothrow) CCursorOverlay(m_pSharedInfos);
    if (!m_pCursorOverlay)
        return OutOfMemory();
    return Failed(m_pCursorOverlay->Make(flags)) ? eFAILED : eOK;
}

RESULT CManagedWorld::AcquirePointerDevice()
{
    return TakeDevice(m_pPointerDevice, m_pInputEngine ? m_pInputEngine->AcquirePointerDevice() : nullptr);
}

RESULT CManagedWorld::AcquireKeyDevice()
{
    return TakeDevice(m_pKeyDevice, m_pInputEngine ? m_pInputEngine->AcquireKeyDevice() : nullptr);
}

RESULT CManagedWorld::TakeDevice(CInputDevice*& held, CInputDevice* device)
{
    if (!device)
        return eFAILED;
    if (held && held != device)
        m_pInputEngine->ReleaseDevice(held);
    held = device;
    return eOK;
}

// ---- Window messages ----

void CManagedWorld::ToVirtual(LPARAM lParam, float* outX, float* outY) const
{
    const SSharedInfos* infos = m_pSharedInfos;
    const float x = std::floor(static_cast<float>(LOWORD(static_cast<uintptr_t>(lParam))) / infos->m_fScaleX);
    const float y = std::floor(static_cast<float>(HIWORD(static_cast<uintptr_t>(lParam))) / infos->m_fScaleY);
    const float width = infos->m_wVirtualWidth, height = infos->m_wVirtualHeight;
    const C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr;
    switch (camera ? camera->GetOrientation() : ORIENTATION_NORMAL)
    {
    case 2:
        *outX = width - x;
        *outY = height - y;
        break;
    case 3:
        *outX = y;
        *outY = width - x;
        break;
    case 4:
        *outX = height - y;
        *outY = x;
        break;
    default:
        *outX = x;
        *outY = y;
        break;
    }
}

RESULT CManagedWorld::OnActivate(HWND hwnd, bool active)
{
    SSharedInfos* infos = m_pSharedInfos;
    if (active)
    {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        mode.dmPelsWidth = infos->m_wVirtualWidth;
        mode.dmPelsHeight = infos->m_wVirtualHeight;
        mode.dmBitsPerPel = infos->m_nColorDepth;
        ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
        ShowWindow(hwnd, SW_RESTORE);
        RECT rect = GetWindowRectForStyle(infos->m_wVirtualWidth, infos->m_wVirtualHeight, infos->m_bFullscreen,
                                          infos->m_bResizable);
        SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);
    }
    else
    {
        if (m_p3DEngine && IsDirect3DFamily(infos->m_Modules[MODULE_3D].m_pDescriptor) &&
            Failed(m_p3DEngine->ReleaseDeviceObjects(1)))
            return eFAILED;
        ChangeDisplaySettingsW(nullptr, 0);
        ShowWindow(hwnd, SW_MINIMIZE);
    }
    PostMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), HTCLIENT);
    return eOK;
}

RESULT CManagedWorld::OnMessage(MSG* message)
{
    if (!message)
        return eOK;
    SSharedInfos* infos = m_pSharedInfos;
    const HWND hwnd = message->hwnd;
    switch (message->message)
    {
    case WM_DESTROY:
        // A window destroyed to be re-created in the other mode does not end the program.
        if (!infos->m_bDisplaySwitching)
            PostQuitMessage(0);
        break;
    case WM_SIZE: {
        // Before the renderer there is nothing to size; a minimised window reports no size.
        const WORD width = LOWORD(static_cast<uintptr_t>(message->lParam));
        const WORD height = HIWORD(static_cast<uintptr_t>(message->lParam));
        if (m_p3DEngine && width && height)
            OnResize(width, height);
        break;
    }
    case WM_ACTIVATE:
        if (infos->m_bFullscreen && !infos->m_bDisplaySwitching)
            return OnActivate(hwnd, LOWORD(message->wParam) != WA_INACTIVE);
        break;
    case WM_SETFOCUS:
        if (m_pBrightnessManager)
            m_pBrightnessManager->SetLevel(kBrightnessKeepLevel);
        break;
    case WM_KILLFOCUS:
        if (m_pBrightnessManager)
            m_pBrightnessManager->Restore();
        break;
    case WM_CANCELMODE:
        if (infos->m_bFullscreen)
            ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case WM_SETCURSOR:
        if (infos->m_bFullscreen)
        {
            RECT rect;
            if (GetWindowRect(hwnd, &rect))
                ClipCursor(&rect);
        }
        else
            ClipCursor(nullptr);
        ShowCursor(TRUE);
        break;
    case WM_KEYDOWN:
    case WM_RBUTTONDOWN:
        if (!m_bIgnoreInput)
            CWorld::OnMessage(message);
        break;
    case WM_SYSKEYDOWN:
        if (message->wParam == VK_RETURN && (message->lParam & 1))
        {
            if (!g_bAltEnterLatch &&
                Failed(ToggleFullscreen(m_szClassName, m_szApplicationName, infos->m_bFullscreen ? 0 : 1)))
                PostQuitMessage(0);
            g_bAltEnterLatch = 1;
        }
        else
            CWorld::OnMessage(message);
        break;
    case WM_SYSKEYUP:
        g_bAltEnterLatch = 0;
        CWorld::OnMessage(message);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (m_bIgnoreInput)
            break;
        float x, y;
        ToVirtual(message->lParam, &x, &y);
        const uint32_t xi = static_cast<uint32_t>(FloatToIntClamp<int32_t>(x));
        const uint32_t yi = static_cast<uint32_t>(FloatToIntClamp<int32_t>(y));
        message->lParam = static_cast<LPARAM>((yi << 16) | (xi & 0xFFFF));
        if (message->message == WM_MOUSEMOVE)
        {
            // The window's edges are no position in the game.
            if (x > 0.0f && x < infos->m_wVirtualWidth && y > 0.0f && y < infos->m_wVirtualHeight)
            {
                CWorld::OnMessage(message);
                OnMouseMove(x, y, 0);
            }
        }
        else if (message->message == WM_LBUTTONDOWN)
        {
            CWorld::OnMessage(message);
            OnMouseDown(x, y, 0);
        }
        else
        {
            CWorld::OnMessage(message);
            OnMouseUp(x, y, 0);
        }
        break;
    }
    case WM_MOUSEWHEEL:
        if (m_bIgnoreInput)
            break;
        CWorld::OnMessage(message);
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(message->wParam) > 0 ? kWheelStep : -kWheelStep);
        break;
    default:
        CWorld::OnMessage(message);
        break;
    }
    return eOK;
}

RESULT CManagedWorld::ToggleFullscreen(const char16_t* className, const char16_t* applicationName, uint8_t fullscreen)
{
    SSharedInfos* infos = m_pSharedInfos;
    if ((infos->m_bFullscreen != 0) == (fullscreen != 0))
        return eOK;
    if (!m_pWindowInfo || !m_p3DEngine)
        return eFAILED;
    infos->m_bDisplaySwitching = 1;
    if (Failed(m_p3DEngine->ReleaseDeviceObjects(1)))
        return eFAILED;
    const uint16_t width = infos->m_wVirtualWidth, height = infos->m_wVirtualHeight;
    DestroyMainWindow(m_pWindowInfo);
    if (Failed(CreateMainWindow(width, height, fullscreen, infos->m_bResizable, className, applicationName,
                                m_pWindowInfo)))
        return eFAILED;
    HWND hwnd = m_pWindowInfo->m_hWnd;
    if (Failed(m_p3DEngine->SetDisplayMode(hwnd, width, height, fullscreen, infos->m_nColorDepth, 1)) ||
        Failed(CenterMainWindow(m_pWindowInfo)) || Failed(ShowMainWindow(m_pWindowInfo)))
        return eFAILED;
    infos->m_bDisplaySwitching = 0;
    PostMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), HTCLIENT);
    return eOK;
}

// ---- The main window ----

RECT CManagedWorld::GetWindowRectForStyle(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable)
{
    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRect(&rect, WindowStyle(fullscreen, resizable), FALSE);
    return rect;
}

RESULT CManagedWorld::CreateMainWindow(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable,
                                       const char16_t* className, const char16_t* applicationName,
                                       SWindowInfo* windowInfo)
{
    SSharedInfos* infos = m_pSharedInfos;
    // Looked up at run time: not every system has it.
    if (HMODULE user32 = LoadLibraryW(u"user32.dll"))
    {
        using PFN_SET_PROCESS_DPI_AWARE = BOOL (*)();
        if (FARPROC proc = GetProcAddress(user32, "SetProcessDPIAware"))
            if (!reinterpret_cast<PFN_SET_PROCESS_DPI_AWARE>(reinterpret_cast<void (*)()>(proc))())
                LogMessage(infos->m_szLogPath, 0,
                           u"# SetProcessDPIAware failed !!! (Can't sets the current process as dots per inch (dpi) "
                           u"aware)\n");
        FreeLibrary(user32);
    }
    RECT rect = GetWindowRectForStyle(width, height, fullscreen, resizable);
    char16_t title[260];
    FormatText(title, u"%s - %s", className, applicationName);
    HWND hwnd = CreateWindowExW(0, className, title, WindowStyle(fullscreen, resizable), rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(), nullptr,
                                windowInfo ? windowInfo->m_hInstance : nullptr, nullptr);
    if (windowInfo)
        windowInfo->m_hWnd = hwnd;
    if (!hwnd)
    {
        infos->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    SetPropW(hwnd, kWorldProperty, static_cast<CManagedWorld*>(this));
    return eOK;
}

RESULT CManagedWorld::ShowMainWindow(SWindowInfo* windowInfo)
{
    m_pWindowInfo = windowInfo;
    HWND hwnd = windowInfo ? windowInfo->m_hWnd : nullptr;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    return eOK;
}

RESULT CManagedWorld::CenterMainWindow(SWindowInfo* windowInfo)
{
    if (m_pSharedInfos->m_bFullscreen || !windowInfo)
        return eOK;
    RECT rect;
    if (!GetWindowRect(windowInfo->m_hWnd, &rect))
        return eOK;
    const int screenWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    const int screenHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    const int windowWidth = rect.right - rect.left;
    const int windowHeight = rect.bottom - rect.top;
    if (windowWidth > screenWidth || windowHeight > screenHeight)
        return eOK;
    // Moved by half the room that is left in each direction.
    SetWindowPos(windowInfo->m_hWnd, HWND_NOTOPMOST, rect.left + (screenWidth - windowWidth) / 2,
                 rect.top + (screenHeight - windowHeight) / 2, windowWidth, windowHeight, SWP_SHOWWINDOW);
    return eOK;
}

RESULT CManagedWorld::DestroyMainWindow(SWindowInfo* windowInfo)
{
    if (!windowInfo)
        return eOK;
    RemovePropW(windowInfo->m_hWnd, kWorldProperty);
    DestroyWindow(windowInfo->m_hWnd);
    windowInfo->m_hWnd = nullptr;
    return eOK;
}
