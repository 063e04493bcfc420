#include "engine/core/Log.h"

#include "ResourceTestSupport.h"
#include "base/Text.h"
#include "engine/core/SharedInfos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

TEST(Log, DisabledLinesWriteNothing)
{
    CTempFolder dir;
    std::u16string path = Utf8ToUtf16(dir.Host("Grimholt.log"));
    testing::internal::CaptureStderr();
    LogMessage(path.c_str(), 0, u"# CWorld::Load failed! %s\n", u"quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.Host("Grimholt.log")));
}

TEST(Log, EnabledLinesAppendInOrderToFileAndStandardError)
{
    CTempFolder dir;
    std::filesystem::create_directory(dir.Host("Data_full_Win32"));
    // The log lives beside the data folder, reached through "..".
    std::u16string path = Utf8ToUtf16(dir.Path()) + u"\\Data_full_Win32\\..\\Grimholt.log";
    testing::internal::CaptureStderr();
    LogMessage(path.c_str(), 1, u"# first %d\n", 1);
    LogMessage(path.c_str(), 1, u"# second \u00e9\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# first 1\n# second \xc3\xa9\n");
    std::ifstream in(dir.Host("Grimholt.log"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "# first 1\n# second \xc3\xa9\n");
}

TEST(Log, UnwritableLogPathIsSkippedSilently)
{
    testing::internal::CaptureStderr();
    LogMessage(u"/nonexistent-folder/x/Grimholt.log", 1, u"# still on stderr\n");
    LogMessage(nullptr, 1, u"# no file at all\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# still on stderr\n# no file at all\n");
}

namespace
{
struct SObservedLine
{
    std::string m_strLine;
    uint8_t m_bEnable;
    bool operator==(const SObservedLine& o) const
    {
        return m_strLine == o.m_strLine && m_bEnable == o.m_bEnable;
    }
};

void Observe(const char16_t* line, uint8_t enable, void* context)
{
    static_cast<std::vector<SObservedLine>*>(context)->push_back({Utf16ToUtf8(line), enable});
}
} // namespace

TEST(Log, ObserverSeesEveryCallWithItsFlagWhileOnlyEnabledLinesAreWritten)
{
    CTempFolder dir;
    std::u16string path = Utf8ToUtf16(dir.Host("Grimholt.log"));
    std::vector<SObservedLine> seen;
    log_test::SetObserver(Observe, &seen);
    testing::internal::CaptureStderr();
    LogMessage(path.c_str(), 0, u"# step %03d\n", 7);
    LogMessage(path.c_str(), 1, u"# failed! \"%s\"\n", u"a.raw");
    LogMessage(path.c_str(), 2, u"# any non-zero flag\n");
    log_test::SetObserver(nullptr, nullptr);
    LogMessage(path.c_str(), 0, u"# unseen\n");
    const std::string written = testing::internal::GetCapturedStderr();

    const std::vector<SObservedLine> expected{
        {"# step 007\n", 0}, {"# failed! \"a.raw\"\n", 1}, {"# any non-zero flag\n", 2}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(written, "# failed! \"a.raw\"\n# any non-zero flag\n");
    std::ifstream in(dir.Host("Grimholt.log"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), written);
}

TEST(SharedInfos, InitialisedRecordHasOnlyTheConstructorValues)
{
    auto infos = std::make_unique<SSharedInfos>();
    memset(infos.get(), 0x5A, sizeof *infos); // garbage first: Init must clear everything
    InitSharedInfos(*infos);
    EXPECT_EQ(infos->m_fScaleX, 1.0f);
    EXPECT_EQ(infos->m_fScaleY, 1.0f);
    EXPECT_EQ(infos->m_fScaleZ, 1.0f);
    EXPECT_EQ(infos->m_dwEngineWord, 0x30000u);
    EXPECT_EQ(infos->m_nResourceWord, -1);

    // Everything else is zero.
    SSharedInfos expected;
    memset(&expected, 0, sizeof expected);
    expected.m_fScaleX = expected.m_fScaleY = expected.m_fScaleZ = 1.0f;
    expected.m_dwEngineWord = 0x30000;
    expected.m_nResourceWord = -1;
    EXPECT_EQ(memcmp(infos.get(), &expected, sizeof expected), 0);
}

TEST(SharedInfos, RaiseErrorStoresCodeAndText)
{
    auto infos = std::make_unique<SSharedInfos>();
    InitSharedInfos(*infos);
    RaiseError(infos.get(), ePACKER_NOT_FOUND, u"Missing file: x.pak");
    EXPECT_EQ(infos->m_LastResult, ePACKER_NOT_FOUND);
    EXPECT_EQ(Utf16ToUtf8(infos->m_szErrorText), "Missing file: x.pak");
    EXPECT_LT(ePACKER_NOT_FOUND, 0);
    EXPECT_EQ(static_cast<uint32_t>(eTEXTURE_NOT_POW2_ADDRESS), 0x8300000Cu);
}
