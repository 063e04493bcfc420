#include "tools/datakit/ToolRenderer.h"

#include "engine/3d/3DObjectMemory.h"

#include <new>

CToolRenderer::~CToolRenderer()
{
    Unload();
}

C3DObject* CToolRenderer::NewObject(uint32_t format)
{
    return new (std::nothrow) C3DObjectMemory(m_pSharedInfos, format);
}

C3DObjectIndex* CToolRenderer::NewObjectIndex(uint32_t type)
{
    return new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, type);
}
