// datakit: builds the game's data folder from the sample game's description.
//   datakit SAMPLE_FOLDER DATA_FOLDER
#include "tools/datakit/DataKit.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const char* folders[2] = {};
    int n = 0;
    bool usage = false;
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i][0] == '-' || n == 2)
            usage = true;
        else
            folders[n++] = argv[i];
    }
    if (usage || n != 2)
    {
        fprintf(stderr, "usage: datakit SAMPLE_FOLDER DATA_FOLDER\n");
        return 2;
    }
    CDataKit kit(folders[0], folders[1]);
    const bool ok = kit.Run();
    for (const std::string& w : kit.Warnings())
        fprintf(stderr, "datakit: warning: %s\n", w.c_str());
    for (const std::string& e : kit.Errors())
        fprintf(stderr, "datakit: %s\n", e.c_str());
    if (!ok)
    {
        fprintf(stderr, "datakit: nothing written\n");
        return 1;
    }
    printf("datakit: %zu entries written to %s\n", kit.EntryCount(), kit.PackerPath().c_str());
    return 0;
}
