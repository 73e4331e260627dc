/*
 * Keeps two tables, each behind its own mutex: result codes mapped to texts, filled from a fixed
 * list, and named card waits, each with a kind, a mask and an expected value. Lookups copy their
 * results out while the lock is held, so no caller keeps a reference into either map.
 */
#include "MessageTable.h"

#include <mutex>

namespace {

std::map<int, std::string> BuildMessages();

// Filled when the library is loaded: the texts are constant, and a host may
// ask for a code's text before any card was opened.
std::map<int, std::string> mapInfo = BuildMessages();
std::mutex LockMapInfo;

std::map<std::string, SWaitCondition> mapWait;
std::mutex LockMapWait;

// Code 3 and every code above 38 have no row, so MsgText returns an empty text and MsgKnown
// returns false for them.
const std::pair<int, const char*> kMessages[] = {
    {0, "OK"},
    {1, "Card is not connected"},
    {2, "Error"},
    {4, "Card is Busy,Start Rask Fail"},
    {5, "Layer number Over..."},
    {6, "Data is nan..."},
    {7, "Lines endPoint less than 2"},
    {8, "Can't Open OffLine File"},
    {9, "Can't Open Box File"},
    {10, "UnSuported Cali Type!!"},
    {11, "Line Less Than 1"},
    {12, "OffLineFile is too Big"},
    {13, "Fifo data error"},
    {14, "Ext Axis number Over..."},
    {15, "非法同时调用打标函数！"},
    {16, "mark not start..."},
    {17, "点焊不符合滚动打标要求"},
    {18, "线条方向不符合滚动打标要求"},
    {19, "mark error..."},
    {20, "数据流时间非依次递增，请联系供应商!!!"},
    {21, "线能量波形设置过长，请确认是否合理！"},
    {22, "板卡处于运行状态，中止失败"},
    {23, "flash写入异常！"},
    {24, "振镜驱动电机时间异常"},
    {25, "参数更新到板卡异常！"},
    {26, "MarkData_is_not_Locked_to_use"},
    {27, "当前板卡无脱机功能"},
    {28, "电机速度或加速度超出范围"},
    {29, "串口接收数据格式不符"},
    {30, "PointMark_time_less_than_1"},
    {31, "频率设置为0 < q < 8000khz，且占空比必须等于50%"},
    {32, "FUN_Laser_is_already_on_when_open"},
    {33, "laser_time_is_Minus!"},
    {34, "STRING_Line_Buf_Mark_End_Not_Empty"},
    {35, "DllCfg_different_With_Card!"},
    {36, "Task_Over_Time!"},
    {37, "内存不足!"},
    {38, "STRING_preLaserOff_BigThan_CurLaserOn"},
};

std::map<int, std::string> BuildMessages()
{
    std::map<int, std::string> table;
    // emplace keeps the first row when a code repeats.
    for (const auto& row : kMessages)
        table.emplace(row.first, row.second);
    return table;
}

} // namespace

void InitMsgMap()
{
    std::lock_guard<std::mutex> lock(LockMapInfo);
    // Rebuilds the same fixed rows and replaces the whole table while the lock is held.
    mapInfo = BuildMessages();
}

std::string MsgText(int code)
{
    std::lock_guard<std::mutex> lock(LockMapInfo);
    const auto it = mapInfo.find(code);
    return it == mapInfo.end() ? std::string() : it->second;
}

bool MsgKnown(int code)
{
    std::lock_guard<std::mutex> lock(LockMapInfo);
    return mapInfo.count(code) != 0;
}

void InitWaitMap()
{
    std::lock_guard<std::mutex> lock(LockMapWait);
    // Clearing first drops every wait added through AddWaitCondition. SystemPara::SetWaitMasks
    // calls this and then adds its own waits.
    mapWait.clear();
    mapWait["等待平台到位"] = {4, 17, 16};
    mapWait["等待分光卡通讯成功且空闲"] = {5, 271, 0};
    mapWait["等待分光卡光路申请反馈"] = {5, 16143, 768};
    mapWait["等待串口发送开始"] = {5, 0x1000000, 0x1000000};
    mapWait["等待串口发送结束"] = {5, 0x1000000, 0};
}

void AddWaitCondition(const std::string& name, uint32_t kind, uint32_t mask, uint32_t value)
{
    std::lock_guard<std::mutex> lock(LockMapWait);
    // An existing name is overwritten, not duplicated.
    mapWait[name] = {kind, mask, value};
}

bool FindWaitByName(const std::string& name, SWaitCondition& out)
{
    std::lock_guard<std::mutex> lock(LockMapWait);
    const auto it = mapWait.find(name);
    if (it == mapWait.end())
        return false;
    out = it->second;
    return true;
}

std::string FindWaitName(uint32_t kind, uint32_t mask, uint32_t value)
{
    std::lock_guard<std::mutex> lock(LockMapWait);
    // std::map visits names in ascending byte order. When two names share the same three values,
    // the lower-sorting name is returned.
    for (const auto& entry : mapWait) {
        const SWaitCondition& c = entry.second;
        if (c.kind == kind && c.mask == mask && c.value == value)
            return entry.first;
    }
    return {};
}
