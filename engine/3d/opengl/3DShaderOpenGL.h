// An OpenGL fragment shader: compiled and linked through the GL_ARB_shader_objects entry points, reading up
// to three textures through the samplers "Texture0" to "Texture2" on texture units 0 to 2.
#pragma once

#include "engine/3d/3DShader.h"

class C3DShaderOpenGL : public C3DShader
{
  public:
    explicit C3DShaderOpenGL(SSharedInfos* sharedInfos);
    // Deletes the shader and program objects.
    ~C3DShaderOpenGL() override;

    RESULT Release() override;
    // With a program, copies the frame into the texture (at mip level level); eOK otherwise.
    RESULT CaptureTexture(C3DTexture* texture, int32_t level) override;
    // The program in use with textures 2, 1 and 0 on units 2, 1 and 0 and the samplers bound to them; nothing
    // without a program. Unit 0 is active afterwards.
    void Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2) override;
    void Unapply() override;
    // The loaders compile and link the source. eNO_DEVICE when the objects cannot be made (or the driver has
    // no shader objects), eFILE_NOT_FOUND for a file that does not open, eFAILED for a short read or a source
    // that does not compile or link (the compiler's log is written to the log).
    RESULT MakeFromAddress(const void* source, uint32_t size, const char16_t* name) override;
    RESULT LoadFromPacker(SPackerFile* entry) override;
    RESULT LoadFromFile(const char16_t* path) override;

    uint32_t GetProgram() const
    {
        return m_dwProgram;
    }

  private:
    void DeleteObjects();
    // A new fragment shader object; eNO_DEVICE (stored) when none can be made.
    RESULT CreateShaderObject();
    // Compiles the text into a fragment shader and links it into a program.
    RESULT Build(const char* text, uint32_t length);
    // Whether the object's status is set; when not, its log goes to the log file with what failed.
    bool CheckStatus(uint32_t object, uint32_t status, const char16_t* what);

    uint32_t m_dwShader = 0;  // the shader object, 0 when none
    uint32_t m_dwProgram = 0; // the program object, 0 when none
};
