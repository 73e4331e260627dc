#pragma once

// Shared set-up of the card adapter's tests on the card-export stand-in: a
// program directory of its own, the settings a run reads, a fibre laser with
// automatic type detection, a message-box answerer, and a marking card whose
// protected operations the tests may call.

#include "CardExports.h"
#include "CardLibRecorder.h"
#include "GlassParam.h"
#include "MarkingMParam_TQ.h"
#include "ModalAnswers.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"
#include "TQMarkCard.h"

#include <QDate>
#include <QLoggingCategory>
#include <QStringList>
#include <memory>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class ExposedMarkCard : public TQMarkCard
{
public:
    using TQMarkCard::DownLayerParaSub;
    using TQMarkCard::GetInputSub;
    using TQMarkCard::GetOutputSub;
    using TQMarkCard::GetWaitInfoSub;
    using TQMarkCard::SetOutputSubBit;
    using TQMarkCard::SystemIsAlarmSub;
};

class AdapterFixture : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // The layer conversion writes a debug line per layer; keep test output readable.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        CardExports::Reset();
        CardLibRecorder::Reset();
        Settings("EndPointType=1\n", "MarkData=1\nErrorLog=1\nOpenCard=1\nDebug=0\n");
        MarkingMParam_TQ* laser = MarkingMParam_TQ::Instance();
        laser->SetMarkCardType(MarkCard_FIBER);
        laser->SetAutoSetCardType(true);
        laser->SetIPG100WType(FilberLaserType(0));
        GlassParam::Instance()->SetQPulseWidthType(0);
        LayerData::InitLayerData();
        card = std::make_unique<ExposedMarkCard>();
    }

    void TearDown() override
    {
        card->CloseCard();
        card.reset();
        ProgramDirFixture::TearDown();
    }

    void Settings(const QByteArray& system, const QByteArray& log)
    {
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[System]\n" + system + "[LOG]\n" + log));
        SystemParam::Init();
    }

    // Opens the card on the stand-in and forgets the calls of the open.
    bool Open()
    {
        const bool opened = card->OpenCard();
        CardExports::ClearCalls();
        return opened;
    }

    // The recorded calls without the input/output cache thread's reads.
    static QStringList CardCalls()
    {
        QStringList calls = CardExports::Calls();
        calls.removeAll(QStringLiteral("TQ_Input()"));
        calls.removeAll(QStringLiteral("TQ_GetOutput()"));
        return calls;
    }

    QStringList DailyLog() const
    {
        const QString name = QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        return Lines(QString::fromUtf8("日志文件/") + name);
    }
    QStringList ErrorLog() const { return Lines(QString::fromUtf8("日志文件/SoftError.log")); }

    ModalAnswers answers;
    std::unique_ptr<ExposedMarkCard> card;

private:
    QStringList Lines(const QString& relative) const
    {
        return QString::fromUtf8(ReadFile(relative)).split('\n', Qt::SkipEmptyParts);
    }
};
