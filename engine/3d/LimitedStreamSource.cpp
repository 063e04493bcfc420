#include "engine/3d/LimitedStreamSource.h"

bool CLimitedStreamSource::ReadBytes(void* out, size_t n)
{
    if (n > m_nLeft)
        return false;
    if (n && !m_pStream->Read(out, 1, n))
    {
        m_nLeft = 0; // what a failed read consumed is unknown: nothing more is trusted
        return false;
    }
    m_nLeft -= n;
    return true;
}
