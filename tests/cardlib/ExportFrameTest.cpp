// The frame every export shares: texts of the result codes, the version,
// the message display, and the behaviour without a card.

#include "CardTestSupport.h"

#include <QFile>

#include <cstring>
#include <functional>

namespace {

// Fills eight bytes more than size with '#', so bytes written past size stay visible. The string
// is then built from wherever p points after the call, so the text must end in a NUL inside the
// buffer.
std::string ErrText(int code, int size = 128)
{
    std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
    char* p = buffer.data();
    EXPECT_EQ(TQ_GetErrInfo(code, &p, size), 0);
    return std::string(p);
}

// A byte string comes back unchanged from decoding and re-encoding through QString only if it is
// valid UTF-8. A cut multibyte sequence becomes a replacement character, and the comparison then
// fails.
bool ValidUtf8(const std::string& s)
{
    return QString::fromUtf8(s.c_str()).toUtf8() == QByteArray(s.c_str());
}

} // namespace

using ExportFrame = CardFixture;

TEST_F(ExportFrame, ErrorTextsComeFromTheTableAndUnknownCodesSaySo)
{
    // Codes 3, 39 and -1 have no entry, so each must give the same fallback text. Codes 15 and 31
    // check that multibyte UTF-8 text comes back whole.
    const std::pair<int, const char*> rows[] = {
        {0, "OK"},
        {1, "Card is not connected"},
        {15, "非法同时调用打标函数！"},
        {31, "频率设置为0 < q < 8000khz，且占空比必须等于50%"},
        {36, "Task_Over_Time!"},
        {38, "STRING_preLaserOff_BigThan_CurLaserOn"},
        {3, "No this err number"},
        {39, "No this err number"},
        {-1, "No this err number"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ErrText(row.first), row.second) << "code " << row.first;
    // Asking twice for a missing code does not add it.
    EXPECT_EQ(ErrText(3), "No this err number");
}

TEST_F(ExportFrame, ErrorTextHonoursTheBufferSizeWithoutCuttingACharacter)
{
    std::vector<char> buffer(32, '#');
    char* p = buffer.data();
    // Size 10 leaves room for 9 bytes and a NUL. Each of these characters takes 3 UTF-8 bytes, so
    // 3 × 3 = 9 bytes fit and the fourth character is dropped whole rather than cut.
    EXPECT_EQ(TQ_GetErrInfo(15, &p, 10), 0);
    const std::string text(p);
    EXPECT_LE(text.size(), 9u);
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_EQ(text, "非法同"); // three 3-byte characters fit, the fourth does not
    EXPECT_EQ(buffer[10], '#') << "nothing written past the given size";
}

TEST_F(ExportFrame, SoftwareVersionWithoutACard)
{
    unsigned int version = 0;
    EXPECT_EQ(TQ_GetSwVer(&version), 0);
    EXPECT_EQ(version, 13449u);
}

TEST_F(ExportFrame, ExportsNeedingACardReturnOneAndSendNothing)
{
    // Outputs start at 7, 'x' and zero so the checks below can tell whether a refused call wrote
    // to them.
    unsigned int u = 7, v = 7;
    unsigned short us = 7;
    double d = 0, e = 0;
    char text[1024];
    std::memset(text, 'x', sizeof text);
    unsigned char id[7] = {};
    unsigned char page[2048] = {};
    unsigned char* head = page;
    SBoxPara box{};
    TQ_GetCaliPara(&box);
    const std::vector<std::pair<const char*, std::function<int()>>> exports = {
        {"TQ_GetHdVer", [&] { return TQ_GetHdVer(&u); }},
        {"TQ_GetUniqueID", [&] { return TQ_GetUniqueID(id); }},
        {"TQ_GetScanPos", [&] { return TQ_GetScanPos(&d, &e); }},
        {"TQ_GetScanPosX", [&] { return TQ_GetScanPosX(&us); }},
        {"TQ_SendCtrlCmd", [&] { return TQ_SendCtrlCmd(81, 0, 0, &u, &v); }},
        {"TQ_ClearAlarm", [&] { return TQ_ClearAlarm(); }},
        {"TQ_Mark_Pause", [&] { return TQ_Mark_Pause(); }},
        {"TQ_MicMoveScan", [&] { return TQ_MicMoveScan(1.0, 2.0, 0); }},
        {"TQ_GetWaitInfo", [&] { return TQ_GetWaitInfo(text); }},
        {"TQ_SetCardParaFile", [&] { return TQ_SetCardParaFile("x"); }},
        {"TQ_FlashWrite", [&] { return TQ_FlashWrite(page, 16); }},
        {"TQ_FlashReadAddr", [&] { return TQ_FlashReadAddr(0, page, 16); }},
        {"TQ_GetOffFileHead", [&] { return TQ_GetOffFileHead(&head); }},
        {"TQ_DownLoadOffFile", [&] { return TQ_DownLoadOffFile("none", 1); }},
        {"TQ_ResetCardFlash", [&] { return TQ_ResetCardFlash(); }},
        {"TQ_SetCaliPara", [&] { return TQ_SetCaliPara(&box); }},
        {"TQ_MarkOffDoc", [&] { return TQ_MarkOffDoc(1); }},
        {"TQ_CloseCard", [&] { return TQ_CloseCard(); }},
        {"TQ_VOR_GetAxisSts", [&] { return TQ_VOR_GetAxisSts(1, &u); }},
        {"TQ_VOR_AxisMove", [&] { return TQ_VOR_AxisMove(1, 1, 1, 1, 1); }},
        {"TQ_VOR_SetMotorPara", [&] { return TQ_VOR_SetMotorPara(); }},
    };
    // Every export in the table must refuse with 1; its name is streamed so that a failure says
    // which one.
    for (const auto& call : exports)
        EXPECT_EQ(call.second(), 1) << call.first;
    EXPECT_EQ(Sim().CommandCount(), 0);
    EXPECT_EQ(text[0], 'x') << "the wait text is left untouched without a card";
    for (unsigned char byte : id)
        EXPECT_EQ(byte, 2);
    EXPECT_TRUE(Messages::All().empty());
}

TEST_F(ExportFrame, StubsAndCardFreeExportsAnswerWithoutACard)
{
    // None of these takes arguments, and each must report 0 even though no card was opened.
    for (int (*stub)() : {TQ_GetOnOffLineSts, TQ_Enter_MarkEnv, TQ_Lever_MarkEnv, TQ_CancelStop,
                          TQ_ResetCard, TQ_SetOnOffLine, TQ_VOR_SetMotorDo})
        EXPECT_EQ(stub(), 0);
    double range = 0;
    EXPECT_EQ(TQ_GetBoxRange(&range), 0);
    unsigned int busy = 9;
    EXPECT_EQ(TQ_GetMarkStatus(&busy), 0);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(Add(2, 3), 5);
}

TEST_F(ExportFrame, RefusedRecordGoesToTheDisplayAndChangesNothing)
{
    // The file is read before the refused save so the last check can show the refusal left it byte
    // for byte unchanged.
    const QByteArray before = Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl"));
    SBoxPara record{};
    TQ_GetCaliPara(&record);
    // Version 0 is below what a save takes, so it is refused with 2 and exactly one message of
    // kind 0.
    record.nVersion = 0;
    EXPECT_EQ(TQ_SaveCaliPara(&record), 2);
    ASSERT_EQ(Messages::All().size(), 1u);
    EXPECT_EQ(Messages::All()[0].text, "上位机软件box参数版本较低，Box参数无效");
    EXPECT_EQ(Messages::All()[0].kind, 0);
    EXPECT_EQ(Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl")), before);

    // Version 3 with sub-version 4 lies on the other side of the accepted range and gets the
    // higher-version text instead.
    record.nVersion = 3;
    record.nSubVersion = 4;
    EXPECT_EQ(TQ_SaveCaliPara(&record), 2);
    EXPECT_TRUE(Messages::Contains("上位机软件box参数版本较高，Box参数无效"));
}

TEST_F(ExportFrame, WithoutADisplayMessagesGoToTheLogs)
{
    unsigned short a = 0, b = 0;
    ASSERT_EQ(TQ_GetCardsNo(&a, &b), 0); // brings the logs up
    TQ_SetFuncMessageDisp(nullptr);
    SBoxPara record{};
    TQ_GetCaliPara(&record);
    record.nSubVersion = 9;
    const QString text = QString::fromUtf8("上位机软件box参数版本较高，Box参数无效");
    // Only the change in each count is checked, so lines already in the logs do not matter.
    const int infoBefore = Env().InfoLog().count(text);
    const int errorBefore = Env().ErrorLog().count(text);
    EXPECT_EQ(TQ_SaveCaliPara(&record), 2);
    // The report writes both logs, and the missing display writes the info log once more.
    EXPECT_EQ(Env().InfoLog().count(text) - infoBefore, 2);
    EXPECT_EQ(Env().ErrorLog().count(text) - errorBefore, 1);
    EXPECT_TRUE(Messages::All().empty());
}

TEST_F(ExportFrame, SavedRecordRoundTripsWithoutTheFlagsWord)
{
    // The record in use is the one the library's start reads: before any
    // start it is all zeros, a version no save takes.
    ASSERT_EQ(Open(), 0);
    // The record in use is read back and only the offset and the flags word are changed, so
    // everything else saved is what the started library holds.
    SBoxPara record{};
    TQ_GetCaliPara(&record);
    record.dbOffX = 1.25;
    record.nCaliFlags = 0xA5000003;
    ASSERT_EQ(TQ_SaveCaliPara(&record), 0);
    const QByteArray file = Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl"));
    // The saved file is a fixed 2048 bytes with the record at its start, which is why the memcpy
    // takes sizeof stored from offset 0.
    ASSERT_EQ(file.size(), 2048);
    SBoxPara stored;
    std::memcpy(&stored, file.constData(), sizeof stored);
    EXPECT_EQ(stored.dbOffX, 1.25);
    EXPECT_EQ(stored.nCaliFlags, 0xA5000003u) << "the file keeps what was saved";
    SBoxPara out{};
    TQ_GetCaliPara(&out);
    EXPECT_EQ(out.dbOffX, 1.25);
    EXPECT_EQ(out.nCaliFlags, 0u) << "handed out without the flags word";
}
