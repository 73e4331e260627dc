// Loops and skips built from cursor and jump steps, run through the
// document's own marking loop: the order in which the objects mark.
#include "StepsTestSupport.h"

#include "MarkToolCursor.h"
#include "MarkToolOutput.h"

namespace {
// Declared ahead because Traced keeps a reference to the fixture and calls its Noted, so
// Traced::Mark can only be defined after CursorTest is complete, below the fixture.
class CursorTest;

// A step that notes the run-list index it marks at, then does its own work.
template <class Step>
class Traced : public Step
{
public:
    explicit Traced(CursorTest& test) : m_test(test) {}
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

private:
    CursorTest& m_test;
};

class CursorTest : public StepFixture
{
public:
    // Every traced step marking notes its index; at the stopAt-th one the
    // run is stopped from another thread, as an operator would.
    void Noted(int index)
    {
        log.append(index);
        // With the default stopAt of -1 the log size, which is at least 1 here, never matches, so
        // no stop is sent; with stopAt 10 the stop goes out during the tenth noted mark.
        if (log.size() == stopAt)
            StopFromAnotherThread();
    }

    void Cursor(int number, bool working = true)
    {
        auto* step = new Traced<MarkToolCursor>(*this);
        step->m_CursorIndex = number;
        // A step built with working false is left out of the run, so a jump to its number finds no
        // cursor and ends the pass.
        step->SetWork(working);
        doc.AddMarkTool(new MarkTool(step));
    }
    void Jump(int number)
    {
        auto* step = new Traced<MarkToolJumCursor>(*this);
        step->m_CursorIndex = number;
        doc.AddMarkTool(new MarkTool(step));
    }
    void Output()
    {
        auto* step = new Traced<MarkToolOutput>(*this);
        // A buffered output on bit 0, so each time it marks it leaves one AddBufOutputSub call
        // that the first test counts.
        step->m_BufOutput = true;
        step->m_OutputMask = 1;
        doc.AddMarkTool(new MarkTool(step));
    }

    QVector<int> log;
    int stopAt = -1;
};

template <class Step>
MarkToolResult Traced<Step>::Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                                  int index)
{
    // The index is noted before the wrapped step marks, so a jump's own position appears in the
    // log even though it sends the run elsewhere.
    m_test.Noted(index);
    return Step::Mark(card, layers, tools, index);
}
}

TEST_F(CursorTest, AJumpBehindItsCursorRepeatsUntilTheRunIsStopped)
{
    Cursor(1);
    Output();
    Jump(1);
    stopAt = 10;
    EXPECT_FALSE(Run(doc));
    // Cursor at 0, output at 1, jump at 2: each jump lands at 1, just behind the cursor. The tenth
    // note is the output at 1, and it still marks after the stop, hence five buffered outputs.
    EXPECT_EQ(log, QVector<int>({0, 1, 2, 1, 2, 1, 2, 1, 2, 1}));
    EXPECT_EQ(card.Calls().filter("AddBufOutputSub").size(), 5);
}

TEST_F(CursorTest, JumpsLandBehindTheFirstCursorOfTheirNumberOrEndThePass)
{
    struct Row {
        const char* what;
        std::function<void(CursorTest&)> build;
        int stopAt;
        QVector<int> order;
    };
    const Row rows[] = {
        {"forward over two objects", [](CursorTest& t) { t.Jump(5); t.Output(); t.Output(); t.Cursor(5); t.Output(); },
         -1, {0, 4}},
        {"no such cursor ends the pass", [](CursorTest& t) { t.Output(); t.Jump(7); t.Output(); }, -1, {0, 1}},
        {"the first of two equal cursors",
         [](CursorTest& t) { t.Output(); t.Cursor(2); t.Output(); t.Output(); t.Cursor(2); t.Output(); t.Jump(2); },
         12, {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6}},
        {"fresh steps loop on cursor 0", [](CursorTest& t) { t.Cursor(0); t.Jump(0); }, 5, {0, 1, 1, 1, 1}},
        {"a disabled cursor is not in the run", [](CursorTest& t) { t.Cursor(3, false); t.Output(); t.Jump(3); t.Output(); },
         -1, {0, 1}},
        {"a negative number ends the pass", [](CursorTest& t) { t.Output(); t.Jump(-1); t.Output(); }, -1, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row builds its own steps, so the steps of the previous row are released first.
        doc.ReleaseData();
        log.clear();
        stopAt = row.stopAt;
        row.build(*this);
        Run(doc);
        EXPECT_EQ(log, row.order);
    }
}

TEST_F(CursorTest, OnlyCursorStepsAnswerACursorNumber)
{
    MarkToolCursor cursor;
    cursor.SetParam(12);
    MarkToolJumCursor jump;
    jump.SetParam(12);
    MarkToolOutput output;
    EXPECT_EQ(cursor.GetCursorIndex(), 12);
    EXPECT_EQ(jump.GetCursorIndex(), -1);
    EXPECT_EQ(output.GetCursorIndex(), -1);
    // A jump's own mark answers with its number, 12, as the last figure of the outcome, though
    // GetCursorIndex above gives -1 for it.
    EXPECT_EQ(Outcome(Mark(jump)), "1,0,12");
    EXPECT_EQ(Outcome(Mark(cursor)), "0,0,0");
    EXPECT_TRUE(card.Calls().isEmpty());
}
