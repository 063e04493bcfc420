// A table of GL entry points that records every call instead of drawing, with the answers a test sets (list
// and texture names, strings, statuses). The renderer runs on it without any context.
#pragma once

#include "engine/3d/opengl/GLFunctions.h"

#include <string>
#include <vector>

struct SGLCall
{
    std::string m_strName;               // the table's field name: "Enable", "DrawElements", ...
    std::vector<double> m_Args;          // numeric arguments in order; float vectors the call reads, copied
    std::vector<const void*> m_Pointers; // pointer arguments in order
};

class CGLRecorder
{
  public:
    // Becomes the recorder the table's entries write to (one at a time).
    CGLRecorder();
    ~CGLRecorder();
    CGLRecorder(const CGLRecorder&) = delete;
    CGLRecorder& operator=(const CGLRecorder&) = delete;

    const SGLFunctions* Functions() const;

    // The calls of one entry point, in order.
    std::vector<SGLCall> Named(const std::string& name) const;
    size_t Count(const std::string& name) const;
    // Position of the first call of name at or after from; npos when none.
    size_t Find(const std::string& name, size_t from = 0) const;
    // Whether a call of name with exactly these leading numeric arguments was made.
    bool Has(const std::string& name, const std::vector<double>& args) const;
    void Clear()
    {
        m_Calls.clear();
    }

    std::vector<SGLCall> m_Calls;

    // Answers.
    GLuint m_nListBase = 100;      // GenLists
    GLboolean m_bIsList = GL_TRUE; // IsList
    GLuint m_nNextTexture = 1;     // GenTextures hands out names from here
    std::string m_strVersion = "2.1.2 vendor";
    std::string m_strExtensions = "GL_ARB_multitexture GL_ARB_shader_objects";
    GLint m_nMaxTextureSize = 2048;
    GLint m_nCompileStatus = 1, m_nLinkStatus = 1;
    std::string m_strInfoLog;
    GLhandleARB m_nNextObject = 10;      // CreateShaderObjectARB / CreateProgramObjectARB
    GLint m_nMipmapResult = 0;           // Build2DMipmaps
    std::string m_strSource;             // the text ShaderSourceARB was given last
    std::vector<std::string> m_Uniforms; // the names GetUniformLocationARB was asked for
};
