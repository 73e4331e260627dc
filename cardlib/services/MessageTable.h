#pragma once

#include <cstdint>
#include <map>
#include <string>

// Result codes and their texts; the host reads them back with TQ_GetErrInfo.
enum TQResult {
    TQ_OK = 0,
    TQ_ERR_NOT_CONNECTED = 1,
    TQ_ERR_GENERAL = 2,
    TQ_ERR_OFFLINE_FILE = 8,
    TQ_ERR_BOX_FILE = 9,
    TQ_ERR_CALI_TYPE = 10,
    TQ_ERR_OFFLINE_TOO_BIG = 12,
    TQ_ERR_AXIS_NUMBER = 14,
    TQ_ERR_CONCURRENT = 15,
    TQ_ERR_FLASH_WRITE = 23,
    TQ_ERR_PARA_UPDATE = 25,
    TQ_ERR_NO_OFFLINE = 27,
    TQ_ERR_TASK_TIMEOUT = 36,
    TQ_ERR_NO_MEMORY = 37,
};

void InitMsgMap();
// The text of a code, or an empty text for a code the table does not hold.
// A lookup never adds a row.
std::string MsgText(int code);
bool MsgKnown(int code);

// A named card wait: kind, mask and expected value.
struct SWaitCondition {
    uint32_t kind;
    uint32_t mask;
    uint32_t value;
};

// Empties the named-wait table and enters the built-in waits.
void InitWaitMap();
// Adds or replaces a named wait.
void AddWaitCondition(const std::string& name, uint32_t kind, uint32_t mask, uint32_t value);
bool FindWaitByName(const std::string& name, SWaitCondition& out);
// The name of the first wait with exactly these values, or an empty text.
std::string FindWaitName(uint32_t kind, uint32_t mask, uint32_t value);
