#pragma once

#include "TQTextProxy.h"
#include "UpdateVarSetting.h"

#include <QTcpSocket>
#include <QWidget>

class CmdSetting;
class SocketTextVar;
class Ui_SockVarSet;

// The page of a socket part: the server's address and port, the framing,
// and a connection of the page's own to try a request on.
class SockVarSet : public QWidget, public UpdateVarSetting
{
    Q_OBJECT
public:
    static constexpr int kCloseMs = 30000;
    static constexpr int kConnectMs = 1000;
    static constexpr int kWriteMs = 30000;
    static constexpr int kReplyMs = 3000;

    explicit SockVarSet(QWidget* parent = nullptr);
    ~SockVarSet() override;

    // Takes a copy of a socket part; other kinds are ignored.
    void SetTextVar(const TQTextProxy& part);
    void ResetTextFromTQText();
    bool Update() override;
    const TQTextProxy& GetTextVar() const { return m_Part; }
    // The texts the page would store, as record lines.
    QStringList StoredTexts() const;

private slots:
    void on_pushButtonCreateClient_clicked();
    void on_pushButtonClear_clicked();
    void on_pushButton_clicked();

private:
    void SetUIText();
    SocketTextVar& Part();
    void Connect();

    QTcpSocket m_Socket;
    Ui_SockVarSet* ui;
    CmdSetting* m_pCmdSetting = nullptr;
    TQTextProxy m_Part;
    bool m_bConnected = false;
};
