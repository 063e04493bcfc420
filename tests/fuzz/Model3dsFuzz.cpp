// Drives the 3DS importer with arbitrary blocks: the chunk walk must keep from lib3ds every file it cannot
// read safely, and a model that reads must keep every rule the meshes rely on.
#include "tests/fuzz/ModelFuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    C3DObjectRaw raw(&ModelFuzzInfos());
    if (Succeeded(Import3DSFromMemory(raw, &ModelFuzzInfos(), data, size)))
        CheckReadModel(raw);
    raw.Release();
    return 0;
}
