/*
 * Merges the time-stamped events of level 0's streams into one time-ordered sequence, turns it
 * into card words where a relative time word comes before each new time, and frames those words
 * into 2048-byte packs written to the FIFO. Flush runs one round in that order. It pops events
 * older than a hold-back window and routes them through the motor transformation into the scroll
 * sequence when that is active. It then converts all but a tail of events and sends all but a tail
 * of words. m_nLastPopped and m_nLastConverted carry time across rounds, so each stage must see
 * non-decreasing times.
 */
#include "CMarkData2Fifo.h"

#include "engine/CFifoData.h"
#include "engine/CardSpace.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "motion/ScrollMarking.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/Crc.h"
#include "services/SystemPara.h"
#include "services/TimeRecord.h"

#include <algorithm>
#include <cstring>

CMarkData2Fifo g_markData2Fifo;

namespace {

constexpr uint32_t kPackStartWord = 0x5110A55A;
constexpr uint32_t kPadTimeWord = 0x57000001;
constexpr int kType1Blocks = 4;
constexpr int kType1BlockWords = 127;
constexpr int kType2Blocks = 16;
constexpr int kType2BlockWords = 31;

void Put32(uint8_t* at, uint32_t v)
{
    std::memcpy(at, &v, 4);
}

} // namespace

void CMarkData2Fifo::Reset(int checkType)
{
    m_merged.clear();
    m_scroll.clear();
    m_words.clear();
    m_nLastPopped = 0;
    m_nBlockCounter = 0;
    m_nLastConverted = -1;
    m_bFirstBuffer = true;
    m_nCheckType = checkType;
    // Type 0 packs get no framing of their own, so the start word goes into the word stream once,
    // ahead of all data.
    if (checkType == 0)
        m_words.push_back(kPackStartWord);
}

void CMarkData2Fifo::Flush(bool bEnd)
{
    // Mid-task, events newer than the mark time minus this window stay in the streams, and the
    // first buffer uses its own window. At the end the window is zero, so everything is popped.
    int64_t keep = 0;
    if (!bEnd)
        keep = m_bFirstBuffer ? g_Sys.HowLongTimeFirstBuf : g_Sys.nBufDataUs;
    PopOldEventToBufEf(keep);
    if (g_scan2Motor.Active() && bEnd) {
        // Every merged event goes through the transformation once.
        MotorInsertRelateBuf(true, m_merged, m_scroll);
        m_merged.clear();
    }
    // Mid-task, the last 100 events and the last pack's worth of words stay behind for the next
    // round. At the end both are zero, so the remainder is converted and sent padded.
    AbsTimeToRelateTime2(bEnd ? 0 : 100);
    SendFifoData(bEnd ? 0 : kPackWords);
    if (bEnd)
        g_cardSpace.Check(0, nullptr);
}

void CMarkData2Fifo::PopOldEventToBufEf(int64_t keepUs)
{
    // A zero window pops whatever the backlog. Otherwise popping pauses while more than kMaxMerged
    // merged events wait for conversion, which bounds memory.
    if (keepUs == 0) {
        PopOldEventToBuf(0);
        return;
    }
    if (m_merged.size() <= kMaxMerged)
        PopOldEventToBuf(keepUs);
}

void CMarkData2Fifo::PopOldEventToBuf(int64_t keepUs)
{
    SMarkOnceInfo& level = markOnce[0];
    level.UpdateMarkTime();
    const int64_t markTime = level.m_nMarkTime;
    // Pops only when the window end has moved at least keepUs past the last popped time. For
    // example, mark time 10000, keep 3000 and last popped 5000 give 7000 < 8000, so nothing
    // happens.
    if (markTime - keepUs < m_nLastPopped + keepUs)
        return;
    m_bFirstBuffer = false;

    // position[i] counts the events taken from stream i. The prefixes are erased after the merge,
    // so streams are not shifted for each event.
    size_t position[kStreamCount] = {};
    if (!g_fifo.Stopped()) {
        const int64_t maxGap = g_Sys.nMaxEventGap > 0 ? g_Sys.nMaxEventGap : 0x700000;
        int lastIndex = -1;
        uint32_t lastWord = 0;
        while (!MarkErrorSet()) {
            int chosen = -1;
            int64_t t = 0;
            for (int i = 0; i < kStreamCount; ++i) {
                const MarkVec& stream = level.m_streams[i];
                if (position[i] >= stream.size())
                    continue;
                const int64_t candidate = stream[position[i]].time;
                // On equal times the stream with the higher index goes first.
                if (chosen < 0 || candidate <= t) {
                    chosen = i;
                    t = candidate;
                }
            }
            // Stops when every stream is exhausted or the earliest pending event is newer than
            // markTime - keepUs. Because the earliest event is always the one tested, the merged
            // output stays in time order.
            if (chosen < 0 || keepUs > markTime - t)
                break;
            const uint32_t word = level.m_streams[chosen][position[chosen]].word;
            // An event earlier than the last popped one, whether from this round or an earlier
            // one, raises error 2 with both events in the message.
            if (m_nLastPopped > t) {
                SetMarkErrorAndThrow(
                    2, std_string_format("数据流时间非依次递增，请联系供应商!!! \n maxOld=%lld idx=%d info=%x "
                                         "\n nextTm=%lld idx=%d info=%x",
                                         static_cast<long long>(m_nLastPopped), lastIndex, lastWord,
                                         static_cast<long long>(t), chosen, word));
            }
            // Gaps wider than maxGap are bridged with filler events every 0.8*maxGap. For example,
            // maxGap 1000, last 0 and next event 2500 give fillers at 800 and 1600, then the
            // event.
            while (t - m_nLastPopped > maxGap) {
                m_nLastPopped = static_cast<int64_t>(m_nLastPopped + 0.8 * maxGap);
                m_merged.push_back({m_nLastPopped, kFillerWord});
            }
            m_merged.push_back({t, word});
            m_nLastPopped = t;
            lastIndex = chosen;
            lastWord = word;
            ++position[chosen];
            if (g_fifo.Stopped())
                break;
        }
    }
    for (int i = 0; i < kStreamCount; ++i) {
        MarkVec& stream = level.m_streams[i];
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(position[i]));
    }
}

void CMarkData2Fifo::AbsTimeToRelateTime(int keepEvents, MarkVec& seq)
{
    // Mid-task, conversion pauses while more than kMaxWords words wait to be sent.
    if (keepEvents != 0 && m_words.size() > kMaxWords)
        return;
    const int64_t n = static_cast<int64_t>(seq.size()) - keepEvents;
    // Converts only when at least twice keepEvents are queued, and leaves keepEvents behind. With
    // keep 100, 150 events convert nothing and 250 convert 150.
    if (keepEvents > n || n <= 0)
        return;
    int64_t done = 0;
    for (; done < n; ++done) {
        if (g_fifo.Stopped() || MarkErrorSet())
            break;
        const MarkUnit& unit = seq[static_cast<size_t>(done)];
        // Events at the same time share one time word that carries the delta from the previous
        // time. m_nLastConverted starts at -1, so an event at time 0 gets a delta of 1.
        if (unit.time < m_nLastConverted)
            SetMarkErrorAndThrow(20);
        if (unit.time > m_nLastConverted) {
            m_words.push_back(kTimeWord | static_cast<uint32_t>(unit.time - m_nLastConverted));
            m_nLastConverted = unit.time;
        }
        m_words.push_back(unit.word);
    }
    seq.erase(seq.begin(), seq.begin() + static_cast<std::ptrdiff_t>(done));
}

void CMarkData2Fifo::AbsTimeToRelateTime2(int keepEvents)
{
    AbsTimeToRelateTime(keepEvents, g_scan2Motor.Active() ? m_scroll : m_merged);
}

int CMarkData2Fifo::PayloadWords(int checkType)
{
    // Type 1 carries 508 words, as 4 blocks of 127 after each block's header. Type 2 carries 496,
    // as 16 blocks of 31 ahead of each check word.
    switch (checkType) {
    case 0: return kPackWords;
    case 1: return kType1Blocks * kType1BlockWords;
    case 2: return kType2Blocks * kType2BlockWords;
    default: return 0;
    }
}

const uint8_t* CMarkData2Fifo::FillPackData(const uint8_t* src, int len, int cap, uint8_t* scratch)
{
    if (len >= cap)
        return src;
    std::memcpy(scratch, src, static_cast<size_t>(len));
    // Padding starts at the first whole word after the data. Counting back from the last word,
    // every 20th position gets kPadTimeWord, e.g. words 511, 491 and 471 of a 2048-byte pack.
    const int firstPad = len / 4;
    const int lastWord = cap / 4 - 1;
    for (int i = firstPad; i <= lastWord; ++i)
        Put32(scratch + 4 * i, (lastWord - i) % 20 == 0 ? kPadTimeWord : kFillerWord);
    return scratch;
}

bool CMarkData2Fifo::GetOnePack(const uint8_t* src, int& len, uint8_t* pack)
{
    const int payloadWords = PayloadWords(m_nCheckType);
    if (payloadWords == 0) {
        len = 0;
        return false;
    }
    const int cap = payloadWords * 4;
    uint8_t scratch[kPackBytes];
    const uint8_t* payload = FillPackData(src, len, cap, scratch);
    // Reports the bytes consumed, at most one pack's payload, so SendFifoData advances by that
    // amount.
    len = std::min(len, cap);
    if (m_nCheckType == 0) {
        std::memcpy(pack, payload, kPackBytes);
        return true;
    }
    if (m_nCheckType == 1) {
        for (int b = 0; b < kType1Blocks; ++b) {
            uint8_t* block = pack + 512 * b;
            // Each 512-byte block starts with the start word carrying a 4-bit block count in bits
            // 16-19, followed by 127 words. The count runs on across packs and wraps at 16.
            const uint32_t n = (m_nBlockCounter + static_cast<uint32_t>(b)) & 15;
            Put32(block, (n << 16) | kPackStartWord);
            std::memcpy(block + 4, payload + 4 * kType1BlockWords * b, 4 * kType1BlockWords);
        }
        m_nBlockCounter += kType1Blocks;
        return true;
    }
    for (int b = 0; b < kType2Blocks; ++b) {
        uint8_t* block = pack + 128 * b;
        std::memcpy(block, payload + 4 * kType2BlockWords * b, 4 * kType2BlockWords);
        // Each 128-byte block holds 31 words, then a word with 0x5A in the top byte and the
        // crc16Ccitt of those 124 bytes, computed with the running block count passed in.
        const uint16_t crc = crc16Ccitt(block, 124, static_cast<uint16_t>(m_nBlockCounter + static_cast<uint32_t>(b)));
        Put32(block + 124, 0x5A000000u | crc);
    }
    m_nBlockCounter += kType2Blocks;
    return true;
}

void CMarkData2Fifo::SendFifoData(int keepWords)
{
    const int64_t total = static_cast<int64_t>(m_words.size());
    if (keepWords >= total)
        return;
    const uint32_t sendStart = static_cast<uint32_t>(GetTickCount());
    g_MarkTimeRecord.rec.UpdateSendTimeStart(sendStart);
    std::string text;
    g_cardSpace.Check(static_cast<int>(total - keepWords), &text);

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_words.data());
    int64_t consumed = 0;
    uint8_t pack[kPackBytes];
    // Packs go out while more than keepWords words remain, so a partial, padded pack is built only
    // when keepWords is 0. For example, type 0 with 1300 words and keep 512 sends two packs and
    // keeps 276 words.
    while (keepWords < total - consumed / 4 && !g_fifo.Stopped() && !MarkErrorSet()) {
        int len = static_cast<int>(std::min<int64_t>((total * 4) - consumed, kPackBytes));
        if (!GetOnePack(bytes + consumed, len, pack))
            break;
        consumed += len;
        g_fifo.WriteFifo(pack);
        if (g_Driver_Conn)
            g_fifo.SendRing();
    }
    // Only consumed words are dropped. If the FIFO stops or an error is set, the rest wait for the
    // next call.
    m_words.erase(m_words.begin(), m_words.begin() + static_cast<std::ptrdiff_t>(consumed / 4));
    if (consumed == 0)
        return;
    const uint32_t now = static_cast<uint32_t>(GetTickCount());
    logInfo.w("SendFifoData", YLog::Info, "%s (Send=%.3f tm=%d)", text.c_str(),
              (g_fifo.m_nPagesSent - g_fifo.m_nPagesAtLog) / 2048.0, static_cast<int>(now - sendStart));
    g_MarkTimeRecord.CloseBusy(now);
    g_fifo.m_nPagesAtLog = g_fifo.m_nPagesSent;
}
