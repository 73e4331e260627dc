/*
 * Exercises several small UI and threading helpers on their own: the file-copy conflict dialog's
 * name checks, buttons and Enter handling; the ThreadTimer's start, pause and end on its own
 * thread; and the QListWidgetEx that lists a document's mark objects. The copy dialog is rebuilt
 * for each case through the CopyDialog holder, which looks up its children by object name. The
 * list tests run inside a program directory with a small English language file, and use a
 * QRulerView whose document holds a point, a line and a point, with the middle one selected.
 */
#include "DialogRules.h"
#include "FileCopyBehavior.h"
#include "LanguageManager.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "ProgramDirFixture.h"
#include "QListWidgetEx.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "ThreadTimer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <atomic>

namespace {
// A generous bound for waits that normally end much sooner, so a slow machine does not fail them.
const int kWaitMs = 5000;

// Looks up a child by object name and records a failure naming it when it is absent; it still
// returns the null pointer to the caller.
template <class T> T* Find(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Members are initialised in declaration order, so the dialog exists before the three lookups run
// on it.
struct CopyDialog
{
    // The conflict of copying "doc" into a folder that holds "doc" and "other".
    FileCopyBehavior dialog{"doc", "exists", {"doc", "other"}};
    QLineEdit* name = Find<QLineEdit>(dialog, "lineEditFileName");
    QCheckBox* all = Find<QCheckBox>(dialog, "checkBox");
    QPushButton* rename = Find<QPushButton>(dialog, "pushButtonRename");
};
}

TEST(FileCopyBehaviorTest, RenameNeedsANewPlainName)
{
    CopyDialog copy;
    // The name field starts with the conflicting name, which is why Rename starts disabled.
    EXPECT_EQ(copy.name->text(), "doc");
    EXPECT_FALSE(copy.rename->isEnabled());
    // Rename is enabled only for a name that differs from both existing files after trimming,
    // contains no slash or backslash and is not "..". So " new " counts as "new", while "   "
    // trims to empty.
    const struct
    {
        const char* typed;
        bool enabled;
    } cases[] = {
        {"new", true}, {"doc", false},  {"", false},    {"   ", false}, {" new ", true},
        {"other", false}, {"../x", false}, {"a/b", false}, {"..", false}, {"a\\b", false},
    };
    for (const auto& c : cases) {
        copy.name->setText(c.typed);
        EXPECT_EQ(copy.rename->isEnabled(), c.enabled) << '"' << c.typed << '"';
    }
}

TEST(FileCopyBehaviorTest, EachButtonReportsItsChoice)
{
    // op is the Operator() code each button sets: Ignore 0, Rename 1, Cover 2. Rename reports
    // applyAll false even with the box ticked, while Ignore and Cover carry the tick through. Only
    // Rename and Cover report the trimmed name.
    const struct
    {
        const char* button;
        bool tickAll;
        int op;
        const char* fileName;
        bool applyAll;
    } cases[] = {
        {"pushButtonIgnore", false, 0, "", false},
        {"pushButtonIgnore", true, 0, "", true},
        {"pushButtonRename", true, 1, "new", false},
        {"pushButtonCover", false, 2, "new", false},
        {"pushButtonCover", true, 2, "new", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " tick " << c.tickAll);
        CopyDialog copy;
        // Typed with spaces around it, so the expected "new" shows that the name is trimmed.
        copy.name->setText("  new ");
        copy.all->setChecked(c.tickAll);
        Find<QPushButton>(copy.dialog, c.button)->click();
        EXPECT_EQ(copy.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(copy.dialog.Operator(), c.op);
        EXPECT_EQ(copy.dialog.FileName(), c.fileName);
        EXPECT_EQ(copy.dialog.ApplyAll(), c.applyAll);
    }
}

TEST(FileCopyBehaviorTest, ClosingTheWindowSkipsAndRemembersNothing)
{
    CopyDialog copy;
    copy.name->setText("new");
    copy.all->setChecked(true);
    // Shown first, because QDialog's close handling reaches reject() only for a visible dialog.
    copy.dialog.show();
    copy.dialog.close();
    EXPECT_EQ(copy.dialog.result(), QDialog::Rejected);
    // Closing gives no choice at all: operator 0, no apply-all despite the tick, and no name
    // despite the typed one.
    EXPECT_EQ(copy.dialog.Operator(), 0);
    EXPECT_FALSE(copy.dialog.ApplyAll());
    EXPECT_TRUE(copy.dialog.FileName().isEmpty());
}

// The dialog has no OK: Enter in the name field neither renames nor
// overwrites, whatever the field holds.
TEST(FileCopyBehaviorTest, EnterInTheNameFieldNeitherRenamesNorOverwrites)
{
    // "doc" is the conflicting name, with Rename disabled; "new" is a valid one, with Rename
    // enabled. In neither case may Enter trigger Rename or Cover.
    for (const char* typed : {"doc", "new"}) {
        SCOPED_TRACE(typed);
        CopyDialog copy;
        DialogRules::Activate(copy.dialog);
        copy.name->setText(typed);
        const QStringList pressed = DialogRules::ButtonsEnterPresses(copy.dialog, copy.name);
        EXPECT_FALSE(pressed.contains("pushButtonRename"));
        EXPECT_FALSE(pressed.contains("pushButtonCover"));
        // Both the pressed buttons and the resulting choice are checked, so a choice made some
        // other way is caught too.
        EXPECT_NE(copy.dialog.Operator(), FileCopyBehavior::Rename);
        EXPECT_NE(copy.dialog.Operator(), FileCopyBehavior::Overwrite);
    }
}

TEST(ThreadTimerTest, TicksWhileStartedPausesWhileStoppedAndEndsOnRequest)
{
    ThreadTimer timer;
    // Atomic, because the slot runs on the timer's own thread while this thread reads the count.
    std::atomic<int> ticks{0};
    QObject::connect(&timer, &ThreadTimer::timeout, [&ticks] { ++ticks; });  // in the timer's thread
    timer.start();
    // After start() alone, no tick comes within 150 ms: the thread runs, but no interval has been
    // set yet.
    EXPECT_FALSE(QTest::qWaitFor([&] { return ticks.load() > 0; }, 150));
    // A 5 ms interval; waiting for three ticks shows repeated firing, not a single one.
    timer.startTimer(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.load() >= 3; }, kWaitMs));

    timer.stopTimer();
    // A tick whose check came before the stop may still land, however late a
    // loaded machine runs it; no other.
    const int stopped = ticks.load();
    // 100 ms is twenty intervals, so a timer that kept running would go far past stopped + 1.
    QTest::qWait(100);
    const int paused = ticks.load();
    EXPECT_LE(paused, stopped + 1);

    timer.startTimer(5);
    // Three more ticks counted from paused show that the timer starts again after a stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.load() >= paused + 3; }, kWaitMs));
    timer.endTimer();
    // QThread::wait returns true only once the thread has finished, here within kWaitMs of the end
    // request.
    EXPECT_TRUE(timer.wait(kWaitMs));
    EXPECT_TRUE(timer.IsEnded());
}

TEST(ThreadTimerTest, EndRequestedBeforeTheThreadRunsEndsItAtOnce)
{
    ThreadTimer timer;
    std::atomic<int> ticks{0};
    QObject::connect(&timer, &ThreadTimer::timeout, [&ticks] { ++ticks; });
    // A 1000000 ms interval plus an end request before start(): the thread must end without
    // sitting out that interval, and no tick can come.
    timer.startTimer(1000000);
    timer.endTimer();
    timer.start();
    EXPECT_TRUE(timer.wait(kWaitMs));
    EXPECT_TRUE(timer.IsEnded());
    EXPECT_EQ(ticks.load(), 0);
}

namespace {
class ListWidgetExTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // The language files are written before InitLanInstance reads them, so the object names
        // come out as Point and Curve.
        ASSERT_TRUE(WriteFile("Language/English.lan", "单点=Point\n曲线=Curve\n"));
        ASSERT_TRUE(WriteFile("Language/CurentLan", "English\n"));
        LanguageManager::InitLanInstance();
        SystemParam::Init();
        view = std::make_unique<QRulerView>();
        doc = view->GetMarkTools();
        // Three objects at indices 0, 1 and 2, of which only index 1 ends up selected; the list
        // must mirror that.
        doc->AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
        doc->AddMarkTool(new MarkTool(new MarkToolLine({QPointF(0, 0), QPointF(3, 4)})));
        doc->AddMarkTool(new MarkTool(new MarkToolPoint(2, 2)));
        doc->UnselectAll();
        doc->SelectItem(1);
        list.SetOwerView(view.get());
        // Records, for each selection change, whether the list reports it as the operator's; the
        // list's own refills must record false.
        QObject::connect(&list, &QListWidget::itemSelectionChanged,
                         [this] { selectChange << list.IsSelectChange(); });
    }
    void TearDown() override
    {
        // Empties the list and destroys the view before the fixture's own tear-down, instead of
        // leaving them to the member destructors that run after it.
        list.clear();
        view.reset();
        ProgramDirFixture::TearDown();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int row = 0; row < list.count(); ++row)
            texts << list.item(row)->text();
        return texts;
    }
    // The name is padded with spaces to 18 characters and followed by the row number: Row("Point",
    // 2) is Point, 13 spaces, then 2.
    static QString Row(const QString& name, int row) { return name.leftJustified(18) + QString::number(row); }

    std::unique_ptr<QRulerView> view;
    MarkShapeContainer* doc = nullptr;
    QListWidgetEx list;
    QVector<bool> selectChange;
};
}

TEST_F(ListWidgetExTest, RowsShowTheDocumentInOrderWithItsSelection)
{
    list.UpdateListView(doc);
    EXPECT_EQ(Texts(), (QStringList{Row("Point", 0), Row("Curve", 1), Row("Point", 2)}));
    EXPECT_FALSE(list.item(0)->icon().isNull());
    EXPECT_EQ(list.SelectedItemsIndex(), QVector<int>{1});
    EXPECT_EQ(list.GetOwerView(), view.get());

    // A refill (and a reselect) is the list's own doing; the operator's is not.
    ASSERT_FALSE(selectChange.isEmpty());
    EXPECT_FALSE(selectChange.contains(true));
    selectChange.clear();
    list.item(2)->setSelected(true);
    // Selecting row 2 by hand gives exactly one change, flagged as the operator's.
    EXPECT_EQ(selectChange, QVector<bool>{true});
    EXPECT_EQ(list.SelectedItemsIndex(), (QVector<int>{1, 2}));

    doc->UnselectAll();
    list.UpdateListView(doc);
    EXPECT_TRUE(list.SelectedItemsIndex().isEmpty());
    // Read outside the selection signal, the flag is true after this refill.
    EXPECT_TRUE(list.IsSelectChange());
}

TEST_F(ListWidgetExTest, SetSelectSkipsRowsOutsideTheList)
{
    list.UpdateListView(doc);
    selectChange.clear();
    // -1, 3 and 99 lie outside the three rows and are skipped. Rows 0 and 2 are selected and
    // reported in row order, not the order given, and the selection does not count as the
    // operator's change.
    list.SetSelect({2, -1, 0, 3, 99});
    EXPECT_EQ(list.SelectedItemsIndex(), (QVector<int>{0, 2}));
    EXPECT_FALSE(selectChange.contains(true));
    list.SetSelect({});
    EXPECT_TRUE(list.SelectedItemsIndex().isEmpty());
}

TEST_F(ListWidgetExTest, UpdateIndexRenumbersAfterAMove)
{
    // A name as long as the padding still keeps its number apart.
    (*doc)[2]->GetTool()->SetMarkToolName("A very long object name");
    list.UpdateListView(doc);
    // The name is longer than Row's 18-character padding, so the separating space comes from the
    // list itself; leftJustified alone would run the number into the name.
    EXPECT_EQ(list.item(2)->text(), "A very long object name 2");
    list.insertItem(0, list.takeItem(2));
    // UpdateIndex numbers each row by its new position, as the expected 0, 1 and 2 after the move
    // show.
    list.UpdateIndex();
    EXPECT_EQ(Texts(), (QStringList{"A very long object name 0", Row("Point", 1), Row("Curve", 2)}));

    // AddItem appends after the three rows and numbers the new one 3.
    list.AddItem((*doc)[1]);
    EXPECT_EQ(list.item(3)->text(), Row("Curve", 3));
}
