#pragma once

#include "KeptValue.h"
#include "MsgPacket.h"

#include <QWidget>

class Ui_CmdSetting;

// The framing of a socket part's exchange: encoding, header, command,
// separator, end text, length check and default text. Retries and the
// reply time-out have no control and keep the values given.
class CmdSetting : public QWidget
{
    Q_OBJECT
public:
    explicit CmdSetting(QWidget* parent = nullptr);
    ~CmdSetting() override;

    bool SetMstCmd(const MsgPacket& packet);
    // The packet as the controls show it.
    MsgPacket Value() const;
    // The texts as typed, before Value() makes each one line.
    QStringList Texts() const;
    void SetUI();

private slots:
    void on_checkBoxEnableHeader_stateChanged(int state);
    void on_checkBoxEnableSplit_stateChanged(int state);
    void on_checkBoxEnableEnd_stateChanged(int state);
    void on_checkBoxCheckLen_stateChanged(int state);

private:
    void SetUIText();

    Ui_CmdSetting* ui;
    MsgPacket m_Packet;
    bool m_bReady = false;
    KeptIntValue m_Length;
    // An encoding the list has no entry for stays until one is picked.
    KeptIndex m_Encoding;
};
