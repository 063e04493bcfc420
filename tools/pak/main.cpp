// pak: builds a resource packer for the engine (pak --help tells how).
#include "tools/pak/PakCommand.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = RunPakCommand(std::vector<std::string>(argv + 1, argv + argc), out, err);
    fputs(out.c_str(), stdout);
    fputs(err.c_str(), stderr);
    return code;
}
