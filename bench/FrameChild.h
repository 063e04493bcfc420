// Frames drawn in a child process: the bench executable started again with a flag, for libraries that read
// their settings once per process (llvmpipe's thread count). The parent asks for one frame at a time and gets
// the child's wall and process CPU time for it, so the parent's benchmark loop times exactly the child's frames.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr const char* kFrameChildFlag = "--frame-child";

class CFrameChild
{
  public:
    CFrameChild() = default;
    ~CFrameChild();
    CFrameChild(const CFrameChild&) = delete;
    CFrameChild& operator=(const CFrameChild&) = delete;

    // Starts `<this executable> --frame-child <name>` with the given NAME=value variables added to the
    // environment; false when it cannot start or its scene fails to load.
    bool Start(const std::string& name, const std::vector<std::string>& environment);
    // One frame; false when the child has gone.
    bool Frame(double* wallSeconds, double* cpuSeconds);

  private:
    void Stop();

    pid_t m_nPid = -1;
    int m_nToChild = -1, m_nFromChild = -1;
};

// In the child: reports whether the scene loaded, then draws a frame for each request until told to stop.
int ServeFrames(bool ready, const std::function<void()>& frame);

// The children the bench knows, by name; each sets up its scene and calls ServeFrames.
int RunOpenGLFrameChild();
