#include "engine/3d/opengl/GLFunctions.h"

const SGLFunctions* GetGLFunctions()
{
    // GLEW's pointers are process-wide, so one table serves every context; it is refreshed on each call
    // because GLEW fills its pointers only when it is initialised.
    static SGLFunctions functions;
#define GRIM_GL_FILL(field, fn) functions.field = fn;
    GRIM_GL_ENTRY_POINTS(GRIM_GL_FILL)
#undef GRIM_GL_FILL
    return &functions;
}

namespace
{
template <class F> struct SIdle;
template <class R, class... A> struct SIdle<R (*)(A...)>
{
    static R Call(A...)
    {
        return R();
    }
};
} // namespace

const SGLFunctions* GetIdleGLFunctions()
{
    static const SGLFunctions functions = {
#define GRIM_GL_IDLE(field, fn) &SIdle<GRIM_GL_POINTER_TYPE(fn)>::Call,
        GRIM_GL_ENTRY_POINTS(GRIM_GL_IDLE)
#undef GRIM_GL_IDLE
    };
    return &functions;
}
