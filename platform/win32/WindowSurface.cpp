#include "platform/win32/WindowSurface.h"

// GetWindowPresentInfo and GetDesktopSize live with the windows (Window.cpp).

void FitClientToOutput(int clientWidth, int clientHeight, int outputWidth, int outputHeight, int* x, int* y, int* w,
                       int* h)
{
    if (clientWidth <= 0 || clientHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
    {
        *x = *y = 0;
        *w = outputWidth > 0 ? outputWidth : 0;
        *h = outputHeight > 0 ? outputHeight : 0;
        return;
    }
    // Compare aspect ratios in integers: width-limited when output is relatively narrower.
    long long lhs = static_cast<long long>(outputWidth) * clientHeight;
    long long rhs = static_cast<long long>(outputHeight) * clientWidth;
    if (lhs <= rhs)
    {
        *w = outputWidth;
        *h = static_cast<int>(static_cast<long long>(outputWidth) * clientHeight / clientWidth);
    }
    else
    {
        *h = outputHeight;
        *w = static_cast<int>(static_cast<long long>(outputHeight) * clientWidth / clientHeight);
    }
    *x = (outputWidth - *w) / 2;
    *y = (outputHeight - *h) / 2;
}
