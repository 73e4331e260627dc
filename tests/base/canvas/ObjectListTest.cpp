// The object list beside the canvas: rows, scrolling, selection by clicks,
// dragging a row, the menu and its actions, rename and the Up and Down keys.
#include "CanvasTestSupport.h"
#include "DialogRules.h"
#include "FakeMarkCard.h"
#include "MarkCardInstance.h"
#include "MarkToolPoint.h"
#include "TQListViewEx.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Fixture for the object list tests. Each test gets the canvas view's object list at a fixed size,
// so the pixel positions, row hits and scroll ranges used below stay the same from test to test.
class ObjectListTest : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        list = view->GetObjListView();
        // The scroll bar test depends on this 300-pixel height: twenty 26-pixel rows (520 pixels)
        // overflow it, while five rows (130 pixels) fit.
        list->resize(204, 300);
    }

    // Adds to whatever the document already holds. Point i goes to x = i, y = 0, so PointOrder can
    // later read each record's original index back from its x.
    void AddPoints(int count)
    {
        for (int i = 0; i < count; ++i)
            Put(new MarkToolPoint(i, 0));
        // Clears the selection, then rebuilds the rows, so the list starts with one row per record
        // and no row selected.
        Doc()->UnselectAll();
        view->UpdateListView();
    }

    // Looks up a child of the list by its object name. The tests use the result directly, without
    // checking it.
    QScrollBar* Bar() const { return list->findChild<QScrollBar*>("verticalScrollBar"); }

    void ListMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        SendMouse(list, type, at, button, held, modifiers);
    }
    // Presses and releases at x 50 and the given y. In these tests a row is hit by its y alone.
    void ListClick(int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ListMouse(QEvent::MouseButtonPress, QPoint(50, y), Qt::LeftButton, Qt::LeftButton, modifiers);
        ListMouse(QEvent::MouseButtonRelease, QPoint(50, y), Qt::LeftButton, Qt::NoButton);
    }
    // Holds the left button throughout and reaches toY by way of the halfway point, so the list
    // sees two moves before the release.
    void ListDrag(int fromY, int toY)
    {
        ListMouse(QEvent::MouseButtonPress, QPoint(50, fromY), Qt::LeftButton, Qt::LeftButton);
        ListMouse(QEvent::MouseMove, QPoint(50, (fromY + toY) / 2), Qt::NoButton, Qt::LeftButton);
        ListMouse(QEvent::MouseMove, QPoint(50, toY), Qt::NoButton, Qt::LeftButton);
        ListMouse(QEvent::MouseButtonRelease, QPoint(50, toY), Qt::LeftButton, Qt::NoButton);
    }
    // Whether a line across the list is painted at y.
    bool DropLineAt(int y) const
    {
        // Renders the list, then counts dark pixels along row y. At the 204-pixel width, the line
        // counts only when more than 102 of them are dark.
        const QImage image = list->grab().toImage();
        int dark = 0;
        for (int x = 0; x < list->width(); ++x)
            dark += IsDark(image.pixel(x, y)) ? 1 : 0;
        return dark > list->width() / 2;
    }
    // Six points with row 0 selected, pressed and dragged to y.
    void BeginRowDrag(int toY)
    {
        // Empties the document first, so every call starts from the same six points in order,
        // whatever earlier drags did.
        Doc()->ReleaseData();
        AddPoints(6);
        ListClick(10);
        // The click has already selected row 0, so this press on it starts a row drag. No release
        // follows; the caller must finish or lose it.
        ListMouse(QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton);
        ListMouse(QEvent::MouseMove, QPoint(50, toY), Qt::NoButton, Qt::LeftButton);
    }
    void ListRightClick()
    {
        // Sends a press only, at y 10. The menu tests expect the menu to be asked for on the press
        // alone.
        ListMouse(QEvent::MouseButtonPress, QPoint(50, 10), Qt::RightButton, Qt::RightButton);
    }

    // The operator's selection, in the list and the document alike.
    void Select(const QVector<int>& rows)
    {
        // Sets the document and the list separately, so a test starts with both holding the same
        // rows.
        Doc()->SelectItems(rows);
        list->SetSelect(rows);
    }

    QVector<MarkTool*> Records() const { return Doc()->GetMarkTools(); }
    // Row texts in display order. The tests compare them with the record order after moves.
    QStringList RowNames() const
    {
        QStringList names;
        for (const TQListViewItem& item : list->GetItems())
            names << item.m_strName;
        return names;
    }
    // Every record of the object section, in order.
    QStringList SectionRecords() const
    {
        // Chops the trailing "MarkShapeEnd\n", then splits at each "TOOL_BEG\n", dropping empty
        // pieces and leaving out the first piece. The result is one string per record, in document
        // order.
        QString section = ObjectSection();
        section.chop(QString("MarkShapeEnd\n").size());
        return section.split("TOOL_BEG\n", Qt::SkipEmptyParts).mid(1);
    }

    // Taken from the view in SetUp.
    TQListViewEx* list = nullptr;
};

TEST_F(ObjectListTest, ThePressedRowIsSelectedCountingTheScrolledRows)
{
    AddPoints(20);
    list->grab();
    struct Case {
        int scroll;
        int y;
        int row;   // -1: the selection stays as it was
    };
    // Each case is a scroll offset, a click y and the row expected. At y 3 and y 1000 the list
    // keeps row 7 and reports nothing. At scroll 0, y 4 and y 28 hit row 0 and y 29 hits row 1. At
    // scroll 52, y 10 hits row 2.
    const Case cases[] = {{0, 3, -1}, {0, 4, 0}, {0, 28, 0}, {0, 29, 1}, {52, 10, 2}, {0, 1000, -1}};
    for (const Case& c : cases) {
        Bar()->setValue(c.scroll);
        // Only the list's own selection is set here. The spy is created afterwards, so it counts
        // the click's change alone.
        list->SetSelect({7});
        QSignalSpy changed(list, &TQListViewEx::itemSelectionChanged);
        ListClick(c.y);
        EXPECT_EQ(list->SelectedItemsIndex(), QVector<int>{c.row < 0 ? 7 : c.row}) << c.y;
        EXPECT_EQ(changed.count(), c.row < 0 ? 0 : 1) << c.y;
    }
}

// The first five rows fit, so the bar stays hidden at 0. AddPoints(15) then makes twenty rows, and
// the rebuild must leave the bar at its maximum.
TEST_F(ObjectListTest, TheScrollBarShowsWhenRowsOverflowAndARebuildScrollsToTheEnd)
{
    AddPoints(5);
    list->grab();
    EXPECT_TRUE(Bar()->isHidden());
    EXPECT_EQ(Bar()->value(), 0);

    AddPoints(15);
    list->grab();
    EXPECT_FALSE(Bar()->isHidden());
    // Worked range: maximum 234 plus page step 286 equals 520, the height of twenty 26-pixel rows.
    EXPECT_EQ(Bar()->pageStep(), 286);
    EXPECT_EQ(Bar()->maximum(), 234);
    EXPECT_EQ(Bar()->value(), 234);
    // The scroll bar sits at the right edge over the full height.
    EXPECT_EQ(Bar()->geometry().right(), list->width() - 1);
    EXPECT_EQ(Bar()->height(), list->height());
}

TEST_F(ObjectListTest, SelectedRowsAreFilledAndADraggedRowShowsItsDropLine)
{
    AddPoints(4);
    Select({1});
    // The fill colour of a selected row. Row 1 must be filled from y 30 to y 53 at x 150, but not
    // at y 55 or at y 4 in row 0.
    const QColor selected(49, 142, 198);
    QImage image = list->grab().toImage();
    EXPECT_TRUE(SameColour(image.pixel(150, 3 + 26 + 1), selected));
    EXPECT_TRUE(SameColour(image.pixel(150, 3 + 26 + 24), selected));
    EXPECT_FALSE(SameColour(image.pixel(150, 3 + 26 + 26), selected));
    EXPECT_FALSE(SameColour(image.pixel(150, 3 + 1), selected));

    // Dragging row 1 towards y 60 puts the line on the boundary at y 52.
    ListMouse(QEvent::MouseButtonPress, QPoint(50, 40), Qt::LeftButton, Qt::LeftButton);
    // The press at y 40 falls on row 1, which Select has already selected, so this move drags it.
    ListMouse(QEvent::MouseMove, QPoint(50, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(DropLineAt(52));
    ListMouse(QEvent::MouseButtonRelease, QPoint(50, 60), Qt::LeftButton, Qt::NoButton);
}

TEST_F(ObjectListTest, ClicksSelectRowsAndTheCanvasFollows)
{
    AddPoints(5);
    // A click on a list row must clear the view's active flag, which is set here first.
    view->SetActiveVariable(true);
    QSignalSpy changed(list, &TQListViewEx::itemSelectionChanged);
    ListClick(4 + 26);
    EXPECT_FALSE(view->GetActiveVariable());
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{1});
    // Ctrl adds row 3 to the selection. Row 1, clicked first, stays both the list's first selected
    // index and the document's base index.
    ListClick(4 + 3 * 26, Qt::ControlModifier);
    EXPECT_EQ(list->GetFirstSelectIndex(), 1);
    EXPECT_EQ(Doc()->GetSelectedIndex(), (QVector<int>{1, 3}));
    EXPECT_EQ(Doc()->GetBaseSelectedIndex(), 1);
    EXPECT_EQ(changed.count(), 2);

    // A Ctrl-click on a selected row, and a click on the only selected row,
    // change nothing and report nothing.
    ListClick(4 + 3 * 26, Qt::ControlModifier);
    EXPECT_EQ(changed.count(), 2);
    // The first click narrows the selection to row 2 and reports once. The second click lands on
    // the only selected row and reports nothing, so the count ends at 3.
    ListClick(4 + 2 * 26);
    ListClick(4 + 2 * 26);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{2});
}

TEST_F(ObjectListTest, DraggingARowMovesItsRecordAndNothingElse)
{
    LoadExactDocument();
    (*Doc())[0]->GetTool()->SetWork(false);
    // Captured once, before any case runs. Each case's order is given in these original indexes,
    // while the drags act on the order the previous case left.
    const QVector<MarkTool*> before = Records();
    const QStringList records = SectionRecords();
    const QStringList names = RowNames();
    struct Case {
        int fromRow;
        int releaseY;
        QVector<int> order;   // new order of the old indexes
    };
    // Worked trace: the first case turns 0,1,2,3,4 into 1,2,0,3,4. The second case then drags row
    // 2, which is now old record 0, to the end, giving 1,2,3,4,0.
    const Case cases[] = {
        {0, 60, {1, 2, 0, 3, 4}},   // 60 / 26 = 2, remainder 8
        {2, 500, {1, 2, 3, 4, 0}},  // past the end: appended
    };
    for (const Case& c : cases) {
        // Selects the row first, so the drag that follows starts on a selected row.
        ListClick(10 + 26 * c.fromRow);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        ListDrag(10 + 26 * c.fromRow, c.releaseY);
        QStringList expectedRecords;
        QStringList expectedNames;
        for (int i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(Records()[i], before[c.order[i]]) << i;
            expectedRecords << records[c.order[i]];
            expectedNames << names[c.order[i]];
        }
        EXPECT_EQ(SectionRecords(), expectedRecords);
        EXPECT_EQ(RowNames(), expectedNames);
        // Record 0 was marked not to work. Wherever it lands, the flag must still be off, so the
        // move carries the whole record.
        EXPECT_FALSE((*Doc())[c.order.indexOf(0)]->GetTool()->IsWork());
        EXPECT_EQ(undo.count(), 1);
    }
    // A step move only reorders too: the last record one place up.
    Select({4});
    // Select({4}) chose the last record. The expected section has record 4 swapped with record 3
    // and nothing else changed.
    QStringList expected = SectionRecords();
    expected.move(4, 3);
    list->MoveObjUp();
    EXPECT_EQ(SectionRecords(), expected);
}

// The marking order by the points' x (point i was added at x = i).
QVector<int> PointOrder(const QVector<MarkTool*>& records)
{
    // Maps each record to the x of its bounding rectangle. For points from AddPoints, this gives
    // their original indexes.
    QVector<int> order;
    for (const MarkTool* record : records)
        order << int(record->GetTool()->BoundRect().x());
    return order;
}

TEST_F(ObjectListTest, ASecondButtonDuringARowDragLeavesTheDropToTheLeftRelease)
{
    // Drags row 0 toward y 40, optionally presses and releases a second button while left is held,
    // then moves to y 60 and releases left. The lambda returns the point order and the number of
    // undo signals.
    const auto drag = [this](Qt::MouseButtons second) {
        BeginRowDrag(40);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        if (second != Qt::NoButton) {
            // The single flag in second, turned into the button value the mouse event expects.
            const auto button = Qt::MouseButton(int(second));
            ListMouse(QEvent::MouseButtonPress, QPoint(50, 100), button, Qt::LeftButton | button);
            ListMouse(QEvent::MouseButtonRelease, QPoint(50, 100), button, Qt::LeftButton);
        }
        ListMouse(QEvent::MouseMove, QPoint(50, 60), Qt::NoButton, Qt::LeftButton);
        ListMouse(QEvent::MouseButtonRelease, QPoint(50, 60), Qt::LeftButton, Qt::NoButton);
        return std::make_pair(PointOrder(Records()), int(undo.count()));
    };
    const auto plain = drag(Qt::NoButton);
    // Without a second button, row 0 dropped at y 60 lands after rows 1 and 2.
    ASSERT_EQ(plain.first, (QVector<int>{1, 2, 0, 3, 4, 5}));
    for (Qt::MouseButton second : {Qt::RightButton, Qt::MiddleButton}) {
        EXPECT_EQ(drag(second), plain) << second;
        // A right press would normally open the menu. During the drag, no menu may be asked for.
        EXPECT_TRUE(answers.AskedMenus().isEmpty());
    }
}

TEST_F(ObjectListTest, ARowDragWhoseReleaseWentElsewhereDropsNothing)
{
    DialogRules::Activate(*list);
    // Each way of losing the release starts from a fresh six-point document, with a drag toward y
    // 60 in progress.
    for (Lost way : EveryLostRelease()) {
        SCOPED_TRACE(LostName(way));
        BeginRowDrag(60);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        LoseTheRelease(way, *list);
        if (way != Lost::Unseen)
            EXPECT_FALSE(DropLineAt(52)) << "the drag ended at once";
        // A plain click on the lower half of row 3.
        ListClick(3 + 3 * 26 + 20);
        // The click lands at y 3 + 78 + 20 = 101. It must act as a plain click: no record moves,
        // and row 3 is selected in both the list and the document.
        EXPECT_EQ(PointOrder(Records()), (QVector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{3});
        EXPECT_EQ(list->SelectedItemsIndex(), QVector<int>{3});
        // The selection change alone sends one undo signal; a drop would have sent a second.
        EXPECT_EQ(undo.count(), 1) << "the click's selection only";
    }
}

TEST_F(ObjectListTest, TheMenuOffersWhatTheSelectionAndClipboardAllow)
{
    AddPoints(3);
    // Collects the texts of entries that are enabled and not separators, in menu order.
    const auto enabled = [](const MenuRequest& menu) {
        QStringList names;
        for (const MenuEntry& e : menu.entries) {
            if (!e.separator && e.enabled)
                names << e.text;
        }
        return names;
    };
    const QStringList moves = {QString::fromUtf8("向上移动一步"), QString::fromUtf8("向上移至顶部"),
                               QString::fromUtf8("向下移动一步"), QString::fromUtf8("向下移至底部")};
    // Nothing is selected and nothing has been copied yet, so no menu may be asked for at all.
    ListRightClick();
    EXPECT_TRUE(answers.AskedMenus().isEmpty()) << "nothing selected, nothing to paste";

    Select({0, 2});
    // The empty choice closes the menu without running any action.
    answers.PickInNextMenu(QString());
    ListRightClick();
    ASSERT_EQ(answers.AskedMenus().size(), 1);
    const QStringList deleteAndCopy = {QString::fromUtf8("删除"), QString::fromUtf8("复制")};
    EXPECT_EQ(enabled(answers.AskedMenus().last()), moves + deleteAndCopy);

    Select({1});
    // Picking copy here fills the clipboard for the paste case below. A single selection also
    // enables rename and edit.
    answers.PickInNextMenu(QString::fromUtf8("复制"));
    ListRightClick();
    const QStringList forOne = {QString::fromUtf8("删除"), QString::fromUtf8("重命名"),
                                QString::fromUtf8("编辑"), QString::fromUtf8("复制")};
    EXPECT_EQ(enabled(answers.AskedMenus().last()), moves + forOne);

    // The move entries stay enabled even with nothing selected. The paste adds a fourth record and
    // a fourth row.
    Select({});
    answers.PickInNextMenu(QString::fromUtf8("粘贴"));
    ListRightClick();
    const QStringList paste = {QString::fromUtf8("粘贴")};
    EXPECT_EQ(enabled(answers.AskedMenus().last()), moves + paste);
    EXPECT_EQ(Doc()->Size(), 4);
    EXPECT_EQ(list->GetItems().size(), 4);

    Select({3});
    answers.PickInNextMenu(QString::fromUtf8("删除"));
    ListRightClick();
    EXPECT_EQ(Doc()->Size(), 3);
    EXPECT_EQ(list->GetItems().size(), 3);
}

TEST_F(ObjectListTest, StepMovesKeepRowsAndRecordsTogether)
{
    AddPoints(5);
    // Exact clones of the five points. Each case rebuilds the document from fresh clones of these,
    // so the cases do not depend on one another.
    std::vector<std::unique_ptr<MarkTool>> originals;
    for (MarkTool* record : Records())
        originals.emplace_back(record->CloneExact());
    enum Move { Up, First, Down, Last };
    struct Case {
        QVector<int> selected;
        Move move;
        QVector<int> order;
        QVector<int> selectedAfter;
    };
    // First and Last shift the selection as a block with its gaps kept: rows 2 and 4 end at 0 and
    // 2, and rows 0 and 2 end at 2 and 4. Moving row 0 up or to the top, or row 4 down, changes
    // nothing.
    const Case cases[] = {
        {{2, 4}, First, {2, 0, 4, 1, 3}, {0, 2}},
        {{0}, Up, {0, 1, 2, 3, 4}, {0}},
        {{0}, First, {0, 1, 2, 3, 4}, {0}},
        {{1, 2}, Down, {0, 3, 1, 2, 4}, {2, 3}},
        {{4}, Down, {0, 1, 2, 3, 4}, {4}},
        {{0, 2}, Last, {1, 3, 0, 4, 2}, {2, 4}},
        {{3}, Up, {0, 1, 3, 2, 4}, {2}},
    };
    const auto move = [this](Move m) {
        switch (m) {
        case Up: list->MoveObjUp(); break;
        case First: list->MoveObj2First(); break;
        case Down: list->MoveObjDown(); break;
        case Last: list->MoveObj2Last(); break;
        }
    };
    for (const Case& c : cases) {
        Doc()->ReleaseData();
        for (const auto& record : originals)
            Doc()->InsertMarkTool(record->CloneExact(), Doc()->Size());
        const QVector<MarkTool*> start = Records();
        view->UpdateListView();
        list->SetSelect(c.selected);
        Doc()->SelectItems(c.selected);
        move(c.move);
        for (int i = 0; i < 5; ++i) {
            // Compared by pointer with the records before the move, so a move must reorder the
            // same objects, not copies of them.
            EXPECT_EQ(Records()[i], start[c.order[i]]) << i;
            // All rows hold points, so the names only show that the list still has five point rows
            // after the move.
            EXPECT_EQ(list->GetItems()[i].m_strName, QString::fromUtf8("单点"));
        }
        EXPECT_EQ(list->SelectedItemsIndex(), c.selectedAfter);
        EXPECT_EQ(Doc()->GetSelectedIndex(), c.selectedAfter);
    }
}

TEST_F(ObjectListTest, RenameAsksThroughTheSeamAndKeepsTheTypedName)
{
    AddPoints(3);
    Select({1});
    // The accepting pass runs first. The cancelled pass that follows types "Weld B" but must leave
    // "Weld A" in place and push no undo step.
    for (bool accept : {true, false}) {
        answers.PickInNextMenu(QString::fromUtf8("重命名"));
        answers.AnswerNextDialog([accept](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("lineEditMarkToolName")->setText(accept ? "Weld A" : "Weld B");
            dialog.findChild<QPushButton*>(accept ? "pushButtonOK" : "pushButtonCancel")->click();
            return dialog.result();
        });
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        ListRightClick();
        EXPECT_EQ(undo.count(), accept ? 1 : 0);
        EXPECT_EQ(list->GetItems()[1].m_strName, "Weld A");
        EXPECT_EQ((*Doc())[1]->GetTool()->GetMarkToolName(), "Weld A");
    }
}

TEST_F(ObjectListTest, UpAndDownMoveObjectsOnlyWhileNoRunMarks)
{
    AddPoints(3);
    const QVector<MarkTool*> start = Records();
    FakeMarkCard card;
    MarkCardInstance::SetMarkCardInstance(&card);
    struct Case {
        bool card;
        MarkStatus status;
        bool moves;
    };
    const Case cases[] = {{true, MarkStatus_Marking, false}, {true, MarkStatus_Pause, false},
                          {true, MarkStatus_Stop, true}, {false, MarkStatus_Stop, true}};
    // Tracks record 2's row. Marking and pause block the move, while a stopped card and no card
    // allow it: 2, 2, 1, 0. The final Down, with no card set, brings it back to 1.
    int expectedAt = 2;
    for (const Case& c : cases) {
        MarkCardInstance::SetMarkCardInstance(c.card ? &card : nullptr);
        card.SetMarkStaus(c.status);
        // Clicks the row that record 2 now holds, so Up acts on that record.
        ListClick(4 + 26 * expectedAt);
        Key(Qt::Key_Up);
        expectedAt -= c.moves ? 1 : 0;
        EXPECT_EQ(Records().indexOf(start[2]), expectedAt) << c.status;
        EXPECT_EQ(list->SelectedItemsIndex(), QVector<int>{expectedAt});
    }
    Key(Qt::Key_Down);
    EXPECT_EQ(Records().indexOf(start[2]), 1);
    // Clears the instance before the local card goes out of scope.
    MarkCardInstance::SetMarkCardInstance(nullptr);
}

TEST_F(ObjectListTest, ADoubleClickOnTheOnlySelectedRowOpensItsObject)
{
    AddPoints(2);
    // Selects row 1, so the double click falls on the only selected row.
    ListClick(4 + 26);
    answers.AnswerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "MarkPointSet");
        return QDialog::Accepted;
    });
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    // The point's own dialog is asked for once. Its acceptance leaves one undo step.
    ListMouse(QEvent::MouseButtonDblClick, QPoint(50, 30), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(undo.count(), 1);
}

} // namespace
