// A byte source that reads at most a given number of bytes of a stream from where it stands: the bound of
// a packer entry or a file, so no reader runs past the end of its data or into the next packer entry.
#pragma once

#include "base/BinaryIO.h"
#include "engine/core/Stream.h"

class CLimitedStreamSource : public IByteSource
{
  public:
    CLimitedStreamSource(CStream& stream, uint64_t limit) : m_pStream(&stream), m_nLeft(limit)
    {
    }
    bool ReadBytes(void* out, size_t n) override;
    uint64_t Remaining() const override
    {
        return m_nLeft;
    }

  private:
    CStream* m_pStream;
    uint64_t m_nLeft;
};
