#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The kinds of marking task.
enum MARK_TYPE { MARK_LASER = 0, MARK_RED = 1, MARK_OFFLINE = 2, MARK_FRAME = 3 };

// The current (or last) task's kind and whether it uses laser light (0 and 2).
extern int g_nTypeLast;
extern bool g_bCurMarkLaserOrRed;
// The task's marking error text; empty while there is none.
constexpr size_t kMarkErrorSize = 256;
extern char g_szError[kMarkErrorSize];
// Count words put into the task and the card's progress through them.
extern int64_t g_nBufferCount;
extern int64_t g_nBufferCountCard;
// Fly compensation switched on in this task; encoder reset in this task.
extern int g_bOnFLy;
extern int g_bEncReseted;
// Mark time of the last finished task, us.
extern int64_t g_nLastMarkTime;

bool MarkErrorSet();
// True once the transfer is stopped or a marking error is recorded: the
// producers, the merge and the flush stop then.
bool MarkHalted();

// Aborts the task: the text is logged and kept, the card is told to stop,
// the text is shown, and a MyException with the code (show flag clear) ends
// the marking call.
[[noreturn]] void SetMarkErrorAndThrow(int code, const std::string& text);
// The same with the code's text from the message table.
[[noreturn]] void SetMarkErrorAndThrow(int code);

// Task start: busy state, reset and transfer (the transfer releases the busy
// state at its end). 0, or 2 after a failed reset; busy: MyException 2.
int LockEvent_Init_StartThread(unsigned type);
// Reset and transfer without the busy state (flows run inside another event).
int Init_StartThread(int type);
void ResetMarkData(int type);
// The opening and closing word sequences of a laser or red-light task.
int ScanLaserStart(int keepPosition);
int MarkBufEnd(int keepPosition, bool normalEnd);
// A whole task in one call (the speed test and the initial buffer).
int RunMarkFlow(int type, void (*fill)(), bool finish, int keepPosition, bool reserved,
                bool ignoreResult);
// The end of a task: closing sequence (finish), last flush, end of data,
// the card's end report decoded and logged, state -2, busy state released.
int MustEndThread(bool finish, int keepPosition, bool normalEnd, bool reserved, bool ignoreResult);
// Logs (and for the failures shows) what the card's end report says.
void ReportEndResult(uint32_t result, bool same);
// When the card link is gone, the running task ends here without the card.
// The caller owns the marking data.
void EndTaskOfLostLink();
// The same for a caller outside any marking call (a reopen of the card).
void ReleaseTaskOfLostLink();
// Asks the running task to stop and tells the card (what TQ_Mark_Stop does).
void StopTask();
// Scroll marking needs an old-box card: a start with it on is refused on a
// new-box one, logged, before anything reaches the card.
bool ScrollStartRefused(const char* name);
// A card-resident program in one call: the setting it needs (settingOn, the
// text when it is off) and a card above version 79, the task, the builder
// and the end. A build that fails stops the task and ends it, so no program
// is left running; the result is the builder's code (0 when it built).
int StartProgram(const char* name, unsigned type, bool settingOn, const char* settingMissing,
                 const std::function<void()>& build);
