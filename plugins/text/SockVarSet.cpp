/*
 * Edits one socket text part and lets the operator test it. The page works on its own copy of the
 * part in m_Part: ResetTextFromTQText copies the host, port and packet into the controls, and
 * Update writes them back. The test buttons open a blocking connection on the page's own socket,
 * whose connected and disconnected signals keep m_bConnected current. The outcome, and any request
 * and reply, appear in the list widget.
 */
#include "SockVarSet.h"

#include "CmdSetting.h"
#include "KeptValue.h"
#include "LanguageManager.h"
#include "ReservedText.h"
#include "SocketTextVar.h"
#include "ui_SockVarSet.h"

#include <QLayout>

SockVarSet::SockVarSet(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_SockVarSet),
      m_Part(new SocketTextVar)
{
    ui->setupUi(this);
    setFont(QFont(QString::fromUtf8("文泉驿等宽微米黑"), 12));
    // The packet framing is edited in a CmdSetting placed inside the widgetMSG layout.
    m_pCmdSetting = new CmdSetting(ui->widgetMSG);
    ui->widgetMSG->layout()->addWidget(m_pCmdSetting);
    connect(&m_Socket, &QTcpSocket::connected, this, [this] { m_bConnected = true; });
    connect(&m_Socket, &QTcpSocket::disconnected, this, [this] { m_bConnected = false; });
    SetUIText();
    // The controls start from the default socket part that m_Part was built with.
    ResetTextFromTQText();
}

SockVarSet::~SockVarSet()
{
    // abort drops any connection at once, without waiting for pending writes, before the ui is
    // freed.
    m_Socket.abort();
    delete ui;
}

SocketTextVar& SockVarSet::Part()
{
    // The cast relies on m_Part holding a socket part: the constructor makes one, and SetTextVar
    // accepts only a part whose VarType is socket.
    return static_cast<SocketTextVar&>(*m_Part.operator->());
}

void SockVarSet::SetUIText()
{
    ui->labelIP->setText(LanguageManager::GetLanText("IP"));
    ui->labelPort->setText(LanguageManager::GetLanText("Port"));
    ui->pushButtonCreateClient->setText(LanguageManager::GetLanText("CreateClient"));
    ui->pushButtonClear->setText(LanguageManager::GetLanText("Clear"));
    ui->pushButton->setText(LanguageManager::GetLanText("Test"));
}

void SockVarSet::SetTextVar(const TQTextProxy& part)
{
    if (part.IsEmpty() || part->VarType() != TextVarType_Socket)
        return;
    // Copy assignment clones the part, so edits on the page do not touch the caller's part.
    m_Part = part;
    ResetTextFromTQText();
}

void SockVarSet::ResetTextFromTQText()
{
    const SocketTextVar& part = Part();
    ui->lineEditIP->setText(part.m_strHost);
    KeptIntValue().Show(ui->spinBoxPort, part.m_nPort);
    m_pCmdSetting->SetMstCmd(part.m_Packet);
}

bool SockVarSet::Update()
{
    SocketTextVar& part = Part();
    // OneRecordLine keeps the host on one record line.
    part.m_strHost = OneRecordLine(ui->lineEditIP->text());
    part.m_nPort = ui->spinBoxPort->value();
    part.m_Packet = m_pCmdSetting->Value();
    // Every value is accepted, so the result is always true.
    return true;
}

QStringList SockVarSet::StoredTexts() const
{
    return QStringList{ui->lineEditIP->text()} + m_pCmdSetting->Texts();
}

void SockVarSet::Connect()
{
    // Any earlier connection is closed, waiting up to kCloseMs, so connectToHost starts from an
    // unconnected socket.
    m_Socket.close();
    if (m_Socket.state() != QAbstractSocket::UnconnectedState)
        m_Socket.waitForDisconnected(kCloseMs);
    m_Socket.connectToHost(ui->lineEditIP->text(), quint16(ui->spinBoxPort->value()));
    ui->listWidget->clear();
    // This blocks the page for up to kConnectMs.
    const bool connected = m_Socket.waitForConnected(kConnectMs);
    ui->listWidget->addItem(QString::fromLatin1(connected ? "ConnectOK" : "ConnectFailed"));
}

void SockVarSet::on_pushButtonCreateClient_clicked()
{
    Connect();
}

void SockVarSet::on_pushButtonClear_clicked()
{
    ui->listWidget->clear();
}

void SockVarSet::on_pushButton_clicked()
{
    Connect();
    // The list is cleared after Connect, so its result line is dropped; success is judged by
    // m_bConnected instead.
    ui->listWidget->clear();
    const MsgPacket packet = m_pCmdSetting->Value();
    if (!m_bConnected) {
        ui->listWidget->addItem(QStringLiteral("ConnectedFailed"));
        return;
    }
    m_Socket.write(packet.RequestBytes());
    // This waits up to kWriteMs.
    m_Socket.waitForBytesWritten(kWriteMs);
    ui->listWidget->addItem(QStringLiteral("--> ") + packet.RequestText().trimmed());
    // The reply as it comes, not judged by the framing.
    if (m_Socket.bytesAvailable() == 0 && !m_Socket.waitForReadyRead(kReplyMs))
        return;
    // readAll takes only what has arrived by then, which may be just part of the reply.
    ui->listWidget->addItem(QStringLiteral("<-- ") + packet.Decode(m_Socket.readAll()));
}
