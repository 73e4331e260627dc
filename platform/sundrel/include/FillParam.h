#pragma once

#include <QString>
#include <QTextStream>

// One fill pass of a marking object, copied by value. Shared by the base
// library (which stores three per object in its records) and the fill
// generator, so it lives header-only here.
struct FillParam
{
    bool m_bEnable = false;       // the pass is generated and marked
    double m_dbDistance = 0.1;    // distance between fill lines, mm
    double m_dbAngle = 0.0;       // direction of the fill lines, degrees
    int m_nLayer = 0;             // layer (pen) the pass is marked with
    double m_dbOffset = 0.0;      // indent of the fill from the outline, mm
    int m_nEdgeCnt = 0;           // number of rings around the outline
    int m_nFillType = 0;          // 0 one-way, 1 back and forth, 2 whole bow,
                                  // 3 segmented bow, 4 concentric

    // Reads the seven record lines in the order the tool record writes them;
    // a missing line or one that is not a number gives 0.
    void Read(QTextStream& stream)
    {
        m_bEnable = stream.readLine().toInt() != 0;
        m_dbDistance = stream.readLine().toDouble();
        m_dbAngle = stream.readLine().toDouble();
        m_nLayer = stream.readLine().toInt();
        m_dbOffset = stream.readLine().toDouble();
        m_nEdgeCnt = stream.readLine().toInt();
        m_nFillType = stream.readLine().toInt();
    }
};
