// Drives the .3dx reader with arbitrary blocks: a model that reads must keep every rule the meshes rely
// on, and loading it into a memory mesh must stay inside its arrays.
#include "tests/fuzz/ModelFuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    C3DObjectRaw raw(&ModelFuzzInfos());
    if (Succeeded(raw.MakeFromAddress(data, uint32_t(size), u"fuzz.3dx")))
        CheckReadModel(raw);
    raw.Release();
    return 0;
}
