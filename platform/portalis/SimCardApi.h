#pragma once

/*
 * Test controls of the simulated marking card (libPortalis stand-in).
 *
 * Tests reach these functions through dlopen(RTLD_NOLOAD) + dlsym on the
 * library the card library has already loaded (see tests/support/
 * SimCardControl.h), never by linking it. Plain C so the records can cross
 * that boundary unchanged; every function is safe to call from any thread.
 *
 * Conventions: "first"/"max" read a window of a record list (first = index of
 * the first entry wanted, max = room in out); the result is the number of
 * entries copied. Counts that reach the caps below stop growing the lists; the
 * oldest entries are never dropped, so an index stays valid until the next
 * SimCard_Reset or SimCard_ClearRecords. A task's words keep their indexes
 * also when its record forgets them (SimCardTaskInfo.recordFirst).
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Canonical hardware words of the card profiles (version byte in brackets). */
#define SIMCARD_HW_V60 0x300u /* 0x60: NOR only, numbered commands, new box, check type 2 (default) */
#define SIMCARD_HW_V50 0x210u /* 0x50: NOR only, numbered commands, new box, check type 1 */
#define SIMCARD_HW_V46 0x206u /* 0x46: NOR only, numbered commands, old box, check type 0 */
#define SIMCARD_HW_V35 0x115u /* 0x35: NAND + NOR, plain commands, old box, check type 0 */

/* One immediate command as the card saw it. */
typedef struct SimCardCommand {
    uint64_t index;     /* arrival order since the last reset, from 0 */
    uint64_t thread;    /* SimCard_ThreadTag() of the sending thread */
    uint16_t rawCode;   /* the 16-bit code field as received */
    uint16_t number;    /* command number: code & 0x1FF, or 0x100 + n for the plain form (n << 8) | 0x55 */
    int32_t sequence;   /* sequence bits 12-15 of a numbered code, -1 for a plain code */
    uint32_t p1, p2;
    int32_t replied;    /* 1 when a reply was queued (flash reads 0x5/0x8 get none) */
    uint16_t replyCode; /* echoed code (differs from rawCode only under an injected wrong echo) */
    uint32_t r1, r2;
    int32_t viaSerial;  /* 1: arrived through TQ_SendComCmd (number = the serial command) */
} SimCardCommand;

/* Protocol violations the card noticed (nothing is refused because of them). */
enum SimCardViolationKind {
    SIMCARD_VIOLATION_SEQUENCE = 1,     /* numbered code with an unexpected sequence number */
    SIMCARD_VIOLATION_NUMBER_BITS = 2,  /* bits 9-11 set in a numbered code */
    SIMCARD_VIOLATION_PLAIN_EXPECTED = 3, /* sequence bits on a card that takes plain codes */
    SIMCARD_VIOLATION_FLASH_PROGRAM = 4,  /* programming needed a 0 -> 1 bit change (write without erase) */
    SIMCARD_VIOLATION_MEMORY_OVERRUN = 5, /* more marking data than the 16 MiB data memory holds */
    SIMCARD_VIOLATION_PARTIAL_BLOCK = 6,  /* bulk block shorter than 512 bytes */
    SIMCARD_VIOLATION_FLASH_ADDRESS = 7   /* flash address outside the chip */
};

typedef struct SimCardViolation {
    int32_t kind;
    uint64_t commandIndex; /* last command seen when it happened */
    uint32_t expected, found;
} SimCardViolation;

/* Counters since the last reset. */
typedef struct SimCardStats {
    uint32_t opens, openFailures, closes, getCardsNo;
    uint32_t lastDevice;       /* device number of the last TQ_OpenDriver */
    uint64_t probes[5];        /* TQ_DeviceIoControl calls per channel 1-4 (index 0: other) */
    uint64_t commands;         /* immediate commands received */
    uint64_t bulkBlocksIn;     /* 512-byte blocks received by TQ_BufSend */
    uint64_t bulkBlocksOut;    /* 512-byte blocks handed out by TQ_BufRecv */
    uint64_t strayBlocks;      /* blocks that no page buffer or task took */
    uint64_t packs;            /* marking packs received (all tasks) */
    uint64_t decodedWords;     /* card words recorded (all tasks) */
    uint64_t violations;
    uint32_t tasks;            /* marking and off-line tasks started */
    uint32_t linkFailures;     /* transfers refused by an injected fault or a dropped link */
} SimCardStats;

/* One marking (or off-line) task of the card. */
enum SimCardTaskState {
    SIMCARD_TASK_OPEN = 1,     /* buffer open, not executing yet */
    SIMCARD_TASK_RUNNING = 2,  /* executing */
    SIMCARD_TASK_FINISHED = 3  /* end report given */
};

typedef struct SimCardTaskInfo {
    int32_t state;           /* SimCardTaskState */
    int32_t offLineDoc;      /* document number for an off-line run, -1 for a host task */
    int32_t checkType;       /* pack check type used for the task */
    uint32_t pagesReceived;  /* 512-byte blocks taken as marking data */
    uint32_t packs;          /* complete packs */
    uint32_t blockChecks, blockErrors;
    int32_t firstWordOk;     /* check type 0: the first word was 0x5110A55A (-1 other types) */
    uint32_t words;          /* decoded words, recorded or not */
    uint32_t executed;       /* decoded words executed so far */
    int64_t cardTime;        /* time of the last decoded word, us */
    int32_t startCommanded;  /* 0x40000 seen */
    int32_t endOfData;       /* 0x8 seen */
    int32_t stopped;         /* 0x4 seen */
    int32_t paused;
    int32_t blockedAtWait;   /* executor waits for an input or encoder condition */
    uint32_t endReport;      /* valid once finished */
    /* The word record holds words recordFirst .. recordFirst + recordedWords - 1
     * of the task; once full it drops every later word and says so. */
    uint32_t recordFirst;    /* 0 until the record is restarted or released */
    uint32_t recordedWords;
    int32_t recordFull;
} SimCardTaskInfo;

/* One decoded card word; time in card us from the start of the task (the
 * first time word counts from -1, so times match the host's event times). */
typedef struct SimCardWord {
    int64_t time;
    uint32_t word;
    uint32_t pack; /* pack index within the task */
} SimCardWord;

typedef struct SimCardBlockCheck {
    uint32_t pack, block;
    uint32_t expected, found; /* header or trailer word expected and found */
    int32_t ok;
} SimCardBlockCheck;

/* Flash operations, in the order the card ran them. */
enum SimCardFlashOpKind {
    SIMCARD_FLASH_NAND_ERASE = 1,
    SIMCARD_FLASH_BUFFER_FILL = 2,
    SIMCARD_FLASH_NAND_PROGRAM = 3,
    SIMCARD_FLASH_NAND_READ = 4,
    SIMCARD_FLASH_BUFFER_SEND = 5,
    SIMCARD_FLASH_NAND_ID = 6,
    SIMCARD_FLASH_NAND_STREAM = 8,
    SIMCARD_FLASH_NOR_PROGRAM = 0x10,
    SIMCARD_FLASH_NOR_READ = 0x11,
    SIMCARD_FLASH_NOR_ERASE = 0x12,
    SIMCARD_FLASH_RELOAD = 0x20 /* card task 4: reload of parameter areas */
};

typedef struct SimCardFlashOp {
    int32_t kind;      /* SimCardFlashOpKind */
    uint32_t address;  /* NAND page, NOR byte address, buffer number or reload argument */
    uint32_t status;   /* flash status reported (low 16 bits of status r2) */
    int32_t violation; /* 1 when a program needed a 0 -> 1 change */
} SimCardFlashOp;

/* Flash faults. */
enum SimCardFlashFault {
    SIMCARD_FAULT_ERASE = 1,   /* erase reports failure (status bit 0) */
    SIMCARD_FAULT_PROGRAM = 2, /* program reports failure and leaves the page */
    SIMCARD_FAULT_READ = 3,    /* NAND read reports uncorrectable (status 0x02) */
    SIMCARD_FAULT_VERIFY = 4   /* read gives data with one byte changed, status good */
};

/* Injected faults of the link. */
enum SimCardLinkFault {
    SIMCARD_FAIL_CMD_SEND = 1,  /* TQ_CmdSend of the n-th command returns non-zero */
    SIMCARD_FAIL_CMD_RECV = 2,  /* its TQ_CmdRecv returns non-zero */
    SIMCARD_FAIL_WRONG_ECHO = 3 /* its reply echoes a different code */
};

typedef struct SimCardAxis {
    uint32_t position;    /* 24-bit position counter, 0x7FFFFF is 0 */
    uint32_t status;      /* what command 0x126 answers */
    uint32_t velocityP1, velocityP2, accP1;
    uint32_t moves, homings, jogs, stops;
    uint32_t softHome, stopAcc, gearP1, gearP2;
} SimCardAxis;

typedef struct SimCardScanner {
    uint32_t x, y, z;    /* last positions in card units (drive or 16-bit field units) */
    uint32_t immediateMoves; /* command 4 */
    uint32_t executedMoves;  /* scanner words executed */
    uint32_t noBoxCali;      /* switch of command 6 sub-code 1 */
    uint32_t tableSelect;    /* last 0x04 word executed */
    int32_t red;             /* last move used the red-light form */
} SimCardScanner;

/* Output changes executed from the marking data (time -1: immediate command). */
typedef struct SimCardOutputEvent {
    int64_t time;
    uint32_t word;
    uint64_t levels; /* outputs 0-43 after the change */
} SimCardOutputEvent;

/* Waits the executor met. */
typedef struct SimCardWaitEvent {
    int64_t time;
    uint32_t source;
    uint32_t mask, value;
    int32_t met;     /* 1 when the condition held when it was met or released */
} SimCardWaitEvent;

/* ---- life cycle ---------------------------------------------------------- */
void SimCard_Reset(void);         /* power cycle: link closed, default profile, erased flash, no records, no faults */
void SimCard_ClearRecords(void);  /* forget records, keep state and faults */
uint64_t SimCard_ThreadTag(void); /* tag of the calling thread, as in SimCardCommand.thread */

/* ---- profile --------------------------------------------------------------- */
void SimCard_SetHardwareWord(uint32_t word); /* features follow its version byte */
uint32_t SimCard_HardwareWord(void);
int SimCard_SetProfile(int versionByte);     /* 0x60, 0x50, 0x46 or 0x35; -1 for others */
void SimCard_SetRequiredVersions(uint32_t libraryVersion, uint32_t vknVersion); /* reply r2 of 81 */
void SimCard_SetUniqueId(uint32_t r1, uint32_t r2);
void SimCard_SetSerialVersion(uint32_t version); /* reply of serial command 220 */

/* ---- records --------------------------------------------------------------- */
int SimCard_CommandCount(void);
int SimCard_GetCommands(SimCardCommand* out, int first, int max);
int SimCard_ViolationCount(void);
int SimCard_GetViolations(SimCardViolation* out, int first, int max);
void SimCard_GetStats(SimCardStats* out);
int SimCard_IsOpen(void);
int SimCard_IsOnline(void); /* control 0x20 last set 0 */

int SimCard_TaskCount(void);
int SimCard_GetTaskInfo(int task, SimCardTaskInfo* out); /* 0 on success, -1 no such task */
int SimCard_GetTaskWords(int task, SimCardWord* out, int first, int max); /* first: a word index of the task */
/* The task's word record forgets its words before word `first` and keeps the
 * later ones, so a long task can be read window by window; a full record
 * starts empty at the next word. Returns the record's first word, -1 no such task. */
int SimCard_RestartTaskRecord(int task, uint32_t first);
/* Words one task's record holds at most, for tasks opened from now on (0: 2 Mi, the default). */
void SimCard_SetWordRecordLimit(uint32_t words);
int SimCard_GetTaskBlockChecks(int task, SimCardBlockCheck* out, int first, int max);
int SimCard_GetTaskPack(int task, int pack, uint8_t* out2048); /* 0 on success */
/* The stream words of the task's kept packs in order, framing removed, time
 * words and fillers included (type 0: the task's first word too). */
int SimCard_TaskStreamLength(int task);
int SimCard_GetTaskStream(int task, uint32_t* out, int first, int max);
int SimCard_StrayBlockCount(void);
int SimCard_GetStrayBlock(int index, uint8_t* out512);

int SimCard_FlashOpCount(void);
int SimCard_GetFlashOps(SimCardFlashOp* out, int first, int max);
int SimCard_ReadNand(uint32_t page, uint8_t* out2048);               /* raw, no rules, no record */
int SimCard_WriteNandRaw(uint32_t page, const uint8_t* data2048);    /* raw, no rules, no record */
int SimCard_ReadNor(uint32_t address, uint8_t* out, uint32_t length);
int SimCard_WriteNorRaw(uint32_t address, const uint8_t* data, uint32_t length);
int SimCard_HasNand(void);

int SimCard_OutputEventCount(void);
int SimCard_GetOutputEvents(SimCardOutputEvent* out, int first, int max);
int SimCard_WaitEventCount(void);
int SimCard_GetWaitEvents(SimCardWaitEvent* out, int first, int max);
uint64_t SimCard_Outputs(void);
void SimCard_SetOutputs(uint64_t levels);
uint32_t SimCard_CountProgress(void);
uint32_t SimCard_Analog(int which); /* 0: DA value of command 35 */
void SimCard_GetScanner(SimCardScanner* out);
int SimCard_GetAxis(int axis, SimCardAxis* out); /* axis 1-4 */
int SimCard_LaserBytes(uint8_t* out, int max);   /* bytes the laser received, in order */
int SimCard_LaserByteCount(void);

/* ---- inputs and injectable state ------------------------------------------- */
void SimCard_SetInputs(uint32_t inputs);          /* default 0x00800000 */
void SimCard_SetMotorInputs(uint32_t inputs);     /* reply word 2 of command 33 */
void SimCard_SetEncoder(int32_t value);
int32_t SimCard_Encoder(void);
void SimCard_SetAnalogInput(uint32_t raw12);      /* command 39 r1 low 12 bits */
void SimCard_SetErrorBits(uint32_t statusBits);   /* status r1 error bits (4-6, 10-13, 21-31 ...) */
void SimCard_SetAlarmCode(uint32_t code);         /* 6-bit alarm code: bit 0 -> status bit 7, bits 1-5 -> r2 27-31 */
void SimCard_SetUpdateErrorAreas(uint32_t areaMask); /* reloads touching these areas fail (status bit 14 + n) */
void SimCard_SetWaitReasons(uint32_t word);       /* command 19 r2 */
void SimCard_SetLeftover(uint32_t event, uint32_t cardTask, uint32_t subEvent, int sticky);
void SimCard_SetOffLineMode(int on);
void SimCard_SetScannerWords(uint32_t r1, uint32_t r2); /* replies of command 3 */
void SimCard_SetScannerBusyPolls(int polls);      /* command 6 (0, 0) reports moving this often after a move */
void SimCard_SetPositionOffset(int32_t dx, int32_t dy); /* added to the position command 6 (2, 0) reports, field units */
void SimCard_PushRecordEntry(uint32_t r1, uint32_t r2);   /* command 87 */
void SimCard_PushPositionEntry(uint32_t status, uint32_t value); /* command 102 */
int SimCard_RecordEntriesLeft(void);
void SimCard_SetAxisStatus(int axis, int64_t status); /* -1: follow the simulated motion */
void SimCard_SetAxisBusyPolls(int polls);         /* 0x126 reports moving this often after a move */
void SimCard_SetAxisHomeStates(uint32_t raw16);   /* raw home states of 0x125 queries, default 0x2222 */
/* The beam-split card: flags of the path word (r1) and status word (r2) of 0x149; their low 16 bits seed
   the four stored path positions (0x14B stores one, 0x149 reads the one of path p1) and the galvo
   position (0x14A moves it). Card number (r2 bits 16-17) and version (bits 20-25) come from stateR2. */
void SimCard_SetVkn(int present, uint32_t stateR1, uint32_t stateR2, uint32_t needWord);
void SimCard_SetRouteStates(uint32_t low, uint32_t high);
void SimCard_SetLaserReply(const char* line, const char* reply); /* scripted laser: "QS" -> "0\r\n" */
void SimCard_PushLaserReplyBytes(const uint8_t* data, int length);
void SimCard_SetUartStuck(int on);                /* the card never acknowledges a strobe */

/* ---- task control ------------------------------------------------------------ */
void SimCard_SetDecoding(int on);                 /* off: packs are counted only (benchmarks) */
void SimCard_SetKeepRawPacks(int on);
void SimCard_SetEndReport(int64_t report);        /* -1: 0x0100, 0x0200 after a stop */
void SimCard_SetCardSpaceFill(int64_t pages);     /* fixed level for command 89 (below 32768), -1: real level */
void SimCard_SetStartThreshold(uint32_t bytes);   /* data held that starts execution on its own */
void SimCard_HoldTask(int on);                    /* held (this and later tasks): nothing executes, nothing finishes;
                                                     0 releases, a blocked wait included */
void SimCard_ReleaseHeldTask(void);               /* the held task runs to its end, later ones stay held */
void SimCard_SetPacing(double cardUsPerWallUs);   /* 0: instant; 1: real time */
void SimCard_SetWaitsBlock(int on);               /* input and encoder waits really wait */
int SimCard_TaskRunning(void);                    /* 1 while a card task of any kind runs */
int SimCard_CurrentTask(void);                    /* index of the open or last task, -1 none */

/* ---- faults --------------------------------------------------------------- */
void SimCard_FailCommand(int nth, int kind);      /* nth command from now (1 = next), SimCardLinkFault */
/* The nth command of this number from now; unlike SimCard_FailCommand it is
 * not thrown off by the card library's keep-alive commands. */
void SimCard_FailCommandNumbered(int number, int nth, int kind);
void SimCard_SetReplyDelay(int milliseconds, int count); /* next count replies (-1: all) wait that long */
void SimCard_FailOpen(int count);                 /* next count opens fail */
void SimCard_FailBulkSend(int nthBlock);          /* nth bulk block from now fails */
void SimCard_FailBulkRecv(int nthBlock);          /* nth TQ_BufRecv from now fails */
void SimCard_DropLink(void);                      /* every transfer fails until the next open */
void SimCard_SetChannelStuck(int channel, int on);/* channel never reports ready */
void SimCard_SetFlashFault(int kind, uint32_t address, int count); /* NAND page or NOR address; count -1: for ever, 0: clear */
void SimCard_SetNandBadBlock(uint32_t block, int bad); /* erase and program fail in this block */
void SimCard_SetTaskBusyPolls(int polls);         /* card tasks 2 and 4 stay busy for this many status polls (-1: for ever) */
void SimCard_SetPageCountOffset(int offset);      /* added to the pages reported by command 86 */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
