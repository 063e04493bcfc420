// The benchmarks' entry: Google Benchmark's, or a child process that draws frames for a parent benchmark.
#include "bench/FrameChild.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kFrameChildFlag) == 0)
        return std::strcmp(argv[2], "opengl") == 0 ? RunOpenGLFrameChild() : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
