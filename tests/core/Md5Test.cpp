#include "engine/core/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string Hex(const uint8_t d[16])
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += digits[d[i] >> 4], s += digits[d[i] & 15];
    return s;
}

std::string Digest(const std::string& text)
{
    SMd5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t d[16];
    Md5Final(d, &ctx);
    return Hex(d);
}
} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    EXPECT_EQ(Digest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Digest("a"), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Digest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Digest("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
    EXPECT_EQ(Digest("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              "d174ab98d277d9f5a5611c2c9f419d9f");
    EXPECT_EQ(Digest("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Md5, SplitFeedingGivesTheSameDigestAndFinalWipesTheContext)
{
    std::string text(1000, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7 + 3);
    const std::string whole = Digest(text);
    for (size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 999u})
    {
        SMd5Context ctx;
        Md5Init(&ctx);
        auto p = reinterpret_cast<const uint8_t*>(text.data());
        Md5Update(&ctx, p, split);
        Md5Update(&ctx, p + split, 0);
        Md5Update(&ctx, p + split, text.size() - split);
        uint8_t d[16];
        Md5Final(d, &ctx);
        EXPECT_EQ(Hex(d), whole) << split;
        SMd5Context zero;
        memset(&zero, 0, sizeof zero);
        EXPECT_EQ(memcmp(&ctx, &zero, sizeof ctx), 0);
    }
}
