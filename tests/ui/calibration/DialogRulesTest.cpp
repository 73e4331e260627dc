// What the operator confirms in the calibration dialogs is what is stored,
// read back and used, on the card library with the simulated card: stored
// values off their defaults (some beyond what the fields can show) survive
// an untouched confirmation byte for byte, on disk and on the card; a value
// typed key by key (also one typed as it is shown) is the value stored,
// shown again and used; closing changes nothing.

#include "../../cardlib/CardTestSupport.h"
#include "CalibrationDialogRules.h"
#include "FullDisk.h"
#include "QStringPrinter.h"

#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalcScale.h"
#include "Class_CardPara.h"
#include "FormTeaching.h"
#include "Form_ShowImportInfo.h"
#include "Form_Splice.h"
#include "GlassParam.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "ManualHighCarlibration.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"
#include "ModalAnswers.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TQBoxWizard.h"
#include "TQMarkCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

using namespace CalibrationDialogRules;
using DialogRules::WindowEnd;

namespace {

// The longest wait for a dialog to finish its test marking.
const int kWaitMs = 10000;

// The settings the card library pushes to the card are extended commands.
bool IsSettingsCommand(const SimCardCommand& c)
{
    // Commands numbered 0x100 or higher and not sent over the serial line count as settings.
    return c.number >= 0x100 && !c.viaSerial;
}

// What the card holds of its parameters: the last value of every settings
// command it took, its flash, and the card library's calibration record.
struct CardParameters {
    // Command number to its last (p1, p2): a later command with the same number overwrites an
    // earlier one.
    std::map<unsigned, std::pair<uint32_t, uint32_t>> settings;
    // The card's whole flash, read in Card().
    std::vector<uint8_t> flash;
    // The raw bytes of the calibration record, so the comparison covers every field.
    QByteArray record;

    bool operator==(const CardParameters& other) const
    {
        return settings == other.settings && flash == other.flash && record == other.record;
    }
};

// The standard record as a host stored it: off the defaults, and with
// values the dialog's fields cannot show (decimals, range).
StandardCalibParam HostStandardRecord()
{
    // Several values lie beyond what the fields show. MaxArea 100.125 shows as 100.13, Angle
    // 0.0004 and Barrel1 5e-07 show as 0, Scale1 -1 shows as 0, and LightOffsetY 120 shows as
    // 99.99.
    StandardCalibParam r;
    r.MaxArea = 100.125;
    r.BoxSize = 80.125;
    r.OffsetX = 0.0125;
    r.OffsetY = -0.0004;
    r.Angle = 0.0004;
    r.bMirror1X = false;
    r.bInvMirror1 = true;
    r.bInvMirror2 = false;
    r.Scale1 = -1;
    r.Barrel1 = 5e-07;
    r.Parall1 = 0.5;
    r.Trape1 = -0.5;
    r.Scale2 = 1.5;
    r.Barrel2 = 0.01;
    r.Parall2 = -0.02;
    r.Trape2 = 0.03;
    r.LightScaleX = 0.9;
    r.LightOffsetX = 0.123457;
    r.LightScaleY = 1.1;
    r.LightOffsetY = 120;
    return r;
}

// The record's numbers in the file's order, for whole-record comparisons.
QVector<double> Numbers(const StandardCalibParam& r)
{
    // Flags become 0 or 1, so the whole record compares as one vector of numbers.
    const auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    return {r.MaxArea,      r.BoxSize,     r.OffsetX,      r.OffsetY,   r.Angle,
            flag(r.bMirror1X), flag(r.bInvMirror1), flag(r.bInvMirror2), r.Scale1, r.Barrel1,
            r.Parall1,      r.Trape1,      r.Scale2,       r.Barrel2,   r.Parall2,
            r.Trape2,       r.LightScaleX, r.LightOffsetX, r.LightScaleY, r.LightOffsetY};
}

class DialogRulesTest : public CardFixture
{
protected:
    // Points the working and program directories at the test folder and removes the point files,
    // so the high-precision store starts from its ideal grid. It loads the stores a marking reads
    // and keeps the splice statics for TearDown. Last, it opens a card on the simulator and
    // installs it as the card instance.
    void SetUp() override
    {
        CardFixture::SetUp();
        QDir::setCurrent(Env().Dir().path());
        ProgramDir::setPath(Env().Dir().path());
        QDir(Env().Path("ini/ManualCarlib")).removeRecursively();
        LanguageManager::InitLanInstance();
        SystemParam::Init();
        LayerData::InitLayerData();
        // The stores a marking reads, with their files as the program keeps them.
        GlassParam::Instance()->ReadParam();
        Class_CardPara::Instance()->ReadParaData(0);
        ManualHighCarlibrationData::ResetInstance();
        // BoxSpliceParam's values are statics shared by every test, so they are saved here and put
        // back in TearDown.
        m_splice = {double(BoxSpliceParam::m_EnableSplice), BoxSpliceParam::m_OffsetX, BoxSpliceParam::m_OffsetY,
                    BoxSpliceParam::m_OffsetA};
        Sim().SetProfile(0x60);
        card = std::make_unique<TQMarkCard>();
        MarkCardInstance::SetMarkCardInstance(card.get());
        ASSERT_TRUE(card->OpenCard());
    }
    void TearDown() override
    {
        // The card is closed before the instance is cleared and destroyed. The run status is reset
        // so that window flags do not carry over to the next test.
        card->CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        card.reset();
        ManualHighCarlibrationData::ResetInstance();
        *BoxRunStatus::Instance() = BoxRunStatus();
        BoxSpliceParam::m_EnableSplice = static_cast<int>(m_splice[0]);
        BoxSpliceParam::m_OffsetX = m_splice[1];
        BoxSpliceParam::m_OffsetY = m_splice[2];
        BoxSpliceParam::m_OffsetA = m_splice[3];
        ProgramDir::setPath(QString());
        CardFixture::TearDown();
    }

    // Every file under ini with its contents, for Changed() to compare before and after.
    QMap<QString, QByteArray> IniFiles() { return Files(Env().Path("ini")); }
    // The error log's lines without empty ones. Tests take the count before an action and read
    // what was added.
    QStringList ErrorLines()
    {
        return QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/SoftError.log")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The settings commands the card library has sent, extended commands all.
    int SettingsCommandCount()
    {
        int count = 0;
        for (const SimCardCommand& c : Sim().commands())
            count += IsSettingsCommand(c) ? 1 : 0;
        return count;
    }

    // Snapshot of the card: the settings replayed in order, the whole flash and the calibration
    // record.
    CardParameters Card()
    {
        CardParameters state;
        for (const SimCardCommand& c : Sim().commands()) {
            if (IsSettingsCommand(c))
                state.settings[c.number] = {c.p1, c.p2};
        }
        // 16u << 20 is 16 MiB.
        state.flash.resize(16u << 20);
        Sim().ReadNor(0, state.flash.data(), static_cast<uint32_t>(state.flash.size()));
        SBoxPara record{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value.
        EXPECT_EQ(TQ_GetCaliPara(&record), 0);
        state.record = QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
        return state;
    }
    static SBoxPara CardRecord()
    {
        SBoxPara record{};
        EXPECT_EQ(TQ_GetCaliPara(&record), 0);
        return record;
    }

    // The host's standard record in force: file, scale keys and card, with
    // high-precision correction on (so a changed field would ask for a new
    // table).
    void StoreHostStandardRecord()
    {
        // The switch is set first, so a changed field size would ask for a new table.
        Env().SetKey("HARDWARE", "bHighPrecisionCali", 1);
        const StandardCalibParam record = HostStandardRecord();
        ASSERT_TRUE(record.Save());
        // For a MaxArea of 100.125 this gives 65535 x 8192 / 100.125, about 5361925.
        const double scale = 65535.0 * 8192.0 / record.MaxArea;
        Env().SetKey("Calibration", "TQU1000_NO0_CaliKx", scale);
        Env().SetKey("Calibration", "TQU1000_NO0_CaliKy", scale);
        StandardCalibParam copy = record;
        // The card receives a copy. The record in force is then set from the original.
        ASSERT_EQ(MarkCardInstance::Instance()->SetCalibrationParam(&copy), 0);
        *MarkCardInstance::Instance()->GetStabtadrCalibParam() = record;
    }
    static StandardCalibParam InForce() { return *MarkCardInstance::Instance()->GetStabtadrCalibParam(); }
    static StandardCalibParam InFile()
    {
        StandardCalibParam read;
        read.Read();
        return read;
    }
    // The OK starts a test marking, so the test waits until it ends.
    static void OkAndFigure(BoxCalibStandard& dialog)
    {
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));
    }

    // The splice as stored outside the dialog: an enable code the box cannot
    // show, offsets beyond its two decimals.
    void StoreSplice(int enable, double x, double y, double angle)
    {
        // Read after Save makes the statics hold exactly what the file holds.
        ASSERT_TRUE(BoxSpliceParam::Save(enable, x, y, angle));
        BoxSpliceParam::Read();
    }
    static QVector<double> SpliceInForce()
    {
        return {double(BoxSpliceParam::m_EnableSplice), BoxSpliceParam::m_OffsetX, BoxSpliceParam::m_OffsetY,
                BoxSpliceParam::m_OffsetA};
    }
    // The same order as SpliceInForce (enable, x, y, angle), so the two vectors compare directly.
    QVector<double> SpliceInFile()
    {
        QSettings file(Env().Path("ini/BoxSpliceCalib.ini"), QSettings::IniFormat);
        file.beginGroup("System");
        return {file.value("m_EnableSplice").toDouble(), file.value("m_OffsetX").toDouble(),
                file.value("m_OffsetY").toDouble(), file.value("m_OffsetA").toDouble()};
    }
    static void OkSplice(Form_Splice& dialog)
    {
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        EXPECT_FALSE(dialog.IsRunning());
    }

    // High-precision settings off their defaults, written as the store
    // writes them; the import order code 2 reads as off.
    void StoreHighPrecisionSettings(bool enabled, int graph = 5)
    {
        // Values with more digits than the fields show; for example, 5.1234567 shows as 5.12346.
        ManualHighCarlibrationData* s = ManualHighCarlibrationData::Instance();
        s->m_CarlibEnable = enabled;
        s->m_RealArange = 80.125;
        s->m_Graph = graph;
        s->m_CrossLength = 5.1234567;
        s->m_XMoveReverse = true;
        s->m_CCDEnable = true;
        s->m_MoveVel = 50.1234567;
        s->m_MoveAcc = 150.5;
        s->m_ImportPath = QStringLiteral("/media/usb/measured.txt");
        s->m_XImportReverse = true;
        s->m_CircleRadius = 1.23456789;
        s->m_EnableHatch = true;
        s->m_HatchDis = 0.0123456789;
        ASSERT_TRUE(s->SavePara());
        {
            QSettings file(s->m_IniPath, QSettings::IniFormat);
            // The QSettings is closed at the end of its scope, so the import order is on disk
            // before ResetInstance reads the file.
            file.setValue("System/m_ImportSort", 2);
        }
        Env().SetKey("HARDWARE", "bHighPrecisionCali", enabled ? 1 : 0);
        // The store re-reads everything from disk.
        ManualHighCarlibrationData::ResetInstance();
    }
    static ManualHighCarlibrationData* HighStore() { return ManualHighCarlibrationData::Instance(); }

    // Queues answers for the message boxes and dialogs the code opens, and records the boxes
    // asked.
    ModalAnswers answers;
    std::unique_ptr<TQMarkCard> card;

private:
    QVector<double> m_splice;
};

// Finds a named child and records a failure if there is none; the result can then be null.
template <class T>
T* Child(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

}

// ---- standard box calibration ---------------------------------------------

TEST_F(DialogRulesTest, StandardUntouchedOkKeepsTheHostsRecord)
{
    StoreHostStandardRecord();
    const QMap<QString, QByteArray> files = IniFiles();
    const CardParameters before = Card();

    BoxCalibStandard dialog(0, 200, 2000);
    OkAndFigure(dialog);

    // An untouched OK writes no file, sends the card nothing new and asks nothing, even though the
    // fields show rounded values.
    EXPECT_EQ(Changed(files, IniFiles()), QStringList());
    EXPECT_TRUE(Card() == before) << "the card was given other parameters";
    EXPECT_EQ(Numbers(InForce()), Numbers(HostStandardRecord()));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty()) << "no field size changed under the table";
}

TEST_F(DialogRulesTest, StandardStoresAndUsesWhatIsTyped)
{
    // nullptr: the field's shown text typed again.
    const struct {
        const char* field;
        const char* typed;
        double StandardCalibParam::*member;
        double expected;
        double SBoxPara::*onCard;
    } cases[] = {
        {"doubleSpinBoxMaxArea", nullptr, &StandardCalibParam::MaxArea, 100.13, &SBoxPara::dbMaxArea},
        {"doubleSpinBoxOffX", "-2.5", &StandardCalibParam::OffsetX, -2.5, &SBoxPara::dbOffX},
        {"doubleSpinBoxAngle", nullptr, &StandardCalibParam::Angle, 0, &SBoxPara::dbAngle},
        {"doubleSpinBoxScale1", "0.98", &StandardCalibParam::Scale1, 0.98, &SBoxPara::dbScale1},
        {"doubleSpinBoxBarrel1", nullptr, &StandardCalibParam::Barrel1, 0, &SBoxPara::dbBarrel1},
        {"doubleSpinBoxParall2", "0.25", &StandardCalibParam::Parall2, 0.25, &SBoxPara::dbParall2},
        {"doubleSpinBoxLightOffsetY", nullptr, &StandardCalibParam::LightOffsetY, 99.99, &SBoxPara::dbLightOffsetY},
        {"doubleSpinBoxSize", "55", &StandardCalibParam::BoxSize, 55, nullptr},
    };
    // Each case starts again from the host's record. Where typed is null, the field's shown text
    // is typed back: 100.125 becomes 100.13, 0.0004 becomes 0 and 120 becomes 99.99. BoxSize has
    // no card field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        StoreHostStandardRecord();
        {
            BoxCalibStandard dialog(0, 200, 2000);
            ASSERT_TRUE(ShowActive(dialog));
            auto* field = Child<QDoubleSpinBox>(dialog, c.field);
            auto* ok = Child<QPushButton>(dialog, "pushButtonOK");
            // Typing ends by moving focus to OK, so the field commits its text before the click.
            Type(field, c.typed ? QString::fromLatin1(c.typed) : field->text(), ok);
            ASSERT_FALSE(field->hasFocus());
            // A new field size leaves the high-precision table behind.
            if (c.member == &StandardCalibParam::MaxArea)
                answers.AnswerNextBox(QMessageBox::Ok);
            OkAndFigure(dialog);
        }
        StandardCalibParam expected = HostStandardRecord();
        // Only the member under test may differ from the host's record.
        expected.*c.member = c.expected;
        EXPECT_EQ(Numbers(InForce()), Numbers(expected));
        EXPECT_EQ(Numbers(InFile()), Numbers(expected));
        if (c.onCard) {
            EXPECT_EQ(CardRecord().*c.onCard, c.expected);
        }
        // The scale keys follow the stored field size: 65535 x 8192 / 100.13 after the MaxArea
        // case.
        EXPECT_DOUBLE_EQ(Env().Key("Calibration", "TQU1000_NO0_CaliKx").toDouble(), 65535.0 * 8192.0 / expected.MaxArea);
        BoxCalibStandard reopened(0, 200, 2000);
        EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(reopened, c.field)->value(), c.expected);
    }
}

TEST_F(DialogRulesTest, StandardStoresClicksStepsAndTheCalculatedScale)
{
    StoreHostStandardRecord();
    {
        BoxCalibStandard dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        ClickBox(Child<QRadioButton>(dialog, "radioButtonMirro1X"));
        ClickBox(Child<QCheckBox>(dialog, "checkBoxInvMirror2"));
        // One step up from the scale of -1, which the box shows as 0.
        auto* scale1 = Child<QDoubleSpinBox>(dialog, "doubleSpinBoxScale1");
        scale1->setFocus(Qt::TabFocusReason);
        // One step up from the shown 0 gives 0.1.
        QTest::keyClick(scale1, Qt::Key_Up);
        // The calculator works from the scale in force (1.5) and the test
        // size in force (80.125), and its "计算" takes Enter.
        answers.AnswerNextDialog([](QDialog& asked) {
            EXPECT_NE(qobject_cast<CalcScale*>(&asked), nullptr);
            EXPECT_TRUE(ShowActive(asked));
            Type(asked.findChild<QDoubleSpinBox*>("doubleSpinBoxCurValue"), "80.4");
            return asked.result();
        });
        // The calculator gives 1.5 x 80.125 / 80.4 = 1.494869 to six decimals.
        Child<QPushButton>(dialog, "pushButton_3")->click();
        EXPECT_EQ(Child<QDoubleSpinBox>(dialog, "doubleSpinBoxScale2")->text(), "1.494869");
        OkAndFigure(dialog);
    }
    StandardCalibParam expected = HostStandardRecord();
    expected.bMirror1X = true;
    expected.bInvMirror2 = true;
    expected.Scale1 = 0.1;
    expected.Scale2 = 1.494869;
    EXPECT_EQ(Numbers(InForce()), Numbers(expected));
    // The file keeps 6 significant digits.
    expected.Scale2 = 1.49487;
    EXPECT_EQ(Numbers(InFile()), Numbers(expected));
    const SBoxPara onCard = CardRecord();
    EXPECT_EQ(onCard.bSwapXY, 0u);
    EXPECT_EQ(onCard.bInvMirror2, 1u);
    EXPECT_EQ(onCard.dbScale1, 0.1);
    EXPECT_EQ(onCard.dbScale2, 1.494869);
}

TEST_F(DialogRulesTest, StandardClosedAfterTypingChangesNothing)
{
    StoreHostStandardRecord();
    const QMap<QString, QByteArray> files = IniFiles();
    const CardParameters before = Card();
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close");
        BoxCalibStandard dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        // Typing into MaxArea and moving on to OffX commits the value in the widget before the
        // dialog is closed.
        Type(Child<QDoubleSpinBox>(dialog, "doubleSpinBoxMaxArea"), "250", Child<QDoubleSpinBox>(dialog, "doubleSpinBoxOffX"));
        ClickBox(Child<QCheckBox>(dialog, "checkBoxInvMirror1"));
        CloseWithout(dialog, escape);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(Changed(files, IniFiles()), QStringList());
    EXPECT_TRUE(Card() == before);
    EXPECT_EQ(Numbers(InForce()), Numbers(HostStandardRecord()));
}

// ---- splice compensation ------------------------------------------------------

TEST_F(DialogRulesTest, SpliceUntouchedOkKeepsTheStoredSplice)
{
    // 2 is no enable code: splicing is off, and stays off.
    StoreSplice(2, 0.125, -0.375, 0.005);
    // Enable code 2 shows as unchecked; an untouched OK keeps the 2 and the offsets in file and in
    // force.
    const QMap<QString, QByteArray> files = IniFiles();
    const CardParameters before = Card();
    {
        Form_Splice dialog(0, 200, 2000);
        EXPECT_FALSE(Child<QCheckBox>(dialog, "checkBoxEnableSplice")->isChecked()) << "not in force";
        OkSplice(dialog);
    }
    EXPECT_EQ(Changed(files, IniFiles()), QStringList());
    EXPECT_EQ(SpliceInForce(), (QVector<double>{2, 0.125, -0.375, 0.005}));
    EXPECT_FALSE(BoxSpliceParam::IsEnabled());
    // With splicing off, a point passes unchanged.
    EXPECT_EQ(BoxSpliceParam::ChangeManualBox(QPointF(10, 0)), QPointF(10, 0));
    // The test square's layers go to the card; its settings and calibration do not change.
    EXPECT_TRUE(Card().flash == before.flash);
    EXPECT_EQ(Card().settings, before.settings);
}

TEST_F(DialogRulesTest, SpliceStoresAndUsesWhatIsTyped)
{
    // The shown text typed again, a new value, and values ended with Enter,
    // which presses no button: the OK stores them.
    const struct {
        const char* field;
        const char* typed;
        bool enter;
        int index;
        double expected;
    } cases[] = {
        {"doubleSpinBoxCenterOffsetX", nullptr, false, 1, 0.13},
        {"doubleSpinBoxCenterOffsetY", "-4.5", false, 2, -4.5},
        {"doubleSpinBoxAngleOffset", "30", true, 3, 30},
        {"doubleSpinBoxCenterOffsetX", "7.25", true, 1, 7.25},
    };
    for (const auto& c : cases) {
        // The four cases: a shown value typed back (0.125 shows as 0.13), a new value, and two
        // values ended with Enter, whose store must still come from the OK.
        SCOPED_TRACE(c.field + std::string(c.enter ? " Enter" : " OK"));
        StoreSplice(1, 0.125, -0.375, 0.005);
        {
            Form_Splice dialog(0, 200, 2000);
            ASSERT_TRUE(ShowActive(dialog));
            auto* field = Child<QDoubleSpinBox>(dialog, c.field);
            const QString typed = c.typed ? QString::fromLatin1(c.typed) : field->text();
            if (c.enter) {
                Type(field, typed);
                EXPECT_EQ(SpliceInForce(), (QVector<double>{1, 0.125, -0.375, 0.005})) << "Enter stored it";
            } else {
                // Focus moves on to the rect size field, committing the value.
                Type(field, typed, Child<QDoubleSpinBox>(dialog, "doubleSpinBoxRectSize"));
                ASSERT_FALSE(field->hasFocus());
            }
            OkSplice(dialog);
        }
        QVector<double> expected{1, 0.125, -0.375, 0.005};
        // The vector's order is enable, x, y, angle.
        expected[c.index] = c.expected;
        EXPECT_EQ(SpliceInForce(), expected);
        EXPECT_EQ(SpliceInFile(), expected);
        Form_Splice reopened(0, 200, 2000);
        EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(reopened, c.field)->value(), c.expected);
    }

    // The box clicked on: splicing in force, with the stored offsets.
    StoreSplice(2, 0.125, -0.375, 0);
    {
        Form_Splice dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        // Clicking the box turns the stored code 2 into 1 and keeps the offsets. With angle 0,
        // (10, 0) moves by (0.125, -0.375).
        ClickBox(Child<QCheckBox>(dialog, "checkBoxEnableSplice"));
        OkSplice(dialog);
    }
    EXPECT_EQ(SpliceInForce(), (QVector<double>{1, 0.125, -0.375, 0}));
    EXPECT_EQ(SpliceInFile(), SpliceInForce());
    EXPECT_EQ(BoxSpliceParam::ChangeManualBox(QPointF(10, 0)), QPointF(10.125, -0.375));
}

TEST_F(DialogRulesTest, SpliceClosedAfterTypingChangesNothing)
{
    StoreSplice(2, 0.125, -0.375, 0.005);
    const QMap<QString, QByteArray> files = IniFiles();
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close");
        Form_Splice dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        Type(Child<QDoubleSpinBox>(dialog, "doubleSpinBoxCenterOffsetX"), "9",
             Child<QDoubleSpinBox>(dialog, "doubleSpinBoxAngleOffset"));
        ClickBox(Child<QCheckBox>(dialog, "checkBoxEnableSplice"));
        CloseWithout(dialog, escape);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(Changed(files, IniFiles()), QStringList());
    EXPECT_EQ(SpliceInForce(), (QVector<double>{2, 0.125, -0.375, 0.005}));
}

// ---- high-precision calibration ------------------------------------------------

TEST_F(DialogRulesTest, HighPrecisionUntouchedMarkAndCloseKeepTheStoredSettings)
{
    // Both switch states: a marking with the stored values and a close leave files, card and store
    // unchanged and ask nothing.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        StoreHighPrecisionSettings(enabled);
        const QMap<QString, QByteArray> files = IniFiles();
        const CardParameters before = Card();
        {
            // Opened with the switch on, the card library reloads its
            // settings, as it does whenever the switch is set.
            ManualHighCarlibration dialog(0, 200, 2000);
            Child<QPushButton>(dialog, "pushButton_Mark1")->click();
            EXPECT_TRUE(answers.AskedBoxes().isEmpty());
        }
        EXPECT_EQ(Changed(files, IniFiles()), QStringList());
        EXPECT_TRUE(Card() == before) << "the card was given other parameters";
        ManualHighCarlibrationData* s = HighStore();
        EXPECT_EQ(s->m_CarlibEnable, enabled);
        EXPECT_EQ(s->m_RealArange, 80.125);
        EXPECT_EQ(s->m_Graph, 5);
        EXPECT_EQ(s->m_CrossLength, 5.1234567);
        EXPECT_EQ(s->m_CircleRadius, 1.23456789);
        EXPECT_EQ(s->m_HatchDis, 0.0123456789);
        EXPECT_EQ(s->m_MoveVel, 50.1234567);
    }
}

TEST_F(DialogRulesTest, HighPrecisionStoresAndUsesWhatIsTyped)
{
    // Stored by the marking, which uses them; nullptr types the shown text.
    // The figure shows the field; the platform's fields are on tab 1.
    const struct {
        const char* field;
        const char* typed;
        int graph;
        int tab;
        double ManualHighCarlibrationData::*member;
        double expected;
    } cases[] = {
        {"lineEdit_CrossLineLength", nullptr, 0, 0, &ManualHighCarlibrationData::m_CrossLength, 5.12346},
        {"lineEdit_CrossLineLength", "7.5", 0, 0, &ManualHighCarlibrationData::m_CrossLength, 7.5},
        {"lineEdit_CircleRadius", "2.5", 1, 0, &ManualHighCarlibrationData::m_CircleRadius, 2.5},
        {"lineEdit_HatchDis", nullptr, 1, 0, &ManualHighCarlibrationData::m_HatchDis, 0.0123457},
        {"lineEdit_MoveVel", "60", 1, 1, &ManualHighCarlibrationData::m_MoveVel, 60},
        {"lineEdit_MoveAcc", nullptr, 1, 1, &ManualHighCarlibrationData::m_MoveAcc, 150.5},
    };
    // The figure decides which fields are shown, and the platform fields sit on tab 1. Shown text
    // typed back stores the shown rounding, such as 5.12346 and 0.0123457.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        StoreHighPrecisionSettings(true, c.graph);
        {
            ManualHighCarlibration dialog(0, 200, 2000);
            ASSERT_TRUE(ShowActive(dialog));
            Child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(c.tab);
            auto* field = Child<QLineEdit>(dialog, c.field);
            Type(field, c.typed ? QString::fromLatin1(c.typed) : field->text(),
                 Child<QPushButton>(dialog, "pushButton_Mark1"));
            ASSERT_FALSE(field->hasFocus());
            Child<QPushButton>(dialog, "pushButton_Mark1")->click();
            // The marking stores the value at once.
            EXPECT_EQ(HighStore()->*c.member, c.expected) << "the marking's value";
        }
        // A reset re-reads the file, so the value must come from disk.
        ManualHighCarlibrationData::ResetInstance();
        EXPECT_EQ(HighStore()->*c.member, c.expected) << "as read back";
        EXPECT_EQ(HighStore()->m_Graph, c.graph) << "no figure was chosen";
        ManualHighCarlibration reopened(0, 200, 2000);
        EXPECT_EQ(Child<QLineEdit>(reopened, c.field)->text().toDouble(), c.expected);
    }

    // The figure chosen from the list, and the range typed as it is shown
    // for a new 3 x 3 list.
    StoreHighPrecisionSettings(true);
    {
        ManualHighCarlibration dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        auto* figure = Child<QComboBox>(dialog, "comboBox_Graph");
        figure->setFocus(Qt::TabFocusReason);
        // End selects the last figure, stored as index 2.
        QTest::keyClick(figure, Qt::Key_End);
        auto* range = Child<QDoubleSpinBox>(dialog, "doubleSpinBox_Range");
        // The range 80.125 shows as 80.13 and is typed back. The list reset then builds a 3 x 3
        // grid starting at -80.13 / 2 = -40.065.
        Type(range, range->text(), Child<QPushButton>(dialog, "pushButton_ResetLIst"));
        Child<QPushButton>(dialog, "pushButton_ResetLIst")->click();
        Child<QPushButton>(dialog, "pushButton_Mark1")->click();
    }
    ManualHighCarlibrationData::ResetInstance();
    EXPECT_EQ(HighStore()->m_Graph, 2);
    EXPECT_EQ(HighStore()->m_RealArange, 80.13);
    EXPECT_EQ(HighStore()->m_PointList.first().m_IdealPoint, QPointF(-40.065, -40.065));
    ManualHighCarlibration reopened(0, 200, 2000);
    EXPECT_EQ(Child<QComboBox>(reopened, "comboBox_Graph")->currentIndex(), 2);
    EXPECT_EQ(Child<QDoubleSpinBox>(reopened, "doubleSpinBox_Range")->value(), 80.13);
}

TEST_F(DialogRulesTest, HighPrecisionEnterAndClosingStoreNothing)
{
    StoreHighPrecisionSettings(true);
    const QMap<QString, QByteArray> files = IniFiles();
    {
        ManualHighCarlibration dialog(0, 200, 2000);
        ASSERT_TRUE(ShowActive(dialog));
        // Enter after a value, and after a table cell, presses no button:
        // no list reset, no marking.
        auto* range = Child<QDoubleSpinBox>(dialog, "doubleSpinBox_Range");
        // Enter after the range and after the cross length presses no button.
        Type(range, "60");
        Type(Child<QLineEdit>(dialog, "lineEdit_CrossLineLength"), "3");
        QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
        table->setFocus();
        table->setCurrentCell(0, 2);
        table->editItem(table->item(0, 2));
        auto* editor = table->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "-39.5");
        QTest::keyClick(editor, Qt::Key_Return);
        // The table takes the cell once the editor has closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->item(0, 2)->text() == "-39.5"; }, kWaitMs));
        // Enter on the table itself after the edit must not mark or reset either.
        QTest::keyClick(table, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(table->item(0, 2)->text(), "-39.5");
        EXPECT_EQ(Changed(files, IniFiles()), QStringList());
        EXPECT_EQ(Sim().TaskCount(), 0) << "nothing marked";
        dialog.close();
    }
    EXPECT_EQ(Changed(files, IniFiles()), QStringList());
    // Closing leaves the stored range and cross length as they were.
    EXPECT_EQ(HighStore()->m_RealArange, 80.125);
    EXPECT_EQ(HighStore()->m_CrossLength, 5.1234567);
}

// ---- saves that cannot be written --------------------------------------------

// A save whose file cannot be written says so, changes nothing in use, on
// disk or on the card, marks nothing, and keeps what the operator typed for
// another try, which stores it once the file can be written.
TEST_F(DialogRulesTest, CalibrationSavesThatCannotBeWrittenChangeNothing)
{
    // Switch, cross length and figure as numbers, so they compare as one vector.
    const auto highSettings = [] {
        ManualHighCarlibrationData* s = HighStore();
        return QVector<double>{double(s->m_CarlibEnable), s->m_CrossLength, double(s->m_Graph)};
    };
    // One save per case. unwritable names the file that fails, diskFull makes its folder full
    // instead, and inForce reads what is in use. typedInForce is what must be in use after the
    // second, writable try.
    const struct Case {
        const char* what;
        // The first file that cannot be written.
        const char* unwritable;
        bool diskFull;
        std::function<void()> store;
        std::function<QDialog*()> open;
        // The field typed into (none: the button is a switch), and the button.
        const char* field;
        const char* typed;
        const char* press;
        std::function<QVector<double>()> inForce;
        QVector<double> typedInForce;
    } cases[] = {
        {"standard record", "ini/StandardBoxCalib.ini", false, [this] { StoreHostStandardRecord(); },
         [] { return new BoxCalibStandard(0, 200, 2000); }, "doubleSpinBoxOffX", "-2.500", "pushButtonOK",
         [] { return QVector<double>{InForce().OffsetX, CardRecord().dbOffX}; }, {-2.5, -2.5}},
        {"standard scale keys", "ini/REDuroRiza.cfg", false, [this] { StoreHostStandardRecord(); },
         [] { return new BoxCalibStandard(0, 200, 2000); }, "doubleSpinBoxOffX", "-2.500", "pushButtonOK",
         [] { return QVector<double>{InForce().OffsetX, CardRecord().dbOffX}; }, {-2.5, -2.5}},
        {"splice", "ini/BoxSpliceCalib.ini", false, [this] { StoreSplice(1, 0.125, -0.375, 0.005); },
         [] { return new Form_Splice(0, 200, 2000); }, "doubleSpinBoxCenterOffsetX", "7.25", "pushButtonOK",
         [] { return SpliceInForce(); }, {1, 7.25, -0.375, 0.005}},
        {"high-precision switch", "ini/ManualCarlib/ManualCarlib.ini", false,
         [this] { StoreHighPrecisionSettings(false, 0); },
         [] { return new ManualHighCarlibration(0, 200, 2000); }, nullptr, nullptr,
         "checkBox_EnableHighCarlibration", highSettings, {1, 5.1234567, 0}},
        {"high-precision switch in the card settings", "ini/REDuroRiza.cfg", false,
         [this] { StoreHighPrecisionSettings(false, 0); },
         [] { return new ManualHighCarlibration(0, 200, 2000); }, nullptr, nullptr,
         "checkBox_EnableHighCarlibration", highSettings, {1, 5.1234567, 0}},
        {"high-precision figure", "ini/ManualCarlib/ManualCarlib.ini", false,
         [this] { StoreHighPrecisionSettings(true, 0); },
         [] { return new ManualHighCarlibration(0, 200, 2000); }, "lineEdit_CrossLineLength", "7.5",
         "pushButton_Mark1", highSettings, {1, 7.5, 0}},
        {"standard record on a full disk", "ini/StandardBoxCalib.ini", true,
         [this] { StoreHostStandardRecord(); }, [] { return new BoxCalibStandard(0, 200, 2000); },
         "doubleSpinBoxOffX", "-2.500", "pushButtonOK",
         [] { return QVector<double>{InForce().OffsetX, CardRecord().dbOffX}; }, {-2.5, -2.5}},
        {"splice on a full disk", "ini/BoxSpliceCalib.ini", true,
         [this] { StoreSplice(1, 0.125, -0.375, 0.005); }, [] { return new Form_Splice(0, 200, 2000); },
         "doubleSpinBoxCenterOffsetX", "7.25", "pushButtonOK", [] { return SpliceInForce(); },
         {1, 7.25, -0.375, 0.005}},
        {"high-precision figure on a full disk", "ini/ManualCarlib/ManualCarlib.ini", true,
         [this] { StoreHighPrecisionSettings(true, 0); },
         [] { return new ManualHighCarlibration(0, 200, 2000); }, "lineEdit_CrossLineLength", "7.5",
         "pushButton_Mark1", highSettings, {1, 7.5, 0}},
    };
    // The failure box reads the translated text, a colon and the file name.
    const QString failed = LanguageManager::GetLanText("保存失败") + QLatin1Char(':');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.store();
        std::unique_ptr<QDialog> dialog(c.open());
        ASSERT_TRUE(ShowActive(*dialog));
        auto* field = c.field ? Child<QWidget>(*dialog, c.field) : nullptr;
        if (field)
            Type(field, QString::fromLatin1(c.typed), Child<QWidget>(*dialog, c.press));
        // Snapshots taken after typing and before the failing press.
        const QVector<double> inForce = c.inForce();
        const CardParameters card = Card();
        const int settingsPushes = SettingsCommandCount();
        const int asked = answers.AskedBoxes().size();
        const int tasks = Sim().TaskCount();
        const QString unwritable = QString::fromLatin1(c.unwritable);
        // A check box is toggled with a click. A standard dialog is waited on until its marking
        // ends.
        const auto press = [&] {
            if (auto* box = qobject_cast<QCheckBox*>(Child<QWidget>(*dialog, c.press)))
                ClickBox(box);
            else
                Child<QPushButton>(*dialog, c.press)->click();
            if (auto* standard = qobject_cast<BoxCalibStandard*>(dialog.get())) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !standard->IsMarking(); }, kWaitMs));
            }
        };
        // Files are taken after typing, so only the press can change them.
        const QMap<QString, QByteArray> files = IniFiles();
        const int logged = ErrorLines().size();
        // Without a filesystem of its own the full disk fails the log too.
        bool logWritable = true;
        {
            // The file alone, or its whole folder on a full disk.
            std::unique_ptr<UnwritableFile> file;
            std::unique_ptr<FullDisk> disk;
            if (c.diskFull) {
                // When the full disk covers only the folder, the log stays writable and is
                // checked.
                disk = std::make_unique<FullDisk>(QFileInfo(Env().Path(unwritable)).path());
                logWritable = disk->OnlyFolder();
            } else {
                file = std::make_unique<UnwritableFile>(Env().Path(unwritable));
            }
            answers.AnswerNextBox(QMessageBox::Ok);
            press();
            // Exactly one box, the failure, is asked per failing press.
            ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
            EXPECT_EQ(answers.AskedBoxes().last().request.text, failed + QFileInfo(unwritable).fileName());
        }
        // By here the file or disk guard is gone, so the file is writable again for the second
        // try.
        EXPECT_EQ(Changed(files, IniFiles()), QStringList());
        const QStringList lines = ErrorLines().mid(logged);
        if (logWritable) {
            EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.value(0).contains(QFileInfo(unwritable).fileName())) << lines.join('\n').toStdString();
        }
        EXPECT_EQ(c.inForce(), inForce);
        EXPECT_TRUE(Card() == card) << "the card took other parameters";
        EXPECT_EQ(SettingsCommandCount(), settingsPushes) << "the card library reloaded its settings";
        EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing is marked";
        // The typed text stays in the field; a spin box shows -2.5 as -2.500.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            EXPECT_EQ(edit->text(), c.typed);
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(field)) {
            EXPECT_EQ(box->text(), c.typed);
        }
        // Another try, with the file writable again.
        press();
        EXPECT_EQ(answers.AskedBoxes().size(), asked + 1);
        EXPECT_EQ(c.inForce(), c.typedInForce);
    }
}

// The import's own settings (its path and options) cannot be written: it
// says so and fills nothing, and reads the file once they can be.
TEST_F(DialogRulesTest, AnImportWhoseSettingsCannotBeWrittenFillsNothing)
{
    // Figure 0's grid, shifted 1 mm in x, is written as the file to import.
    StoreHighPrecisionSettings(true, 0);
    // The grid measured 1 mm off in x, point by point.
    QByteArray lines;
    for (const BoxManualData& pair : HighStore()->m_PointList)
        lines += QByteArray::number(pair.m_IdealPoint.x() + 1) + ',' + QByteArray::number(pair.m_IdealPoint.y()) + '\n';
    ASSERT_TRUE(Env().Dir().writeFile("measured.txt", lines));
    const QString measured = Env().Path("measured.txt");
    ManualHighCarlibration dialog(0, 200, 2000);
    ASSERT_TRUE(ShowActive(dialog));
    // The option is clicked before the import; the store starts with it off.
    ClickBox(Child<QCheckBox>(dialog, "checkBox_YImportReverse"));
    QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
    const QString firstCell = table->item(0, 2)->text();
    // Queues an answer that picks the measured file in a file chooser and rejects any other
    // dialog.
    const auto choose = [&] {
        answers.AnswerNextDialog([measured](QDialog& asked) {
            auto* chooser = qobject_cast<QFileDialog*>(&asked);
            if (!chooser)
                return int(QDialog::Rejected);
            chooser->selectFile(measured);
            return int(QDialog::Accepted);
        });
    };
    {
        // The store's settings file cannot be written, so the import fails on saving its path and
        // options.
        UnwritableFile failing(HighStore()->m_IniPath);
        choose();
        answers.AnswerNextBox(QMessageBox::Ok);
        Child<QPushButton>(dialog, "pushButton_ImportData")->click();
        ASSERT_EQ(answers.AskedBoxes().size(), 1);
        EXPECT_EQ(answers.AskedBoxes()[0].request.text,
                  LanguageManager::GetLanText("保存失败") + QStringLiteral(":ManualCarlib.ini"));
    }
    // After the failure the stored path and option are unchanged and the table is not filled,
    // while the check box keeps the operator's choice.
    EXPECT_EQ(HighStore()->m_ImportPath, QStringLiteral("/media/usb/measured.txt"));
    EXPECT_FALSE(HighStore()->m_YImportReverse);
    EXPECT_EQ(table->item(0, 2)->text(), firstCell);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "checkBox_YImportReverse")->isChecked()) << "the operator's choice stays";

    // With the file writable again, the same import stores the path and option and fills the
    // table.
    choose();
    Child<QPushButton>(dialog, "pushButton_ImportData")->click();
    EXPECT_EQ(HighStore()->m_ImportPath, measured);
    EXPECT_TRUE(HighStore()->m_YImportReverse);
    EXPECT_NE(table->item(0, 2)->text(), firstCell);
    // The import report opens as a top-level window, so it is deleted here rather than left for
    // later tests.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("Form_ShowImportInfo"))
            delete window;
    }
}

// ---- every window: every way it ends, and Enter in its fields --------------

// Every calibration window ends each way it can go (close, Esc, reject, a
// hide by the program) as its close ends it: hidden with the flags it holds
// while it lives, the import report deleted. Enter in any of its fields
// presses no button that marks, sends to the card or writes a file: only the
// scale calculator's "计算", which computes a value and is its OK.
TEST_F(DialogRulesTest, EveryWindowEndsAsItsCloseDoesAndEnterActsOnNothing)
{
    // The fields of the high-precision dialog are open to editing.
    StoreHighPrecisionSettings(true, 0);
    // The buttons Enter may press in each window; only the scale calculator's has one.
    const struct {
        const char* window;
        std::function<QWidget*()> open;
        QStringList enterPresses;
    } rows[] = {
        {"wizard", [] { return new TQBoxWizard(); }, {}},
        {"standard", [] { return new BoxCalibStandard(0, 200, 2000); }, {}},
        {"scale calculator", [] { return new CalcScale(80, 1); }, {"pushButton"}},
        {"splice", [] { return new Form_Splice(0, 200, 2000); }, {}},
        {"high precision", [] { return new ManualHighCarlibration(0, 200, 2000); }, {}},
        {"teaching", [] { return new FormTeaching(); }, {}},
        {"import report", [] { return Form_ShowImportInfo::Open(ImportReport()); }, {}},
    };
    BoxRunStatus* status = BoxRunStatus::Instance();
    // The six run flags, read after each way of ending.
    const auto flags = [status] {
        return QVector<bool>{status->m_bCalibBusy,     status->m_bStandardOpen, status->m_bSpliceRunning,
                             status->m_bSpliceOpen,    status->m_bHighPreRunning, status->m_bHighPreOpen};
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        QString closed;
        // Each way is described as deleted, shown or hidden, plus the six flags, and must match
        // the close. Close has to come first in EveryWindowEnd(), since closed is empty until it
        // has run.
        for (const WindowEnd way : DialogRules::EveryWindowEnd()) {
            QPointer<QWidget> window(row.open());
            DialogRules::Activate(*window);
            DialogRules::End(*window, way);
            // Posted deletions are run, so a window ended by deleteLater shows as null in the
            // QPointer.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QString ended = window.isNull() ? QStringLiteral("deleted") : window->isVisible() ? QStringLiteral("shown")
                                                                                              : QStringLiteral("hidden");
            for (bool flag : flags())
                ended += flag ? QStringLiteral(" 1") : QStringLiteral(" 0");
            if (way == WindowEnd::Close)
                closed = ended;
            else
                EXPECT_EQ(ended.toStdString(), closed.toStdString()) << DialogRules::EndName(way);
            // Deleting a null pointer does nothing, so a window that is already gone is fine.
            delete window.data();
        }

        const QMap<QString, QByteArray> files = IniFiles();
        const int tasks = Sim().TaskCount();
        // The probe only counts the Enter fields.
        std::unique_ptr<QWidget> probe(row.open());
        for (int n = 0; n < DialogRules::EnterFields(*probe).size(); ++n) {
            // A window of its own for each field, as Enter may end it.
            QPointer<QWidget> window(row.open());
            DialogRules::Activate(*window);
            QWidget* field = DialogRules::EnterFields(*window).value(n);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(*window, field).join(' '), row.enterPresses.join(' '))
                << field->objectName().toStdString();
            if (auto* standard = qobject_cast<BoxCalibStandard*>(window.data())) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !standard->IsMarking(); }, kWaitMs));
            }
            delete window.data();
        }
        // The probe is gone before the files are compared.
        probe.reset();
        EXPECT_EQ(Changed(files, IniFiles()), QStringList());
        EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing marked";
        // No box is asked for any window, way of ending or Enter.
        EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    }
}

