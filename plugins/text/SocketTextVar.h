#pragma once

#include "MsgPacket.h"
#include "TQTextVar.h"

// A text fetched from a text server at every step: connect, one framed
// request, one framed reply, disconnect. Blocks the stepping thread for the
// exchange; until a fetch succeeds (and after one fails) it shows the
// packet's default text.
class SocketTextVar : public TQTextVar
{
public:
    static constexpr int kConnectMs = 2000;
    static constexpr int kWriteMs = 30000;
    static constexpr int kCloseMs = 30000;

    SocketTextVar() = default;
    SocketTextVar(const SocketTextVar& other);
    SocketTextVar& operator=(const SocketTextVar&) = delete;

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override { return QStringLiteral("SocketText"); }
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override { return new SocketTextVar(*this); }
    TQTextVar* CloneRunState() const override;
    TextVarType VarType() override { return TextVarType_Socket; }
    TextVarType VarType() const override { return TextVarType_Socket; }
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("SocketTextVar"); }
    bool SetVarText(const QString& first, const QString& second) override;

    int m_nReserved = 0;
    QString m_strHost = QStringLiteral("127.0.0.1");
    QString m_strCurText;
    int m_nPort = 5000;
    MsgPacket m_Packet;
    // The last step fetched a text; a copy starts without.
    bool m_bHasText = false;
};
