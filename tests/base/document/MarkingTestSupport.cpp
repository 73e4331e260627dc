/*
 * Backs the marking tests: StatusLines records status text under a mutex so lines shown from any
 * thread can be read back, and MarkingFixture resets the settings, output, splice and recorder
 * singletons, installs the status view and the recording card process-wide and opens the card.
 * TearDown waits for a lingering finish reset before uninstalling them. Run brackets a document's
 * StartMark between a marking and a stop status on the card and a layer download, and RunCalls
 * trims the recorded calls to those after that download.
 */
#include "MarkingTestSupport.h"

#include "BoxSpliceParam.h"
#include "CardLibRecorder.h"
#include "EndsignalResetThread.h"
#include "IOOutputSet.h"
#include "MarkCardInstance.h"
#include "SystemParam.h"

#include <QTest>
#include <thread>

// Returns a copy taken under the lock, so a caller never reads while another thread appends.
QVector<QString> StatusLines::Lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void StatusLines::ClearTextSub()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

void StatusLines::ShowTextsSub(QString text, DebugInfoType)
{
    QMutexLocker lock(&m_mutex);
    m_lines.append(text);
}

// Replaces the kept lines wholesale; the types are ignored, as in ShowTextsSub.
void StatusLines::SetTextsSub(QVector<QString> texts, QVector<DebugInfoType>)
{
    QMutexLocker lock(&m_mutex);
    m_lines = texts;
}

void MarkingFixture::SetUp()
{
    DocumentFixture::SetUp();
    LayerData::InitLayerData();
    layers = LayerParamEx();
    SystemParam* settings = SystemParam::Instance();
    settings->SetCanvas(100, 100, 0, 0);
    settings->EndPointType = 1;
    settings->FirstPointDelay = false;
    settings->SetBufLoop(false);
    settings->SetEnableLayLaser(false);
    // An output section with no entries, read back at once so the output set starts empty.
    ASSERT_TRUE(WriteFile("ini/IOUsed.ini", "[OUTPUT]\n"));
    IOOutputSet::Instance()->Read();
    BoxSpliceParam::m_EnableSplice = 0;
    CardLibRecorder::Reset();
    ShowDebugIno::SetInstance(&status);
    MarkCardInstance::SetMarkCardInstance(&card);
    ASSERT_TRUE(card.OpenCard());
    // Cleared so opening the card is not among the recorded calls.
    card.ClearCalls();
}

void MarkingFixture::TearDown()
{
    // A finish reset still sleeping would reach for the card after the test.
    EXPECT_TRUE(EndsignalResetThread::WaitLast(10000));
    card.CloseCard();
    MarkCardInstance::SetMarkCardInstance(nullptr);
    ShowDebugIno::SetInstance(nullptr);
    BoxSpliceParam::m_EnableSplice = 0;
    DocumentFixture::TearDown();
}

bool MarkingFixture::Run(MarkShapeContainer& doc, MarkType type, bool selectedOnly, bool loop)
{
    return Run(doc, layers, type, selectedOnly, loop);
}

bool MarkingFixture::Run(MarkShapeContainer& doc, LayerParamEx& table, MarkType type,
                         bool selectedOnly, bool loop)
{
    // The stop status is set whatever StartMark returns.
    card.SetMarkStaus(MarkStatus_Marking);
    card.SetMarkType(type);
    card.DownLayerPara(&table, LayerParamEx::LayerCount);
    const bool result = doc.StartMark(selectedOnly, loop, &table);
    card.SetMarkStaus(MarkStatus_Stop);
    return result;
}

QStringList MarkingFixture::RunCalls() const
{
    QStringList calls = card.Calls();
    const int caller = calls.indexOf(QStringLiteral("DownLayerParaSub(table,20)"));
    // When the download is not found, every recorded call is returned.
    return caller < 0 ? calls : calls.mid(caller + 1);
}

void MarkingFixture::StopFromAnotherThread()
{
    std::thread stopper([this] {
        card.SetMarkStaus(MarkStatus_Stop);
        card.StopMark();
    });
    // Joined before returning, so the stop has happened when the caller checks.
    stopper.join();
}

void MarkingFixture::SetGas(int bit, double delayMs)
{
    QString caption = QStringLiteral("gas");
    IOOutputSet::Instance()->SetProtectGas(bit, delayMs, caption);
}

bool MarkingFixture::InputsSeen(unsigned int word)
{
    card.SetInputWord(word);
    // Polls up to 5000 ms while processing events and gives false on timeout.
    return QTest::qWaitFor([&] { return card.GetInput() == word; }, 5000);
}

QString MarkingFixture::PolylineCall(int layer, const QVector<QPointF>& points)
{
    QStringList coordinates;
    for (const QPointF& p : points)
        coordinates << QString::number(p.x(), 'g', 10) + ' ' + QString::number(p.y(), 'g', 10);
    return QStringLiteral("AddListSub(%1,%2:%3)").arg(layer).arg(points.size()).arg(coordinates.join(';'));
}

QVector<QPointF> MarkingFixture::Segment(double x1, double y1, double x2, double y2)
{
    return {QPointF(x1, y1), QPointF(x2, y2)};
}
