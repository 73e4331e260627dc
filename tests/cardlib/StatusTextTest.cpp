// The card's status words turned into the operator's texts.

#include "CardTestSupport.h"
#include "services/CardInfo.h"
#include "services/CardStatus.h"
#include "services/SystemPara.h"
#include "calibration/CScan.h"

namespace {

// Decodes the two status words into a record and renders its error text; numbered is passed
// straight to Decode.
std::string ErrorText(uint32_t status, uint32_t second, bool numbered = true)
{
    std::string text;
    GetErrorString(SCardInfo::Decode(status, second, numbered), text);
    return text;
}

} // namespace

using StatusText = CardFixture;

TEST_F(StatusText, ErrorTextsFollowTheTableOrder)
{
    g_Sys.nCardVer = 0; // no galvo query, short scan-limit text
    struct Row {
        const char* name;
        uint32_t status, second;
        bool numbered;
        std::string text;
        bool inError;
    };
    // Each row checks the rendered text and InError separately, because an error can have no text
    // (alarm code 16) and a set status bit need not be an error (bit 0).
    const Row rows[] = {
        {"bits 4 and 24", (1u << 4) | (1u << 24), 0, true,
         "缓冲区数据流校验错误，导致运行中止（可清除）\r\n平台碰限位导致停止（可清除）\r\n", true},
        {"alarm code 16 has no text", 0, 1u << 30, true, "", true},
        {"alarm code 17", 1u << 7, 1u << 30, true, "激光器报警（可清除）\r\n", true},
        {"plain commands report bits 0, 10, 11 only", (1u << 4) | (1u << 10), 1u << 30, false,
         "分光系统报警，出光间距过小（可清除）\r\n", true},
        {"scan limits on an old card", 1u << 6, 0, true,
         "振镜速度超限，请增大振镜速度限制（可清除）\r\n", true},
        {"wait time-out without a link", 1u << 5, 0, true, "等待超时，导致运行中止（可清除）\r\n", true},
        {"galvo line alone on an old card", 1u << 21, 0, true, "闭环振镜异常，导致运行中止（可清除）\r\n",
         true},
        {"running is no error", 1u, 0, true, "", false},
        {"flash areas", (1u << 14) | (1u << 18), 0, true,
         "脱机flash未初始化（工具->初始复位）\r\n系统参数未生效（工具->初始复位）\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText(row.status, row.second, row.numbered), row.text);
        EXPECT_EQ(SCardInfo::Decode(row.status, row.second, row.numbered).InError(), row.inError);
    }
    // rfind(..., 0) == 0 checks only that the text starts with this prefix; the text continues
    // past it.
    EXPECT_EQ(ErrorText(1u << 22, 0).rfind("打标数据断流，导致运行中止（可清除）,\r\n 1、", 0), 0u);
}

TEST_F(StatusText, StatusWordsAreDecodedIntoTheRecord)
{
    // Worked example: status 0x5 with bit 7 still decodes to task 5. The second word gives
    // subEvent 3 from bit 16 up, event 9 from bit 21 up, offLine from bit 26 and alarm code 5.
    const SCardInfo info = SCardInfo::Decode(0x5 | (1u << 7), (3u << 16) | (9u << 21) | (1u << 26) | (2u << 27), true);
    EXPECT_EQ(info.cardTask, 5u);
    EXPECT_EQ(info.subEvent, 3u);
    EXPECT_EQ(info.event, 9u);
    EXPECT_TRUE(info.offLine);
    EXPECT_EQ(info.alarmCode, 5u);
    // Decoded as plain (numbered false), the same event and off-line bits are ignored, while the
    // task still comes through.
    const SCardInfo plain = SCardInfo::Decode(0x5, (9u << 21) | (1u << 26), false);
    EXPECT_EQ(plain.event, 0u);
    EXPECT_FALSE(plain.offLine);
    EXPECT_EQ(plain.cardTask, 5u);
}

TEST_F(StatusText, SubEventNames)
{
    // Each tuple holds an event, a sub-event and the expected text; pairs without a name give an
    // empty text.
    const std::tuple<uint32_t, uint32_t, const char*> rows[] = {
        {2, 1, "FLASH_EREASE\r\n"}, {2, 14, "FLASH_M25P64\r\n"}, {4, 0, "FLUSH_HEADER\r\n"},
        {4, 6, "FLUSH_MONITOR\r\n"}, {4, 4, ""}, {1, 1, ""}};
    for (const auto& row : rows) {
        std::string text;
        GetSubEvent(std::get<0>(row), std::get<1>(row), text);
        EXPECT_EQ(text, std::get<2>(row));
    }
}

TEST_F(StatusText, GalvoStatusIsDecodedByScannerType)
{
    ASSERT_EQ(Open(0x60), 0);
    struct Row {
        int scanType;
        uint32_t r1, r2;
        std::string text;
    };
    // scanType chooses how the second scanner word is read. With type 0, 0x11 | 0xFC0 yields no
    // text, and clearing bit 7 from 0xFC0 yields two alarm lines.
    const Row rows[] = {
        {0, 0, 0x11 | 0xFC0, ""},
        {0, 0, 0x22, "》》》振镜超时未反馈\r\n"},
        {0, 0, 0x11 | 0x0C | 0xFC0, "》》》振镜位置跟随超出范围\r\n"},
        {0, 0, 0xFC0 & ~(1u << 7), "》》》振镜主动报警\r\n》》》振镜电机报警\r\n"},
        {1, 0, (0xFFFFu << 6), "》》》振镜主动报警\r\n》》》X=ffff\r\n》》》Y=0\r\n"
                               "》》》自动校准传感器未激活\r\n》》》Y轴位置误差超限\r\n"
                               "》》》X轴位置误差超限\r\n》》》Z轴位置误差超限\r\n》》》温度异常\r\n"
                               "》》》轴未工作\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // g_Sys.nScanType is global and is set for each row before the words are placed in the
        // simulator.
        g_Sys.nScanType = row.scanType;
        Sim().SetScannerWords(row.r1, row.r2);
        std::string text;
        GetScanErrInfo(0, text);
        EXPECT_EQ(text, row.text);
    }
    // At card version 76 the same words yield no text, so the version decides whether the galvo
    // status is reported.
    g_Sys.nCardVer = 76;
    std::string none;
    GetScanErrInfo(0, none);
    EXPECT_EQ(none, "");
}

TEST_F(StatusText, ScanLimitsAndWaitReasonsFromTheCard)
{
    ASSERT_EQ(Open(0x60), 0);
    // At version 130, bits 24 and 27 of the first scanner word each give one limit line, in that
    // order.
    g_Sys.nCardVer = 130;
    Sim().SetScannerWords((1u << 24) | (1u << 27), 0);
    std::string limits;
    GetScanLimitErrInfo(0, limits);
    EXPECT_EQ(limits, "振镜超出范围（x负方向）（可清除）\r\n振镜超出范围（x正方向）（可清除）\r\n");

    // Three reason bits add three hint lines under the wait time-out text; two of the hints have
    // the same text.
    Sim().SetWaitReasons((1u << 4) | (1u << 8) | 1u);
    const std::string text = ErrorText(1u << 5, 0);
    EXPECT_EQ(text, "等待超时，导致运行中止（可清除）\r\n  ->检查振镜、振镜线\r\n  ->平台异常\r\n  ->平台异常\r\n");
}

TEST_F(StatusText, ScannerPositionIsReportedAsMeasuredOnEachAxis)
{
    ASSERT_EQ(Open(0x60), 0);
    CCalibrate& cali = g_scan.m_cali;
    double savedX = 0, savedY = 0, savedZ = 0;
    cali.GetMarkRect(&savedX, &savedY, &savedZ);
    // The X and Y fields differ (100 and 60), so a swapped or shared field would fail the checks;
    // Z is kept as it was.
    cali.SetMarkRect(100.0, 60.0, savedZ);
    // Maps a 16-bit word onto a field centred on 0: 0 gives −field/2, 0xFFFF gives +field/2, and
    // 32768 on a 100 field gives about 0.00076.
    auto expected = [](unsigned v, double field) { return v / 65535.0 * field - field / 2; };
    struct Row {
        unsigned x, y;
    };
    const Row rows[] = {{0, 0xFFFF}, {0xFFFF, 0}, {32768, 32768}, {49151, 12345}, {777, 60001}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        ASSERT_EQ(TQ_ScanMove2Bit(static_cast<unsigned short>(row.x), static_cast<unsigned short>(row.y)), 0);
        // The next jump starts from here: each axis on its own field.
        EXPECT_NEAR(g_scan.m_dbCurX, expected(row.x, 100.0), 1e-9);
        EXPECT_NEAR(g_scan.m_dbCurY, expected(row.y, 60.0), 1e-9);
        double x = 0, y = 0;
        // The reported feedback must match the commanded position on each axis.
        ASSERT_EQ(TQ_GetScanPosFB(&x, &y), 0);
        EXPECT_NEAR(x, expected(row.x, 100.0), 1e-9);
        EXPECT_NEAR(y, expected(row.y, 60.0), 1e-9);
    }
    // Restores the saved mark rectangle, since g_scan is shared by later tests.
    cali.SetMarkRect(savedX, savedY, savedZ);
}
