#include "engine/3d/opengl/3DObjectIndexOpenGL.h"

#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"

#include <cstring>
#include <new>

bool PrimitiveModeOpenGL(int32_t primitiveType, uint32_t* mode)
{
    static constexpr GLenum kModes[6] = {GL_TRIANGLE_STRIP, GL_TRIANGLES,  GL_TRIANGLE_FAN,
                                         GL_LINES,          GL_LINE_STRIP, GL_POINTS};
    if (primitiveType < 0 || primitiveType > 5)
        return false;
    *mode = kModes[primitiveType];
    return true;
}

bool DrawElementsCount(int32_t primitiveType, int32_t primitiveCount, uint32_t* count)
{
    if (primitiveCount < 0)
        return false;
    const uint64_t p = uint64_t(primitiveCount);
    uint64_t n;
    switch (primitiveType)
    {
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        n = p + 2;
        break;
    case PRIMITIVE_TRIANGLE_LIST:
        n = 3 * p;
        break;
    case PRIMITIVE_LINE_LIST:
        n = 2 * p;
        break;
    case PRIMITIVE_LINE_STRIP:
        n = p + 1;
        break;
    case PRIMITIVE_POINT_LIST:
        n = p;
        break;
    default:
        return false;
    }
    if (n > UINT32_MAX)
        return false;
    *count = uint32_t(n);
    return true;
}

C3DObjectIndexOpenGL::C3DObjectIndexOpenGL(SSharedInfos* sharedInfos) : C3DObjectIndex(sharedInfos)
{
}

C3DObjectIndexOpenGL::~C3DObjectIndexOpenGL()
{
    DeleteLists();
    delete[] m_pLists;
}

void C3DObjectIndexOpenGL::SetListRange(uint32_t base, uint32_t count)
{
    m_dwListBase = base;
    m_dwListCount = count;
}

void C3DObjectIndexOpenGL::SetList(uint32_t record, uint32_t list)
{
    if (m_pLists && record < m_dwGroupCount)
        m_pLists[record] = list;
}

void C3DObjectIndexOpenGL::DeleteLists()
{
    // From the base the lists were made with: the first table entry need not name it.
    if (m_dwListBase)
        OpenGLData(m_pSharedInfos)->m_pGL->DeleteLists(m_dwListBase, GLsizei(m_dwListCount));
    m_dwListBase = 0;
    m_dwListCount = 0;
    if (m_pLists)
        std::memset(m_pLists, 0, sizeof(uint32_t) * m_dwGroupCount);
}

RESULT C3DObjectIndexOpenGL::Release()
{
    DeleteLists();
    delete[] m_pLists;
    m_pLists = nullptr;
    return Failed(C3DObjectIndex::Release()) ? eFAILED : eOK;
}

RESULT C3DObjectIndexOpenGL::Create(uint32_t groupCount, uint32_t indexCount)
{
    DeleteLists();
    delete[] m_pLists;
    m_pLists = nullptr;
    if (groupCount)
    {
        m_pLists = new (std::nothrow) uint32_t[groupCount]();
        if (!m_pLists)
        {
            C3DObjectIndex::Create(0, 0);
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
    }
    if (Failed(C3DObjectIndex::Create(groupCount, indexCount)))
    {
        delete[] m_pLists;
        m_pLists = nullptr;
        return eFAILED;
    }
    return eOK;
}

void C3DObjectIndexOpenGL::SelectGroup(const SPrimitiveGroup* group)
{
    DrawElements(group);
}

template <class T, uint32_t Type>
C3DObjectIndexOpenGLLeaf<T, Type>::C3DObjectIndexOpenGLLeaf(SSharedInfos* sharedInfos)
    : C3DObjectIndexOpenGL(sharedInfos)
{
    m_dwIndexType = Type;
}

template <class T, uint32_t Type> C3DObjectIndexOpenGLLeaf<T, Type>::~C3DObjectIndexOpenGLLeaf()
{
    delete[] m_pIndices;
}

template <class T, uint32_t Type> RESULT C3DObjectIndexOpenGLLeaf<T, Type>::Release()
{
    const RESULT result = C3DObjectIndexOpenGL::Release();
    delete[] m_pIndices;
    m_pIndices = nullptr;
    m_pCurrent = nullptr;
    m_dwIndexCount = 0;
    return result;
}

template <class T, uint32_t Type> void* C3DObjectIndexOpenGLLeaf<T, Type>::GetIndexData(uint8_t* elementSize)
{
    if (elementSize)
        *elementSize = sizeof(T);
    return m_pIndices;
}

template <class T, uint32_t Type> void C3DObjectIndexOpenGLLeaf<T, Type>::DrawElements(const SPrimitiveGroup* group)
{
    GLenum mode;
    uint32_t count;
    if (!group || !m_pIndices || !PrimitiveModeOpenGL(group->m_nPrimitiveType, &mode) ||
        !DrawElementsCount(group->m_nPrimitiveType, group->m_nPrimitiveCount, &count))
        return;
    // GL reads the indices straight from the array: a record reaching past it draws nothing.
    if (group->m_nStartIndex < 0 || uint64_t(group->m_nStartIndex) + count > m_dwIndexCount)
        return;
    OpenGLData(m_pSharedInfos)
        ->m_pGL->DrawElements(mode, GLsizei(count), sizeof(T) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                              m_pIndices + group->m_nStartIndex);
}

template <class T, uint32_t Type>
RESULT C3DObjectIndexOpenGLLeaf<T, Type>::Create(uint32_t groupCount, uint32_t indexCount)
{
    if (RESULT r = C3DObjectIndexOpenGL::Create(groupCount, indexCount); Failed(r))
        return r;
    delete[] m_pIndices;
    m_pIndices = nullptr;
    m_pCurrent = nullptr;
    if (indexCount)
    {
        m_pIndices = new (std::nothrow) T[indexCount]();
        if (!m_pIndices)
        {
            m_dwIndexCount = 0;
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
    }
    return eOK;
}

template <class T, uint32_t Type> RESULT C3DObjectIndexOpenGLLeaf<T, Type>::Lock()
{
    m_pCurrent = m_pIndices;
    return eOK;
}

template <class T, uint32_t Type> void C3DObjectIndexOpenGLLeaf<T, Type>::SetIndex(uint32_t i, uint32_t value)
{
    if (m_pCurrent && i < m_dwIndexCount)
        m_pCurrent[i] = T(value);
}

template <class T, uint32_t Type> uint32_t C3DObjectIndexOpenGLLeaf<T, Type>::GetIndex(uint32_t i)
{
    return m_pCurrent && i < m_dwIndexCount ? uint32_t(m_pCurrent[i]) : 0xFFFFFFFFu;
}

template <class T, uint32_t Type> RESULT C3DObjectIndexOpenGLLeaf<T, Type>::Unlock()
{
    m_pCurrent = nullptr;
    return eOK;
}

template class C3DObjectIndexOpenGLLeaf<uint16_t, 1>;
template class C3DObjectIndexOpenGLLeaf<uint32_t, 2>;
