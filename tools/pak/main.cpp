// pak: builds a resource packer for the engine.
//   pak OUTPUT.pak FOLDER        every file below FOLDER, named by its relative path
//   pak OUTPUT.pak --list LIST   the name=file pairs of LIST, in their order
#include "tools/pak/PackerWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool list = argc == 4 && strcmp(argv[2], "--list") == 0;
    if (!(argc == 3 || list) || (argc == 3 && argv[2][0] == '-'))
    {
        fprintf(stderr, "usage: pak OUTPUT.pak FOLDER\n       pak OUTPUT.pak --list LIST\n");
        return 2;
    }
    CPackerWriter writer;
    std::string error;
    bool ok = list ? AddListToPacker(writer, argv[3], &error) : AddFolderToPacker(writer, argv[2], &error);
    ok = ok && writer.Write(argv[1], &error);
    if (!ok)
    {
        fprintf(stderr, "pak: %s\n", error.c_str());
        return 1;
    }
    printf("pak: %zu entries written to %s\n", writer.Count(), argv[1]);
    return 0;
}
