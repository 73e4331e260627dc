// The camera exchange of a shot: request, reply, answer, per attempt.
#include "MarkToolCCD.h"

#include "CCDServer.h"
#include "DebugInfoType.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {
const char* const kBegin = "TQCMDS";
const char* const kEnd = "TQCMDE\r\n";

void Note(const QString& text)
{
    MarkLog::Instance()->ShowNode(NoteType::Debug, text);
}

void Show(const QString& text)
{
    ShowDebugInfo::Instance()->AddShowText(text, DebugInfoDebug);
}

void ShowAndNote(const QString& text)
{
    Show(text);
    Note(text);
}

void NoteAndShow(const QString& text)
{
    Note(text);
    Show(text);
}

// Received bytes as the logs show them: text up to the first zero byte.
QString AsText(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

bool WriteAll(CCDServer* server, QByteArray frame)
{
    return server->WriteData(frame.data(), frame.size()) == frame.size();
}

void AnswerNg(CCDServer* server)
{
    WriteAll(server, MarkToolCCD::NgAnswer);
    NoteAndShow(QStringLiteral("CCDSend:") + QString::fromLatin1(MarkToolCCD::NgAnswer));
}

// Gathers the bytes of one reply and finds its frame: from the first begin
// marker to the first end marker, once the end follows the begin. The
// markers are searched only in what each read adds.
class ReplyBuffer
{
public:
    void Append(const QByteArray& bytes)
    {
        const int from = std::max(0, m_bytes.size() - static_cast<int>(qstrlen(kEnd)) + 1);
        m_bytes.append(bytes);
        if (m_begin < 0)
            m_begin = m_bytes.indexOf(kBegin, std::max(0, from));
        if (m_end < 0)
            m_end = m_bytes.indexOf(kEnd, from);
    }
    bool HasFrame() const { return m_begin >= 0 && m_end >= 0 && m_begin < m_end; }
    // Ends with the first character of the end marker.
    QByteArray Frame() const { return m_bytes.mid(m_begin, m_end - m_begin + 1); }
    int Size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    int m_begin = -1;
    int m_end = -1;
};
}

struct MarkToolCCD::Attempt
{
    int model = 0;
    int exposure = 0;
    int photoPosition = -1;
    bool last = false;
    int timeoutMs = 0;
};

int MarkToolCCD::AttemptCount() const
{
    return std::max(0, std::min({m_CCDCnt, m_Exposure.size(), m_ModelIndex.size(), m_CCDPosIndex.size()}));
}

// The card list is closed from the flush to the reopening, so the galvo
// moves and the camera takes its picture while the card is idle.
bool MarkToolCCD::TakeShot(IMarkCardBase* card, CCDBufdata& applied)
{
    Note(QString::fromUtf8("CCD拍照校正"));
    CCDServer* server = CCDServer::Instance();
    if (!server || !server->HasClient() || !card)
        return false;
    card->StartMark();
    applied = CCDBufdata();
    const SystemParam* settings = SystemParam::Instance();
    const int timeoutMs = settings ? settings->GetCCDTimeOut() : 3000;
    const int attempts = AttemptCount();
    AttemptEnd end = ShotFails;
    for (int i = 0; i < attempts; ++i) {
        if (card->IsMarkStop()) {
            end = ShotFails;
            break;
        }
        Attempt attempt;
        attempt.model = m_ModelIndex[i];
        attempt.exposure = m_Exposure[i];
        attempt.photoPosition = m_CCDPosIndex[i];
        attempt.last = i == attempts - 1;
        attempt.timeoutMs = timeoutMs;
        end = RunAttempt(card, server, attempt, applied);
        if (end != NextAttempt)
            break;
    }
    ReopenList(card);
    return end == ShotSucceeds;
}

void MarkToolCCD::MoveToPhotoPosition(int position) const
{
    const SystemParam* settings = SystemParam::Instance();
    const QVector<QPointF> positions = settings ? settings->GetCCDPos() : QVector<QPointF>();
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (position < 0 || position >= positions.size() || !card)
        return;
    card->MoveMirrorPos(positions[position].x(), positions[position].y(), 1000.0, 0);
}

// Bytes that came before this request (late replies of an earlier attempt
// included) are dropped just before it is written, after the galvo move, so
// nothing arriving during the move is taken for its reply. The protocol
// numbers nothing: a late reply arriving after the request is still taken.
MarkToolCCD::AttemptEnd MarkToolCCD::RunAttempt(IMarkCardBase* card, CCDServer* server, const Attempt& attempt,
                                                CCDBufdata& applied)
{
    MoveToPhotoPosition(attempt.photoPosition);
    const QByteArray request = QStringLiteral("TQCMDS;TrigerCCD;%1;%2;TQCMDE\r\n")
                                   .arg(attempt.model)
                                   .arg(attempt.exposure)
                                   .toLatin1();
    const QByteArray stale = server->ReadAll();
    if (!stale.isEmpty())
        Note(QString::fromUtf8("清空缓冲区数据长度:") + QString::number(stale.size()) + QString::fromUtf8(";内容:")
             + AsText(stale));
    const bool written = WriteAll(server, request);
    QElapsedTimer window;
    window.start();
    if (!written) {
        ShowAndNote(QStringLiteral("CCDSend Failed:") + QString::fromLatin1(request));
        return ShotFails;
    }
    ShowAndNote(QStringLiteral("CCDSend OK:") + QString::fromLatin1(request));

    ReplyBuffer reply;
    for (;;) {
        const bool stopped = card->IsMarkStop();
        if (!stopped && window.elapsed() >= attempt.timeoutMs) {
            ShowAndNote(QStringLiteral("CCDRecv TimeOut:"));
            if (!attempt.last)
                return NextAttempt;
            AnswerNg(server);
            return ShotFails;
        }
        if (stopped || !server->HasClient()) {
            ShowAndNote(QStringLiteral("CCDRecv Failed:"));
            AnswerNg(server);
            return ShotFails;
        }
        const QByteArray bytes = server->ReadLine();
        if (bytes.isEmpty()) {
            QThread::msleep(1);
            continue;
        }
        const QString text = AsText(bytes);
        Note(QStringLiteral("CCDRecv Len:") + QString::number(text.toUtf8().size()) + QStringLiteral(";Info:") + text);
        reply.Append(bytes);
        if (reply.Size() > MaxReplyBytes) {
            ShowAndNote(QString::fromUtf8("CCDData：RecvData Format Failed;Len:") + QString::number(reply.Size()));
            AnswerNg(server);
            return ShotFails;
        }
        if (reply.HasFrame())
            return HandleReply(server, reply.Frame(), applied);
    }
}

MarkToolCCD::AttemptEnd MarkToolCCD::HandleReply(CCDServer* server, const QByteArray& frame, CCDBufdata& applied)
{
    QVector<CCDBufdata> records;
    const int parsed = ParseCCDCmd(frame, records);
    if (parsed == ReplyNg) {
        ShowAndNote(QString::fromUtf8("CCDData：RecvData NG"));
        AnswerNg(server);
        return NextAttempt;
    }
    if (parsed != ReplyOk) {
        ShowAndNote(QString::fromUtf8("CCDData：RecvData Format Failed"));
        AnswerNg(server);
        return ShotFails;
    }
    if (!WriteAll(server, OkAnswer)) {
        NoteAndShow(QStringLiteral("CCDSend Failed:") + QString::fromLatin1(OkAnswer));
        return ShotFails;
    }
    NoteAndShow(QStringLiteral("CCDSend OK:") + QString::fromLatin1(OkAnswer));
    for (const CCDBufdata& record : records) {
        applied = record;
        Show(QString::asprintf("CCDData:%.3f,%.3f,%.3f,%.3f,%.3f", record.m_dbOffsetX, record.m_dbOffsetY,
                               record.m_dbAngle, record.m_dbCenterX, record.m_dbCenterY));
        if (m_SaveInBuf)
            MarkShapeContainer::AddCCDBuf(record);
    }
    return ShotSucceeds;
}
