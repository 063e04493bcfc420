// The MD5 message digest (RFC 1321), in the shape of the RFC's reference code.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMd5Context
{
    uint32_t m_State[4];   // A, B, C, D
    uint32_t m_Count[2];   // bit count, low word first
    uint8_t m_Buffer[64];  // a partial block waiting for more input
};

void Md5Init(SMd5Context* context);
// Appends bytes; every complete 64-byte block is compressed at once.
void Md5Update(SMd5Context* context, const uint8_t* input, size_t length);
// Pads, writes the 16-byte digest and wipes the context to zeros.
void Md5Final(uint8_t digest[16], SMd5Context* context);
// The compression function over one 64-byte block.
void Md5Transform(uint32_t state[4], const uint8_t block[64]);
