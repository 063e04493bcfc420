// The OpenGL and GLU entry points the OpenGL renderer calls, as one table of pointers. The renderer and its
// resources call GL only through the table their renderer block holds: the real one once a context is current
// and GLEW has loaded the extension entry points (multitexture, point parameters, shader objects), or a table
// of the caller's own (tests record the calls without any context).
#pragma once

#include <GL/glew.h>

#include <GL/glu.h>

#include <cstdint>
#include <type_traits>

// Every entry point: the table's field name and the GL name it is filled from.
#define GRIM_GL_ENTRY_POINTS(X)                                                                                        \
    X(Begin, glBegin)                                                                                                  \
    X(End, glEnd)                                                                                                      \
    X(Vertex3f, glVertex3f)                                                                                            \
    X(Vertex2i, glVertex2i)                                                                                            \
    X(Normal3f, glNormal3f)                                                                                            \
    X(Color4f, glColor4f)                                                                                              \
    X(TexCoord2f, glTexCoord2f)                                                                                        \
    X(Materialf, glMaterialf)                                                                                          \
    X(Materialfv, glMaterialfv)                                                                                        \
    X(Enable, glEnable)                                                                                                \
    X(Disable, glDisable)                                                                                              \
    X(EnableClientState, glEnableClientState)                                                                          \
    X(DisableClientState, glDisableClientState)                                                                        \
    X(VertexPointer, glVertexPointer)                                                                                  \
    X(NormalPointer, glNormalPointer)                                                                                  \
    X(ColorPointer, glColorPointer)                                                                                    \
    X(TexCoordPointer, glTexCoordPointer)                                                                              \
    X(DrawElements, glDrawElements)                                                                                    \
    X(GenLists, glGenLists)                                                                                            \
    X(IsList, glIsList)                                                                                                \
    X(ListBase, glListBase)                                                                                            \
    X(NewList, glNewList)                                                                                              \
    X(EndList, glEndList)                                                                                              \
    X(CallList, glCallList)                                                                                            \
    X(DeleteLists, glDeleteLists)                                                                                      \
    X(MatrixMode, glMatrixMode)                                                                                        \
    X(PushMatrix, glPushMatrix)                                                                                        \
    X(PopMatrix, glPopMatrix)                                                                                          \
    X(LoadIdentity, glLoadIdentity)                                                                                    \
    X(LoadMatrixf, glLoadMatrixf)                                                                                      \
    X(MultMatrixf, glMultMatrixf)                                                                                      \
    X(FrontFace, glFrontFace)                                                                                          \
    X(CullFace, glCullFace)                                                                                            \
    X(BlendFunc, glBlendFunc)                                                                                          \
    X(DepthFunc, glDepthFunc)                                                                                          \
    X(DepthMask, glDepthMask)                                                                                          \
    X(PolygonMode, glPolygonMode)                                                                                      \
    X(PointSize, glPointSize)                                                                                          \
    X(LightModeli, glLightModeli)                                                                                      \
    X(Lightf, glLightf)                                                                                                \
    X(Lightfv, glLightfv)                                                                                              \
    X(GetString, glGetString)                                                                                          \
    X(GetIntegerv, glGetIntegerv)                                                                                      \
    X(GetFloatv, glGetFloatv)                                                                                          \
    X(Fogi, glFogi)                                                                                                    \
    X(Fogf, glFogf)                                                                                                    \
    X(Fogfv, glFogfv)                                                                                                  \
    X(Hint, glHint)                                                                                                    \
    X(ShadeModel, glShadeModel)                                                                                        \
    X(TexEnvf, glTexEnvf)                                                                                              \
    X(TexEnvi, glTexEnvi)                                                                                              \
    X(ClearColor, glClearColor)                                                                                        \
    X(Clear, glClear)                                                                                                  \
    X(Viewport, glViewport)                                                                                            \
    X(Scissor, glScissor)                                                                                              \
    X(GenTextures, glGenTextures)                                                                                      \
    X(BindTexture, glBindTexture)                                                                                      \
    X(DeleteTextures, glDeleteTextures)                                                                                \
    X(TexParameterf, glTexParameterf)                                                                                  \
    X(TexParameteri, glTexParameteri)                                                                                  \
    X(PixelStorei, glPixelStorei)                                                                                      \
    X(CopyTexImage2D, glCopyTexImage2D)                                                                                \
    X(CopyTexSubImage2D, glCopyTexSubImage2D)                                                                          \
    X(TexGeni, glTexGeni)                                                                                              \
    X(TexGenfv, glTexGenfv)                                                                                            \
    X(StencilFunc, glStencilFunc)                                                                                      \
    X(StencilOp, glStencilOp)                                                                                          \
    X(ColorMask, glColorMask)                                                                                          \
    X(PointParameterf, glPointParameterf)                                                                              \
    X(PointParameterfv, glPointParameterfv)                                                                            \
    X(ActiveTextureARB, glActiveTextureARB)                                                                            \
    X(MultiTexCoord2fARB, glMultiTexCoord2fARB)                                                                        \
    X(CreateShaderObjectARB, glCreateShaderObjectARB)                                                                  \
    X(ShaderSourceARB, glShaderSourceARB)                                                                              \
    X(CompileShaderARB, glCompileShaderARB)                                                                            \
    X(CreateProgramObjectARB, glCreateProgramObjectARB)                                                                \
    X(AttachObjectARB, glAttachObjectARB)                                                                              \
    X(LinkProgramARB, glLinkProgramARB)                                                                                \
    X(UseProgramObjectARB, glUseProgramObjectARB)                                                                      \
    X(GetUniformLocationARB, glGetUniformLocationARB)                                                                  \
    X(Uniform1iARB, glUniform1iARB)                                                                                    \
    X(DetachObjectARB, glDetachObjectARB)                                                                              \
    X(DeleteObjectARB, glDeleteObjectARB)                                                                              \
    X(GetObjectParameterivARB, glGetObjectParameterivARB)                                                              \
    X(GetInfoLogARB, glGetInfoLogARB)                                                                                  \
    X(Build2DMipmaps, gluBuild2DMipmaps)                                                                               \
    X(Perspective, gluPerspective)                                                                                     \
    X(LookAt, gluLookAt)

// 1/255 in single precision: every byte-to-colour conversion of the renderer uses it.
constexpr float kByteToFloat = 0.003921569f;

// An ARGB word as the red, green, blue and alpha GL takes.
struct SColorFloats
{
    GLfloat m_f[4];
};
inline SColorFloats ColorFloats(uint32_t argb)
{
    return {{float((argb >> 16) & 0xFF) * kByteToFloat, float((argb >> 8) & 0xFF) * kByteToFloat,
             float(argb & 0xFF) * kByteToFloat, float(argb >> 24) * kByteToFloat}};
}

// A GL 1.1 function is declared as a function, a GLEW one as a pointer variable; both give a pointer type here.
#define GRIM_GL_POINTER_TYPE(fn) std::add_pointer_t<std::remove_pointer_t<decltype(fn)>>

struct SGLFunctions
{
#define GRIM_GL_FIELD(field, fn) GRIM_GL_POINTER_TYPE(fn) field;
    GRIM_GL_ENTRY_POINTS(GRIM_GL_FIELD)
#undef GRIM_GL_FIELD
};

// The real entry points, taken after glewInit succeeded with a context current. Entry points the driver does
// not offer are null; callers test the extension flags (or the pointer) before using them.
const SGLFunctions* GetGLFunctions();
// Entry points that do nothing and return zero: the table a renderer uses while it has no context.
const SGLFunctions* GetIdleGLFunctions();
