// Marking a text tool on the recording card: what is queued, when the text
// steps, the document saved after a step, and the update thread.
#include "ConstTextVar.h"
#include "FullDisk.h"
#include "QRulerView.h"
#include "TextTestSupport.h"
#include "WorkerThreads.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A part whose text is "N" and the number of steps it has taken.
class CountingPart : public TQTextVar
{
public:
    explicit CountingPart(int count = 0) : m_nCount(count) {}
    QString GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer*, bool& ok) override
    {
        ++m_nCount;
        ok = true;
        return GetCurText(nullptr);
    }
    QString GetName() const override { return QStringLiteral("Count"); }
    QString GetCurText(MarkShapeContainer*) const override { return "N" + QString::number(m_nCount); }
    TQTextVar* Clone() const override { return new CountingPart(m_nCount); }
    TextVarType VarType() override { return TextVarType_Const; }
    TextVarType VarType() const override { return TextVarType_Const; }
    void SaveSubClass(QTextStream& stream) const override { stream << m_nCount << '\n'; }
    void ReadSubClass(QTextStream&) override {}
    QString GetTextVarClassName() const override { return QStringLiteral("CountingPart"); }

private:
    int m_nCount;
};

class MarkTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        view = std::make_unique<QRulerView>();
        view->SetFileName("doc");
        card.onPolyline = [this](const QVector<QPointF>& line, int) {
            std::lock_guard<std::mutex> lock(queuedMutex);
            queued.append(line);
        };
        card.InitList(1);
    }
    void TearDown() override
    {
        view.reset();
        TextFixture::TearDown();
    }

    MarkShapeContainer& Doc() { return *view->GetMarkTools(); }

    // A counting text tool of the document, at (10, 5); listed unless the
    // test plays a tool already taken out of the list.
    Letterine* AddCounting(int mode, bool listed = true)
    {
        auto* tool = new Letterine(10, 5);
        tool->m_TTFFontName = kSansKey;
        tool->m_UpdateMode = mode;
        tool->m_Text.SetVarText(true);
        tool->m_Text.AddTextVar(TQTextProxy(new CountingPart));
        tool->setMarkShapeContainer(&Doc());
        tool->UpdateText(true);
        if (listed)
            Doc().AddMarkTool(new MarkTool(tool));
        return tool;
    }

    // The list is the run's own copy, as the marking loop keeps one, so a
    // marking thread never reads the document's list while a step saves it.
    MarkToolResult Mark(Letterine* tool, const QVector<MarkTool*>& tools = {})
    {
        return tool->Mark(&card, &layers, tools, 0);
    }

    // The edges a static text at (10, 5) has.
    PolylineSet EdgesOf(const QString& text)
    {
        return TtfText(text, 10, 5)->GetEdges();
    }

    PolylineSet TakeQueued()
    {
        std::lock_guard<std::mutex> lock(queuedMutex);
        PolylineSet lines = queued;
        queued.clear();
        return lines;
    }

    QString SavedDocument() const { return QString::fromUtf8(ReadFile("MarkFile/doc.mkf")); }

    std::unique_ptr<QRulerView> view;
    std::mutex queuedMutex;
    PolylineSet queued;
};

TEST_F(MarkTest, WhatIsQueuedAndWhatSteps)
{
    struct Case {
        const char* what;
        int mode;
        std::function<void(Letterine&)> prepare;
        int status;
        QString message;
        QString marked;      // empty: nothing queued
        QString afterwards;  // the run text after the marking
        bool saved;
    };
    const Case cases[] = {
        {"work flag off", 0, [](Letterine& t) { t.SetWork(false); }, 0, "", "", "N0", false},
        {"mode 0 steps before marking", 0, nullptr, 0, "", "N1", "N1", true},
        {"mode 1 marks the text it has, then steps", 1, nullptr, 0, "", "N0", "N1", true},
        {"mark-enable off still steps in mode 1", 1, [](Letterine& t) { t.SetMarkEnable(false); }, 0, "", "", "N1", true},
        {"mark-enable off still steps in mode 2", 2, [](Letterine& t) { t.SetMarkEnable(false); }, 0, "", "", "N1", true},
        {"a face that is not installed", 1,
         [](Letterine& t) {
             t.Edit([](Letterine& e) { e.m_TTFFontName = "No Such Font"; });
             t.UpdateText(true);
         },
         1, "Letterine No MarkData", "", "N0", false},
        {"an empty text", 0,
         [](Letterine& t) {
             t.Edit([](Letterine& e) {
                 e.m_Text.SetVarText(false);
                 e.m_Text.SetStaticText("");
             });
             t.UpdateText(true);
         },
         1, "Letterine No MarkData", "", "", false},
    };
    for (const Case& c : cases) {
        Doc().ReleaseData();
        ASSERT_TRUE(WriteFile("MarkFile/doc.mkf", ""));
        Letterine* tool = AddCounting(c.mode);
        if (c.prepare)
            c.prepare(*tool);
        TakeQueued();
        const MarkToolResult result = Mark(tool);
        tool->WaitForUpdate();
        EXPECT_EQ(result.m_nStatus, c.status) << c.what;
        EXPECT_EQ(result.m_strMessage, c.message) << c.what;
        if (c.status == 1) {
            EXPECT_EQ(result.m_nAction, int(MarkToolResult::EndRun)) << c.what;
        }
        EXPECT_EQ(TakeQueued(), c.marked.isEmpty() ? PolylineSet() : EdgesOf(c.marked)) << c.what;
        EXPECT_EQ(tool->GetRunText(), c.afterwards) << c.what;
        EXPECT_EQ(SavedDocument().contains("Sat Dec 14 04:31:00 2024"), c.saved) << c.what;
    }
}

TEST_F(MarkTest, TheSecondMarkingOfModeOneMarksTheSteppedText)
{
    Letterine* tool = AddCounting(1);
    Mark(tool);
    TakeQueued();
    Mark(tool);
    EXPECT_EQ(TakeQueued(), EdgesOf("N1"));
    EXPECT_EQ(tool->GetRunText(), "N2");
    EXPECT_TRUE(SavedDocument().contains("\nCountingPart\n2\n"));
}

TEST_F(MarkTest, ModeTwoStepsOnTheUpdateThreadAndTheNextMarkingWaitsForIt)
{
    Letterine* tool = AddCounting(2);
    QMutex* paint = view->GetPaintLock();
    paint->lock();
    Mark(tool);
    EXPECT_EQ(TakeQueued(), EdgesOf("N0"));
    // The step now waits for the paint lock in the document save.
    std::atomic<bool> marked{false};
    MarkToolResult second;
    std::thread marking([&] {
        second = Mark(tool);
        marked = true;
    });
    // A marking that did not wait would return while the lock is held.
    QTest::qWait(50);
    EXPECT_FALSE(marked.load()) << "the marking waits for the step before it";
    paint->unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return marked.load(); }, 10000));
    marking.join();
    EXPECT_EQ(second.m_nStatus, 0);
    EXPECT_EQ(TakeQueued(), EdgesOf("N1"));
    tool->WaitForUpdate();
    EXPECT_EQ(tool->GetRunText(), "N2");
    EXPECT_TRUE(SavedDocument().contains("\nCountingPart\n2\n"));
}

TEST_F(MarkTest, DeletingAToolWhoseStepIsHeldUpWaitsForTheStep)
{
    // As the canvas removes an object: out of the list under the paint lock
    // (here never in it), deleted by a thread that does not hold the lock.
    Letterine* tool = AddCounting(2, false);
    QMutex* paint = view->GetPaintLock();
    paint->lock();
    Mark(tool);
    std::atomic<bool> deleted{false};
    std::thread deleting([&] {
        delete tool;
        deleted = true;
    });
    // A destructor that did not wait would return while the lock is held.
    QTest::qWait(50);
    EXPECT_FALSE(deleted.load());
    paint->unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted.load(); }, 10000));
    deleting.join();
    EXPECT_TRUE(SavedDocument().contains("MarkShapeBeg")) << "the step finished its save";
}

TEST_F(MarkTest, AFailingStepInModeZeroEndsTheRunBeforeAnythingIsMarked)
{
    class Failing : public CountingPart
    {
    public:
        QString GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer*, bool& ok) override
        {
            ok = false;
            return QString();
        }
        TQTextVar* Clone() const override { return new Failing; }
    };
    Letterine* tool = AddCounting(0);
    tool->Edit([](Letterine& t) { t.m_Text.AddTextVar(TQTextProxy(new Failing)); });
    TakeQueued();
    const MarkToolResult result = Mark(tool);
    EXPECT_EQ(result.m_nStatus, 1);
    EXPECT_EQ(result.m_strMessage, "GetNextText Failed");
    EXPECT_TRUE(TakeQueued().isEmpty());
    // The parts that did step keep their step.
    tool->Inspect([](const Letterine& t) { EXPECT_EQ(t.m_Text.GetCurrent(nullptr), "N1N0"); });
}

TEST_F(MarkTest, AnEditDuringAStepWinsOverTheStep)
{
    // A part that holds the step until the test lets it go.
    struct Gate {
        std::atomic<bool> entered{false};
        std::atomic<bool> open{false};
    };
    class GatedPart : public CountingPart
    {
    public:
        explicit GatedPart(Gate* gate) : m_pGate(gate) {}
        QString GetNext(const QDateTime& a, const QDateTime& b, MarkShapeContainer* d, bool& ok) override
        {
            m_pGate->entered = true;
            while (!m_pGate->open.load())
                std::this_thread::yield();
            return CountingPart::GetNext(a, b, d, ok);
        }
        TQTextVar* Clone() const override { return new GatedPart(m_pGate); }

    private:
        Gate* m_pGate;
    };
    Gate gate;
    Letterine* tool = AddCounting(2);
    tool->Edit([&gate](Letterine& t) { t.m_Text[0] = TQTextProxy(new GatedPart(&gate)); });
    tool->UpdateText(true);
    ASSERT_TRUE(WriteFile("MarkFile/doc.mkf", ""));
    Mark(tool);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.entered.load(); }, 10000));
    tool->Edit([](Letterine& t) {
        t.m_Text.SetVarText(false);
        t.m_Text.SetStaticText("edited");
    });
    tool->UpdateText(true);
    gate.open = true;
    tool->WaitForUpdate();
    EXPECT_EQ(tool->GetRunText(), "edited");
    EXPECT_TRUE(SavedDocument().isEmpty()) << "a dropped step saves nothing";
    TakeQueued();
    Mark(tool);
    EXPECT_EQ(TakeQueued(), EdgesOf("edited"));
}

} // namespace

// A step whose document cannot be saved (the disk is full) leaves the file
// with the number marked before, so a product marked on the new one would
// get, after a restart, a number already marked. The run ends with the
// failure (its message, a line in the error log, the note the run box
// takes), no product is marked on a number the file lacks, and once the
// disk has room the document is saved before the next marking, which marks
// the number the file now holds unless it was marked: no number is marked
// twice, none is left out.
TEST_F(MarkTest, AStepThatCannotBeSavedEndsTheRunAndNoProductIsMarkedOnIt)
{
    struct Case {
        const char* what;
        int mode;
        // The markings while the disk is full: what each queued.
        QStringList whileFull;
        // The marking once there is room, and the count the file then holds.
        QString after;
        QString saved;
        // The marking after that.
        QString next;
        // The run takes the failure's note while the disk is full; a note
        // nobody took is dropped by the save that is made once there is room.
        bool taken;
    };
    const Case cases[] = {
        {"mode 0: the step comes first", 0, {""}, "N1", "1", "N2", true},
        {"mode 1: the step follows the marking", 1, {"N0"}, "N1", "2", "N2", false},
        {"mode 2: the step follows on its thread", 2, {"N0", ""}, "N1", "2", "N2", true},
    };
    const QString message = QString::fromUtf8("保存失败:doc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc().ReleaseData();
        Letterine* tool = AddCounting(c.mode);
        ASSERT_TRUE(view->SaveDoc());
        const QString before = SavedDocument();
        const int errors = ErrorLogLines().size();
        TakeQueued();
        bool onlyFolder = false;
        {
            const FullDisk disk(dir.filePath("MarkFile"));
            onlyFolder = disk.OnlyFolder();
            for (int n = 0; n < c.whileFull.size(); ++n) {
                const MarkToolResult result = Mark(tool);
                tool->WaitForUpdate();
                const bool last = n == c.whileFull.size() - 1;
                EXPECT_EQ(result.m_nStatus, last ? 1 : 0) << n;
                EXPECT_EQ(result.m_strMessage, last ? message : QString()) << n;
                if (last) {
                    EXPECT_EQ(result.m_nAction, int(MarkToolResult::EndRun));
                }
                const QString marked = c.whileFull[n];
                EXPECT_EQ(TakeQueued(), marked.isEmpty() ? PolylineSet() : EdgesOf(marked)) << n;
            }
        }
        EXPECT_EQ(SavedDocument(), before) << "the file keeps the number marked before";
        if (c.taken) {
            EXPECT_EQ(Doc().TakeSaveFailure(), "doc");
        }
        if (onlyFolder) {
            const QStringList noted = ErrorLogLines().mid(errors);
            EXPECT_FALSE(noted.filter("doc.mkf cannot be written").isEmpty()) << noted.join('\n').toStdString();
        }

        const MarkToolResult result = Mark(tool);
        tool->WaitForUpdate();
        EXPECT_EQ(result.m_nStatus, 0);
        EXPECT_EQ(TakeQueued(), EdgesOf(c.after));
        EXPECT_TRUE(SavedDocument().contains("\nCountingPart\n" + c.saved + "\n")) << SavedDocument().toStdString();
        EXPECT_EQ(Doc().TakeSaveFailure(), "");

        EXPECT_EQ(Mark(tool).m_nStatus, 0);
        tool->WaitForUpdate();
        EXPECT_EQ(TakeQueued(), EdgesOf(c.next));
    }
}

// In mode 2 the step saves the document on the update thread after the
// marking has returned. A save slower to fail than the marking (a nearly
// full disk slow to refuse the write) is still the failure of the run that
// marked: the run's note waits for the step, not only what the marking saw.
TEST_F(MarkTest, AStepSaveSlowerToFailThanTheMarkingIsThatRunsFailure)
{
    Letterine* tool = AddCounting(2);
    ASSERT_TRUE(view->SaveDoc());
    QMutex* paint = view->GetPaintLock();
    std::atomic<bool> taken{false};
    QString note;
    std::thread run;
    {
        const FullDisk disk(dir.filePath("MarkFile"));
        // The save waits for the paint lock.
        paint->lock();
        EXPECT_EQ(Mark(tool).m_nStatus, 0);
        run = std::thread([&] {
            note = Doc().TakeSaveFailure();
            taken = true;
        });
        // The step cannot save while the lock is held: the note waits.
        EXPECT_FALSE(QTest::qWaitFor([&] { return taken.load(); }, 300)) << "the note did not wait for the step";
        paint->unlock();
        tool->WaitForUpdate();
        EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load(); }, 10000));
    }
    run.join();
    EXPECT_EQ(note, "doc");
}
