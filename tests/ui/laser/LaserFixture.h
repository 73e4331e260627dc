#pragma once

// Laser tests on a marking card in memory: a fresh program directory, the
// laser settings objects created anew from it, an open FakeMarkCard as the
// current card, boxes answered by the test and waits of the power sequences
// recorded instead of slept.

#include "FakeMarkCard.h"
#include "LaserSettings.h"
#include "LaserAlarmPara.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "ModalAnswers.h"
#include "ProgramDirFixture.h"
#include "RunLaserStart.h"
#include "SystemParam.h"
#include "TestSystemActions.h"
#include "XProfIniFile.h"

#include <QStringList>
#include <functional>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class LaserFixture : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ForgetLaserSettings();
        SystemParam::Init();
        // The laser type lives on in its store between tests: each starts
        // from what the fresh folder holds, not from the last test's choice.
        MarkingMParam_TQ::Instance()->InitParaData();
        MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
        card.OpenCard();
        MarkCardInstance::SetMarkCardInstance(&card);
        RunLaserStart::SetSleeper([this](int ms) {
            TakeOutputs();
            m_timeline << QStringLiteral("wait%1").arg(ms);
            if (onSleep)
                onSleep(ms);
        });
    }

    void TearDown() override
    {
        RunLaserStart::SetSleeper({});
        MarkCardInstance::SetMarkCardInstance(nullptr);
        card.CloseCard();
        ForgetLaserSettings();
        ProgramDirFixture::TearDown();
    }

    // Sets the card's input word and waits until the card's input cache has it.
    void SetInputs(unsigned int word)
    {
        card.SetInputWord(word);
        const int reads = card.InputReads();
        for (int i = 0; i < 500 && card.InputReads() < reads + 2; ++i)
            QThread::msleep(2);
        ASSERT_EQ(card.GetInput(), word);
    }

    // Output switches and waits in the order they happened: "23=1", "wait1000".
    QStringList Timeline()
    {
        TakeOutputs();
        return m_timeline;
    }
    void ClearTimeline()
    {
        TakeOutputs();
        m_timeline.clear();
    }

    RunLaserStart* Laser() { return RunLaserStart::Instance(); }

    TestSystemActions system;
    ModalAnswers answers;
    FakeMarkCard card;
    // Runs at every wait of a sequence, after it is recorded.
    std::function<void(int)> onSleep;

private:
    void TakeOutputs()
    {
        const QStringList calls = card.Calls();
        for (int i = m_callsSeen; i < calls.size(); ++i) {
            static const QString prefix = QStringLiteral("SetOutputSubBit(");
            if (calls[i].startsWith(prefix))
                m_timeline << calls[i].mid(prefix.size()).chopped(1).replace(QLatin1Char(','), QLatin1Char('='));
        }
        m_callsSeen = calls.size();
    }

    QStringList m_timeline;
    int m_callsSeen = 0;
};
