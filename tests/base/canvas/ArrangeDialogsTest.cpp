// The array, mirror and ignore-data dialogs offscreen, and reordering the
// plain object list by dropping a row.
#include "AddIgnoreData.h"
#include "ArrayObjects.h"
#include "CanvasTestSupport.h"
#include "DialogRules.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ObjMirrorSet.h"
#include "QListWidgetEx.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Looks up a child by object name. A missing child is reported as a non-fatal failure that names
// it, and null is returned.
template <typename T>
T* Find(QWidget& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

// The button is clicked with the mouse, so its normal click handling decides the dialog's result.
void ClickOk(QWidget& dialog)
{
    QTest::mouseClick(Find<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
}

class ArrangeDialogsTest : public CanvasFixture
{
};

TEST_F(ArrangeDialogsTest, TheArrayDialogShowsARectangularArrayAndReturnsItsFields)
{
    // Opened with three rows, four columns, row spacing 1.5 and column spacing -2.25.
    ArrayObjects dialog(3, 4, 1.5, -2.25, nullptr);
    dialog.show();
    EXPECT_EQ(Find<QSpinBox>(dialog, "spinBoxRowCnt")->value(), 3);
    EXPECT_EQ(Find<QPushButton>(dialog, "pushButtonOK")->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(Find<QCheckBox>(dialog, "checkBox")->text(), QString::fromUtf8("修改角度"));
    // Every circle field and its label stays hidden, and the circle choice is disabled, so only
    // the rectangular array can be set up here.
    for (const char* hidden : {"radioButtonRect", "radioButtonCircle", "spinBoxArrays", "doubleSpinBoxRadius",
                               "doubleSpinBoxStartAngle", "doubleSpinBoxAngleIncrement", "checkBox",
                               "labelArrays", "labelRadius", "labelStartAngle", "labelAngleIncrement"})
        EXPECT_FALSE(Find<QWidget>(dialog, hidden)->isVisible()) << hidden;
    EXPECT_TRUE(Find<QLabel>(dialog, "labelRowCnt")->isVisible());
    EXPECT_TRUE(Find<QSpinBox>(dialog, "spinBoxColCnt")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(dialog, "radioButtonCircle")->isEnabled());

    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Type 0 is the rectangular array.
    EXPECT_EQ(dialog.GetType(), 0);
    int rows = 0, columns = 0, count = 0;
    double rowSpacing = 0, columnSpacing = 0, radius = 0, start = -1, step = 0;
    bool rotate = true;
    dialog.GetArrayParam(rows, columns, rowSpacing, columnSpacing);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rowSpacing, 1.5);
    EXPECT_EQ(columnSpacing, -2.25);
    // The circular values come back as the dialog's defaults (five copies, radius 10, start 0,
    // step 30, no rotation), though none of them was shown.
    dialog.GetArrayParam(count, radius, start, step, rotate);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(radius, 10.0);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(step, 30.0);
    EXPECT_FALSE(rotate);
}

TEST_F(ArrangeDialogsTest, TheArrayFieldsKeepToTheirRanges)
{
    ArrayObjects dialog(2, 2, 1, 1, nullptr);
    struct Case {
        const char* field;
        double entered, kept;
    };
    // Spacings are held to the range -99 to 99.99 at three decimals: -150 becomes -99, 120 becomes
    // 99.99, and 1.23456 rounds to 1.235.
    const Case cases[] = {
        {"doubleSpinBoxRowDist", -150, -99}, {"doubleSpinBoxColDist", 120, 99.99},
        {"doubleSpinBoxRowDist", 1.23456, 1.235},
    };
    for (const Case& c : cases) {
        auto* field = Find<QDoubleSpinBox>(dialog, c.field);
        field->setValue(c.entered);
        EXPECT_DOUBLE_EQ(field->value(), c.kept) << c.field;
    }
    auto* rows = Find<QSpinBox>(dialog, "spinBoxRowCnt");
    // Row counts are held to 0 to 99, so 100 becomes 99 and -1 becomes 0.
    for (int entered : {0, 99, 100, -1}) {
        rows->setValue(entered);
        EXPECT_EQ(rows->value(), qBound(0, entered, 99));
    }
}

TEST_F(ArrangeDialogsTest, TheMirrorDialogOffersTheFamilyOfItsTypeAndReturnsTheChoice)
{
    struct Case {
        MirrorType opened;
        const char* title;
        const char* checked;
        bool distanceEnabled;
        const char* clicked;  // null: none
        MirrorType chosen;
    };
    // The opened type picks the family and the first check. A left map checks the Up button, a
    // right map the Donw button, and a plain mirror the mirror button, which also disables the
    // distance. Clicking the mirror button in a left-right dialog gives MirrorLeftRight; clicking
    // Donw in an up-down one gives MirrorMapDown.
    const Case cases[] = {
        {MirrorMapLeft, "左右映射设置", "radioButtonMirrorUp", true, "radioButtonMirror", MirrorLeftRight},
        {MirrorMapLeft, "左右映射设置", "radioButtonMirrorUp", true, nullptr, MirrorMapLeft},
        {MirrorMapRight, "左右映射设置", "radioButtonMirrorDonw", true, nullptr, MirrorMapRight},
        {MirrorUpDown, "上下映射设置", "radioButtonMirror", false, "radioButtonMirrorDonw", MirrorMapDown},
        {MirrorMapUp, "上下映射设置", "radioButtonMirrorUp", true, nullptr, MirrorMapUp},
        {MirrorLeftRight, "左右映射设置", "radioButtonMirror", false, nullptr, MirrorLeftRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opened << " " << (c.clicked ? c.clicked : "-"));
        ObjMirrorSet dialog(c.opened, 7.5, nullptr);
        dialog.show();
        // Types from MirrorLeftRight upward belong to the left-right family, and the rest to the
        // up-down family.
        const bool leftRight = c.opened >= MirrorLeftRight;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Find<QRadioButton>(dialog, "radioButtonMirror")->text(),
                  QString::fromUtf8(leftRight ? "左右镜像" : "上下镜像"));
        EXPECT_EQ(Find<QRadioButton>(dialog, "radioButtonMirrorUp")->text(),
                  QString::fromUtf8(leftRight ? "向左映射" : "向上映射"));
        EXPECT_EQ(Find<QRadioButton>(dialog, "radioButtonMirrorDonw")->text(),
                  QString::fromUtf8(leftRight ? "向右映射" : "向下映射"));
        EXPECT_EQ(Find<QLabel>(dialog, "labelMirrorDistance")->text(), QString::fromUtf8("映射间距"));
        EXPECT_TRUE(Find<QRadioButton>(dialog, c.checked)->isChecked());
        auto* distance = Find<QDoubleSpinBox>(dialog, "doubleSpinBoxDistance");
        EXPECT_EQ(distance->value(), 7.5);
        EXPECT_EQ(distance->isEnabled(), c.distanceEnabled);
        if (c.clicked) {
            QTest::mouseClick(Find<QRadioButton>(dialog, c.clicked), Qt::LeftButton);
            // Only the two mapping choices use the distance, so choosing the mirror button
            // disables it.
            EXPECT_EQ(distance->isEnabled(), QString(c.clicked) != "radioButtonMirror");
        }
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_nMirrorType, c.chosen);
        // The distance is returned as given, whatever choice was made.
        EXPECT_EQ(dialog.m_dbDistance, 7.5);
        // The size is fixed, since the minimum and maximum are equal.
        EXPECT_EQ(dialog.size(), QSize(321, 159));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    }
}

TEST_F(ArrangeDialogsTest, TheIgnoreDialogReturnsTheTrimmedLineOnlyOnOk)
{
    struct Case {
        const char* button;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"pushButtonOK", QDialog::Accepted, "*4*"},
        {"pushButtonCancel", QDialog::Rejected, ""},
    };
    for (const Case& c : cases) {
        AddIgnoreData dialog(nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("添加忽略数据"));
        EXPECT_EQ(Find<QLabel>(dialog, "labelIgnore")->text(), QString::fromUtf8("忽略数据"));
        EXPECT_EQ(Find<QPushButton>(dialog, "pushButtonOK")->text(), QString::fromUtf8("确认"));
        EXPECT_EQ(Find<QPushButton>(dialog, "pushButtonCancel")->text(), QString::fromUtf8("取消"));
        EXPECT_TRUE(Find<QLabel>(dialog, "label")->text().contains(QString::fromUtf8("支持格式")));
        // The leading blanks and the trailing tab are trimmed when OK is clicked.
        Find<QLineEdit>(dialog, "lineEdit")->setText("  *4* \t");
        QTest::mouseClick(Find<QPushButton>(dialog, c.button), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.result);
        // Cancel leaves the pattern empty, although text was entered.
        EXPECT_EQ(dialog.IgnoreString(), QString(c.text));
    }
}

// The spacings and the distance the dialogs are opened with are the
// selection's own, with more decimals than the fields show: left as given
// they are returned as given; typed, also as the text shown and left
// without Enter, they are returned as typed; Enter confirms (OK is the only
// button).
TEST_F(ArrangeDialogsTest, TheArrayAndMirrorDialogsReturnTheirValuesAsGivenOrAsTyped)
{
    struct Result {
        int rows, columns;
        double rowSpacing, columnSpacing;
    };
    struct Case {
        const char* what;
        const char* field;  // null: untouched
        const char* typed;
        bool enter;
        Result array;
        double distance;
    };
    // A field that one dialog lacks is null there, and that dialog is confirmed untouched. The
    // distance cases therefore leave the array values as given, and the array cases leave the
    // distance as given.
    const Case cases[] = {
        {"untouched", nullptr, "", false, {2, 2, 12.34567, -7.00049}, 12.34567},
        {"row spacing as shown", "doubleSpinBoxRowDist", "12.346", false, {2, 2, 12.346, -7.00049}, 12.34567},
        {"column spacing as shown, Enter", "doubleSpinBoxColDist", "-7", true, {2, 2, 12.34567, -7}, 12.34567},
        {"rows", "spinBoxRowCnt", "5", false, {5, 2, 12.34567, -7.00049}, 12.34567},
        {"distance as shown", "doubleSpinBoxDistance", "12.346", false, {2, 2, 12.34567, -7.00049}, 12.346},
        {"distance, Enter", "doubleSpinBoxDistance", "3", true, {2, 2, 12.34567, -7.00049}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayObjects array(2, 2, 12.34567, -7.00049, nullptr);
        ObjMirrorSet mirror(MirrorMapUp, 12.34567, nullptr);
        // Both dialogs get the same input in each case.
        for (QDialog* dialog : {static_cast<QDialog*>(&array), static_cast<QDialog*>(&mirror)}) {
            DialogRules::Activate(*dialog);
            // findChild is used rather than Find, because each field belongs to one dialog only
            // and its absence from the other is expected.
            auto* field = c.field ? dialog->findChild<QAbstractSpinBox*>(c.field) : nullptr;
            auto* ok = Find<QPushButton>(*dialog, "pushButtonOK");
            if (field && c.enter)
                DialogRules::TypeAndEnter(field, c.typed);
            else if (field)
                DialogRules::TypeAndLeave(field, c.typed, ok);
            // Enter already confirms, so OK is clicked only when no Enter was pressed.
            if (!field || !c.enter)
                ok->click();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        }
        Result result{};
        array.GetArrayParam(result.rows, result.columns, result.rowSpacing, result.columnSpacing);
        EXPECT_EQ(result.rows, c.array.rows);
        EXPECT_EQ(result.columns, c.array.columns);
        EXPECT_DOUBLE_EQ(result.rowSpacing, c.array.rowSpacing);
        EXPECT_DOUBLE_EQ(result.columnSpacing, c.array.columnSpacing);
        EXPECT_DOUBLE_EQ(mirror.m_dbDistance, c.distance);
        // The mirror type the dialog was opened with comes back unchanged.
        EXPECT_EQ(mirror.m_nMirrorType, MirrorMapUp);
    }
}

// Copies of an object whose size the spacing field cannot show abut it.
TEST_F(ArrangeDialogsTest, AnArrayConfirmedUntouchedLaysTheCopiesEdgeToEdge)
{
    MakeView();
    // A 3.00049 x 2.00049 rectangle at (1, 1). The spacings offered are its size, which is more
    // precise than the fields can show.
    Put(new MarkToolRectangle(1, 1, 3.00049, 2.00049));
    // The dialog is confirmed with its offered values; the three copies checked below make a 2 x 2
    // array.
    answers.AnswerNextDialog([](QDialog& d) {
        d.findChild<QPushButton*>("pushButtonOK")->click();
        return d.result();
    });
    QVector<MarkTool*> copies;
    ASSERT_TRUE(Doc()->ArraySelectObj(copies));
    ASSERT_EQ(copies.size(), 3);
    // The next column starts at 1 + 3.00049 = 4.00049 and the next row at 1 + 2.00049 = 3.00049,
    // with no gap and no overlap.
    EXPECT_DOUBLE_EQ(copies[0]->BoundRect().left(), 4.00049);
    EXPECT_DOUBLE_EQ(copies[1]->BoundRect().top(), 3.00049);
    // The document call hands the copies back to the caller, which deletes them.
    qDeleteAll(copies);
}

// The pattern is one line of the text object's record: a line break inside
// it is refused with a message and the dialog stays open; one at either end
// (a copied spreadsheet cell ends with one) goes with the blanks.
TEST_F(ArrangeDialogsTest, TheIgnoreDialogRefusesALineBreakInsideThePattern)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* pattern;
    };
    // A break at either end is trimmed along with the blanks. A \n or \r inside the pattern
    // refuses it.
    const Case cases[] = {
        {"*4*\n", true, "*4*"},
        {"\r\n12 *4", true, "12 *4"},
        {"12\n34", false, ""},
        {"12\r34", false, ""},
        {"*4*\nMarkShapeEnd", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AddIgnoreData dialog(nullptr);
        Find<QLineEdit>(dialog, "lineEdit")->setText(QString::fromLatin1(c.text));
        // The box count is taken first, so each case checks only the box it raises itself.
        const int boxes = answers.AskedBoxes().size();
        // An answer is queued only where a box is expected.
        if (!c.accepted)
            answers.AnswerNextBox(QMessageBox::Ok);
        ClickOk(dialog);
        // When refused, the dialog is not accepted and keeps no pattern.
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.IgnoreString(), QString::fromLatin1(c.pattern));
        ASSERT_EQ(answers.AskedBoxes().size(), boxes + (c.accepted ? 0 : 1));
        if (!c.accepted)
            EXPECT_EQ(answers.AskedBoxes().last().request.text, QString::fromUtf8("忽略数据不能换行"));
    }
}

// Drops reach a widget only from the toolkit's own drag; the test hands
// them over directly.
class DropTarget : public QListWidgetEx
{
public:
    using QListWidgetEx::dropEvent;
};

// A point, a line, a circle and a rectangle, in that order, shown in a list bound to the view.
class DropReorderTest : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        Put(new MarkToolPoint(0, 0));
        Put(new MarkToolLine({QPointF(0, 0), QPointF(1, 1)}));
        Put(new MarkToolCircle(QPointF(0, 0), 1, 0, 0, 360));
        Put(new MarkToolRectangle(0, 0, 1, 1));
        list = std::make_unique<DropTarget>();
        list->SetOwerView(view.get());
        list->UpdateListView(Doc());
        list->resize(240, 400);
        list->show();
    }
    void TearDown() override
    {
        // The list is destroyed before the fixture's teardown, because it holds the view.
        list.reset();
        CanvasFixture::TearDown();
    }
    void Drop(int row, QPoint at, Qt::DropAction action)
    {
        // RowData builds the mime data a drag of that row would carry. The event does not own it,
        // so a unique_ptr keeps it alive for the call.
        std::unique_ptr<QMimeData> data(list->RowData(row));
        QDropEvent event(at, action, data.get(), Qt::LeftButton, Qt::NoModifier);
        list->dropEvent(&event);
    }
    // Dropping on a row's centre puts the dragged row at that row.
    QPoint RowCentre(int row) const { return list->visualItemRect(list->item(row)).center(); }
    QStringList Classes() const
    {
        // Holds the class names without the MarkTool prefix, in document order.
        QStringList names;
        for (int i = 0; i < Doc()->Size(); ++i)
            names << (*Doc())[i]->GetTool()->GetToolClassName().remove("MarkTool");
        return names;
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
    // The rows the list would show for the document as it stands.
    QStringList FreshRows() const
    {
        // This list is built fresh from the document, so comparing against it checks that the
        // shown rows were renumbered.
        QListWidgetEx fresh;
        fresh.UpdateListView(Doc());
        QStringList rows;
        for (int i = 0; i < fresh.count(); ++i)
            rows << fresh.item(i)->text();
        return rows;
    }

    std::unique_ptr<DropTarget> list;
};

TEST_F(DropReorderTest, ADroppedRowMovesItsObjectAndTheRowsAreNumberedAgain)
{
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    // Row 0, the point, dropped on row 2, ends at index 2 and the two objects after it move up.
    // Exactly one undo copy is recorded.
    Drop(0, RowCentre(2), Qt::MoveAction);
    EXPECT_EQ(Classes(), QStringList({"Line", "Circle", "Point", "Rectangle"}));
    EXPECT_EQ(Rows(), FreshRows());
    EXPECT_EQ(undo.count(), 1);

    // Past the last row: appended.
    Drop(1, QPoint(5, list->visualItemRect(list->item(3)).bottom() + 40), Qt::MoveAction);
    // The circle was row 1 after the first drop.
    EXPECT_EQ(Classes(), QStringList({"Line", "Point", "Rectangle", "Circle"}));
    EXPECT_EQ(Rows(), FreshRows());
}

TEST_F(DropReorderTest, OnlyMovesOfThisListsOwnRowsAreTaken)
{
    const QStringList before = Rows();
    // A copy drop, and a move drop of another list's row, both leave the objects and the rows as
    // they were.
    Drop(0, RowCentre(2), Qt::CopyAction);
    QListWidgetEx other;
    std::unique_ptr<QMimeData> foreign(other.RowData(0));
    QDropEvent event(RowCentre(2), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    list->dropEvent(&event);
    EXPECT_EQ(Classes(), QStringList({"Point", "Line", "Circle", "Rectangle"}));
    EXPECT_EQ(Rows(), before);
}

}
