#pragma once

#include "MarkCardTypes.h"

// The laser type of the machine, kept in group "LASER" of the card library's
// settings file "ini/REDuroRiza.cfg". Created on first use, which reads the
// file; setters change memory only.
class MarkingMParam_TQ
{
public:
    static MarkingMParam_TQ* Instance();

    MarkCardType GetMarkCardType() const { return m_MarkCardType; }
    void SetMarkCardType(MarkCardType type) { m_MarkCardType = type; }
    FilberLaserType GetIPG100WType() const { return m_IPG100WType; }
    void SetIPG100WType(FilberLaserType type) { m_IPG100WType = type; }
    YLRLaserType GetYLRLaserType() const { return m_YLRLaserType; }
    void SetYLRLaserType(YLRLaserType type) { m_YLRLaserType = type; }
    bool IsAutoSetCardType() const { return m_AutoSetCardType != 0; }
    void SetAutoSetCardType(bool on) { m_AutoSetCardType = on ? 1 : 0; }

    void InitParaData();
    // False when the file could not be written.
    bool SaveParaData();

    static MarkingMParam_TQ* m_pInstance;

private:
    MarkingMParam_TQ();

    MarkCardType m_MarkCardType = MarkCard_FIBER;
    // The card library's code of the type, as read or last saved.
    int m_nLaserCode = 2;
    FilberLaserType m_IPG100WType = FilberLaserType(0);
    YLRLaserType m_YLRLaserType = YLRLaserType(0);
    int m_AutoSetCardType = 1;
};
