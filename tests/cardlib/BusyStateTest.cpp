// Big events: one at a time, the card told of their start and end, and a
// card left inside an event by a host that did not close recovered at the
// next open.

#include "CardTestSupport.h"

using BusyState = CardFixture;

TEST_F(BusyState, SecondBigEventIsRefusedNamingBothEvents)
{
    OpenAndLoad();
    int nested = -1;
    unsigned int busy = 0;
    // The refused record's message arrives while "BoxFile Saving..." runs.
    Messages::SetHook([&](const std::string& text) {
        if (text.find("Box参数无效") == std::string::npos)
            return;
        const unsigned char data[4] = {};
        nested = TQ_FlashWrite(data, 4);
        TQ_GetMarkStatus(&busy);
    });
    SBoxPara record{};
    TQ_GetCaliPara(&record);
    record.nVersion = 0;
    EXPECT_EQ(TQ_SetCaliPara(&record), 2);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(busy, 1u);
    EXPECT_TRUE(Messages::Contains("Page Down... failed,  System is BoxFile Saving..."));
    TQ_GetMarkStatus(&busy);
    EXPECT_EQ(busy, 0u) << "released after the refusal";
    // The card heard of the event's start and end.
    const std::vector<SimCardCommand> events = Sim().controls(0x8000);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].p1, 8u);
    EXPECT_EQ(events.back().p1, 0u);
}

TEST_F(BusyState, QuietEventRefusedByABusyCardOnlyLogs)
{
    ASSERT_EQ(Open(), 0);
    Sim().SetLeftover(9, 0, 0, 1);
    EXPECT_EQ(TQ_SetCardParaFile(""), 2);
    EXPECT_TRUE(Messages::All().empty());
    EXPECT_TRUE(Env().InfoLog().contains("Card Initializing... fail,for Card is Busy"));
    EXPECT_FALSE(Env().ErrorLog().contains("Card Initializing... fail,for Card is Busy"));
}

TEST_F(BusyState, CardErrorsAreOfferedForClearingAndTheStartRefused)
{
    OpenAndLoad();
    Sim().SetLeftover(0, 0, 0, 0);
    Sim().SetErrorBits(1u << 24);
    // An off-line run needs a card free of errors.
    Messages::SetAnswer(0); // the operator agrees to clear
    EXPECT_EQ(TQ_MarkOffDoc(1), 2);
    EXPECT_TRUE(Messages::Contains("平台碰限位导致停止（可清除）\r\n     是否清除错误？"));
    const std::vector<SimCardCommand> clears = Sim().controls(0x400);
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].p1, 0u);
    EXPECT_EQ(clears[1].p1, 1u);
    // Cleared: the next start goes ahead.
    EXPECT_EQ(TQ_MarkOffDoc(1), 0);
}

TEST_F(BusyState, UncleanShutdownIsRecoveredOrReportedAtOpen)
{
    struct Row {
        const char* name;
        uint32_t event, task, sub;
        int sticky;
        int result;
        const char* message; // empty: no message
    };
    const Row rows[] = {
        {"event left open", 9, 0, 0, 0, 0, "软件未正常关闭，板卡处于Page Down...状态未完成，现已恢复！"},
        {"flash write cut short", 9, 2, 2, 0, 0,
         "软件未正常关闭，板卡处于Page Down...状态写flash未完成，现已恢复！"},
        {"flash write that will not end", 9, 2, 2, 1, 1,
         "软件未正常关闭，板卡处于Page Down...状态写flash未完成，无法恢复！"},
        {"reload under way", 6, 4, 2, 1, 1,
         "软件未正常关闭，板卡处于Card Initializing...状态未完成，无法恢复！FLUSH_CMD\r\n"},
        {"unknown event", 30, 0, 0, 1, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        Sim().SetLeftover(row.event, row.task, row.sub, row.sticky);
        EXPECT_EQ(TQ_InitCard(), row.result);
        if (row.message[0]) {
            EXPECT_TRUE(Messages::Contains(row.message));
        } else {
            EXPECT_TRUE(Messages::All().empty());
        }
        if (row.result == 0) {
            EXPECT_EQ(Sim().controls(0x8000).back().p1, 0u) << "event acknowledged";
        }
    }
}

TEST_F(BusyState, MarkingLeftOnTheCardIsStoppedAtOpen)
{
    Sim().SetLeftover(1, 0, 0, 0);
    EXPECT_EQ(TQ_InitCard(), 0);
    EXPECT_TRUE(Env().ErrorLog().contains("event Marking Clear"));
}

TEST_F(BusyState, WaitInformationNamesTheStateAndStaysWithinTheBuffer)
{
    OpenAndLoad();
    Sim().SetOffLineMode(1);
    Sim().SetErrorBits(0xF1FFFC70u); // every error with a text
    std::vector<char> text(1100, 'x');
    EXPECT_EQ(TQ_GetWaitInfo(text.data()), 0);
    const std::string info(text.data());
    EXPECT_EQ(info.rfind("脱机模式\r\n", 0), 0u);
    EXPECT_NE(info.find("分光系统报警，出光间距过小（可清除）\r\n"), std::string::npos);
    EXPECT_LE(info.size(), 1023u);
    EXPECT_EQ(QString::fromUtf8(info.c_str()).toUtf8(), QByteArray(info.c_str()))
        << "cut on a character boundary";
    EXPECT_EQ(text[1024], 'x');
}

TEST_F(BusyState, BeamSplitAlarmIsAskedAboutAfterTheLockIsReleased)
{
    Env().SetKey("LASER", "VKN_TYPE", 1);
    Sim().SetVkn(1, 1u << 27, 10u << 20, 0);
    OpenAndLoad();
    // The question comes while the busy-state lock is free: the display may
    // talk to the card meanwhile.
    int nested = -1;
    Messages::SetHook([&](const std::string& text) {
        if (text.find("Vkn卡报警") != std::string::npos)
            nested = TQ_GetWaitInfo(std::vector<char>(1024).data());
    });
    Messages::SetAnswer(1); // keep the alarm
    const int before = Sim().CommandCount();
    EXPECT_EQ(TQ_MarkOffDoc(1), 2);
    EXPECT_TRUE(Messages::Contains("Vkn卡报警，时间同步失败，是否清除错误？"));
    EXPECT_EQ(nested, 0) << "the card can be asked while the question is open";
    EXPECT_TRUE(Sim().commandsNumbered(83, before).empty()) << "nothing started";

    Messages::Reset();
    Messages::SetAnswer(0); // clear it; this card keeps reporting it
    const int first = Sim().CommandCount();
    EXPECT_EQ(TQ_MarkOffDoc(1), 2);
    bool clearSent = false;
    for (const SimCardCommand& c : Sim().commandsNumbered(0x149, first))
        clearSent |= c.p2 == 1;
    EXPECT_TRUE(clearSent);
    EXPECT_EQ(Messages::All().size(), 1u) << "asked once";
    EXPECT_TRUE(Env().ErrorLog().contains(QString::fromUtf8("Vkn卡报警，时间同步失败")));
}
