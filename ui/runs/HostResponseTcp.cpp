#include "HostResponseTcp.h"

#include "ExternalResponse.h"
#include "LayerData.h"
#include "LinkLog.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "PoolStart.h"
#include "SystemParam.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>
#include <cmath>

HostResponseTcp* HostResponseTcp::m_pInstance = nullptr;

namespace {
const quint16 kDefaultPort = 10306;
// The most text handled in one turn of the event loop.
const qint64 kSliceBytes = 16 << 10;
const int kOffsetFieldCount = 7;

const QString kTest = QStringLiteral("_TQTest(");
const QString kSetOffset = QStringLiteral("_TQSetOffset(");
const QString kGetLayerParas = QStringLiteral("_TQGetLayerParas(");
const QString kMarkStop = QStringLiteral("_TQMarkStop(");

void Note(const QString& text)
{
    MarkLog::Instance()->ShowNode(NoteType::Debug, text);
}

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The text between the segment's first "(" and its first ")"; false when
// there is none or it is empty.
bool Payload(const QString& segment, QString& payload)
{
    const int open = segment.indexOf(QLatin1Char('('));
    const int close = segment.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open + 1)
        return false;
    payload = segment.mid(open + 1, close - open - 1);
    return true;
}

// Numbers from the host are taken whole or not at all: a typo must never
// become a zero that moves the laser.
bool ReadInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

bool ReadFinite(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString Real(double value)
{
    return QString::number(value, 'g', 6);
}

// The card types whose layer frequency is entered in kHz.
bool FrequencyInKilohertz()
{
    const MarkCardType type = MarkingMParam_TQ::Instance()->GetMarkCardType();
    return type == MarkCard_FIBER || type == MarkCard_SPI || type == MarkCard_EP;
}

QString LayerFields(const LayerData& layer)
{
    const double frequency = FrequencyInKilohertz() ? layer.MarkHz * 1000 : layer.MarkHz;
    const QStringList fields{
        QString::number(layer.Workcount),
        Real(layer.Vel),
        Real(layer.RedSpeed),
        Real(layer.Powers),
        QString::number(layer.Waveform),
        Real(frequency),
        Real(layer.QpulseWidth),
        QString::number(layer.OpenDelay),
        QString::number(layer.CloseDelay),
        QString::number(layer.TurningDelay),
        Real(layer.JumpVel),
        QString::number(layer.JumpDelay),
        QString::number(layer.MarkDelay),
        QString::number(layer.nJumpDelayMin),
        QString::number(layer.SetPointTime / 1000),
        Real(layer.ValveElec),
        Real(layer.dbJumpDelayMaxLen),
        QLatin1String(layer.UseDefault ? "1" : "0"),
    };
    return fields.join(QLatin1Char(','));
}

// "x,y,angle,cx,cy,a,b" records separated by "#"; the last two fields are
// required and not used. An empty text or message means success.
QString ReadRecords(const QString& text, QVector<CCDBufdata>& records)
{
    for (const QString& record : text.split(QLatin1Char('#'))) {
        const QStringList fields = record.split(QLatin1Char(','));
        if (fields.size() != kOffsetFieldCount)
            return Text("1,有效数据长度错误");
        double values[kOffsetFieldCount];
        for (int i = 0; i < kOffsetFieldCount; ++i) {
            if (!ReadFinite(fields[i], values[i]))
                return Text("1,数据格式错误");
        }
        CCDBufdata data;
        data.m_nKind = CCDBufdata::Offset;
        data.m_dbOffsetX = values[0];
        data.m_dbOffsetY = values[1];
        data.m_dbAngle = values[2];
        data.m_dbCenterX = values[3];
        data.m_dbCenterY = values[4];
        data.m_bGalvo = true;
        data.m_bMotion = false;
        records.append(data);
    }
    return QString();
}

// The whole offset command on a pool worker: checks, the records, then the
// run, waited for. Returns the reply.
QString OffsetReply(const QString& segment)
{
    ExternalResponse* executor = ExternalResponse::Instance();
    const auto reply = [](const QString& body) { return kSetOffset + body + QStringLiteral(");"); };
    if (executor->IsBusy())
        return reply(Text("1,文档正在运行中"));
    QString payload;
    if (!Payload(segment, payload))
        return reply(Text("1,数据格式错误"));
    const QStringList parts = payload.split(QLatin1Char('%'));
    int docIndex = 0;
    if (!ReadInteger(parts[0], docIndex))
        return reply(Text("1,数据格式错误"));
    QVector<CCDBufdata> records;
    if (parts.size() > 1) {
        const QString refusal = ReadRecords(parts[1], records);
        if (!refusal.isEmpty())
            return reply(refusal);
    }
    QString msg;
    const bool ok = executor->TQSetOffset(docIndex, records, msg);
    return reply(QLatin1String(ok ? "0," : "1,") + msg);
}
}

void HostResponseTcp::InitHostResponseTcp()
{
    if (m_pInstance)
        return;
    // The executor belongs to the GUI thread; the offset workers only use it.
    ExternalResponse::Instance();
    m_pInstance = new HostResponseTcp();
}

HostResponseTcp::HostResponseTcp()
{
    const SystemParam* settings = SystemParam::Instance();
    const int port = settings ? settings->GetScribePort() : kDefaultPort;
    m_nPort = port > 0 && port <= 0xffff ? quint16(port) : kDefaultPort;
    m_pServer = new QTcpServer(this);
    if (!m_pServer->listen(QHostAddress::AnyIPv4, m_nPort))
        LinkWarning(QStringLiteral("Scribe port %1 cannot be bound: %2").arg(m_nPort).arg(m_pServer->errorString()));
    connect(m_pServer, &QTcpServer::newConnection, this, &HostResponseTcp::NewConnection);
    connect(this, &HostResponseTcp::CMDTest, this, &HostResponseTcp::OnCMDTest, Qt::DirectConnection);
    connect(this, &HostResponseTcp::TQSetOffset, this, &HostResponseTcp::OnTQSetOffset, Qt::DirectConnection);
    connect(this, &HostResponseTcp::TQGetLayerParas, this, &HostResponseTcp::OnTQGetLayerParas,
            Qt::DirectConnection);
    connect(this, &HostResponseTcp::TQMarkStop, this, &HostResponseTcp::OnTQMarkStop, Qt::DirectConnection);
}

HostResponseTcp::~HostResponseTcp() = default;

bool HostResponseTcp::IsListening() const
{
    return m_pServer->isListening();
}

void HostResponseTcp::NewConnection()
{
    while (QTcpSocket* socket = m_pServer->nextPendingConnection()) {
        // One host at a time: the newest wins, and nothing of the one before
        // (its unfinished text, its queued runs, its replies) reaches it.
        if (m_pClient) {
            m_pClient->abort();
            ClearClient();
        }
        m_pClient = socket;
        m_nConnection = ++m_nLastConnection;
        // The socket buffers no more than a host may leave unhandled.
        socket->setReadBufferSize(kMaxPendingBytes);
        m_pDecoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
        const QString peer = socket->peerAddress().toString();
        const quint16 peerPort = socket->peerPort();
        qCDebug(lcLinks, "%s", qUtf8Printable(Text("新连接IP: ") + peer + Text(" Port: ") + QString::number(peerPort)));
        Note(Text("新客户端---") + peer + QLatin1Char(':') + QString::number(peerPort));
        connect(socket, &QTcpSocket::readyRead, this, &HostResponseTcp::Response);
        connect(socket, &QAbstractSocket::errorOccurred, this, &HostResponseTcp::MSGError);
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            if (socket == m_pClient)
                ClearClient();
        });
    }
}

void HostResponseTcp::MSGError(QAbstractSocket::SocketError error)
{
    if (sender() != m_pClient || !m_pClient)
        return;
    // Whatever ended the connection, the host is gone; a passing error on a
    // live connection leaves it.
    if (error == QAbstractSocket::RemoteHostClosedError || m_pClient->state() != QAbstractSocket::ConnectedState)
        ClearClient();
}

void HostResponseTcp::ClearClient()
{
    if (QTcpSocket* socket = m_pClient) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    m_pClient = nullptr;
    m_nConnection = 0;
    m_strBuffer.clear();
    m_nScanned = 0;
    m_pDecoder.reset();
    // Runs the host queued and that have not started yet go with it: nobody
    // is left to take their results.
    m_offsets.clear();
    m_nQueuedOffsetBytes = 0;
}

void HostResponseTcp::DropClient(const QString& reason)
{
    if (!m_pClient)
        return;
    LinkWarning(QStringLiteral("Scribe host %1:%2 dropped: %3")
                    .arg(m_pClient->peerAddress().toString()).arg(m_pClient->peerPort()).arg(reason));
    m_pClient->abort();
    ClearClient();
}

QByteArray HostResponseTcp::ReadAll()
{
    if (!m_pClient)
        return QByteArray();
    return m_pClient->readAll();
}

void HostResponseTcp::Response()
{
    // Bytes that arrive while a command is handled are taken once this call
    // comes round again.
    if (m_bReceiving || !m_pClient)
        return;
    m_bReceiving = true;
    const quint64 connection = m_nConnection;
    QByteArray bytes = m_pClient->read(kSliceBytes);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (!bytes.isEmpty()) {
        const QString text = m_pDecoder->toUnicode(bytes);
        Note(Text("Tcp接收消息---") + text);
        m_strBuffer += text;
        Dispatch(connection);
        if (connection == m_nConnection && PendingBytes() > kMaxPendingBytes)
            DropClient(QStringLiteral("more than %1 bytes of commands waiting").arg(kMaxPendingBytes));
    }
    m_bReceiving = false;
    // A flood is taken a slice at a time, so the window stays responsive.
    if (m_pClient && m_pClient->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HostResponseTcp::Response, Qt::QueuedConnection);
}

void HostResponseTcp::Dispatch(quint64 connection)
{
    int start = 0;
    for (;;) {
        // The text before m_nScanned holds no ";": a long unfinished command
        // is not searched again with every chunk.
        const int end = m_strBuffer.indexOf(QLatin1Char(';'), qMax(start, m_nScanned));
        if (end < 0)
            break;
        const QString segment = m_strBuffer.mid(start, end - start);
        start = end + 1;
        m_nAsking = connection;
        if (segment.contains(kTest))
            emit CMDTest(segment);
        if (segment.contains(kSetOffset))
            emit TQSetOffset(segment);
        if (segment.contains(kGetLayerParas))
            emit TQGetLayerParas(segment);
        if (segment.contains(kMarkStop))
            emit TQMarkStop(segment);
        m_nAsking = 0;
        // Another host took the place meanwhile: the buffer is already its own.
        if (connection != m_nConnection)
            return;
    }
    m_strBuffer.remove(0, start);
    m_nScanned = m_strBuffer.size();
}

qint64 HostResponseTcp::PendingBytes() const
{
    return qint64(m_strBuffer.size()) + m_nQueuedOffsetBytes;
}

void HostResponseTcp::OnCMDTest(QString msg)
{
    qCDebug(lcLinks, "%s", qUtf8Printable(Text("接收指令: ") + msg));
}

void HostResponseTcp::OnTQMarkStop(QString msg)
{
    if (!msg.contains(QStringLiteral("_TQMarkStop()")))
        return;
    const quint64 asking = m_nAsking ? m_nAsking : m_nConnection;
    // The stop's own reply comes before those of the runs it dropped.
    const QQueue<OffsetRequest> queued = TakeQueuedOffsets();
    ExternalResponse::Instance()->TQMarkStop();
    Reply(asking, Text("_TQMarkStop(0,终止运行成功);"));
    FailOffsets(queued);
}

void HostResponseTcp::DropQueuedOffsets()
{
    FailOffsets(TakeQueuedOffsets());
}

QQueue<HostResponseTcp::OffsetRequest> HostResponseTcp::TakeQueuedOffsets()
{
    QQueue<OffsetRequest> queued;
    std::swap(queued, m_offsets);
    m_nQueuedOffsetBytes = 0;
    return queued;
}

void HostResponseTcp::FailOffsets(const QQueue<OffsetRequest>& requests)
{
    // A run the host queued behind the one now stopped must not start after
    // the stop; it ends like a stopped run.
    for (const OffsetRequest& request : requests)
        Reply(request.connection, kSetOffset + Text("1,文档执行失败);"));
}

void HostResponseTcp::OnTQGetLayerParas(QString msg)
{
    const quint64 asking = m_nAsking ? m_nAsking : m_nConnection;
    QString body;
    QString payload;
    if (!Payload(msg, payload)) {
        body = Text("1,数据格式错误");
    } else {
        const QStringList parts = payload.split(QLatin1Char(','));
        int docIndex = 0;
        int layer = 0;
        LayerData data;
        if (parts.size() < 2)
            body = Text("1,有效数据长度错误");
        else if (!ReadInteger(parts[0], docIndex) || !ReadInteger(parts[1], layer)
                 || !LayerParamEx::IsLayerNumber(layer))
            body = Text("1,数据格式错误");
        else if (!ExternalResponse::Instance()->TQGetLayerParas(docIndex, layer, data))
            body = Text("1,文档号超出范围");
        else
            body = QStringLiteral("0,") + LayerFields(data);
    }
    Reply(asking, kGetLayerParas + body + QStringLiteral(");"));
}

void HostResponseTcp::OnTQSetOffset(QString msg)
{
    const quint64 asking = m_nAsking ? m_nAsking : m_nConnection;
    m_offsets.enqueue(OffsetRequest{msg, asking});
    m_nQueuedOffsetBytes += msg.size();
    StartNextOffset();
}

void HostResponseTcp::StartNextOffset()
{
    if (m_bOffsetRunning || m_offsets.isEmpty())
        return;
    const OffsetRequest request = m_offsets.dequeue();
    m_nQueuedOffsetBytes -= request.segment.size();
    m_bOffsetRunning = true;
    // The run is waited for on a pool worker, so the GUI thread stays free;
    // the reply comes back to it, which alone writes to the socket.
    StartOnPool([this, request] {
        m_offsetDone.Post({request.connection, OffsetReply(request.segment)});
    });
}

void HostResponseTcp::FinishOffset(quint64 connection, const QString& reply)
{
    Reply(connection, reply);
    m_bOffsetRunning = false;
    StartNextOffset();
}

void HostResponseTcp::OnMarkFinish(bool result, QString msg)
{
    QString body;
    if (result)
        body = Text("0,文档执行成功");
    else
        body = QStringLiteral("1,") + (msg.isEmpty() ? Text("文档执行失败") : msg);
    Reply(m_nConnection, kSetOffset + body + QStringLiteral(");"));
}

void HostResponseTcp::Reply(quint64 connection, const QString& text)
{
    Note(Text("Tcp发送消息---") + text);
    // Meant for a host that has gone or been replaced: nobody else gets it.
    if (connection == 0 || connection != m_nConnection)
        return;
    Write(text);
}

bool HostResponseTcp::WriteData(const QString& text)
{
    return Write(text);
}

bool HostResponseTcp::Write(const QString& text)
{
    if (!m_pClient)
        return true;
    const QByteArray bytes = QTextCodec::codecForName("GBK")->fromUnicode(text);
    if (m_pClient->write(bytes) <= 0)
        return false;
    const bool flushed = m_pClient->flush();
    if (m_pClient->bytesToWrite() > kMaxPendingBytes) {
        DropClient(QStringLiteral("more than %1 bytes of replies not taken").arg(kMaxPendingBytes));
        return false;
    }
    return flushed;
}

QString HostResponseTcp::StrMatch(const QString& text, const QString& begin, const QString& end)
{
    if (text.isEmpty() || begin.isEmpty() || end.isEmpty())
        return QString();
    const QRegularExpression pattern(QRegularExpression::escape(begin) + QStringLiteral("(.+?)")
                                     + QRegularExpression::escape(end));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}
