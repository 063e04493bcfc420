// Drives the OBJ reader with arbitrary text, served as a file from memory: a model that reads must keep
// every rule the meshes rely on.
#include "tests/fuzz/ModelFuzzCheck.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0; // nothing to open a file over
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    C3DObjectRaw raw(&ModelFuzzInfos());
    if (Succeeded(ReadOBJ(raw, &ModelFuzzInfos(), file)))
        CheckReadModel(raw);
    std::fclose(file);
    raw.Release();
    return 0;
}
