// The canvas's keys, the arrow-key queue and its nudges (from the GUI thread
// and from a key thread), the undo history and what its copies keep, the
// clipboard, loading, saving beside a busy GUI thread, and destruction.
#include "CanvasTestSupport.h"
#include "FakeMarkCard.h"
#include "MarkCardInstance.h"
#include "MarkToolPoint.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Fixture helpers read a point's position, add points the way an operator does, press a key and
// then drain the key queue once, and list each tool's work flag, so the tests below can compare
// document state before and after an action.
class CanvasKeysUndoTest : public CanvasFixture
{
protected:
    QPointF PointAt(int index) const
    {
        // Assumes the tool at that index is a MarkToolPoint; dynamic_cast gives null for any other
        // tool, so use this only on documents built of points.
        return dynamic_cast<MarkToolPoint*>((*Doc())[index]->GetTool())->GetPos();
    }
    // A selected point through the canvas, as an operator adds one.
    void AddPoint(double x, double y) { view->AddMarkPoint(QPointF(x, y)); }
    // The key alone only queues the press; the selection moves when OnKeyUpDonwEvent drains the
    // queue, so a nudge needs both steps.
    void Nudge(int key)
    {
        Key(key);
        view->OnKeyUpDonwEvent(0, false);
    }
    // One "0" or "1" per tool in document order, so comparing two lists catches any tool whose
    // work flag changed or whose position changed.
    QStringList WorkFlags() const
    {
        QStringList flags;
        for (int i = 0; i < Doc()->Size(); ++i)
            flags << QString::number((*Doc())[i]->GetTool()->IsWork());
        return flags;
    }
};

// Each case builds a fresh view with the chosen axis inversion; an inverted axis flips the step's
// sign, e.g. with invertY set, Up adds +0.01 to y. The unselected point stays at (5,5), one nudge
// records one undo copy, and the logged note carries the same signed step.
TEST_F(CanvasKeysUndoTest, ArrowKeysNudgeTheSelectionTheWayTheyPointAndLogTheStepTaken)
{
    struct Case {
        bool invertX, invertY;
        int key;
        QPointF step;
        const char* note;
    };
    const Case cases[] = {
        {false, false, Qt::Key_Up, {0, -0.01}, "键盘上键调整坐标:-0.01"},
        {false, false, Qt::Key_Down, {0, 0.01}, "键盘下键调整坐标:0.01"},
        {false, false, Qt::Key_Left, {-0.01, 0}, "键盘左键调整坐标:-0.01"},
        {false, false, Qt::Key_Right, {0.01, 0}, "键盘右键调整坐标:0.01"},
        {false, true, Qt::Key_Up, {0, 0.01}, "键盘上键调整坐标:0.01"},
        {false, true, Qt::Key_Down, {0, -0.01}, "键盘下键调整坐标:-0.01"},
        {true, false, Qt::Key_Left, {0.01, 0}, "键盘左键调整坐标:0.01"},
        {true, false, Qt::Key_Right, {-0.01, 0}, "键盘右键调整坐标:-0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Replaces the view and its document, so every case starts from the same two points.
        MakeView(c.invertX, c.invertY);
        AddPoint(1, 1);
        AddPoint(5, 5);
        Doc()->SelectItems({0});
        // The canvas must be active for Up and Down to move the selection; the next test shows
        // where they go otherwise.
        view->SetActiveVariable(true);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        Nudge(c.key);
        EXPECT_NEAR(PointAt(0).x(), 1 + c.step.x(), 1e-12);
        EXPECT_NEAR(PointAt(0).y(), 1 + c.step.y(), 1e-12);
        EXPECT_EQ(PointAt(1), QPointF(5, 5));
        EXPECT_EQ(undo.count(), 1);
        ASSERT_FALSE(LogNotes().isEmpty());
        // The last log line is a fixed prefix plus the case's note, so the note must name the key
        // and the signed step exactly.
        EXPECT_EQ(LogNotes().last(), QString::fromUtf8("[参数修改]  ") + QString::fromUtf8(c.note));
    }
}

// An inactive canvas sends Up and Down to the list as KeyUpDownEvent (true for Up, false for Down)
// and leaves the point alone, while Left still moves it from 1 to 0.99.
TEST_F(CanvasKeysUndoTest, UpAndDownGoToTheListWhileTheCanvasIsInactive)
{
    AddPoint(1, 1);
    view->SetActiveVariable(false);
    QSignalSpy toList(view.get(), &QRulerView::KeyUpDownEvent);
    Nudge(Qt::Key_Up);
    Nudge(Qt::Key_Down);
    EXPECT_EQ(PointAt(0), QPointF(1, 1));
    ASSERT_EQ(toList.count(), 2);
    EXPECT_TRUE(toList[0][0].toBool());
    EXPECT_FALSE(toList[1][0].toBool());
    Nudge(Qt::Key_Left);
    EXPECT_NEAR(PointAt(0).x(), 0.99, 1e-12);

    // A press on the canvas makes it active.
    answers.PickInNextMenu(QString());
    // A right press opens a context menu, answered in advance with an empty pick so no item is
    // chosen.
    Press(WindowPixel(QPointF(30, 30)), Qt::RightButton);
    EXPECT_TRUE(view->GetActiveVariable());
}

// The queue holds one key: Right then Down before draining gives only Right's step, (0.01, 0), and
// the second drain finds nothing to apply.
TEST_F(CanvasKeysUndoTest, TheQueueHoldsOneKeyAndCloseAutoRepeatsAreDropped)
{
    AddPoint(0, 0);
    view->SetActiveVariable(true);
    // A second key before the queue is drained is dropped.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    view->OnKeyUpDonwEvent(0, false);
    view->OnKeyUpDonwEvent(0, false);
    EXPECT_EQ(PointAt(0), QPointF(0.01, 0));

    // Auto-repeats closer than 31 ms are dropped; first presses never are.
    QTest::qWait(40);
    Key(Qt::Key_Right, Qt::NoModifier, true);
    view->OnKeyUpDonwEvent(0, false);
    Key(Qt::Key_Right, Qt::NoModifier, true);
    view->OnKeyUpDonwEvent(0, false);
    EXPECT_NEAR(PointAt(0).x(), 0.02, 1e-12);
    Key(Qt::Key_Right);
    view->OnKeyUpDonwEvent(0, false);
    EXPECT_NEAR(PointAt(0).x(), 0.03, 1e-12);
    QTest::qWait(40);
    Key(Qt::Key_Right, Qt::NoModifier, true);
    view->OnKeyUpDonwEvent(0, false);
    EXPECT_NEAR(PointAt(0).x(), 0.04, 1e-12);
}

// Each applied nudge emits one RedoUnDo, so x must equal 0.01 times the signal count; the bounds
// check that each drain call applies at most one nudge and that each thread applies at least one.
TEST_F(CanvasKeysUndoTest, AHeldKeyNudgesAtMostOncePerCallFromAKeyThreadOrTheGuiThread)
{
    AddPoint(0, 0);
    view->SetActiveVariable(true);
    // The operator holds Right: a key every 2 ms, while the key queue is
    // drained every 10 ms, first by a key thread, then by the GUI thread.
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] { Key(Qt::Key_Right); });
    keys.start(2);
    const int calls = 30;
    QSignalSpy nudges(view.get(), &QRulerView::RedoUnDo);
    RunInWorker([&] {
        for (int i = 0; i < calls; ++i) {
            view->OnKeyUpDonwEvent(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Lets pending events run before the worker's count is read.
    QCoreApplication::processEvents();
    const int fromWorker = nudges.count();
    EXPECT_GE(fromWorker, 1);
    EXPECT_LE(fromWorker, calls);

    int guiCalls = 0;
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [&] {
        view->OnKeyUpDonwEvent(0, false);
        ++guiCalls;
    });
    drain.start(10);
    // qWaitFor spins the event loop so both timers keep firing, giving up after ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guiCalls >= calls; }, 10000));
    drain.stop();
    keys.stop();
    QCoreApplication::processEvents();
    const int fromGui = nudges.count() - fromWorker;
    EXPECT_GE(fromGui, 1);
    EXPECT_LE(fromGui, guiCalls);
    // Tolerance is wider than elsewhere because many 0.01 steps add up rounding error.
    EXPECT_NEAR(PointAt(0).x(), 0.01 * nudges.count(), 1e-9);
}

// With a card open, draining with a first argument of 1 refreshes the red-light preview:
// onlySelected true moves only the selection, false moves every point, so the unselected point
// goes to 5.01. Either way the card is told StopMark and the refresh flag is set.
TEST_F(CanvasKeysUndoTest, DuringARedLightPreviewTheKeysMoveTheSelectionOrEverythingAndRefreshThePreview)
{
    FakeMarkCard card;
    ASSERT_TRUE(card.OpenCard());
    // The fake card becomes the global instance; it is set back to nullptr at the end so later
    // tests never reach a closed card.
    MarkCardInstance::SetMarkCardInstance(&card);
    struct Case {
        bool onlySelected;
        QPointF second;   // the unselected point after one Right
    };
    const Case cases[] = {{true, {5, 5}}, {false, {5.01, 5}}};
    for (const Case& c : cases) {
        Doc()->ReleaseData();
        AddPoint(1, 1);
        AddPoint(5, 5);
        Doc()->SelectItems({0});
        view->SetActiveVariable(true);
        card.ClearCalls();
        // Cleared first so the check below proves the nudge itself set the flag.
        Doc()->SetRefreshRedView(false);
        Key(Qt::Key_Right);
        view->OnKeyUpDonwEvent(1, c.onlySelected);
        EXPECT_EQ(PointAt(0), QPointF(1.01, 1));
        EXPECT_EQ(PointAt(1), c.second);
        EXPECT_TRUE(Doc()->IsRefreshRedView());
        EXPECT_TRUE(card.Calls().contains("StopMark"));
    }
    MarkCardInstance::SetMarkCardInstance(nullptr);
    card.CloseCard();
}

TEST_F(CanvasKeysUndoTest, DeleteCopyPasteAndSelectAllKeys)
{
    AddPoint(1, 1);
    AddPoint(2, 2);
    // Fills the list first, so shrinking it to one item shows Delete updates the list too.
    view->UpdateListView();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Doc()->Size(), 1);
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 1);
    QStringList notes = LogNotes();
    ASSERT_GE(notes.size(), 2);
    // Delete logs two notes in this order: the key note, then the operation note.
    EXPECT_EQ(notes.mid(notes.size() - 2),
              (QStringList{QString::fromUtf8("[参数修改]  键盘删除键"), QString::fromUtf8("[操作记录]  删除选中工具")}));

    Doc()->SelectItems({0});
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Doc()->Size(), 2);
    // With no paste offset configured here, the pasted copy lands on the original's position.
    EXPECT_EQ(PointAt(1), PointAt(0));
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 2);
    notes = LogNotes();
    EXPECT_EQ(notes.mid(notes.size() - 2),
              (QStringList{QString::fromUtf8("[参数修改]  键盘复制键"), QString::fromUtf8("[参数修改]  键盘粘贴键")}));

    Doc()->UnselectAll();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Doc()->GetSelectedIndex(), (QVector<int>{0, 1}));

    // Ctrl+Z brings back the selection {0} from before Ctrl+A, so selection changes are history
    // copies; Ctrl+Y restores the select-all.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{0});
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Doc()->GetSelectedIndex(), (QVector<int>{0, 1}));
}

// Twenty additions emit twenty signals but the history keeps sixteen copies, for sizes 5 to 20, so
// fifteen undos reach size 5 and further undos do nothing and emit nothing. Two redos reach size
// 7; a new point then drops the redo tail, leaving copies for sizes 5, 6, 7 and 8, four in all,
// and redo stays at 8.
TEST_F(CanvasKeysUndoTest, TheHistoryKeepsSixteenCopiesAndDropsItsRedoTailAtTheNextChange)
{
    QSignalSpy status(view.get(), &QRulerView::RedoUnDo);
    for (int i = 1; i <= 20; ++i)
        AddPoint(i, 0);
    EXPECT_EQ(status.count(), 20);
    EXPECT_EQ(view->GetUndoCount(), 16);
    for (int i = 0; i < 15; ++i)
        view->Undo();
    // The oldest copy is the document after its fifth change.
    EXPECT_EQ(Doc()->Size(), 5);
    bool redo = false;
    bool undo = true;
    // Both outputs start opposite to the expected values, so the assertions prove the call wrote
    // them.
    view->RedoUndoStatus(redo, undo);
    EXPECT_FALSE(undo);
    EXPECT_TRUE(redo);
    status.clear();
    view->Undo();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->Size(), 5);
    EXPECT_EQ(status.count(), 0);

    view->Redo();
    view->Redo();
    EXPECT_EQ(Doc()->Size(), 7);
    ASSERT_EQ(status.count(), 2);
    // The signal carries (redo, undo) in the same order as RedoUndoStatus.
    EXPECT_EQ(status.last(), (QList<QVariant>{true, true}));
    AddPoint(-1, -1);
    EXPECT_EQ(view->GetUndoCount(), 4);
    view->RedoUndoStatus(redo, undo);
    EXPECT_FALSE(redo);
    EXPECT_TRUE(undo);
    EXPECT_EQ(status.last(), (QList<QVariant>{false, true}));
    view->Redo();
    EXPECT_EQ(Doc()->Size(), 8);
}

// A mixed state (one tool not working, three selected, base index 3) is snapshotted, nudged and
// undone; the undo must restore the saved text, size, selection, base index, work flags and owning
// view.
TEST_F(CanvasKeysUndoTest, ANudgeAndAnUndoGiveBackTheDocumentExactly)
{
    const int size = LoadExactDocument();
    (*Doc())[2]->GetTool()->SetWork(false);
    Doc()->SelectItems({1, 3, 4});
    Doc()->SetBaseSelectedIndex(3);
    // Records the state set up just above as a history copy, which the undo below returns to.
    view->AddContainer();
    const QString section = ObjectSection();
    const QStringList work = WorkFlags();

    view->SetActiveVariable(true);
    Nudge(Qt::Key_Right);
    ASSERT_NE(ObjectSection(), section);
    view->Undo();
    EXPECT_EQ(ObjectSection(), section);
    EXPECT_EQ(Doc()->Size(), size);
    EXPECT_EQ(Doc()->GetSelectedIndex(), (QVector<int>{1, 3, 4}));
    EXPECT_EQ(Doc()->GetBaseSelectedIndex(), 3);
    EXPECT_EQ(WorkFlags(), work);
    EXPECT_EQ(Doc()->GetOwerView(), view.get());
}

// A pasted copy keeps every base field, including a false work flag, and belongs to this document
// unselected; tools placed by clicking in place mode match too, except field 6, which takes the
// canvas's current layer.
TEST_F(CanvasKeysUndoTest, APastedCopyAndPlaceModesNextObjectKeepEveryField)
{
    LoadExactDocument();
    IMarkToolBase* original = (*Doc())[4]->GetTool();
    original->SetWork(false);
    const QStringList base = BaseLines(original);

    Doc()->SelectItems({4});
    view->CopySelectObj();
    view->Paste();
    ASSERT_EQ(Doc()->Size(), 6);
    IMarkToolBase* pasted = (*Doc())[5]->GetTool();
    EXPECT_EQ(BaseLines(pasted), base);
    EXPECT_FALSE(pasted->IsWork());
    EXPECT_FALSE(pasted->IsSelected());
    EXPECT_EQ(pasted->GetMarkShapeContainer(), Doc());
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 6);

    view->SetCurAddMarkTool((*Doc())[4]->CloneExact());
    view->SetOperatorOnView(OperatorPlaceTool);
    for (QPointF at : {QPointF(10, -30), QPointF(20, -30)}) {
        // Each placing click opens a dialog, accepted in advance so the tool is placed.
        answers.AnswerNextDialog([](QDialog&) { return QDialog::Accepted; });
        Click(WindowPixel(at));
    }
    ASSERT_EQ(Doc()->Size(), 8);
    QStringList expected = base;
    expected[6] = "0";   // placed on the canvas's current layer
    for (int i : {6, 7}) {
        EXPECT_EQ(BaseLines((*Doc())[i]->GetTool()), expected) << i;
        EXPECT_FALSE((*Doc())[i]->GetTool()->IsWork()) << i;
    }
}

// The ini sets a paste offset of (2, -1), so the point saved at (1, 2) pastes at (3, 1). Only the
// document's own clipboard format is read, and only text wrapped in MarkShapeBeg and MarkShapeEnd
// lines pastes; leading spaces and a trailing blank line are tolerated, a bare record is not.
TEST_F(CanvasKeysUndoTest, ClipboardDataFromElsewhereIsReadAsRecordsAtThePasteOffset)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[PasteOffset]\nX=2\nY=-1\n"));
    SystemParam::Init();
    SystemParam::Instance()->SetEnableUserManager(false);
    MarkToolPoint point(1, 2);
    QString record;
    QTextStream stream(&record);
    point.Save(stream);
    stream.flush();
    struct Case {
        const char* format;
        QString text;
        bool pasted;
    };
    const Case cases[] = {
        {"Orbisk", "MarkShapeBeg\n" + record + "MarkShapeEnd\n", true},
        {"Orbisk", "  MarkShapeBeg\n" + record + "MarkShapeEnd\n\n", true},
        {"Orbisk", record, false},
        {"text/plain", "MarkShapeBeg\n" + record + "MarkShapeEnd\n", false},
    };
    for (const Case& c : cases) {
        Doc()->ReleaseData();
        auto* data = new QMimeData;
        data->setData(c.format, c.text.toUtf8());
        QApplication::clipboard()->setMimeData(data);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        view->Paste();
        ASSERT_EQ(Doc()->Size(), c.pasted ? 1 : 0) << c.format;
        // Data of the document's format records a copy even when it holds no record.
        EXPECT_EQ(undo.count(), QString(c.format) == "Orbisk" ? 1 : 0);
        if (c.pasted) {
            EXPECT_EQ(PointAt(0), QPointF(3, 1));
            EXPECT_TRUE((*Doc())[0]->GetTool()->IsWork());
        }
    }
}

// Both load paths emit one RedoUnDo of (false, false) and one SelectChanged, leave nothing to undo
// or redo, and list every object; a move then an undo returns exactly to the loaded text, so the
// load is the history's first copy.
TEST_F(CanvasKeysUndoTest, ALoadStartsTheHistoryAndListsTheObjects)
{
    LoadExactDocument();
    const QString loaded = ObjectSection();
    // This save writes the file that both loads read back.
    ASSERT_TRUE(view->SaveDoc());

    const struct {
        const char* how;
        std::function<bool()> load;
    } loads[] = {
        {"file", [&] { view->SetFileName("exact"); return view->ReadDoc(); }},
        {"host", [&] { return view->ReadDoc(QString::fromUtf8(ReadFile("MarkFile/exact.mkf")), "host"); }},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.how);
        // A fresh view per load path, so neither load sees the other's history.
        MakeView();
        QSignalSpy status(view.get(), &QRulerView::RedoUnDo);
        QSignalSpy report(view.get(), &QRulerView::SelectChanged);
        ASSERT_TRUE(l.load());
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(status.first(), (QList<QVariant>{false, false}));
        EXPECT_EQ(report.count(), 1);
        bool redo = true;
        bool undo = true;
        view->RedoUndoStatus(redo, undo);
        EXPECT_FALSE(redo);
        EXPECT_FALSE(undo);
        EXPECT_EQ(view->GetObjListView()->GetItems().size(), Doc()->Size());
        EXPECT_EQ(Doc()->Size(), 5);

        Doc()->SelectItems({0});
        view->MoveSelectObjRelative(1, 1);
        view->Undo();
        EXPECT_EQ(ObjectSection(), loaded);
    }
}

// A text object saves its document from the marking thread while the GUI
// thread nudges, changes the object list and paints. (The document itself is
// not replaced meanwhile: the canvas is disabled during a run, so no undo.)
TEST_F(CanvasKeysUndoTest, SavesFromAWorkerReadBackWhileTheGuiThreadEditsAndPaints)
{
    // A worker saves sixty times while a 1 ms timer cycles through nudge, copy and paste, delete,
    // reorder and repaint. Each saved file must read back with one tool per TOOL_BEG, at least
    // four tools, and end with the layer footer, so no save mixes two states or stops partway.
    view->show();
    view->SetFileName("busy");
    for (int i = 0; i < 5; ++i)
        AddPoint(i, i);
    view->SetActiveVariable(true);
    MarkShapeContainer* doc = Doc();
    QVector<QByteArray> saved;
    QTimer edits;
    int step = 0;
    QObject::connect(&edits, &QTimer::timeout, [&] {
        switch (step++ % 5) {
        case 0:
            Nudge(Qt::Key_Right);
            break;
        case 1:
            doc->SelectItems({0});
            view->CopySelectObj();
            view->Paste();
            break;
        case 2:
            doc->SelectItems({doc->Size() - 1});
            view->DeletSelectObj();
            break;
        case 3:
            view->MoveIndex(0, doc->Size());
            break;
        default:
            view->repaint();
            break;
        }
    });
    edits.start(1);
    RunInWorker([&] {
        for (int i = 0; i < 60; ++i) {
            EXPECT_TRUE(doc->SaveDoc());
            QFile file(QRulerView::DocFilePath("busy"));
            // Only files that opened are collected; the size check of sixty below fails if any
            // open failed.
            if (file.open(QIODevice::ReadOnly))
                saved << file.readAll();
        }
    });
    edits.stop();
    ASSERT_EQ(saved.size(), 60);
    for (const QByteArray& bytes : saved) {
        // A separate canvas reads each file, so parsing never touches the document being edited.
        QRulerView reader;
        ASSERT_TRUE(reader.ReadDoc(QString::fromUtf8(bytes), "check"));
        EXPECT_EQ(bytes.count("TOOL_BEG"), reader.GetMarkTools()->Size());
        EXPECT_GE(reader.GetMarkTools()->Size(), 4);
        EXPECT_TRUE(bytes.endsWith("LayerParamExEnd\n"));
    }
}

// A tool that notes whether the paint lock of a canvas was held when it was
// destroyed (a text tool's destructor may wait for work that takes the lock).
class LockWatchingTool : public MarkToolPoint
{
public:
    // Points at the canvas's paint lock during the test and is null otherwise, so destructors
    // outside the test skip the check.
    static QMutex* lock;
    static int destroyedUnderLock;
    static int destroyed;
    using MarkToolPoint::MarkToolPoint;
    LockWatchingTool(const LockWatchingTool& other) : MarkToolPoint(other) {}
    ~LockWatchingTool() override
    {
        ++destroyed;
        if (!lock)
            return;
        // tryLock fails when the lock is held, including by this same thread, which is counted;
        // when it succeeds the lock is released at once.
        if (lock->tryLock())
            lock->unlock();
        else
            ++destroyedUnderLock;
    }
    // Clones stay of this class, so copies made by the history and the clipboard are watched as
    // well.
    IMarkToolBase* CloneSub() override { return new LockWatchingTool(*this); }
};
QMutex* LockWatchingTool::lock = nullptr;
int LockWatchingTool::destroyedUnderLock = 0;
int LockWatchingTool::destroyed = 0;

// Deleting, undoing, redoing and replacing the tool being added destroy tool copies; more than
// three must be destroyed, and none while the paint lock is held.
TEST_F(CanvasKeysUndoTest, NoToolIsDestroyedWhileThePaintLockIsHeld)
{
    LockWatchingTool::lock = view->GetPaintLock();
    for (int i = 0; i < 3; ++i)
        view->AddMarkTool(new MarkTool(new LockWatchingTool(i, i)));
    view->DeletSelectObj();
    view->Undo();
    view->Redo();
    view->Undo();
    view->SetCurAddMarkTool(new MarkTool(new LockWatchingTool(5, 5)));
    view->SetCurAddMarkTool(nullptr);
    EXPECT_GT(LockWatchingTool::destroyed, 3);
    EXPECT_EQ(LockWatchingTool::destroyedUnderLock, 0);
    view.reset();
    LockWatchingTool::lock = nullptr;
}

// Destroying the canvas emits SubWndClosed once with its file name and deletes its object list,
// which the QPointer sees as null.
TEST_F(CanvasKeysUndoTest, DestroyingTheCanvasReportsItsNameAndFreesTheList)
{
    view->SetFileName("gone");
    AddPoint(1, 1);
    QSignalSpy closed(view.get(), &QRulerView::SubWndClosed);
    QPointer<TQListViewEx> list = view->GetObjListView();
    view.reset();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().first().toString(), "gone");
    EXPECT_TRUE(list.isNull());
}

} // namespace
