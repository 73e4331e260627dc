#pragma once

#include "DocumentTestSupport.h"
#include "FakeMarkCard.h"
#include "LayerParamEx.h"
#include "ShowDebugIno.h"

#include <QMutex>
#include <QStringList>

// The status view as the main window would show it: keeps the last lines
// shown, from whichever thread showed them.
class StatusLines : public ShowDebugIno
{
public:
    QVector<QString> Lines() const;

protected:
    void ClearTextSub() override;
    void ShowTextsSub(QString text, DebugInfoType type) override;
    void SetTextsSub(QVector<QString> texts, QVector<DebugInfoType> types) override;

private:
    mutable QMutex m_mutex;
    QVector<QString> m_lines;
};

// A program directory with settings, an open recording card installed as the
// process's marking card, a 100 x 100 canvas around the origin, no gas, no
// finish signal, no splice, and a layer table of one pass per layer.
class MarkingFixture : public DocumentFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Plays the run box: mark status 0, the mark type and the layers go to
    // the card, then the document runs; the status is 2 again afterwards.
    bool Run(MarkShapeContainer& doc, MarkType type = MarkType_Work, bool selectedOnly = false,
             bool loop = false);
    bool Run(MarkShapeContainer& doc, LayerParamEx& table, MarkType type, bool selectedOnly,
             bool loop);
    // The card calls the run made, without the caller's own.
    QStringList RunCalls() const;
    // A stop request as another thread makes it, made from a new thread.
    void StopFromAnotherThread();
    // The protective gas on an output bit, its delay in ms.
    void SetGas(int bit, double delayMs);
    // Waits until the card's input cache holds the word.
    bool InputsSeen(unsigned int word);

    // What the recording card writes for a queued polyline.
    static QString PolylineCall(int layer, const QVector<QPointF>& points);
    static QVector<QPointF> Segment(double x1, double y1, double x2, double y2);

    FakeMarkCard card;
    LayerParamEx layers;
    StatusLines status;
};
