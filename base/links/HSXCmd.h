#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One command of the HSX host protocol, the unit of every message on the TCP
// command connection and in the UDP status datagrams. Its line is seven fields
// separated by ";": the magic word, type, name, tag, index, the parameters
// joined by ",", and an empty last field, then a line feed. Nothing is
// escaped: names and parameters must not hold ";", "," or line breaks.
class HSXCmd
{
public:
    // 0 a command on the TCP connection, 1 a request in a UDP datagram.
    int type = 0;
    QString name;
    // Chosen by the sender and carried back unchanged.
    int tag = 0;
    // The sender's sequence number, carried back unchanged.
    int index = 0;
    QStringList params;

    // The line of the record, final line feed included.
    QString ToString() const;
    // Quick recognition: exactly seven fields (so the final ";" is there) and
    // the magic word first.
    static bool IsHSXCmd(const QString& text);
    // Parses a line of six or seven fields. On false the record may be partly
    // overwritten and must be discarded.
    static bool FromString(const QString& text, HSXCmd& cmd);

    // Registers the record for queued signals under the name "HSXCmd"; any
    // number of calls.
    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(HSXCmd)
