// The dissimilation dialog, offscreen: the type choice with its pictures and
// panels, the point-spiral defaults file and what the panels write.
#include "DimitionSet.h"
#include "DocumentTestSupport.h"
#include "FullDisk.h"
#include "DialogRules.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "ProfIniFile.h"
#include "TestSystemActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

namespace {

class DimitionSetTest : public DocumentFixture
{
protected:
    // Looks the widget up by object name and records a failure naming it if it is absent.
    template <typename T>
    static T* Child(QWidget& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    // The point-spiral panel's eight fields, in the panel's order.
    static QVector<double> SpiralFields(QWidget& dialog)
    {
        QVector<double> values;
        for (const char* name : {"doubleSpinBox", "doubleSpinBox_2", "doubleSpinBox_3",
                                 "doubleSpinBox_4", "doubleSpinBox_5", "doubleSpinBox_6",
                                 "doubleSpinBox_7", "doubleSpinBox_8"})
            values << Child<QDoubleSpinBox>(dialog, name)->value();
        return values;
    }
    static bool PanelEnabled(QWidget& dialog) { return Child<QFrame>(dialog, "frame")->isEnabled(); }
    // The panel in the frame that is not hidden.
    static QWidget* ShownPanel(QWidget& dialog)
    {
        QWidget* shown = nullptr;
        for (QObject* child : Child<QFrame>(dialog, "frame")->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isHidden()) {
                EXPECT_FALSE(shown) << "two panels shown";
                shown = widget;
            }
        }
        return shown;
    }
    // Reads the same file the dialog keeps, and the default "missing" tells an absent key from an
    // empty value.
    static QString Stored(const QString& group, const QString& key)
    {
        ProfIniFile ini(DimitionSet::DefaultsFilePath());
        return ini.Read(group, key, "missing");
    }
    // The value is flushed at once, so a dialog constructed next reads it.
    static void Store(const QString& group, const QString& key, const QString& value)
    {
        ProfIniFile ini(DimitionSet::DefaultsFilePath());
        ini.Write(group, key, value);
        ini.Flush();
    }

    TestSystemActions system;
};

// A fresh file yields type index 0 of six, the defaults box ticked with the panel disabled, and
// the built-in spiral values; the constructor also writes the switch as "1" and asks for a sync.
TEST_F(DimitionSetTest, WithoutAFileTheDialogUsesAndRecordsTheDefaults)
{
    DimitionSet dialog(true, nullptr, true);
    EXPECT_EQ(Child<QComboBox>(dialog, "comboBoxType")->currentIndex(), 0);
    EXPECT_EQ(Child<QComboBox>(dialog, "comboBoxType")->count(), 6);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "checkBoxUseDefault")->isChecked());
    EXPECT_FALSE(PanelEnabled(dialog));
    EXPECT_EQ(SpiralFields(dialog), QVector<double>({2, 2, 0.1, 0.2, 72, 0.2, 0, 0}));
    EXPECT_EQ(Stored("System", "m_bPointSprialsUseDefaultPara"), "1");
    EXPECT_TRUE(system.Actions().contains("Sync"));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("异化设置"));
}

// Unticking writes "0" immediately; a new dialog then starts unticked with an enabled panel, and
// it still shows and returns the stored 3.5.
TEST_F(DimitionSetTest, ClearingTheDefaultsBoxIsRememberedAndTheStoredDefaultsStillShowFirst)
{
    Store("DefaultParas", "m_dbRX", "3.5");
    {
        DimitionSet dialog(true, nullptr, true);
        Child<QCheckBox>(dialog, "checkBoxUseDefault")->setChecked(false);
        EXPECT_TRUE(PanelEnabled(dialog));
        EXPECT_EQ(Stored("System", "m_bPointSprialsUseDefaultPara"), "0");
    }
    // The type handler of construction runs before the stored 0 is read.
    DimitionSet dialog(true, nullptr, true);
    EXPECT_FALSE(Child<QCheckBox>(dialog, "checkBoxUseDefault")->isChecked());
    EXPECT_TRUE(PanelEnabled(dialog));
    EXPECT_EQ(SpiralFields(dialog)[0], 3.5);
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    EXPECT_EQ(param.m_PointSpiralParam.m_dbRX, 3.5);
}

// Integer keys are parsed as decimals and truncated toward zero (for example "12.9" gives 12 and
// "-3.7" gives -3), out-of-range values clamp to the int limits, and NaN, infinity or text give 0;
// a NaN in a decimal key also gives 0.
TEST_F(DimitionSetTest, WholeNumbersOfTheDefaultsFileAreReadAsDecimals)
{
    struct Case {
        const char* stored;
        int expected;
    };
    const Case cases[] = {{"12.9", 12},
                          {"-3.7", -3},
                          {"1e10", std::numeric_limits<int>::max()},
                          {"-1e10", std::numeric_limits<int>::min()},
                          {"nan", 0},
                          {"inf", 0},
                          {"abc", 0}};
    for (const Case& c : cases) {
        Store("DefaultParas", "m_nInCircleNum", c.stored);
        DimitionSet dialog(true, nullptr, true);
        PointSpiralParam param;
        dialog.GetPointSpiralParam(param);
        EXPECT_EQ(param.m_nInCircleNum, c.expected) << c.stored;
    }
    Store("DefaultParas", "m_dbRX", "nan");
    DimitionSet dialog(true, nullptr, true);
    PointSpiralParam param;
    dialog.GetPointSpiralParam(param);
    EXPECT_EQ(param.m_dbRX, 0);
}

// The button stores the panel as it stands, including "1" for m_bIn2Outer, which the test never
// touched, and it asks for exactly one sync; ClearRecords first drops the constructor's sync, and
// the parameters the dialog returns are the same as before the click.
TEST_F(DimitionSetTest, SettingTheDefaultsWritesThePanelAndLeavesTheRecord)
{
    DimitionSet dialog(true, nullptr, true);
    Child<QCheckBox>(dialog, "checkBoxUseDefault")->setChecked(false);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBox_2")->setValue(4.25);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBox_8")->setValue(3);
    DissimilationParam before;
    dialog.GetDimitionParam(before);
    system.ClearRecords();
    Child<QPushButton>(dialog, "pushButtonSetDefaultPara")->click();
    EXPECT_EQ(Stored("DefaultParas", "m_dbRY"), "4.25");
    EXPECT_EQ(Stored("DefaultParas", "m_nInCircleNum"), "3");
    EXPECT_EQ(Stored("DefaultParas", "m_bIn2Outer"), "1");
    EXPECT_EQ(system.Actions(), QStringList({"Sync"}));
    DissimilationParam after;
    dialog.GetDimitionParam(after);
    EXPECT_EQ(after.m_PointSpiralParam.m_dbRY, before.m_PointSpiralParam.m_dbRY);
}

// Type 2 alone disables the point-array group, widget1 is shown only for type 0, and each type
// brings up its own panel with a picture.
TEST_F(DimitionSetTest, EachTypeShowsItsPictureAndPanelAndThePointArrayGroupFollows)
{
    DimitionSet dialog(true, nullptr, true);
    auto* type = Child<QComboBox>(dialog, "comboBoxType");
    auto* group = Child<QGroupBox>(dialog, "widget_2");
    auto* nested = Child<QWidget>(dialog, "widget");
    QVector<QWidget*> panels;
    QVector<qint64> pictures;
    for (int i = 0; i < 6; ++i) {
        type->setCurrentIndex(i);
        EXPECT_EQ(group->isEnabled(), i != 2) << i;
        EXPECT_EQ(Child<QGroupBox>(dialog, "widget1")->isHidden(), i != 0) << i;
        panels << ShownPanel(dialog);
        pictures << Child<QLabel>(dialog, "label")->pixmap(Qt::ReturnByValue).cacheKey();
        EXPECT_FALSE(Child<QLabel>(dialog, "label")->pixmap(Qt::ReturnByValue).isNull()) << i;
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(panels[i], panels[j]) << i << " " << j;
    EXPECT_FALSE(nested->isEnabled());
    // The nested widget is enabled only once the point-array box is ticked, and that tick is what
    // later sets m_bToPointArray.
    Child<QCheckBox>(dialog, "checkBoxPoints")->setChecked(true);
    EXPECT_TRUE(nested->isEnabled());
    // The figure panels have no spacing field.
    type->setCurrentIndex(4);
    EXPECT_TRUE(ShownPanel(dialog)->findChild<QDoubleSpinBox*>("doubleSpinBoxDist")->isHidden());
    type->setCurrentIndex(1);
    EXPECT_FALSE(ShownPanel(dialog)->findChild<QDoubleSpinBox*>("doubleSpinBoxDist")->isHidden());

    Child<QCheckBox>(dialog, "checkBoxDelete")->setChecked(true);
    // Type 1 was chosen last, so OK reports type 1 together with the delete flag.
    Child<QPushButton>(dialog, "pushButtonOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    EXPECT_EQ(param.m_nType, 1);
    EXPECT_TRUE(param.m_bDeleteSource);
    EXPECT_TRUE(param.m_LineSpiralParam.m_bToPointArray);
}

// With both flags false the dialog is 300 wide and hides the type, delete and group widgets, and
// the stored "1" for the defaults switch does not stop the panel from opening enabled with the
// given values.
TEST_F(DimitionSetTest, AsAToolsEditorTheDialogOffersOnlyThePanel)
{
    Store("System", "m_bPointSprialsUseDefaultPara", "1");
    DimitionSet dialog(false, nullptr, false);
    EXPECT_EQ(dialog.width(), 300);
    for (const char* name : {"comboBoxType", "checkBoxDelete", "widget_2", "widget1"})
        EXPECT_TRUE(Child<QWidget>(dialog, name)->isHidden()) << name;

    // A point spiral's own values, not the defaults, in an enabled panel.
    PointSpiralParam own;
    own.m_dbRX = 7;
    own.m_dbResolv = 4; // below the field's range: shown as 10, kept as 4
    dialog.SetPointSpiralPamra(own, 0);
    EXPECT_TRUE(PanelEnabled(dialog));
    EXPECT_EQ(SpiralFields(dialog)[0], 7);
    EXPECT_EQ(SpiralFields(dialog)[4], 10);
    PointSpiralParam kept;
    dialog.GetPointSpiralParam(kept);
    EXPECT_EQ(kept.m_dbResolv, 4);

    struct Case {
        int given, selected;
    };
    // Line types 3, 4 and 5 are selected as given, while 2 and 0 fall back to 1, and each shows
    // the record's width, for example 0.25 * 4 = 1.
    for (const Case c : {Case{4, 4}, Case{3, 3}, Case{5, 5}, Case{2, 1}, Case{0, 1}}) {
        PointSpiralParam line;
        line.m_dbRX = 0.25 * c.given;
        line.m_bToPointArray = true;
        dialog.SetLineSpiralPamra(line, c.given);
        EXPECT_EQ(Child<QComboBox>(dialog, "comboBoxType")->currentIndex(), c.selected) << c.given;
        EXPECT_EQ(ShownPanel(dialog)->findChild<QDoubleSpinBox*>("doubleSpinBoxRX")->value(),
                  line.m_dbRX);
    }
    // Even though the last record passed had m_bToPointArray set, the editor reports it false,
    // with type 1.
    Child<QPushButton>(dialog, "pushButtonOK")->click();
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    EXPECT_EQ(param.m_nType, 1);
    EXPECT_FALSE(param.m_LineSpiralParam.m_bToPointArray);
}

// For the point array, generation type 0 shows the distance field and hides the count, and type 1
// hides the distance.
TEST_F(DimitionSetTest, PanelsWriteEditsStraightIntoTheRecordAndCancelKeepsThemThere)
{
    DimitionSet dialog(false, nullptr, false);
    PointSprialArrayParam array;
    dialog.SetPointsArraySpiralPamra(array, 0);
    EXPECT_EQ(Child<QComboBox>(dialog, "comboBoxType")->currentIndex(), 2);
    QWidget* panel = ShownPanel(dialog);
    auto* distance = panel->findChild<QDoubleSpinBox*>("doubleSpinBoxDistance");
    auto* count = panel->findChild<QSpinBox*>("spinBoxPointNum");
    EXPECT_FALSE(distance->isHidden());
    EXPECT_TRUE(count->isHidden());
    panel->findChild<QComboBox*>("comboBoxGenType")->setCurrentIndex(1);
    EXPECT_TRUE(distance->isHidden());
    count->setValue(25);
    // The cancel button rejects, yet the array already carries the generation type and count typed
    // into the panel.
    Child<QPushButton>(dialog, "pushButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.GetPointsArraySpiralPamra(array);
    EXPECT_EQ(array.m_nGenType, 1);
    EXPECT_EQ(array.m_nPointNum, 25);
}

// The four line panels edit one record: the panel a type switch brings up
// shows the record as the panel before left it, and what is typed there is
// what the figure is made with.
TEST_F(DimitionSetTest, ALinePanelBroughtUpByATypeSwitchShowsAndTakesTheSharedRecord)
{
    DimitionSet dialog(true, nullptr, true);
    DialogRules::Activate(dialog);
    auto* type = Child<QComboBox>(dialog, "comboBoxType");
    auto* ok = Child<QPushButton>(dialog, "pushButtonOK");
    type->setCurrentIndex(1);
    // Leaving the field for OK makes the spin box commit the typed text before the type switch.
    DialogRules::TypeAndLeave(ShownPanel(dialog)->findChild<QDoubleSpinBox*>("doubleSpinBoxRX"), "5", ok);
    type->setCurrentIndex(3);
    auto* width = ShownPanel(dialog)->findChild<QDoubleSpinBox*>("doubleSpinBoxRX");
    // The type 3 panel opens with the 5 typed on the type 1 panel, because both edit one record.
    EXPECT_EQ(width->value(), 5);
    DialogRules::TypeAndLeave(width, "2", ok);
    ok->click();
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    EXPECT_EQ(param.m_nType, 3);
    EXPECT_EQ(param.m_LineSpiralParam.m_dbRX, 2);
}

// The defaults and the switch are kept for later dialogs in a file: a save
// the full disk refuses is shown, the file keeps what it held, and the
// dialog keeps what the operator did, so a later try stores it.
TEST_F(DimitionSetTest, ADefaultsSaveTheDiskRefusesIsShownAndTheFileKeepsWhatItHeld)
{
    // Message boxes go to these answers until the seam is set back to null at the end.
    ModalAnswers answers;
    ModalSeam::Install(&answers);
    {
        DimitionSet first(true, nullptr, true);
        Child<QCheckBox>(first, "checkBoxUseDefault")->setChecked(false);
    }
    const QString file = DimitionSet::DefaultsFilePath();
    const QByteArray before = DialogRules::Files(QFileInfo(file).path()).value(QFileInfo(file).fileName());
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        const char* what;
        std::function<void(DimitionSet&)> act;
        bool ticked;  // the operator's state of "使用默认参数" afterwards
    };
    const Case cases[] = {
        {"set defaults",
         [](DimitionSet& d) {
             DialogRules::TypeAndLeave(Child<QDoubleSpinBox>(d, "doubleSpinBox_2"), "4.5",
                                       Child<QDoubleSpinBox>(d, "doubleSpinBox"));
             Child<QPushButton>(d, "pushButtonSetDefaultPara")->click();
         },
         false},
        {"use defaults", [](DimitionSet& d) { Child<QCheckBox>(d, "checkBoxUseDefault")->setChecked(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimitionSet dialog(true, nullptr, true);
        DialogRules::Activate(dialog);
        // The Ok is queued for the single box that the refused save must raise, and asked counts
        // the boxes already seen.
        answers.AnswerNextBox(QMessageBox::Ok);
        const int asked = answers.AskedBoxes().size();
        bool onlyFolder = false;
        {
            // Writes into the folder fail only while the disk object lives; its scope ends before
            // the checks, so they read the real file.
            const FullDisk disk(QFileInfo(file).path());
            onlyFolder = disk.OnlyFolder();
            c.act(dialog);
        }
        // Exactly one new box is raised, titled save and naming the failed file, while the file's
        // bytes stay as the snapshot and the checkbox keeps the operator's choice.
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
        EXPECT_EQ(answers.AskedBoxes().last().request.title, QString::fromUtf8("保存"));
        EXPECT_EQ(answers.AskedBoxes().last().request.text, QString::fromUtf8("保存失败:DefaultPointSpiralsParam.ini"));
        EXPECT_EQ(DialogRules::Files(QFileInfo(file).path()).value(QFileInfo(file).fileName()), before);
        EXPECT_EQ(Child<QCheckBox>(dialog, "checkBoxUseDefault")->isChecked(), c.ticked);
        if (onlyFolder)
            EXPECT_TRUE(ErrorLog().contains("DefaultPointSpiralsParam.ini cannot be written")) << ErrorLog().toStdString();
    }

    // Another try, once the disk takes it, stores what the operator typed.
    DimitionSet dialog(true, nullptr, true);
    DialogRules::Activate(dialog);
    DialogRules::TypeAndLeave(Child<QDoubleSpinBox>(dialog, "doubleSpinBox_2"), "4.5",
                              Child<QDoubleSpinBox>(dialog, "doubleSpinBox"));
    {
        // With the disk still full, this click fails and is answered, yet the field keeps 4.5.
        const FullDisk disk(QFileInfo(file).path());
        answers.AnswerNextBox(QMessageBox::Ok);
        Child<QPushButton>(dialog, "pushButtonSetDefaultPara")->click();
    }
    EXPECT_EQ(Child<QDoubleSpinBox>(dialog, "doubleSpinBox_2")->value(), 4.5);
    // Once the disk takes writes again, the same click stores what was typed.
    Child<QPushButton>(dialog, "pushButtonSetDefaultPara")->click();
    EXPECT_EQ(Stored("DefaultParas", "m_dbRY"), "4.5");
    // The answers object dies at the end of the test, so the seam must not keep pointing at it.
    ModalSeam::Install(nullptr);
}

} // namespace
