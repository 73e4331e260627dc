// The system settings: every value through its file, group, key and
// default; stored values the widgets cannot show; the administrator check;
// the layer waveforms by work mode; the static address; the camera lamp.

#include "MachineFixture.h"
#include "../../cardlib/CardLibraryDefaults.h"

#include "AdminPassWord.h"
#include "FailingWrites.h"
#include "AuthorityManager.h"
#include "CCDServer.h"
#include "IniText.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MachineDialogRules.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "SystemSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>

namespace {
// Tests the system settings dialog, SystemSet, from end to end. Each test opens a fresh dialog
// over the fixture's ini files, drives its widgets by object name, presses OK and then reads back
// what reached the three files, SystemParam, the login globals and the card. The fixture holds one
// dialog at a time in `dialog`. Store and Unstore change keys on disk, and Reload must follow them
// before Open, or the dialog shows the values read earlier. Table-driven and parameterized cases
// cover defaults and round trips, stored values no widget can show, and typed text; the other
// tests cover the administrator prompt, waveforms by work mode, failed writes, the static address
// and the camera lamp.
enum class File { Ui, Card, AutoLogin };

// Gives the path of each file relative to the fixture's directory, in the form that the fixture's
// Read and Path take.
const char* FilePath(File file)
{
    switch (file) {
    case File::Ui:
        return "ini/uisetting.ini";
    case File::Card:
        return "ini/REDuroRiza.cfg";
    case File::AutoLogin:
        return "ini/AutoLoginOut.ini";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// The five check boxes that the work-mode tests expect visible in custom mode and in a mode with
// no button, and hidden once the external-control button is chosen.
const char* const kFeatureBoxes[] = {"checkBoxCode", "checkBoxWaveFormSet", "checkBoxFlyMarkTool", "checkBoxCcdTool",
                                     "checkBoxSplitLaserSet"};
// The work-mode radio buttons, in the order of the stored OTHER/m_bWorkMode values the tests
// check: marking 0, weld 1, custom 2, external control 3.
const char* const kModeButtons[] = {"radioButtonMarkMode", "radioButtonWeldMode", "radioButtonCustomMode",
                                    "radioButtonExControl"};

class SystemSetTest : public MachineFixture
{
protected:
    // Destroys the dialog before the fixture's own teardown, so that no SystemSet is alive while
    // MachineFixture::TearDown runs.
    void TearDown() override
    {
        dialog.reset();
        MachineFixture::TearDown();
    }

    // The new dialog is built before the assignment destroys the previous one, so the two exist
    // together for a moment; tests that Reload first reset the old dialog themselves.
    SystemSet& Open()
    {
        dialog = std::make_unique<SystemSet>();
        return *dialog;
    }
    template <class T = QWidget>
    T* Widget(const char* name)
    {
        // findChild searches all descendants by object name; a missing widget adds a non-fatal
        // failure naming it and returns nullptr.
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Confirm can be pressed more than once on one dialog; the tests expect OK to save without
    // closing it.
    void Confirm() { Widget<QPushButton>("pushButtonOK")->click(); }
    // What one push of the settings sends to the (open) card, from this
    // thread: the card's status polls meanwhile, from threads of their own,
    // are no part of it.
    int OnePush()
    {
        // The number of commands one call to TQ_SetCardParaFile sends serves as a yardstick: the
        // confirm tests compare their own counts with it, so it must be above zero.
        const int push = int(CommandsSentBy([] { EXPECT_EQ(TQ_SetCardParaFile(""), 0); }).size());
        EXPECT_GT(push, 0);
        return push;
    }

    // What a widget shows, as text: a check box "1" or "0", a number box its
    // value, a list its index, a field its text.
    QString Shown(const char* name)
    {
        // Each widget is tried as each type in turn, and the first cast that succeeds decides the
        // text; with the default QString::number format a double such as 12.25 reads "12.25",
        // which matches the table's text.
        QWidget* widget = Widget(name);
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            return box->isChecked() ? "1" : "0";
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            return QString::number(spin->value());
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
            return QString::number(spin->value());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return QString::number(combo->currentIndex());
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text();
        ADD_FAILURE() << name << " is no value widget";
        return QString();
    }
    void Enter(const char* name, const QString& value)
    {
        QWidget* widget = Widget(name);
        // A check box is ticked only by "1", and any other text clears it; a combo index of -1
        // clears the selection; a widget of any other type is left as it is, without a failure.
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            box->setChecked(value == "1");
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(value.toInt());
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
            spin->setValue(value.toDouble());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentIndex(value.toInt());
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->setText(value);
    }
    // The stored text of a key; a number or a switch as its number.
    QString Stored(File file, const char* key)
    {
        // A key that is missing yields an empty string, which the tests use to mean "never
        // written".
        const QString text = ParseIniText(Read(FilePath(file))).value(QString::fromLatin1(key));
        if (text == "true")
            return "1";
        if (text == "false")
            return "0";
        bool number = false;
        const double value = text.toDouble(&number);
        return number ? QString::number(value) : text;
    }
    void Store(File file, const char* key, const char* value)
    {
        // A key of the form "Group/Key" is written into the [Group] section; sync flushes the file
        // to disk before the dialog or Reload reads it.
        const QString path = Path(FilePath(file));
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        settings.sync();
    }
    void Unstore(File file, const char* key)
    {
        // Removing the key makes the settings fall back to their defaults on the next Reload.
        QSettings settings(Path(FilePath(file)), QSettings::IniFormat);
        settings.remove(QString::fromLatin1(key));
        settings.sync();
    }
    // The settings read again, as at start-up.
    void Reload()
    {
        // Both reads are needed: SystemParam holds most values, and AuthorityManager holds the
        // user and auto-logout state that the dialog also shows.
        SystemParam::Init();
        AuthorityManager::InitUsers();
    }

    // Owned by the fixture and replaced by Open; several tests reset it early so that no dialog is
    // alive while the files are read again.
    std::unique_ptr<SystemSet> dialog;
};

// One row per setting: the widget, where its value is kept, what the widget shows when the key is
// absent, and a value that differs from that default and is entered, then expected on disk and in
// the widget after a reload.
struct Setting {
    const char* widget;
    File file;
    const char* key;
    const char* byDefault;
    const char* edited;
};

// Each row is checked three ways by the first test, so a new setting needs only a row here: its
// default shown, its edit stored, and the edit shown again.
const Setting kSettings[] = {
    // 系统设置
    {"checkBoxXInvert", File::Ui, "Canvas/INVERTX", "0", "1"},
    {"checkBoxYInvert", File::Ui, "Canvas/INVERTY", "0", "1"},
    {"doubleSpinBoxCanvasW", File::Ui, "Canvas/WIDTH", "100", "150.5"},
    {"doubleSpinBoxCanvasH", File::Ui, "Canvas/HEIGHT", "100", "80"},
    {"doubleSpinBoxCanvasCX", File::Ui, "Canvas/CENTERX", "0", "12.25"},
    {"doubleSpinBoxCanvasCY", File::Ui, "Canvas/CENTERY", "0", "7"},
    {"comboBoxCustomType", File::Ui, "CustomParam/Type", "0", "2"},
    {"checkBoxEnableMenu", File::Ui, "CustomParam/HideMenu", "0", "1"},
    {"checkBoxEnableShortcut", File::Ui, "CustomParam/EnableShortCut", "1", "0"},
    {"checkBoxEnableIOFunction", File::Ui, "CustomParam/EnableIO", "1", "0"},
    {"checkBoxEnableMaxLaserHost", File::Ui, "CustomParam/EnableLaserHost_MAX", "0", "1"},
    {"spinBoxLayerDelay", File::Card, "LASER/ChangeWaveNoDelay_ms", "90", "40"},
    {"spinBoxDA", File::Ui, "MainParam/MaxDA", "10", "5.5"},
    {"comboBoxStartUp", File::Ui, "System/StartUpMark", "0", "2"},
    {"spinBoxPasteOffX", File::Ui, "PasteOffset/X", "0", "-3.5"},
    {"spinBoxPasteOffY", File::Ui, "PasteOffset/Y", "0", "4.25"},
    {"checkBoxFirstPointDelay", File::Ui, "System/FirstPointDelay", "1", "0"},
    {"spinBoxFirstPointDelayTime", File::Ui, "System/FirstPointDelayTime", "50", "75"},
    {"checkBoxEnableUser", File::Ui, "Authority/Enable", "1", "0"},
    {"checkBoxEnableAutoLoginOut", File::AutoLogin, "AutoLoginOut/IsAuto", "1", "0"},
    {"spinBoxTime", File::AutoLogin, "AutoLoginOut/AutoTime", "120", "300"},
    {"checkBoxEnableLayLaser", File::Ui, "System/EnableLayLaser", "0", "1"},
    {"comboBoxLaserType", File::Ui, "System/LayLaserType", "0", "1"},
    // 日志管理
    {"spinBoxDays", File::Ui, "LOG/SaveLogDays", "1", "7"},
    {"checkBoxOpenCard", File::Ui, "LOG/OpenCard", "1", "0"},
    {"checkBoxCloseCard", File::Ui, "LOG/CloseCard", "1", "0"},
    {"checkBoxMarkData", File::Ui, "LOG/MarkData", "1", "0"},
    {"checkBoxOperator", File::Ui, "LOG/Operator", "1", "0"},
    {"checkBoxDebugData", File::Ui, "LOG/Debug", "1", "0"},
    {"checkBoxChangeParam", File::Ui, "LOG/ChangeParam", "1", "0"},
    {"checkBoxSaveTriger", File::Ui, "LOG/SaveTriger", "0", "1"},
    {"checkBoxCollectData", File::Card, "Main/bRecordInThread", "0", "1"},
    {"checkBoxSaveRunningLog", File::Ui, "LOG/SaveRunning", "0", "1"},
    // 高级参数
    {"checkBoxCode", File::Ui, "OTHER/m_UseCodeTool", "1", "0"},
    {"checkBoxWaveFormSet", File::Ui, "OTHER/m_UseWaveFormFeature", "1", "0"},
    {"checkBoxFlyMarkTool", File::Ui, "OTHER/m_EnableFlyMarkTool", "1", "0"},
    {"checkBoxCcdTool", File::Ui, "OTHER/m_EnableCcdTool", "1", "0"},
    {"checkBoxSplitLaserSet", File::Ui, "OTHER/m_EnableSplitLaserSet", "1", "0"},
    {"checkBoxCloseLoop", File::Card, "SCAN/bCloseFeedback", "0", "1"},
    {"checkBoxSoftWareOut", File::Card, "OTHER/bOut3IsSwClosed", "0", "1"},
    {"comboBoxEndType", File::Ui, "System/EndPointType", "0", "1"},
    // In the group of the shipped laser type, a fibre laser.
    {"spinBoxLaserDIst", File::Card, "FIBER/LASER_OFF_ON_INTEVAL", "3000", "2500"},
    {"spinBoxPCBuf", File::Card, "Main/HowLongTimeFirstBuf", "1000000", "500000"},
    {"doubleSpinBoxCardBuf", File::Card, "HARDWARE/dbValideBufferSpacePercent", "0.999", "0.5"},
    {"doubleSpinBoxThreadBuf", File::Card, "HARDWARE/dbValideBufPercentTransThread", "0.999", "0.75"},
    {"doubleSpinBoxCutOff", File::Card, "HARDWARE/dbCanSleepValidSpacePercent", "0.8", "0.02"},
    {"lineEditCardName", File::Ui, "OTHER/m_CardName", "", "Line 3"},
    // 其他设置
    {"spinBoxCCDTimeOut", File::Ui, "CCD/TimeOut", "3000", "4500"},
    {"spinBoxCCDCircleDPI", File::Ui, "CCD/CircleDPI", "72", "96"},
    {"lineEditScribePort", File::Ui, "Scribe/m_ScribePort", "10306", "10400"},
    {"spinBoxCheckedDays", File::Ui, "CHECKBARCODE/ForceCheckDays", "30", "45"},
    {"checkBoxForceCheckText", File::Ui, "CHECKBARCODE/ForceCheck", "0", "1"},
    {"checkBoxBufLoop", File::Ui, "OTHER/m_bUsedBufLoop", "0", "1"},
    {"checkBoxEnableTriggerWhenRedLoop", File::Ui, "OTHER/m_EnableTriggerWhenRedLoop", "0", "1"},
    {"checkBoxMarkDebugMode", File::Card, "OTHER/m_MarkDebugMode", "0", "1"},
    {"spinBoxZAxisnum", File::Card, "OTHER/m_ZAxisnum", "3", "5"},
};

// Runs the whole table in one pass: defaults from empty keys, the edits stored on OK, then the
// edits shown by a dialog built from a fresh read.
TEST_F(SystemSetTest, EveryValueGoesThroughItsKey)
{
    // Defaults: no key of the table in any file (the shipped card settings carry some).
    for (const Setting& setting : kSettings)
        Unstore(setting.file, setting.key);
    // With no work mode stored, the dialog must fall back to marking, as checked below.
    Unstore(File::Ui, "OTHER/m_bWorkMode");
    // The error-message box is stored as off but must show ticked and disabled, which proves the
    // box does not follow this key.
    Store(File::Ui, "LOG/ErrorLog", "0");
    Reload();
    Open();
    for (const Setting& setting : kSettings)
        EXPECT_EQ(Shown(setting.widget), QString::fromLatin1(setting.byDefault)) << setting.widget;
    EXPECT_TRUE(Widget<QRadioButton>("radioButtonMarkMode")->isChecked());
    EXPECT_TRUE(Widget<QCheckBox>("checkBoxErrorMsg")->isChecked());
    EXPECT_FALSE(Widget<QCheckBox>("checkBoxErrorMsg")->isEnabled());

    for (const Setting& setting : kSettings)
        Enter(setting.widget, QString::fromLatin1(setting.edited));
    Widget<QRadioButton>("radioButtonWeldMode")->setChecked(true);
    Confirm();
    for (const Setting& setting : kSettings)
        EXPECT_EQ(Stored(setting.file, setting.key), QString::fromLatin1(setting.edited))
            << setting.widget << " " << setting.key;
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_bWorkMode"), "1");
    EXPECT_EQ(Stored(File::Ui, "LOG/ErrorLog"), "0") << "the error-note lamp is not a setting";
    // Confirming also updates the auto-logout globals at once from the edited row values, IsAuto 0
    // and AutoTime 300.
    EXPECT_FALSE(g_bAutoLoginOut.load());
    EXPECT_EQ(g_LoginOutSecond.load(), 300);

    // A new dialog on the settings read again shows every value as stored.
    dialog.reset();
    Reload();
    Open();
    for (const Setting& setting : kSettings)
        EXPECT_EQ(Shown(setting.widget), QString::fromLatin1(setting.edited)) << setting.widget;
    EXPECT_TRUE(Widget<QRadioButton>("radioButtonWeldMode")->isChecked());
}

// What the operator confirms is the interval the card library reads for the
// laser type in force, set after the settings were read; no other laser
// type's interval changes, nor one an older save left under [LASER].
TEST_F(SystemSetTest, TheOffOnIntervalConfirmedIsTheOneTheCardReadsForTheLaserType)
{
    // Every laser group gets its own interval, 1000 plus its index, so the number shown tells
    // which group the dialog read; for example, if the own group is third, it shows 1002.
    const QStringList groups = CardLibraryOffOnIntervalGroupNames();
    for (const CardLibraryLaserGroup& row : CardLibraryOffOnIntervalGroups()) {
        SCOPED_TRACE(row.laserType);
        const QString own = QString::fromLatin1(row.group);
        for (int g = 0; g < groups.size(); ++g)
            Env().SetKey(groups[g], "LASER_OFF_ON_INTEVAL", 1000 + g);
        // The laser type is set only after Reload, so the dialog must look up the type in force
        // when it opens, not the one read before.
        Reload();
        Env().SetKey("LASER", "LASER_TYPE", row.laserType);
        Open();
        EXPECT_EQ(Shown("spinBoxLaserDIst"), QString::number(1000 + groups.indexOf(own)));
        Enter("spinBoxLaserDIst", "2500");
        Confirm();
        for (int g = 0; g < groups.size(); ++g) {
            const QByteArray key = groups[g].toLatin1() + "/LASER_OFF_ON_INTEVAL";
            // Only the own group takes 2500; every other group keeps its 1000+g value.
            EXPECT_EQ(Stored(File::Card, key.constData()), groups[g] == own ? "2500" : QString::number(1000 + g))
                << key.constData();
        }
        // Each row starts with no dialog alive while the keys are rewritten and the files read
        // again.
        dialog.reset();
    }
}

TEST_F(SystemSetTest, ClosingWithoutConfirmKeepsTheFiles)
{
    Open();
    // A first confirm writes the current values, so the snapshot below is what a save produces and
    // any later write would show as a byte difference.
    Confirm();
    const QByteArray before = Read("ini/uisetting.ini");
    Enter("spinBoxCCDTimeOut", "1234");
    Enter("checkBoxXInvert", "1");
    dialog->reject();
    dialog.reset();
    EXPECT_EQ(Read("ini/uisetting.ini"), before);
    // SystemParam keeps the default camera timeout, because the rejected edit never reached it.
    EXPECT_EQ(SystemParam::Instance()->GetCCDTimeOut(), 3000);
}

// stored is written before the dialog opens, shown is what the widget must display, entered is
// typed over it and saved is what OK must write.
struct StoredCase {
    const char* name;
    File file;
    const char* key;
    const char* stored;   // nullptr: as it is
    const char* widget;
    const char* shown;
    const char* entered;  // nullptr: as shown
    const char* saved;
};

class SystemSetStoredTest : public SystemSetTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(SystemSetStoredTest, AValueTheWidgetCannotShowIsSavedAsShown)
{
    const StoredCase& run = GetParam();
    // When a case gives no stored text, the key keeps whatever the fixture set and no Reload is
    // needed.
    if (run.stored) {
        Store(run.file, run.key, run.stored);
        Reload();
    }
    Open();
    EXPECT_EQ(Shown(run.widget), QString::fromLatin1(run.shown));
    if (run.entered)
        Enter(run.widget, QString::fromLatin1(run.entered));
    Confirm();
    EXPECT_EQ(Stored(run.file, run.key), QString::fromLatin1(run.saved));
}

// Examples: a start-up index of -1 or 3 shows and saves 0; a custom type of 3 leaves the combo
// with no selection, so -1 is both shown and saved; a voltage of 12 is clamped to 10; the port
// field typed as "abc" saves 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemSetStoredTest,
    ::testing::Values(
        StoredCase{"FeatureStoredAsTwo", File::Ui, "OTHER/m_UseCodeTool", "2", "checkBoxCode", "0", nullptr, "0"},
        StoredCase{"StartUpBelowTheList", File::Ui, "System/StartUpMark", "-1", "comboBoxStartUp", "0", nullptr, "0"},
        StoredCase{"StartUpAboveTheList", File::Ui, "System/StartUpMark", "3", "comboBoxStartUp", "0", nullptr, "0"},
        StoredCase{"CustomTypeAboveTheList", File::Ui, "CustomParam/Type", "3", "comboBoxCustomType", "-1", nullptr,
                   "-1"},
        StoredCase{"EndTypeAboveTheList", File::Ui, "System/EndPointType", "2", "comboBoxEndType", "-1", nullptr, "-1"},
        StoredCase{"OtherLaserSeries", File::Ui, "System/LayLaserType", "5", "comboBoxLaserType", "0", nullptr, "0"},
        StoredCase{"CentreBelowTheRange", File::Ui, "Canvas/CENTERX", "-20", "doubleSpinBoxCanvasCX", "0", nullptr,
                   "0"},
        StoredCase{"NoDaysOfLogs", File::Ui, "LOG/SaveLogDays", "0", "spinBoxDays", "1", nullptr, "1"},
        StoredCase{"VoltageAboveTen", File::Ui, "MainParam/MaxDA", "12", "spinBoxDA", "10", nullptr, "10"},
        StoredCase{"PortThatIsNoNumber", File::Ui, "Scribe/m_ScribePort", nullptr, "lineEditScribePort", "10306", "abc",
                   "0"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(SystemSetTest, AWorkModeOfNoButtonShowsTheFeaturesAndSavesMarking)
{
    // The value 7 matches no radio button.
    Store(File::Ui, "OTHER/m_bWorkMode", "7");
    Reload();
    Open();
    for (const char* button : kModeButtons)
        EXPECT_FALSE(Widget<QRadioButton>(button)->isChecked()) << button;
    for (const char* box : kFeatureBoxes)
        EXPECT_FALSE(Widget(box)->isHidden()) << box;
    Confirm();
    // Confirming with no button checked stores marking, 0.
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_bWorkMode"), "0");
}

TEST_F(SystemSetTest, TheFeaturesShowOnlyInCustomModeAndAreSavedEitherWay)
{
    Store(File::Ui, "OTHER/m_bWorkMode", "2");
    Reload();
    Open();
    for (const char* box : kFeatureBoxes)
        EXPECT_FALSE(Widget(box)->isHidden()) << box;
    // The CCD box is cleared while it is still visible; the code box is left ticked so that both a
    // changed and an unchanged hidden value are checked after saving.
    Widget<QCheckBox>("checkBoxCcdTool")->setChecked(false);
    Widget<QRadioButton>("radioButtonExControl")->setChecked(true);
    // Choosing external control hides every feature box at once, without OK.
    for (const char* box : kFeatureBoxes)
        EXPECT_TRUE(Widget(box)->isHidden()) << box;
    Confirm();
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_bWorkMode"), "3");
    // Hidden boxes are still saved: the cleared CCD tool as 0, the code tool as 1.
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_EnableCcdTool"), "0");
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_UseCodeTool"), "1");
}

TEST_F(SystemSetTest, TheHideMenuSwitchIsOfferedForTheGlobalCustomWindowOnly)
{
    Open();
    auto* type = Widget<QComboBox>("comboBoxCustomType");
    auto* hideMenu = Widget<QCheckBox>("checkBoxEnableMenu");
    // Of the three custom types, only index 1 enables the hide-menu switch, and every change of
    // index re-evaluates it.
    for (int index : {0, 1, 2}) {
        type->setCurrentIndex(index);
        EXPECT_EQ(hideMenu->isEnabled(), index == 1) << index;
    }
}

// The administrator password dialog answered as an operator would: the
// entry typed, then OK (the dialog itself checks it) or Cancel.
ModalAnswers::DialogAnswer Administrator(const char* entry)
{
    // The entry pointer is captured by value; string literals outlive the dialog.
    return [entry](QDialog& asked) {
        EXPECT_NE(qobject_cast<AdminPassWord*>(&asked), nullptr);
        // A null entry cancels without touching the field, as the Cancel button would.
        if (!entry)
            return int(QDialog::Rejected);
        asked.findChild<QLineEdit*>("lineEditPassWd")->setText(QString::fromLatin1(entry));
        asked.findChild<QPushButton*>("pushButtonOK")->click();
        // The dialog sets its own result on OK, so a wrong entry returns whatever result the
        // dialog decides.
        return asked.result();
    };
}

TEST_F(SystemSetTest, SwitchingUsersOffTakesTheAdministrator)
{
    UiSettings("");
    Open();
    auto* users = Widget<QCheckBox>("checkBoxEnableUser");
    // Users are on before the test starts, so the first click asks to turn them off.
    ASSERT_TRUE(users->isChecked());

    answers.AnswerNextDialog(Administrator(nullptr));
    users->click();
    // A cancelled prompt puts the tick back.
    EXPECT_TRUE(users->isChecked()) << "cancelled";

    // Prepares the answer for the message box that the wrong password raises.
    Answer();
    answers.AnswerNextDialog(Administrator("1234"));
    users->click();
    EXPECT_TRUE(users->isChecked()) << "a wrong password";
    EXPECT_EQ(Boxes(), QStringList{"错误 / 请输入正确的管理员密码"});

    answers.AnswerNextDialog(Administrator("4862"));
    users->click();
    // An entry the dialog accepts lets the switch go off; three prompts have now been asked.
    EXPECT_FALSE(users->isChecked());
    EXPECT_EQ(answers.DialogsAsked(), 3);
    // The change stays in the dialog until OK, so the file still has no key.
    EXPECT_EQ(Stored(File::Ui, "Authority/Enable"), "") << "nothing is stored before 确认";

    users->click();
    // Turning users back on asks no password, so the prompt count stays at three.
    EXPECT_TRUE(users->isChecked()) << "switching on needs no password";
    EXPECT_EQ(answers.DialogsAsked(), 3);
    answers.AnswerNextDialog(Administrator("4862"));
    users->click();
    Confirm();
    EXPECT_EQ(Stored(File::Ui, "Authority/Enable"), "0");
}

// The point and line waveforms of all 20 layers, as a document holds them.
struct WaveCase {
    int mode;
    int waveForm;
    bool cleared;
};

class SystemSetWaveTest : public SystemSetTest, public ::testing::WithParamInterface<WaveCase>
{
};

TEST_P(SystemSetWaveTest, LayerWaveformsFollowTheWorkMode)
{
    const WaveCase& run = GetParam();
    QRulerView document;
    LayerParamEx* layers = document.GetLayerParams();
    // Every layer's point and line flags start at 1, so a cleared layer is seen as 0.
    for (int n = 0; n < 20; ++n) {
        LayerData* layer = nullptr;
        layers->GetLayerData(n, layer);
        layer->IsEditPower_ListPoint = 1;
        layer->IsEditPower_ListLine = 1;
    }
    SystemParam::Instance()->SetWorkMode(run.mode);
    SystemParam::Instance()->SetEnableWaveForm(run.waveForm);
    // Reads the work mode and waveform switch set just above and applies them to every layer of
    // the document.
    SystemSet::ApplyWaveformSwitch(&document);
    for (int n = 0; n < 20; ++n) {
        LayerData* layer = nullptr;
        layers->GetLayerData(n, layer);
        EXPECT_EQ(layer->IsEditPower_ListPoint, run.cleared ? 0 : 1) << n;
        EXPECT_EQ(layer->IsEditPower_ListLine, run.cleared ? 0 : 1) << n;
    }
    // Called with no document before the local document goes out of scope.
    SystemSet::ApplyWaveformSwitch(nullptr);
}

// Modes 0 and 3 never clear; modes 1 and 2 clear only when the waveform switch is off.
INSTANTIATE_TEST_SUITE_P(Modes, SystemSetWaveTest,
                         ::testing::Values(WaveCase{0, 0, false}, WaveCase{1, 0, true}, WaveCase{1, 1, false},
                                           WaveCase{2, 0, true}, WaveCase{2, 1, false}, WaveCase{3, 0, false}));

TEST_F(SystemSetTest, EachConfirmTellsTheCardLibraryOnce)
{
    OpenMarkCard();
    Open();
    const int push = OnePush();
    const int sent = int(CommandsSentBy([this] {
                             Confirm();
                             Confirm();
                         }).size());
    // Two confirms must send at least two pushes and less than three, leaving room for a few other
    // commands; with a push of 10, 20 to 29 commands pass.
    EXPECT_GE(sent, 2 * push);
    EXPECT_LT(sent, 3 * push);
}

TEST_F(SystemSetTest, AFailedConfirmIsReportedAndNothingActsUntilItIsWritten)
{
    OpenMarkCard();
    Open();
    const int push = OnePush();

    SystemParam* settings = SystemParam::Instance();
    // The current values are recorded and each edit below flips or shifts them, so a change that
    // leaks through shows as a difference.
    const bool invertY = settings->InvertY();
    const int logMask = settings->GetLogMask();
    const int idleSeconds = g_LoginOutSecond.load();
    Enter("checkBoxYInvert", invertY ? "0" : "1");
    Enter("checkBoxDebugData", Shown("checkBoxDebugData") == "1" ? "0" : "1");
    Enter("spinBoxTime", QString::number(idleSeconds + 7));
    Enter("spinBoxCCDTimeOut", "4321");
    // Snapshot of all three files, to compare byte for byte after the failed save.
    const QByteArray files[] = {Read(FilePath(File::Ui)), Read(FilePath(File::Card)), Read(FilePath(File::AutoLogin))};
    // Prepares the answer for the save-failure box.
    Answer();
    const size_t told = CommandsSentBy([this] {
                            // FailingWrites lives only inside the lambda, so writes into the ini
                            // directory fail for this confirm alone and work again for the next
                            // one.
                            FailingWrites failing(Path("ini"));
                            Confirm();
                        }).size();
    // Fewer commands than one push means the card library received no full set of settings.
    EXPECT_LT(int(told), push) << "the card library is not told";
    // The box names all three files that could not be written.
    EXPECT_EQ(Boxes(), QStringList{"保存 / 保存失败:AutoLoginOut.ini,uisetting.ini,REDuroRiza.cfg"});
    EXPECT_EQ(settings->InvertY(), invertY);
    EXPECT_EQ(settings->GetLogMask(), logMask);
    EXPECT_EQ(settings->GetCCDTimeOut(), 3000);
    EXPECT_EQ(g_LoginOutSecond.load(), idleSeconds);
    const QByteArray after[] = {Read(FilePath(File::Ui)), Read(FilePath(File::Card)), Read(FilePath(File::AutoLogin))};
    EXPECT_TRUE(std::equal(std::begin(files), std::end(files), std::begin(after)));

    // The dialog kept the values: the next "确认" stores them, and they act.
    EXPECT_GE(int(CommandsSentBy([this] { Confirm(); }).size()), push);
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_NE(settings->InvertY(), invertY);
    // The debug-data box is bit 5 of the log mask, so flipping the box flips only that bit.
    EXPECT_EQ(settings->GetLogMask(), logMask ^ (1 << 5));
    EXPECT_EQ(settings->GetCCDTimeOut(), 4321);
    EXPECT_EQ(Stored(File::Ui, "CCD/TimeOut"), "4321");
    EXPECT_EQ(g_LoginOutSecond.load(), idleSeconds + 7);
}

TEST_F(SystemSetTest, ANewStaticAddressIsAppliedOnce)
{
    // The test depends on the fixture's starting address, which the new address below must differ
    // from.
    ASSERT_EQ(SystemParam::Instance()->GetStaticIP(), "192.168.5.200");
    Open();
    Widget<QLineEdit>("lineEditStaticIP")->setText("192.168.7.20");
    // Declines the restart that the message box offers, so the test continues.
    Answer(QMessageBox::No);
    Confirm();
    EXPECT_TRUE(QString::fromUtf8(Read("interfaces")).contains("192.168.7.20"));
    EXPECT_EQ(Stored(File::Ui, "CCD/m_StaticIP"), "192.168.7.20");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].startsWith("重启设备 / ")) << Boxes()[0].toStdString();

    // The interfaces file is deleted, so any write by the next confirm would bring it back.
    ASSERT_TRUE(QFile::remove(Path("interfaces")));
    Confirm();
    // An address equal to the stored one writes no file and raises no box.
    EXPECT_FALSE(QFile::exists(Path("interfaces"))) << "an unchanged address does nothing";
    EXPECT_EQ(Boxes().size(), 1);
}

TEST_F(SystemSetTest, AnIncompleteAddressIsRefusedAndTheRestSaved)
{
    Open();
    // Three parts of an address are not accepted.
    Widget<QLineEdit>("lineEditStaticIP")->setText("192.168.5");
    Enter("spinBoxCCDTimeOut", "4321");
    Answer();
    Confirm();
    // Only the format error is reported; no restart question follows.
    EXPECT_EQ(Boxes(), QStringList{"错误 / IP地址格式错误"});
    EXPECT_FALSE(QFile::exists(Path("interfaces")));
    EXPECT_EQ(SystemParam::Instance()->GetStaticIP(), "192.168.5.200");
    EXPECT_NE(Stored(File::Ui, "CCD/m_StaticIP"), "192.168.5");
    // The other values are still saved despite the refused address.
    EXPECT_EQ(Stored(File::Ui, "CCD/TimeOut"), "4321");
}

TEST_F(SystemSetTest, TheCameraLampFollowsTheCameraWithinASecond)
{
    // The camera server must be running before the dialog opens, so that the lamp has a source.
    CCDServer::InitCCDServer();
    Open();
    auto* lamp = Widget<QCheckBox>("checkBoxHasCCD");
    EXPECT_FALSE(lamp->isChecked());
    // The lamp only shows the state; the user cannot tick it.
    EXPECT_FALSE(lamp->isEnabled());
    {
        QTcpSocket camera;
        camera.connectToHost(QHostAddress::LocalHost, CCDServer::kPort);
        ASSERT_TRUE(camera.waitForConnected(3000));
        // Waits up to 2.5 seconds for a connected camera to light the lamp.
        EXPECT_TRUE(WaitFor([&] { return lamp->isChecked(); }, 2500));
        camera.disconnectFromHost();
    }
    // After the socket closes, the lamp must go out within 3 seconds.
    EXPECT_TRUE(WaitFor([&] { return !lamp->isChecked(); }, 3000));
    // The dialog is dropped before the server is deleted.
    dialog.reset();
    CCDServer::DeleteCCDServer();
}

// Stored values off their defaults, the decimal ones with more decimals than
// their fields show.
class SystemSetRulesTest : public SystemSetTest
{
protected:
    void SetUp() override
    {
        // OpenMarkCard runs here, so every test of this class has the card open before the
        // settings are saved.
        SystemSetTest::SetUp();
        OpenMarkCard();
        SystemParam* settings = SystemParam::Instance();
        // Values with more decimals than the fields display, for example a canvas width of 100.125
        // in a field showing 100.13.
        settings->SetCanvas(100.125, 80.5, 10.0625, 0.255);
        settings->SetMaxDA(7.125);
        settings->SetPasteOffset(1.005, -2.5);
        settings->dbValideBufferSpacePercent = 0.5005;
        settings->dbValideBufPercentTransThread = 0.75;
        settings->dbCanSleepValidSpacePercent = 0.0125;
        settings->SetCCDTimeOut(4500);
        settings->SetChaneLayerDelay(9);
        settings->SetCardName("Line 3");
        settings->SetLogDays(7);
        settings->SetWorkMode(2);
        // The values are saved and read again, so the dialog opens on them as on a real start-up.
        ASSERT_TRUE(settings->Save());
        ASSERT_TRUE(AuthorityManager::SetAutoLoginOut(false, 300));
        Reload();
    }
    // The full paths of the three files, as FileBytes expects, to detect any byte change.
    QStringList Files() { return {Path(FilePath(File::Ui)), Path(FilePath(File::Card)), Path(FilePath(File::AutoLogin))}; }
};

TEST_F(SystemSetRulesTest, AnUntouchedConfirmChangesNoByteAndNothingOnTheCard)
{
    const QByteArray cardFile = ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg")).toLocal8Bit();
    // The first push after the card opened also sets what the card lacked.
    CommandsSentBy([&] { TQ_SetCardParaFile(cardFile.constData()); });
    const auto before = CommandsSentBy([&] { TQ_SetCardParaFile(cardFile.constData()); });
    ASSERT_FALSE(before.empty());
    const FileBytes files(Files());
    Open();
    const auto after = CommandsSentBy([this] { Confirm(); });
    // An untouched OK must leave every byte in place and send exactly the baseline commands.
    EXPECT_EQ(files.Changed(), QStringList());
    EXPECT_EQ(after, before);
    // SystemParam keeps 100.125 and 0.0125 in full, so the rounded figures in the fields were not
    // written back.
    EXPECT_EQ(SystemParam::Instance()->GetCanvasRect().width(), 100.125);
    EXPECT_EQ(SystemParam::Instance()->dbCanSleepValidSpacePercent, 0.0125);
}

// typed is entered into field; stored is the exact text expected under key, and used reads the
// same value back from SystemParam.
struct SystemTypedCase {
    const char* name;
    const char* field;
    const char* typed; // the text shown among them
    File file;
    const char* key;
    const char* stored;
    std::function<QString()> used;
};

class SystemSetTypedTest : public SystemSetRulesTest, public ::testing::WithParamInterface<SystemTypedCase>
{
};

TEST_P(SystemSetTypedTest, WhatIsTypedIsStoredReadBackAndUsed)
{
    const SystemTypedCase& run = GetParam();
    const FileBytes files(Files());
    Open();
    ASSERT_TRUE(Activate(*dialog));
    TypeInto(Widget(run.field), QString::fromUtf8(run.typed), Widget("pushButtonOK"));
    // The first round types the text and cancels, to prove typing alone writes nothing.
    dialog->reject();
    EXPECT_EQ(files.Changed(), QStringList()) << "closed without 确认";

    Open();
    ASSERT_TRUE(Activate(*dialog));
    TypeInto(Widget(run.field), QString::fromUtf8(run.typed), Widget("pushButtonOK"));
    Confirm();
    // Here the raw text is compared, not the normalised one, so "1.00" must be stored as "1" and
    // "6.50" as "6.5".
    EXPECT_EQ(ParseIniText(Read(FilePath(run.file))).value(QString::fromLatin1(run.key)), run.stored);
    EXPECT_EQ(run.used(), run.stored);

    dialog.reset();
    Reload();
    Open();
    // After a fresh read the field shows exactly the typed text again, for example 100.13 for the
    // width.
    EXPECT_EQ(ShownText(Widget(run.field)), QString::fromUtf8(run.typed));
}

// Width, paste offset and cut-off take the displayed rounding: 100.13 replaces the 100.125 set in
// SetUp.
INSTANTIATE_TEST_SUITE_P(
    Fields, SystemSetTypedTest,
    ::testing::Values(
        SystemTypedCase{"CanvasWidthAsShown", "doubleSpinBoxCanvasW", "100.13", File::Ui, "Canvas/WIDTH", "100.13",
                        [] { return QString::number(SystemParam::Instance()->GetCanvasRect().width()); }},
        SystemTypedCase{"PasteOffsetAsShown", "spinBoxPasteOffX", "1.00", File::Ui, "PasteOffset/X", "1",
                        [] {
                            double x = 0;
                            double y = 0;
                            SystemParam::Instance()->GetPasteOffSet(x, y);
                            return QString::number(x);
                        }},
        SystemTypedCase{"CutOffAsShown", "doubleSpinBoxCutOff", "0.013", File::Card,
                        "HARDWARE/dbCanSleepValidSpacePercent", "0.013",
                        [] { return QString::number(SystemParam::Instance()->dbCanSleepValidSpacePercent); }},
        SystemTypedCase{"Voltage", "spinBoxDA", "6.50", File::Ui, "MainParam/MaxDA", "6.5",
                        [] { return QString::number(SystemParam::Instance()->GetMaxDA()); }},
        SystemTypedCase{"WaveDelay", "spinBoxLayerDelay", "40", File::Card, "LASER/ChangeWaveNoDelay_ms", "40",
                        [] { return QString::number(SystemParam::Instance()->GetChangeLayerDelay()); }},
        SystemTypedCase{"CameraTimeOutAsShown", "spinBoxCCDTimeOut", "4500", File::Ui, "CCD/TimeOut", "4500",
                        [] { return QString::number(SystemParam::Instance()->GetCCDTimeOut()); }},
        SystemTypedCase{"CardName", "lineEditCardName", "Line 4", File::Ui, "OTHER/m_CardName", "Line 4",
                        [] { return SystemParam::Instance()->GetCardName(); }},
        SystemTypedCase{"HostPort", "lineEditScribePort", "10400", File::Ui, "Scribe/m_ScribePort", "10400",
                        [] { return QString::number(SystemParam::Instance()->GetScribePort()); }}),
    [](const ::testing::TestParamInfo<SystemTypedCase>& info) { return std::string(info.param.name); });

TEST_F(SystemSetRulesTest, APastedLineBreakInTheCardNameBecomesABlank)
{
    Open();
    auto* name = Widget<QLineEdit>("lineEditCardName");
    name->selectAll();
    // insert replaces the whole selected text with text that holds a line break, as a paste would.
    name->insert("Line\n3");
    Confirm();
    // The line break is stored as a blank, both in the file and in SystemParam.
    EXPECT_EQ(Stored(File::Ui, "OTHER/m_CardName"), "Line 3");
    EXPECT_EQ(SystemParam::Instance()->GetCardName(), "Line 3");
}

TEST_F(SystemSetRulesTest, EnterConfirmsOnEveryPage)
{
    Open();
    ASSERT_TRUE(Activate(*dialog));
    const struct {
        int page;
        const char* field;
        const char* typed;
        const char* key;
    } cases[] = {{3, "spinBoxCCDTimeOut", "4321", "CCD/TimeOut"}, {1, "spinBoxDays", "9", "LOG/SaveLogDays"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Widget<QTabWidget>("tabWidget")->setCurrentIndex(c.page);
        auto* box = Widget<QSpinBox>(c.field);
        box->setFocus();
        // Keys go to the focused widget, so the test waits until the spin box really holds the
        // focus.
        ASSERT_TRUE(WaitFor([box] { return box->hasFocus(); }));
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        // Return confirms at once, so the value is already on disk before the next case.
        EXPECT_EQ(Stored(File::Ui, c.key), c.typed);
    }
    // No dialog was asked, so Return did not reach the log export button.
    EXPECT_EQ(answers.DialogsAsked(), 0) << "the log export was not opened";
    EXPECT_TRUE(dialog->isVisible()) << "确认 leaves the dialog open";
}
}
