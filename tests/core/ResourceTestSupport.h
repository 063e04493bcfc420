// Small helpers for the parameter, packer and stream tests: a temporary folder and packers written
// field by field.
#pragma once

#include "tests/support/TempFolder.h"

#include "base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


// Packer bytes written field by field, the names scrambled here with the key bytes spelled out (the
// engine's key 0x4D6C7947 in little-endian memory order), so the reader is not checked against itself.
struct SPackerBytes
{
    std::vector<uint8_t> m_Bytes;

    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Name(const std::string& clear)
    {
        static const uint8_t key[4] = {0x47, 0x79, 0x6C, 0x4D};
        for (size_t i = 0; i < clear.size(); ++i)
            m_Bytes.push_back(static_cast<uint8_t>(clear[i]) ^ key[i % 4]);
    }
    void Raw(const std::string& data)
    {
        m_Bytes.insert(m_Bytes.end(), data.begin(), data.end());
    }
    // One whole entry; returns the offset of its first data byte.
    size_t Entry(const std::string& name, const std::string& data)
    {
        U32(static_cast<uint32_t>(data.size()));
        U32(static_cast<uint32_t>(name.size()));
        Name(name);
        size_t offset = m_Bytes.size();
        Raw(data);
        return offset;
    }
};
