// datakit: builds the game's data folder from the sample game's description (datakit --help tells how).
#include "tools/datakit/DataKit.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kUsage[] = "usage: datakit SAMPLE_FOLDER DATA_FOLDER\n"
                      "       datakit --help\n";
const char kHelp[] =
    "\n"
    "Builds the data folder the game plays (Data_full_Win32/) from the sample game's description: reads\n"
    "SAMPLE_FOLDER/sample.params and the files it names, and writes the main packer and the loose sounds\n"
    "and music into DATA_FOLDER, readable by every user.\n"
    "\n"
    "Nothing is written unless the whole description reads. Each problem is named by its file (relative\n"
    "to SAMPLE_FOLDER), section and key; a key no reader knows is a problem too, so a misspelt key never\n"
    "passes for a missing one.\n";
} // namespace

int main(int argc, char** argv)
{
    const char* folders[2] = {};
    int n = 0;
    bool usage = false;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
        {
            printf("%s%s", kUsage, kHelp);
            return 0;
        }
        if (argv[i][0] == '-')
        {
            fprintf(stderr, "datakit: unknown option %s\n", argv[i]);
            usage = true;
        }
        else if (n == 2)
            usage = true;
        else
            folders[n++] = argv[i];
    }
    if (usage || n != 2)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    CDataKit kit(folders[0], folders[1]);
    const bool ok = kit.Run();
    if (!kit.Warnings().empty() || !kit.Errors().empty())
        fprintf(stderr, "datakit: in %s:\n", folders[0]);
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
