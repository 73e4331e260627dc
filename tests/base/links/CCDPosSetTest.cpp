/*
 * Tests the camera-position dialog against 40 positions that the fixture stores in SystemParam,
 * with a fake mark card opened and installed as the card instance. Each dialog keeps a working
 * copy of the positions that follows its position combo box. Only the save button writes that copy
 * to SystemParam and the settings file, and the move button sends the shown point to the card. A
 * static shared instance, created by InitCCDPosSet or ShowCCDPosSet and deleted in TearDown, is
 * the only one SetCurrentPos fills, and only while it is visible. The rules subclass stores
 * positions with more decimals than the boxes show, or beyond their range, to check untouched
 * saves, typed values and a failed file write.
 */
#include "CCDPosSet.h"
#include "FakeMarkCard.h"
#include "FullDisk.h"
#include "ModalAnswers.h"
#include "LinkTestSupport.h"
#include "MarkCardInstance.h"
#include "ProgramDir.h"
#include "QStringPrinter.h"
#include "SystemParam.h"
#include "../../ui/machine/MachineDialogRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <memory>

namespace {
class CCDPosSetTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // Position i is (i+0.5, -i-0.25): index 0 is (0.5, -0.25), index 1 is (1.5, -1.25), and
        // index 39 is (39.5, -39.25).
        QVector<QPointF> positions;
        for (int i = 0; i < 40; ++i)
            positions.append(QPointF(i + 0.5, -i - 0.25));
        SystemParam::Instance()->SetCCDPos(positions);
        // The card is opened and installed before any dialog is built, because the move button
        // sends its call through the installed instance.
        ASSERT_TRUE(card.OpenCard());
        MarkCardInstance::SetMarkCardInstance(&card);
    }
    void TearDown() override
    {
        // This deletes the shared instance that the static calls create through the public static
        // pointer.
        delete CCDPosSet::m_pCCDPosInstance;
        MarkCardInstance::SetMarkCardInstance(nullptr);
        LinkFixture::TearDown();
    }

    template <class T>
    static T* Widget(QWidget& dialog, const char* name)
    {
        // Children are found by object name. A missing one fails the check, and nullptr is
        // returned to the caller.
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QDoubleSpinBox* X(QWidget& d) { return Widget<QDoubleSpinBox>(d, "doubleSpinBoxXPos"); }
    static QDoubleSpinBox* Y(QWidget& d) { return Widget<QDoubleSpinBox>(d, "doubleSpinBoxYPos"); }
    static QComboBox* Positions(QWidget& d) { return Widget<QComboBox>(d, "comboBoxCCDPos"); }
    // This reads SystemParam directly, so it sees only what a save has stored.
    static QPointF Stored(int i) { return SystemParam::Instance()->GetCCDPos().at(i); }

    FakeMarkCard card;
};
}

TEST_F(CCDPosSetTest, ShowsItsTextsAndOneItemPerPosition)
{
    CCDPosSet dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("拍照位置设置"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Widget<QLabel>(dialog, "labelCCDPos")->text(), QString::fromUtf8("拍照位"));
    EXPECT_EQ(Widget<QGroupBox>(dialog, "groupBox")->title(), QString::fromUtf8("拍照位置坐标"));
    EXPECT_EQ(Widget<QPushButton>(dialog, "pushButtonMove2")->text(), QString::fromUtf8("移动到当前拍照位"));
    EXPECT_EQ(Widget<QCheckBox>(dialog, "checkBox")->text(), QString::fromUtf8("保存不关闭"));
    EXPECT_FALSE(Widget<QCheckBox>(dialog, "checkBox")->isChecked());
    EXPECT_EQ(Widget<QPushButton>(dialog, "pushButton")->text(), QString::fromUtf8("确认并保存"));
    EXPECT_TRUE(Widget<QTextBrowser>(dialog, "textBrowser")->toPlainText().contains(QStringLiteral("F6")));
    QComboBox* positions = Positions(dialog);
    // There is one combo item per stored position, numbered from 1, and the fields start on
    // position 0 with three decimals.
    ASSERT_EQ(positions->count(), 40);
    EXPECT_EQ(positions->itemText(0), QString::fromUtf8("拍照位1"));
    EXPECT_EQ(positions->itemText(39), QString::fromUtf8("拍照位40"));
    EXPECT_EQ(positions->currentIndex(), 0);
    EXPECT_EQ(positions->maxVisibleItems(), 10);
    EXPECT_DOUBLE_EQ(X(dialog)->value(), 0.5);
    EXPECT_DOUBLE_EQ(Y(dialog)->value(), -0.25);
    EXPECT_EQ(X(dialog)->decimals(), 3);
}

TEST_F(CCDPosSetTest, EditsStayWithTheirPositionUntilSaved)
{
    CCDPosSet dialog(nullptr);
    // Switching positions keeps each position's edits in the working copy: 42.125 set on position
    // 1 comes back after a visit to position 0.
    Positions(dialog)->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(X(dialog)->value(), 1.5);
    X(dialog)->setValue(42.125);
    Y(dialog)->setValue(-3);
    Positions(dialog)->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(X(dialog)->value(), 0.5);
    EXPECT_DOUBLE_EQ(Y(dialog)->value(), -0.25);
    Positions(dialog)->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(X(dialog)->value(), 42.125);
    // Nothing reaches the settings before Save; closing drops the edits.
    EXPECT_EQ(Stored(1), QPointF(1.5, -1.25));
    dialog.reject();
    EXPECT_EQ(Stored(1), QPointF(1.5, -1.25));
}

TEST_F(CCDPosSetTest, ValuesStopAtTheFieldLimits)
{
    CCDPosSet dialog(nullptr);
    // Text typed beyond 1000 in either direction is held inside ±1000, and setValue clamps Y to
    // exactly ±1000.
    for (const char* typed : {"1500", "-1500"}) {
        SCOPED_TRACE(typed);
        X(dialog)->clear();
        QTest::keyClicks(X(dialog), QString::fromLatin1(typed));
        X(dialog)->interpretText();
        EXPECT_LE(X(dialog)->value(), 1000.0);
        EXPECT_GE(X(dialog)->value(), -1000.0);
    }
    Y(dialog)->setValue(1500);
    EXPECT_DOUBLE_EQ(Y(dialog)->value(), 1000.0);
    Y(dialog)->setValue(-1500);
    EXPECT_DOUBLE_EQ(Y(dialog)->value(), -1000.0);
}

TEST_F(CCDPosSetTest, SaveStoresTheWorkingCopyAndClosesUnlessAskedToStay)
{
    for (bool stay : {true, false}) {
        SCOPED_TRACE(stay);
        CCDPosSet dialog(nullptr);
        dialog.show();
        Positions(dialog)->setCurrentIndex(2);
        X(dialog)->setValue(stay ? 7.5 : 8.5);
        // With "checkBox" checked, the dialog stays open after saving; unchecked, it closes.
        Widget<QCheckBox>(dialog, "checkBox")->setChecked(stay);
        QTest::mouseClick(Widget<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), stay);
        EXPECT_EQ(Stored(2), QPointF(stay ? 7.5 : 8.5, -2.25));
        // Saved to the file, not only in memory.
        SystemParam::Init();
        EXPECT_EQ(Stored(2), QPointF(stay ? 7.5 : 8.5, -2.25));
    }
}

TEST_F(CCDPosSetTest, MoveSendsTheGalvoToTheShownPosition)
{
    CCDPosSet dialog(nullptr);
    X(dialog)->setValue(12.5);
    Y(dialog)->setValue(-7);
    card.ClearCalls();
    QTest::mouseClick(Widget<QPushButton>(dialog, "pushButtonMove2"), Qt::LeftButton);
    // The card receives exactly one call, with the shown X and Y followed by the two further
    // arguments the dialog passes.
    EXPECT_EQ(card.Calls(), QStringList{"MoveMirrorPosSub(12.5,-7,1000,0)"});
}

TEST_F(CCDPosSetTest, CanvasPositionsReachOnlyTheVisibleSharedInstance)
{
    // Created but hidden: nothing to fill.
    CCDPosSet::InitCCDPosSet(nullptr);
    EXPECT_FALSE(CCDPosSet::IsVisible());
    CCDPosSet::SetCurrentPos(QPointF(1, 2));
    EXPECT_DOUBLE_EQ(X(*CCDPosSet::m_pCCDPosInstance)->value(), 0.5);

    // Only the camera step's own instance open: it keeps its values.
    {
        CCDPosSet own(nullptr);
        own.show();
        CCDPosSet::SetCurrentPos(QPointF(3, 4));
        EXPECT_DOUBLE_EQ(X(own)->value(), 0.5);
        EXPECT_DOUBLE_EQ(Y(own)->value(), -0.25);
    }

    CCDPosSet::ShowCCDPosSet(nullptr);
    ASSERT_TRUE(CCDPosSet::IsVisible());
    CCDPosSet& shared = *CCDPosSet::m_pCCDPosInstance;
    Positions(shared)->setCurrentIndex(3);
    X(shared)->setValue(99);
    // Once the shared instance is visible, SetCurrentPos overwrites the current position's fields,
    // replacing the typed 99, and saving stores the result for that position.
    CCDPosSet::SetCurrentPos(QPointF(-12.25, 30.5));
    EXPECT_DOUBLE_EQ(X(shared)->value(), -12.25);
    EXPECT_DOUBLE_EQ(Y(shared)->value(), 30.5);
    Widget<QCheckBox>(shared, "checkBox")->setChecked(true);
    QTest::mouseClick(Widget<QPushButton>(shared, "pushButton"), Qt::LeftButton);
    EXPECT_EQ(Stored(3), QPointF(-12.25, 30.5));

    CCDPosSet::HideCCDPos();
    EXPECT_FALSE(CCDPosSet::IsVisible());
    EXPECT_EQ(shared.result(), QDialog::Accepted);
}

TEST_F(CCDPosSetTest, TheSharedInstanceShowsPositionsSavedElsewhere)
{
    // The shared instance is hidden while another dialog saves 321 for position 0. Showing it
    // again displays the stored value, so saving it does not write back its older 0.5.
    CCDPosSet::ShowCCDPosSet(nullptr);
    CCDPosSet::HideCCDPos();
    {
        CCDPosSet other(nullptr);
        X(other)->setValue(321);
        QTest::mouseClick(Widget<QPushButton>(other, "pushButton"), Qt::LeftButton);
    }
    CCDPosSet::ShowCCDPosSet(nullptr);
    CCDPosSet& shared = *CCDPosSet::m_pCCDPosInstance;
    EXPECT_DOUBLE_EQ(X(shared)->value(), 321);
    // Saving it now does not write the older copy back.
    QTest::mouseClick(Widget<QPushButton>(shared, "pushButton"), Qt::LeftButton);
    EXPECT_EQ(Stored(0), QPointF(321, -0.25));
}

// Positions off their defaults, two of them beyond what the boxes show: more
// decimals, and beyond the range.
class CCDPosSetRulesTest : public CCDPosSetTest
{
protected:
    void SetUp() override
    {
        CCDPosSetTest::SetUp();
        StoreOddPositions();
    }
    // Position 0 has an x with more decimals than the three shown and a y of 1500, beyond the 1000
    // limit. Position 2's x of 0.0004 is shown as 0.000. The save is asserted so the file holds
    // these values.
    static void StoreOddPositions()
    {
        QVector<QPointF> positions = SystemParam::Instance()->GetCCDPos();
        positions[0] = QPointF(0.0005, 1500);
        positions[1] = QPointF(-12.5, 7.25);
        positions[2] = QPointF(0.0004, 3.5);
        SystemParam::Instance()->SetCCDPos(positions);
        ASSERT_TRUE(SystemParam::Instance()->Save());
    }
    static QString Settings() { return ProgramDir::filePath(QStringLiteral("ini/uisetting.ini")); }
};

TEST_F(CCDPosSetRulesTest, SavingUntouchedChangesNoByte)
{
    // FileBytes takes a snapshot of the settings file. Saving with no edits leaves every byte as
    // it was, and the stored 0.0005 and 1500 are neither rounded nor clamped.
    const FileBytes files({Settings()});
    CCDPosSet dialog(nullptr);
    QTest::mouseClick(Widget<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    EXPECT_EQ(files.Changed(), QStringList());
    EXPECT_EQ(Stored(0), QPointF(0.0005, 1500));
}

TEST_F(CCDPosSetRulesTest, WhatIsTypedIsStoredReadBackAndUsed)
{
    const struct {
        int position;
        bool x;
        const char* typed; // the text shown among them
        QPointF stored;
    } cases[] = {
        {0, false, "1000.000", QPointF(0.0005, 1000)},
        {0, true, "0.001", QPointF(0.001, 1500)},
        {1, true, "-3.125", QPointF(-3.125, 7.25)},
        // Shown as 0.000, and typed so: no digit on the way changes the value.
        {2, true, "0.000", QPointF(0, 3.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reloading from the file gives each case the positions that StoreOddPositions saved.
        SystemParam::Init();
        const FileBytes files({Settings()});
        {
            CCDPosSet dialog(nullptr);
            ASSERT_TRUE(Activate(dialog));
            Positions(dialog)->setCurrentIndex(c.position);
            TypeInto(c.x ? X(dialog) : Y(dialog), QString::fromLatin1(c.typed), Widget<QPushButton>(dialog, "pushButton"));
            // The first dialog types the same value and is then rejected, and the unchanged file
            // shows that closing writes nothing. The second dialog clicks save.
            dialog.reject();
        }
        EXPECT_EQ(files.Changed(), QStringList()) << "closed without saving";
        {
            CCDPosSet dialog(nullptr);
            ASSERT_TRUE(Activate(dialog));
            Positions(dialog)->setCurrentIndex(c.position);
            TypeInto(c.x ? X(dialog) : Y(dialog), QString::fromLatin1(c.typed), Widget<QPushButton>(dialog, "pushButton"));
            Widget<QPushButton>(dialog, "pushButton")->click();
        }
        EXPECT_EQ(Stored(c.position), c.stored) << "used by the camera step";
        SystemParam::Init();
        EXPECT_EQ(Stored(c.position), c.stored) << "in the file";
        CCDPosSet reopened(nullptr);
        Positions(reopened)->setCurrentIndex(c.position);
        EXPECT_EQ((c.x ? X(reopened) : Y(reopened))->text(), QString::fromLatin1(c.typed));
        // Back to the stored values for the next case.
        StoreOddPositions();
    }
}

// A save the settings file does not take: the operator is told, the camera
// step keeps the stored positions, the dialog stays open with the edit, and
// the next press stores it.
TEST_F(CCDPosSetRulesTest, ASaveNotWrittenIsReportedAndKeptForAnotherTry)
{
    ModalAnswers answers;
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    CCDPosSet dialog(nullptr);
    dialog.show();
    Positions(dialog)->setCurrentIndex(1);
    X(dialog)->setValue(44.5);
    const FileBytes files({Settings()});
    {
        // While FullDisk is in scope, writes under the ini folder fail. The press shows one box,
        // keeps the dialog open with 44.5, and leaves both SystemParam and the file unchanged.
        FullDisk full(ProgramDir::filePath(QStringLiteral("ini")));
        QTest::mouseClick(Widget<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    }
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, QString::fromUtf8("保存"));
    EXPECT_TRUE(answers.AskedBoxes()[0].request.text.startsWith(QString::fromUtf8("保存失败:uisetting.ini")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_DOUBLE_EQ(X(dialog)->value(), 44.5);
    EXPECT_EQ(Stored(1), QPointF(-12.5, 7.25));
    EXPECT_EQ(files.Changed(), QStringList());

    // After the disk is back, the same press stores 44.5 and closes the dialog without a second
    // box.
    QTest::mouseClick(Widget<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Stored(1), QPointF(44.5, 7.25));
    EXPECT_EQ(answers.AskedBoxes().size(), 1);
}

// The shared editor and a camera step's own, each way they end: the edits
// are dropped as by closing, and nothing reaches the card or the settings
// file. Enter in a field presses nothing: the dialog's buttons move the
// galvo and write the settings file, and it has no plain OK.
TEST_F(CCDPosSetRulesTest, EveryWayTheEditorEndsDropsTheEditsAndEnterPressesNoButton)
{
    const FileBytes files({Settings()});
    const QVector<QPointF> stored = SystemParam::Instance()->GetCCDPos();
    using Open = std::function<CCDPosSet&()>;
    std::unique_ptr<CCDPosSet> own;
    // The shared editor is reused on each call. The own-dialog entry builds a fresh dialog each
    // time and destroys the previous one.
    const std::pair<const char*, Open> windows[] = {
        {"the shared editor", [] () -> CCDPosSet& {
             CCDPosSet::ShowCCDPosSet(nullptr);
             return *CCDPosSet::m_pCCDPosInstance;
         }},
        {"a camera step's own", [&own] () -> CCDPosSet& {
             own = std::make_unique<CCDPosSet>(nullptr);
             return *own;
         }},
    };
    card.ClearCalls();
    for (const auto& window : windows) {
        SCOPED_TRACE(window.first);
        // Every way of ending the window must hide it and leave the stored positions exactly as
        // they were, after "5" is typed into position 1's X.
        for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(DialogRules::EndName(way));
            CCDPosSet& dialog = window.second();
            ASSERT_TRUE(Activate(dialog));
            Positions(dialog)->setCurrentIndex(1);
            TypeInto(X(dialog), QStringLiteral("5"), Y(dialog));
            DialogRules::End(dialog, way);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_FALSE(CCDPosSet::IsVisible());
            EXPECT_EQ(SystemParam::Instance()->GetCCDPos(), stored);
        }
        // fields starts at 1 so the loop runs once and then takes its real count from EnterFields.
        // Each field is tried in a freshly opened dialog, where Enter must press no button and
        // leave the window open.
        int fields = 1;
        for (int field = 0; field < fields; ++field) {
            CCDPosSet& dialog = window.second();
            ASSERT_TRUE(Activate(dialog));
            const QList<QWidget*> shown = DialogRules::EnterFields(dialog);
            fields = shown.size();
            ASSERT_LT(field, fields);
            SCOPED_TRACE(shown[field]->objectName().toStdString());
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(dialog, shown[field]), QStringList());
            EXPECT_TRUE(dialog.isVisible());
            dialog.reject();
        }
        EXPECT_EQ(fields, 3);
    }
    // Across every case, the card got no call and the settings file is unchanged.
    EXPECT_EQ(card.Calls(), QStringList());
    EXPECT_EQ(files.Changed(), QStringList());
}
