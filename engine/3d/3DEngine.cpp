#include "engine/3d/3DEngine.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DShader.h"
#include "engine/3d/3DStencilShadow.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/3d/Container.h"
#include "engine/3d/ObjectContainer.h"
#include "engine/3d/ResourceName.h"
#include "base/FloatConv.h"
#include "engine/core/Log.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <cmath>
#include <new>

namespace
{
template <class T> uintptr_t Value(T* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
template <class T> T* Pointer(uintptr_t v)
{
    return reinterpret_cast<T*>(v);
}

// The shader list holds shaders and stencil shadows, so its values are their common base's pointers.
uintptr_t ShaderValue(CEngineObject* item)
{
    return reinterpret_cast<uintptr_t>(item);
}

// Empties a list: take the first node, unlink it, then release and delete its resource, so a release that
// deletes a sibling (or adds to the list) cannot break the walk. When something is listed afterwards the
// list's leak line is passed on, with the enable flag off as for every leak line.
template <class T, class F> void Drain(CList& list, const char16_t* log, const char16_t* leakLine, F release)
{
    for (uintptr_t v; (v = list.GetFirst()) != 0;)
    {
        list.RemoveCurrent();
        T* item = Pointer<T>(v);
        release(item);
        delete item;
    }
    if (list.GetFirst())
        LogMessage(log, 0, leakLine);
}

// Drops one reference on a listed resource; the last one releases and deletes it. eOK while users remain
// or when it is not listed.
template <class T> RESULT DropReference(CRefList& list, uintptr_t value, T* item)
{
    // 0 means the node went with its last reference.
    if (list.ReleaseByValue(value, false) != eOK)
        return eOK;
    RESULT result = item->Release();
    delete item;
    return result;
}

// Which kind bytes DeleteContainer deletes: kind 0, or bit 0 or bit 1 of the kind byte.
bool IsDeletableKind(uint32_t kind)
{
    return kind == 0 || (kind & (CONTAINER_KIND_OBJECT | CONTAINER_KIND_CALLBACK)) != 0;
}
} // namespace

C3DEngine::C3DEngine(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

C3DEngine::~C3DEngine()
{
    if (m_pCamera)
    {
        m_pCamera->Release();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
}

RESULT C3DEngine::Load(HWND)
{
    return eOK;
}

RESULT C3DEngine::Unload()
{
    const char16_t* log = m_pSharedInfos->m_szLogPath;
    Drain<C3DObject>(m_plistObjects, log, u"# C3DEngine::m_plistObjects detected memory leaks !\n",
                     [](C3DObject* o) { o->Release(); });
    Drain<C3DObjectIndex>(m_plistObjectsIndex, log, u"# C3DEngine::m_plistObjectsIndex detected memory leaks !\n",
                          [](C3DObjectIndex* i) { i->Release(); });
    Drain<C3DTexture>(m_plistTextures, log, u"# C3DEngine::m_plistTextures detected memory leaks !\n",
                      [](C3DTexture* t) { t->Release(); });
    // Shaders and stencil shadows share the list; their nodes hold CEngineObject pointers.
    Drain<CEngineObject>(m_plistShaders, log, u"# C3DEngine::m_plistShaders detected memory leaks !\n",
                         [](CEngineObject* item) {
                             if (auto* shader = dynamic_cast<C3DShader*>(item))
                                 shader->Release();
                             else if (auto* shadow = dynamic_cast<C3DStencilShadow*>(item))
                                 shadow->Release();
                         });
    Drain<C3DStencilShadow>(m_listStencilShadow, log, u"# C3DEngine::m_listStencilShadow detected memory leaks !\n",
                            [](C3DStencilShadow* s) { s->Release(); });
    // Every container is listed, children included, so each is deleted on its own (no release step).
    Drain<C3DContainer>(m_listContainer, log, u"# C3DEngine::m_listContainer detected memory leaks !\n",
                        [](C3DContainer*) {});
    return eOK;
}

RESULT C3DEngine::SetDisplayMode(HWND window, uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t colorDepth,
                                 uint8_t restore)
{
    SSharedInfos* si = m_pSharedInfos;
    si->m_wVirtualWidth = width;
    si->m_wVirtualHeight = height;
    si->m_bFullscreen = fullscreen;
    si->m_nColorDepth = colorDepth;
    si->m_hWnd = window;

    if (restore)
    {
        for (uintptr_t v = m_plistObjects.GetFirst(); v; v = m_plistObjects.GetNext())
            if (Failed(Pointer<C3DObject>(v)->RestoreDeviceObjects()))
                return eFAILED;
        for (uintptr_t v = m_plistObjectsIndex.GetFirst(); v; v = m_plistObjectsIndex.GetNext())
            if (Failed(Pointer<C3DObjectIndex>(v)->RestoreDeviceObjects()))
                return eFAILED;
    }
    if (m_pCamera)
    {
        const uint16_t w = FloatToIntWrap<uint16_t>(std::floor(double(width) * si->m_fScaleX));
        const uint16_t h = FloatToIntWrap<uint16_t>(std::floor(double(height) * si->m_fScaleY));
        m_pCamera->SetViewport(0, 0, w, h);
    }
    return eOK;
}

RESULT C3DEngine::ReleaseDeviceObjects(uint8_t release)
{
    if (!release)
        return eOK;
    for (uintptr_t v = m_plistObjects.GetFirst(); v; v = m_plistObjects.GetNext())
        if (Failed(Pointer<C3DObject>(v)->ReleaseDeviceObjects()))
            return eFAILED;
    for (uintptr_t v = m_plistObjectsIndex.GetFirst(); v; v = m_plistObjectsIndex.GetNext())
        if (Failed(Pointer<C3DObjectIndex>(v)->ReleaseDeviceObjects()))
            return eFAILED;
    return eOK;
}

RESULT C3DEngine::LightingInit(int32_t count)
{
    const int32_t n = count == -1 ? 2 : count;
    for (int32_t i = 0; i < n; ++i)
        SetLight(static_cast<uint32_t>(i));
    return eOK;
}

RESULT C3DEngine::BeginScene()
{
    return eOK;
}

RESULT C3DEngine::EndScene()
{
    return eOK;
}

void C3DEngine::Clear()
{
}

C3DObject* C3DEngine::CreateObject(uint32_t flags, uint32_t renderFlags)
{
    const uint32_t format = VertexFormatFromFlags(flags);
    if (format == 0)
    {
        m_pSharedInfos->m_LastResult = eTEXTURE_NOT_CREATED;
        return nullptr;
    }
    C3DObject* object = NewObject(format);
    if (!object)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return nullptr;
    }
    object->SetEngine(this);
    object->SetFlags(flags, renderFlags);
    if (Succeeded(object->Reset()) && Succeeded(m_plistObjects.AddTailRef(Value(object), flags & OBJECT_SHARED)))
        return object;
    // Never listed, so DeleteObject would refuse it: it goes here.
    object->Release();
    delete object;
    return nullptr;
}

RESULT C3DEngine::DeleteObject(C3DObject* object)
{
    if (!object || VertexFormatFromFlags(object->GetFlags()) == 0)
        return eFAILED;
    if (Failed(m_plistObjects.ReleaseByValue(Value(object), false)))
        return eFAILED;
    RESULT result = object->Release();
    delete object;
    return result;
}

C3DObjectIndex* C3DEngine::CreateObjectIndex(uint32_t, uint32_t type)
{
    if (type != INDEX_16 && type != INDEX_32)
        return nullptr;
    C3DObjectIndex* index = NewObjectIndex(type);
    if (!index)
        return nullptr;
    index->SetIndexType(type);
    if (Failed(index->Init()) || Failed(m_plistObjectsIndex.AddTail(Value(index))))
    {
        // Never listed, so DeleteObjectIndex would keep it: it goes here.
        index->Release();
        delete index;
        return nullptr;
    }
    return index;
}

RESULT C3DEngine::DeleteObjectIndex(C3DObjectIndex* index)
{
    if (!index || (index->GetIndexType() != INDEX_16 && index->GetIndexType() != INDEX_32))
        return eFAILED;
    if (m_plistObjectsIndex.Remove(Value(index)) != eOK)
        return eOK;
    RESULT result = index->Release();
    delete index;
    return result;
}

bool C3DEngine::FindTextureNode(C3DTexture* texture)
{
    if (!texture)
        return false;
    for (uintptr_t v = m_plistTextures.GetFirst(); v; v = m_plistTextures.GetNext())
        if (v == Value(texture))
            return true;
    return false;
}

C3DTexture* C3DEngine::ShareTexture(C3DTexture* texture)
{
    if (!texture || !(texture->GetKindFlags() & TEXTURE_SHARED))
        return nullptr;
    if (!FindTextureNode(texture))
        return nullptr;
    m_plistTextures.AddRef();
    return texture;
}

RESULT C3DEngine::AddTextureRef(C3DTexture* texture)
{
    if (!FindTextureNode(texture))
        return eFAILED;
    m_plistTextures.AddRef();
    return eOK;
}

int32_t C3DEngine::GetTextureRefCount(C3DTexture* texture)
{
    return FindTextureNode(texture) ? m_plistTextures.GetRefCount() : 0;
}

C3DTexture* C3DEngine::CreateTexture(uint32_t kindFlags, uint32_t textureFlags)
{
    C3DTexture* texture = NewTexture();
    if (!texture)
        return nullptr;
    texture->SetFlags(kindFlags, textureFlags);
    if (Failed(texture->Init()) || Failed(m_plistTextures.AddTailRef(Value(texture), kindFlags & TEXTURE_SHARED)))
    {
        // Never listed, so DeleteTexture would keep it: it goes here.
        texture->Release();
        delete texture;
        return nullptr;
    }
    return texture;
}

RESULT C3DEngine::DeleteTexture(C3DTexture* texture)
{
    if (!texture)
        return eFAILED;
    return DropReference(m_plistTextures, Value(texture), texture);
}

C3DShader* C3DEngine::CreateShader(uint32_t flags, uint32_t)
{
    C3DShader* shader = NewShader();
    if (!shader)
        return nullptr;
    if (Failed(shader->Init()) || Failed(m_plistShaders.AddTailRef(ShaderValue(shader), flags & 0x1)))
    {
        shader->Release();
        delete shader;
        return nullptr;
    }
    return shader;
}

RESULT C3DEngine::DeleteShader(C3DShader* shader)
{
    if (!shader)
        return eFAILED;
    return DropReference(m_plistShaders, ShaderValue(shader), shader);
}

C3DStencilShadow* C3DEngine::CreateStencilShadow(uint32_t itemCount, uint32_t shadowColor)
{
    C3DStencilShadow* shadow = NewStencilShadow();
    if (!shadow)
        return nullptr;
    if (Failed(shadow->Init(itemCount, shadowColor)) || Failed(m_plistShaders.AddTailRef(ShaderValue(shadow), 0)))
    {
        shadow->Release();
        delete shadow;
        return nullptr;
    }
    return shadow;
}

RESULT C3DEngine::DeleteStencilShadow(C3DStencilShadow* shadow)
{
    if (!shadow)
        return eFAILED;
    return DropReference(m_plistShaders, ShaderValue(shadow), shadow);
}

namespace
{
// The three creators: the class, its flags word (the id's low 24 bits and the kind byte) and the boundary.
template <class T> T* NewContainer(SSharedInfos* infos, CList& list, uint32_t id, uint32_t kind, uint8_t boundary)
{
    T* container = new (std::nothrow) T(infos, (id & CONTAINER_ID_MASK) | kind, boundary);
    if (!container || Failed(list.AddTail(Value(container))))
    {
        delete container;
        infos->m_LastResult = eOUT_OF_MEMORY;
        return nullptr;
    }
    return container;
}
} // namespace

C3DContainer* C3DEngine::CreateContainer(uint32_t id, uint8_t boundary)
{
    return NewContainer<C3DContainer>(m_pSharedInfos, m_listContainer, id, CONTAINER_KIND_BASE, boundary);
}

C3DObjectContainer* C3DEngine::CreateObjectContainer(uint32_t id, uint8_t boundary)
{
    return NewContainer<C3DObjectContainer>(m_pSharedInfos, m_listContainer, id, CONTAINER_KIND_OBJECT, boundary);
}

C3DCallbackContainer* C3DEngine::CreateCallbackContainer(uint32_t id, uint8_t boundary)
{
    return NewContainer<C3DCallbackContainer>(m_pSharedInfos, m_listContainer, id, CONTAINER_KIND_CALLBACK, boundary);
}

RESULT C3DEngine::DeleteContainerTree(C3DContainer* container)
{
    // Children first, deepest first; each child is unlinked from this node after its own delete.
    CList& children = container->GetChildren();
    for (uintptr_t v; (v = children.GetFirst()) != 0;)
    {
        DeleteContainerTree(Pointer<C3DContainer>(v));
        children.Remove(v);
    }
    if (container->GetAttachCount() != 0 && container->DecAttach() != 0)
        return eFAILED; // still another parent's child: it stays
    if (m_listContainer.Remove(Value(container)) != eOK)
        return eFAILED;
    if (!IsDeletableKind(container->GetKind()))
        return eFAILED;
    delete container;
    return eOK;
}

RESULT C3DEngine::DeleteContainer(C3DContainer* container)
{
    // A container that is still some parent's child is refused: that parent would keep a dangling
    // child. Callers RemoveChild first.
    if (!container || container->GetAttachCount() != 0)
        return eFAILED;
    return DeleteContainerTree(container);
}

RESULT C3DEngine::DetachContainerChildren(C3DContainer* container)
{
    if (!container)
        return eFAILED;
    container->NotifyOwner();
    CList& children = container->GetChildren();
    for (uintptr_t v; (v = children.GetFirst()) != 0;)
    {
        DeleteContainerTree(Pointer<C3DContainer>(v));
        children.Remove(v);
    }
    return eOK;
}

C3DTexture* C3DEngine::FindSharedTexture(uint32_t kindFlags, uint32_t textureFlags, const char16_t* name)
{
    if (!name || !*name)
        return nullptr;
    for (uintptr_t v = m_plistTextures.GetFirst(); v; v = m_plistTextures.GetNext())
    {
        C3DTexture* texture = Pointer<C3DTexture>(v);
        if (m_plistTextures.GetData() != 0 && texture->GetTextureFlags() == textureFlags &&
            texture->GetKindFlags() == kindFlags && texture->GetName() && texture->GetName()[0] &&
            WStrCompare(texture->GetName(), name) == 0)
        {
            m_plistTextures.AddRef();
            return texture;
        }
    }
    return nullptr;
}

template <class Loader>
C3DTexture* C3DEngine::FindOrLoadTexture(uint32_t kindFlags, uint32_t textureFlags, const char16_t* name, Loader&& load)
{
    if (kindFlags & TEXTURE_SHARED)
        if (C3DTexture* found = FindSharedTexture(kindFlags, textureFlags, name))
            return found;
    C3DTexture* texture = CreateTexture(kindFlags, textureFlags);
    if (!texture)
        return nullptr;
    if (Failed(load(texture)))
    {
        DeleteTexture(texture);
        return nullptr;
    }
    return texture;
}

C3DTexture* C3DEngine::MakeTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data,
                                              uint32_t size, const char16_t* name)
{
    return FindOrLoadTexture(kindFlags, textureFlags, name,
                             [&](C3DTexture* texture) { return texture->MakeFromAddress(data, size, name); });
}

C3DTexture* C3DEngine::LoadTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry)
{
    if (!entry)
        return nullptr;
    return FindOrLoadTexture(kindFlags, textureFlags, entry->m_szName,
                             [&](C3DTexture* texture) { return texture->LoadFromPacker(entry); });
}

C3DTexture* C3DEngine::LoadTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path)
{
    return FindOrLoadTexture(kindFlags, textureFlags, ResourceName(m_pSharedInfos, path),
                             [&](C3DTexture* texture) { return texture->LoadFromFile(path); });
}
