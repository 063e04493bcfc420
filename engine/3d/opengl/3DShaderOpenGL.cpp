#include "engine/3d/opengl/3DShaderOpenGL.h"

#include "engine/3d/3DTexture.h"
#include "engine/3d/opengl/3DEngineOpenGL.h"
#include "engine/3d/opengl/GLFunctions.h"
#include "base/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <new>

namespace
{
// The entry points the loaders and Apply need; a driver without GL_ARB_shader_objects has none of them.
bool HasShaderObjects(const SGLFunctions& gl)
{
    return gl.CreateShaderObjectARB && gl.ShaderSourceARB && gl.CompileShaderARB && gl.CreateProgramObjectARB &&
           gl.AttachObjectARB && gl.LinkProgramARB && gl.UseProgramObjectARB && gl.GetUniformLocationARB &&
           gl.Uniform1iARB && gl.DetachObjectARB && gl.DeleteObjectARB && gl.GetObjectParameterivARB &&
           gl.GetInfoLogARB;
}

std::unique_ptr<char[]> AllocateSource(uint64_t size)
{
    // GL takes the length as a 32-bit signed count.
    if (size > uint64_t(INT_MAX) - 1)
        return nullptr;
    return std::unique_ptr<char[]>(new (std::nothrow) char[size_t(size) + 1]());
}
} // namespace

C3DShaderOpenGL::C3DShaderOpenGL(SSharedInfos* sharedInfos) : C3DShader(sharedInfos)
{
}

C3DShaderOpenGL::~C3DShaderOpenGL()
{
    DeleteObjects();
}

void C3DShaderOpenGL::DeleteObjects()
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    if (!HasShaderObjects(gl))
    {
        m_dwShader = m_dwProgram = 0;
        return;
    }
    if (m_dwShader && m_dwProgram)
        gl.DetachObjectARB(m_dwProgram, m_dwShader);
    if (m_dwProgram)
        gl.DeleteObjectARB(m_dwProgram);
    if (m_dwShader)
        gl.DeleteObjectARB(m_dwShader);
    m_dwShader = m_dwProgram = 0;
}

RESULT C3DShaderOpenGL::Release()
{
    if (Failed(C3DShader::Release()))
        return eFAILED;
    DeleteObjects();
    return eOK;
}

RESULT C3DShaderOpenGL::CaptureTexture(C3DTexture* texture, int32_t level)
{
    if (m_dwProgram && texture)
        return texture->CopyFromBackBuffer(0, 1, 0, level);
    return eOK;
}

void C3DShaderOpenGL::Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2)
{
    if (!m_dwProgram)
        return;
    const SOpenGLRendererData* data = OpenGLData(m_pSharedInfos);
    const SGLFunctions& gl = *data->m_pGL;
    // Every mesh render flag that lets a texture draw, so each stage's states are set as for a textured mesh.
    constexpr uint32_t kAllStages = 0x18C3F;
    gl.UseProgramObjectARB(m_dwProgram);
    if (texture2)
        texture2->Apply(kAllStages, 2);
    if (texture1)
        texture1->Apply(kAllStages, 1);
    if (texture0)
        texture0->Apply(kAllStages, 0);
    else if (data->m_bMultitexture)
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    static const char* const kSamplers[3] = {"Texture0", "Texture1", "Texture2"};
    for (GLint i = 0; i < 3; ++i)
        gl.Uniform1iARB(gl.GetUniformLocationARB(m_dwProgram, kSamplers[i]), i);
}

void C3DShaderOpenGL::Unapply()
{
    if (m_dwProgram)
        OpenGLData(m_pSharedInfos)->m_pGL->UseProgramObjectARB(0);
}

bool C3DShaderOpenGL::CheckStatus(uint32_t object, uint32_t status, const char16_t* what)
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    GLint ok = 0;
    gl.GetObjectParameterivARB(object, status, &ok);
    if (ok)
        return true;
    char log[2048] = {};
    GLsizei length = 0;
    gl.GetInfoLogARB(object, sizeof log - 1, &length, log);
    LogMessage(m_pSharedInfos->m_szLogPath, 1, u"# C3DShaderOpenGL::%s failed! %S\n", what, log);
    return false;
}

RESULT C3DShaderOpenGL::Build(const char* text, uint32_t length)
{
    SSharedInfos* si = m_pSharedInfos;
    const SGLFunctions& gl = *OpenGLData(si)->m_pGL;
    const GLcharARB* strings[1] = {text};
    const GLint lengths[1] = {GLint(length)};
    gl.ShaderSourceARB(m_dwShader, 1, strings, lengths);
    gl.CompileShaderARB(m_dwShader);
    // A shader that does not compile or link would draw nothing at all; the caller is told.
    if (!CheckStatus(m_dwShader, GL_OBJECT_COMPILE_STATUS_ARB, u"Compile"))
    {
        DeleteObjects();
        si->m_LastResult = eFAILED;
        return eFAILED;
    }
    m_dwProgram = gl.CreateProgramObjectARB();
    if (!m_dwProgram)
    {
        si->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    gl.AttachObjectARB(m_dwProgram, m_dwShader);
    gl.LinkProgramARB(m_dwProgram);
    if (!CheckStatus(m_dwProgram, GL_OBJECT_LINK_STATUS_ARB, u"Link"))
    {
        DeleteObjects();
        si->m_LastResult = eFAILED;
        return eFAILED;
    }
    return eOK;
}

RESULT C3DShaderOpenGL::CreateShaderObject()
{
    const SGLFunctions& gl = *OpenGLData(m_pSharedInfos)->m_pGL;
    if (HasShaderObjects(gl))
        m_dwShader = gl.CreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (m_dwShader)
        return eOK;
    m_pSharedInfos->m_LastResult = eNO_DEVICE;
    return eNO_DEVICE;
}

RESULT C3DShaderOpenGL::MakeFromAddress(const void* source, uint32_t size, const char16_t* name)
{
    DeleteObjects();
    C3DShader::MakeFromAddress(source, size, name);
    if (RESULT r = CreateShaderObject(); Failed(r))
        return r;
    if (!source || size > uint32_t(INT_MAX))
    {
        DeleteObjects();
        return eFAILED;
    }
    return Build(static_cast<const char*>(source), size);
}

RESULT C3DShaderOpenGL::LoadFromPacker(SPackerFile* entry)
{
    DeleteObjects();
    C3DShader::LoadFromPacker(entry);
    if (RESULT r = CreateShaderObject(); Failed(r))
        return r;
    // The packer has checked that the entry lies inside its file.
    std::unique_ptr<char[]> text = entry ? AllocateSource(entry->m_dwSize) : nullptr;
    CPackerStream stream(STREAM_READ, entry);
    if (!text || Failed(stream.Open()) || !stream.Read(text.get(), 1, entry->m_dwSize))
    {
        DeleteObjects();
        return eFAILED;
    }
    return Build(text.get(), entry->m_dwSize);
}

RESULT C3DShaderOpenGL::LoadFromFile(const char16_t* path)
{
    DeleteObjects();
    C3DShader::LoadFromFile(path);
    if (RESULT r = CreateShaderObject(); Failed(r))
        return r;
    FILE* file = path ? OpenEngineFile(path, "rb") : nullptr;
    if (!file)
    {
        DeleteObjects();
        m_pSharedInfos->m_LastResult = eFILE_NOT_FOUND;
        return eFILE_NOT_FOUND;
    }
    // The size comes from the end of the file; the text is then read from its first byte.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::unique_ptr<char[]> text = size >= 0 ? AllocateSource(uint64_t(size)) : nullptr;
    const bool read =
        text && std::fseek(file, 0, SEEK_SET) == 0 && std::fread(text.get(), 1, size_t(size), file) == size_t(size);
    std::fclose(file);
    if (!read)
    {
        DeleteObjects();
        return eFAILED;
    }
    return Build(text.get(), uint32_t(size));
}
