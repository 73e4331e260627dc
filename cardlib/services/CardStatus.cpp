/*
 * Builds operator texts from an SCardInfo and drives the error check and clearing around a mark
 * start. GetErrorString walks the status bits in a fixed order and pulls extra detail from the
 * card: scanner state through command 3, wait reasons through command 19 and the wait target
 * through commands 17 and 18. EvaluateCardErrors settles the case before isSysErrAndDeal asks the
 * operator, so a caller can get the verdict without a dialog. stopMarkIfRunning stops a running
 * job through command 82 and confirms it by reading the status again.
 */
#include "CardStatus.h"

#include "engine/YLog.h"
#include "motion/AxisInterface.h"
#include "services/AfxMessage.h"
#include "services/CIniCfg.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

namespace {

struct BitText {
    int bit;
    const char* text;
};

// Appended as it is when status bit 22 is set; unlike the table rows it has no trailing line
// break.
const char* const kStopText =
    "打标数据断流，导致运行中止（可清除）,\r\n 1、工控机慢，CPU被占用 ，有病毒 ,\r\n 2、如果是因为异化分辨率过小，导致的可以改大点分辨率\r\n 3、修改参数 系统设置->控制卡高级参数->板卡触发运行缓存大小 可最大程度减少断流可能";

// Adds one line for each reason bit in the second word of command 19; bit 5 goes on to describe
// the wait target through command 17 and PushWaitMsg.
void AppendWaitReasons(std::string& text)
{
    if (!g_Driver_Conn)
        return;
    tagCMD reply{};
    // A failed reason query ends the appending quietly, so the caller keeps the error text it
    // already has.
    try {
        g_Driver.SendFastCmd(19, 0, 0, &reply);
    } catch (const MyException&) {
        return;
    }
    const uint32_t w = reply.p2;
    // Texts are appended in the order of these rows, not in bit order.
    const BitText reasons[] = {{0, "  ->检查振镜、振镜线\r\n"},
                               {1, "  ->频率设置过低，或占空比不等于50%\r\n"},
                               {6, "  ->飞行开关异常\r\n"},
                               {3, "  ->CCD反馈超时\r\n"},
                               {4, "  ->平台异常\r\n"},
                               {8, "  ->平台异常\r\n"},
                               {7, "  ->串口\r\n"}};
    for (const BitText& reason : reasons)
        if ((w >> reason.bit) & 1)
            text += reason.text;
    if ((w >> 5) & 1) {
        tagCMD state{};
        g_Driver.SendFastCmd(17, 0, 0, &state);
        // Both flags are passed as true because bit 5 already says the card waits; the low nibble
        // of command 17's first word is the wait kind and its second word is the current value.
        PushWaitMsg(text, true, true, state.p1 & 15, state.p2);
    }
}

} // namespace

// Appends and never clears, so the caller's text keeps its prefix; bit 22's text comes between the
// two tables, and the wait-timeout text for bit 5 always ends the list.
void GetErrorString(const SCardInfo& info, std::string& text)
{
    const BitText first[] = {{10, "分光系统报警，出光间距过小（可清除）\r\n"},
                             {11, "分光系统通信异常，导致运行中止（可清除）\r\n"},
                             {12, "读脱机文件出错，请重新下载脱机文件（可清除）\r\n"},
                             {13, "板卡接收下发指令出错（可清除）\r\n"},
                             {14, "脱机flash未初始化（工具->初始复位）\r\n"},
                             {15, "脱机头文件未生效（工具->初始复位）\r\n"},
                             {16, "激光Box校正未生效（工具->初始复位）\r\n"},
                             {17, "红光Box校正未生效（工具->初始复位）\r\n"},
                             {18, "系统参数未生效（工具->初始复位）\r\n"},
                             {19, "系统缓冲区初始化未生效（工具->初始复位）\r\n"},
                             {20, "自定义缓冲区初始化未生效（工具->初始复位）\r\n"}};
    for (const BitText& row : first)
        if (info.Bit(row.bit))
            text += row.text;
    if (info.Bit(21)) {
        text += "闭环振镜异常，导致运行中止（可清除）\r\n";
        // Selector 0 here; the wait-info export asks with selector 1 for bit 25.
        GetScanErrInfo(0, text);
    }
    if (info.Bit(22))
        text += kStopText;
    const BitText second[] = {{28, "激光出光时间过长（可清除）\r\n"},
                              {29, "副卡报错（可清除）\r\n"},
                              {30, "副卡连接丢失\r\n"},
                              {31, "副卡连接丢失，导致运行中止（可清除）\r\n"},
                              {4, "缓冲区数据流校验错误，导致运行中止（可清除）\r\n"},
                              {24, "平台碰限位导致停止（可清除）\r\n"}};
    for (const BitText& row : second)
        if (info.Bit(row.bit))
            text += row.text;
    if (info.Bit(6))
        GetScanLimitErrInfo(0, text);
    // 17 is the only alarm code with a text; any other non-zero code still makes InError true but
    // adds nothing here.
    if (info.alarmCode == 17)
        text += "激光器报警（可清除）\r\n";
    if (info.Bit(5)) {
        text += "等待超时，导致运行中止（可清除）\r\n";
        AppendWaitReasons(text);
    }
}

// Runs only on cards above version 76. In the second word of command 3, any bit of 0x22 adds one
// text and ends the report, any bit of 0x0C adds the range text, and both bits of 0x11 set end the
// report with no alarm text. Otherwise the alarm is reported, with detail only for scanner types
// 0, 1, 2 and 15.
void GetScanErrInfo(int selector, std::string& text)
{
    if (g_Sys.nCardVer <= 76)
        return;
    tagCMD reply{};
    g_Driver.SendFastCmd(3, 1, static_cast<uint32_t>(selector), &reply);
    const uint32_t r1 = reply.p1;
    const uint32_t r2 = reply.p2;
    if (r2 & 0x22) {
        text += "》》》振镜超时未反馈\r\n";
        return;
    }
    if (r2 & 0x0C)
        text += "》》》振镜位置跟随超出范围\r\n";
    if ((r2 & 0x11) == 0x11)
        return;
    text += "》》》振镜主动报警\r\n";
    if (g_Sys.nScanType == 0) {
        const BitText alarms[] = {{6, "》》》振镜电源报警\r\n"}, {7, "》》》振镜电机报警\r\n"},
                                  {8, "》》》振镜状态报警\r\n"}, {9, "》》》振镜数据报警\r\n"},
                                  {10, "》》》振镜x轴报警\r\n"}, {11, "》》》振镜y轴报警\r\n"}};
        // Type 0 alarm bits are active low: each cleared bit among 6 to 11 adds its text.
        for (const BitText& alarm : alarms)
            if (!((r2 >> alarm.bit) & 1))
                text += alarm.text;
        return;
    }
    if (g_Sys.nScanType != 1 && g_Sys.nScanType != 2 && g_Sys.nScanType != 15)
        return;
    // The two words form one 64-bit value, so the Y field at bit 22 spans r2 bits 22-31 and r1
    // bits 0-5.
    const uint64_t both = (static_cast<uint64_t>(r1) << 32) | r2;
    const char* const axisTexts[] = {nullptr, nullptr, "》》》自动校准传感器未激活\r\n",
                                     "》》》Y轴位置误差超限\r\n", "》》》X轴位置误差超限\r\n",
                                     "》》》Z轴位置误差超限\r\n", "》》》温度异常\r\n",
                                     "》》》轴未工作\r\n"};
    const struct {
        const char* name;
        int shift;
    } axes[] = {{"X", 6}, {"Y", 22}};
    for (const auto& axis : axes) {
        const uint32_t a = static_cast<uint32_t>((both >> axis.shift) & 0xFFFF);
        AppendFormat(text, "》》》%s=%x\r\n", axis.name, a);
        // An axis text needs both bit k and bit k + 8 clear. With a = 0x0404, k = 2 adds nothing,
        // while k = 3 (bits 3 and 11 clear) adds its text.
        for (int k = 2; k <= 7; ++k)
            if (!((a >> k) & 1) && !((a >> (k + 8)) & 1))
                text += axisTexts[k];
    }
}

// The selector is not used. Cards below version 128 get the speed text without a query; newer
// cards report bits 24-29 of command 3's first word.
void GetScanLimitErrInfo(int, std::string& text)
{
    if (g_Sys.nCardVer < 128) {
        text += "振镜速度超限，请增大振镜速度限制（可清除）\r\n";
        return;
    }
    tagCMD reply{};
    g_Driver.SendFastCmd(3, 0, 0, &reply);
    const BitText limits[] = {{24, "振镜超出范围（x负方向）（可清除）\r\n"},
                              {25, "振镜超出范围（y负方向）（可清除）\r\n"},
                              {26, "振镜超出范围（y正方向）（可清除）\r\n"},
                              {27, "振镜超出范围（x正方向）（可清除）\r\n"},
                              {28, "振镜输出节拍错误（可清除）\r\n"},
                              {29, "振镜速度超限，请增大振镜速度限制（可清除）\r\n"}};
    for (const BitText& limit : limits)
        if ((reply.p1 >> limit.bit) & 1)
            text += limit.text;
}

void GetSubEvent(uint32_t cardTask, uint32_t subEvent, std::string& text)
{
    struct Row {
        uint32_t task;
        uint32_t sub;
        const char* text;
    };
    const Row rows[] = {{2, 1, "FLASH_EREASE\r\n"},   {2, 2, "FLASH_USB2RAM\r\n"},
                        {2, 3, "FLASH_WRITE\r\n"},    {2, 4, "FLASH_FLASH2RAM\r\n"},
                        {2, 5, "FLASH_RAM2USB\r\n"},  {2, 8, "FLASH_READ_OFF_DOC\r\n"},
                        {2, 14, "FLASH_M25P64\r\n"},  {4, 0, "FLUSH_HEADER\r\n"},
                        {4, 1, "FLUSH_BOX\r\n"},      {4, 2, "FLUSH_CMD\r\n"},
                        {4, 3, "FLUSH_BUF\r\n"},      {4, 5, "FLUSH_BBT\r\n"},
                        {4, 6, "FLUSH_MONITOR\r\n"}};
    // Each (task, subEvent) pair appears once, so at most one text is added; an unknown pair adds
    // nothing.
    for (const Row& row : rows)
        if (row.task == cardTask && row.sub == subEvent)
            text += row.text;
}

void PushWaitMsg(std::string& text, bool replied, bool waiting, uint32_t kind, uint32_t current)
{
    // Nothing happens unless the card replied and waits. A name that FindWaitName knows for the
    // kind, mask and value of command 18 wins; otherwise kinds 1 to 3 get a formatted line and
    // other kinds get nothing.
    if (!replied || !waiting)
        return;
    tagCMD reply{};
    g_Driver.SendFastCmd(18, 0, 0, &reply);
    const uint32_t mask = reply.p1;
    const uint32_t value = reply.p2;
    const std::string name = FindWaitName(kind, mask, value);
    if (!name.empty()) {
        text += "  " + name + "\r\n";
        return;
    }
    switch (kind) {
    case 1:
        // Both values are masked: value 0x0F, mask 0x03 and current 0x05 print a wait value of 3
        // and an input of 1.
        AppendFormat(text, "  等待IO输入   :等待值=%x，IO输入值=%x\r\n", value & mask, mask & current);
        break;
    case 2:
        AppendFormat(text, "  当前电机位置=%x\r\n", mask & current);
        break;
    case 3:
        AppendFormat(text, "  等待编码位置 :当前编码值=%x\r\n", mask & current);
        break;
    default:
        break;
    }
}

CardErrorState EvaluateCardErrors(const SCardInfo& info, std::string& errorText)
{
    // The order matters: an unreadable status is never checked, and the Vkn state is queried only
    // when the card shows no error, so errorText is filled for Error alone.
    if (!info.valid)
        return CardErrorState::Invalid;
    if (info.InError()) {
        GetErrorString(info, errorText);
        return CardErrorState::Error;
    }
    if (isVknCardErr())
        return CardErrorState::VknAlarm;
    return CardErrorState::Clean;
}

void AskClearCardErrors(const std::string& errorText)
{
    const std::string question = errorText + "     是否清除错误？";
    // Style 9 box; only the answer 0 clears. The clear is a pulse of 0x400 through command 82,
    // first with 0 and then with 1.
    if (AfxMessageBox(question, 9) != 0)
        return;
    g_Driver.SendFastCmd(82, 0, 0x400);
    Sleep(10);
    g_Driver.SendFastCmd(82, 1, 0x400);
    GetCardBusyInfo();
}

bool AskClearVknAlarm()
{
    if (AfxMessageBox("Vkn卡报警，时间同步失败，是否清除错误？", 9) != 0)
        return false;
    // Sends the Vkn state command with 1 as its second word and then asks the card again, so true
    // means the alarm is really gone.
    g_Driver.SendFastCmd(FAST_VKN_GET_STATE, 0, 1);
    return !isVknCardErr();
}

bool isSysErrAndDeal(const SCardInfo& info)
{
    std::string errorText;
    switch (EvaluateCardErrors(info, errorText)) {
    case CardErrorState::Invalid:
        return false;
    case CardErrorState::Error:
        LogBoth("isSysErrAndDeal", errorText);
        AskClearCardErrors(errorText);
        return false;
    case CardErrorState::VknAlarm:
        LogBoth("isSysErrAndDeal", "Vkn卡报警，时间同步失败");
        return AskClearVknAlarm();
    case CardErrorState::Clean:
        break;
    }
    return true;
}

bool isVknCardErr()
{
    // Without Vkn mode no exchange is made. The alarm, bit 27 of the first word, counts only when
    // bit 28 of the second word is set.
    if (!g_Sys.bVknMode)
        return false;
    tagCMD reply{};
    g_Driver.SendFastCmd(FAST_VKN_GET_STATE, 0, 0, &reply);
    if (!((reply.p2 >> 28) & 1))
        return false;
    return (reply.p1 >> 27) & 1;
}

bool stopMarkIfRunning(const SCardInfo& info)
{
    // A card that runs no job just gets the 0x8000 clear and passes.
    if (!info.Running()) {
        LogBoth("stopMarkIfRunning", "event Marking Clear");
        g_Driver.SendFastCmd(82, 0, 0x8000);
        return true;
    }
    // Sends 4 and then 8 through command 82; the 100 ms pause comes before the status is read
    // again.
    g_Driver.SendFastCmd(82, 0, 4);
    g_Driver.SendFastCmd(82, 0, 8);
    Sleep(100);
    const SCardInfo again = GetCardBusyInfo();
    // An invalid reread, as when the link is down, also falls through to code 22 and false.
    if (again.valid && !again.Running()) {
        const CIniCfg cfg = SettingsFile();
        // The message is shown only when both settings are 0 or missing.
        if (cfg.GetProfileInt("Main", "wob", 0) == 0 && cfg.GetProfileInt("Main", "bTquVKN", 0) == 0)
            ReportAndShow("stopMarkIfRunning", "板卡处于运行状态，已中止");
        g_Driver.SendFastCmd(82, 0, 0x8000);
        return true;
    }
    ReportCode("stopMarkIfRunning", 22);
    return false;
}
