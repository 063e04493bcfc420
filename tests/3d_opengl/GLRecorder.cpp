#include "GLRecorder.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace
{
CGLRecorder* g_pRecorder = nullptr;

enum EEntry
{
#define GRIM_GL_ENUM(field, fn) e##field,
    GRIM_GL_ENTRY_POINTS(GRIM_GL_ENUM)
#undef GRIM_GL_ENUM
    eEntryCount
};

const char* const kNames[eEntryCount] = {
#define GRIM_GL_NAME(field, fn) #field,
    GRIM_GL_ENTRY_POINTS(GRIM_GL_NAME)
#undef GRIM_GL_NAME
};

// How many floats a vector argument of the entry is read for.
constexpr size_t VectorLength(EEntry e)
{
    switch (e)
    {
    case eLoadMatrixf:
    case eMultMatrixf:
        return 16;
    case ePointParameterfv:
        return 3;
    case eLightfv:
    case eMaterialfv:
    case eFogfv:
    case eTexGenfv:
        return 4;
    default:
        return 0;
    }
}

template <EEntry E, class T> void Keep(SGLCall& call, T value)
{
    if constexpr (std::is_arithmetic_v<T>)
        call.m_Args.push_back(double(value));
    else if constexpr (std::is_pointer_v<T>)
    {
        call.m_Pointers.push_back(reinterpret_cast<const void*>(value));
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<P, GLfloat> && std::is_const_v<std::remove_pointer_t<T>> && VectorLength(E) > 0)
            for (size_t i = 0; i < VectorLength(E); ++i)
                call.m_Args.push_back(double(value[i]));
    }
}

template <EEntry E, class F> struct SRecord;
template <EEntry E, class R, class... A> struct SRecord<E, R (*)(A...)>
{
    static R Call(A... args)
    {
        CGLRecorder& r = *g_pRecorder;
        SGLCall call;
        call.m_strName = kNames[E];
        (Keep<E>(call, args), ...);
        r.m_Calls.push_back(call);
        return Answer(r, args...);
    }

    static R Answer(CGLRecorder& r, A... args)
    {
        [[maybe_unused]] auto arg = [&](auto index) { return std::get<decltype(index)::value>(std::tie(args...)); };
        if constexpr (E == eGenLists)
            return r.m_nListBase;
        else if constexpr (E == eIsList)
            return r.m_bIsList;
        else if constexpr (E == eGenTextures)
        {
            GLsizei n = arg(std::integral_constant<size_t, 0>{});
            GLuint* out = arg(std::integral_constant<size_t, 1>{});
            for (GLsizei i = 0; i < n; ++i)
                out[i] = r.m_nNextTexture ? r.m_nNextTexture++ : 0;
        }
        else if constexpr (E == eGetString)
        {
            const GLenum name = arg(std::integral_constant<size_t, 0>{});
            const std::string& s = name == GL_VERSION ? r.m_strVersion : r.m_strExtensions;
            return reinterpret_cast<const GLubyte*>(s.c_str());
        }
        else if constexpr (E == eGetIntegerv)
            *arg(std::integral_constant<size_t, 1>{}) = r.m_nMaxTextureSize;
        else if constexpr (E == eGetFloatv)
            std::memset(arg(std::integral_constant<size_t, 1>{}), 0, 16 * sizeof(GLfloat));
        else if constexpr (E == eCreateShaderObjectARB || E == eCreateProgramObjectARB)
            return r.m_nNextObject ? r.m_nNextObject++ : 0;
        else if constexpr (E == eGetObjectParameterivARB)
            *arg(std::integral_constant<size_t, 2>{}) =
                arg(std::integral_constant<size_t, 1>{}) == GL_OBJECT_COMPILE_STATUS_ARB ? r.m_nCompileStatus
                                                                                         : r.m_nLinkStatus;
        else if constexpr (E == eGetInfoLogARB)
        {
            const GLsizei capacity = arg(std::integral_constant<size_t, 1>{});
            GLcharARB* out = arg(std::integral_constant<size_t, 3>{});
            const size_t n = std::min(r.m_strInfoLog.size(), size_t(capacity > 0 ? capacity - 1 : 0));
            std::memcpy(out, r.m_strInfoLog.data(), n);
            out[n] = 0;
            if (GLsizei* length = arg(std::integral_constant<size_t, 2>{}))
                *length = GLsizei(n);
        }
        else if constexpr (E == eShaderSourceARB)
        {
            const GLcharARB** strings = arg(std::integral_constant<size_t, 2>{});
            const GLint* lengths = arg(std::integral_constant<size_t, 3>{});
            r.m_strSource.assign(strings[0], size_t(lengths[0]));
        }
        else if constexpr (E == eGetUniformLocationARB)
        {
            r.m_Uniforms.emplace_back(arg(std::integral_constant<size_t, 1>{}));
            return GLint(r.m_Uniforms.size() + 40);
        }
        else if constexpr (E == eBuild2DMipmaps)
            return r.m_nMipmapResult;
        if constexpr (!std::is_void_v<R>)
            return R();
    }
};

SGLFunctions MakeTable()
{
    SGLFunctions table{};
#define GRIM_GL_RECORD(field, fn) table.field = &SRecord<e##field, GRIM_GL_POINTER_TYPE(fn)>::Call;
    GRIM_GL_ENTRY_POINTS(GRIM_GL_RECORD)
#undef GRIM_GL_RECORD
    return table;
}
} // namespace

CGLRecorder::CGLRecorder()
{
    g_pRecorder = this;
}

CGLRecorder::~CGLRecorder()
{
    if (g_pRecorder == this)
        g_pRecorder = nullptr;
}

const SGLFunctions* CGLRecorder::Functions() const
{
    static const SGLFunctions table = MakeTable();
    return &table;
}

std::vector<SGLCall> CGLRecorder::Named(const std::string& name) const
{
    std::vector<SGLCall> out;
    for (const SGLCall& c : m_Calls)
        if (c.m_strName == name)
            out.push_back(c);
    return out;
}

size_t CGLRecorder::Count(const std::string& name) const
{
    return Named(name).size();
}

size_t CGLRecorder::Find(const std::string& name, size_t from) const
{
    for (size_t i = from; i < m_Calls.size(); ++i)
        if (m_Calls[i].m_strName == name)
            return i;
    return std::string::npos;
}

bool CGLRecorder::Has(const std::string& name, const std::vector<double>& args) const
{
    for (const SGLCall& c : m_Calls)
        if (c.m_strName == name && c.m_Args.size() >= args.size() &&
            std::equal(args.begin(), args.end(), c.m_Args.begin()))
            return true;
    return false;
}
