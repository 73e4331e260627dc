// What the operator confirms in the laser type choice, the laser alarm
// settings and the waveform form is what is stored, read back and used; an
// untouched dialog changes nothing, and closing one changes nothing.

#include "LaserFixture.h"

#include "FormLYLaserWave.h"
#include "IniText.h"
#include "LaserAlarmSet.h"
#include "LaserDialogRules.h"
#include "LaserSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <tuple>
#include <gtest/gtest.h>

using namespace LaserDialogRules;

namespace {

// These helpers work on files under the fixture's dir. Snapshot watches a single file, and Key
// reads one "Section/key" value from a parsed file.
class LaserRules : public LaserFixture
{
protected:
    Files Snapshot(const char* file) { return Files(dir.path(), {QString::fromLatin1(file)}); }
    QString Key(const char* file, const char* key)
    {
        return ParseIniText(ReadFile(QString::fromLatin1(file))).value(QString::fromLatin1(key));
    }
};

// ---- laser type choice ----------------------------------------------------

using TypeChoice = LaserRules;

// The card library's laser type and its companions, as stored.
QByteArray TypeFile(int code, int ylrVariant, int subType, int automatic)
{
    // This builds a [LASER] section with just the four keys the type choice reads and writes.
    // Example: TypeFile(7, 0, 9, 2) gives LASER_TYPE=7, YLR_LASER_TYPE=0, LASER_IPG100W_TYPE=9,
    // AutoSetCardType=2.
    return QStringLiteral("[LASER]\nLASER_TYPE=%1\nYLR_LASER_TYPE=%2\nLASER_IPG100W_TYPE=%3\nAutoSetCardType=%4\n")
        .arg(code)
        .arg(ylrVariant)
        .arg(subType)
        .arg(automatic)
        .toLatin1();
}

TEST_F(TypeChoice, UntouchedConfirmKeepsTheStoredType)
{
    struct Case {
        int code, ylrVariant, subType, automatic;
        MarkCardType type;
    };
    // Codes 5, 6 and 7 all read as MarkCard_Other. Code 1 reads as YLR with YLR_LASER_TYPE 5 and
    // as YLM with 1, and code 2 reads as FIBER. The sub-types and automatic values vary so an
    // untouched confirm must keep each one.
    const Case cases[] = {{5, 0, 2, 2, MarkCard_Other}, {6, 0, 1, 0, MarkCard_Other}, {7, 0, 3, 1, MarkCard_Other},
                          {1, 5, 0, 0, MarkCard_YLR},   {1, 1, 2, 0, MarkCard_YLM},   {2, 0, 1, 1, MarkCard_FIBER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", TypeFile(c.code, c.ylrVariant, c.subType, c.automatic)));
        MarkingMParam_TQ::Instance()->InitParaData();
        const Files files = Snapshot("ini/REDuroRiza.cfg");
        LaserSelect select;
        Present(&select);
        Click(Child<QPushButton>(&select, "pushButton"));
        EXPECT_EQ(select.result(), QDialog::Accepted);
        EXPECT_EQ(Snapshot("ini/REDuroRiza.cfg").ChangedSince(files), QStringList());
        EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), c.type);
    }
}

// The one change a confirm makes by itself: a sub-type without a button
// (none ticked) is stored as 0.
TEST_F(TypeChoice, AStoredSubTypeWithoutAButtonBecomesTheFirst)
{
    // Sub-type 9 matches no button. The test confirms without presenting the dialog, and only that
    // key may change: the type 7 and AutoSetCardType 2 are kept.
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", TypeFile(7, 0, 9, 2)));
    MarkingMParam_TQ::Instance()->InitParaData();
    LaserSelect select;
    Click(Child<QPushButton>(&select, "pushButton"));
    EXPECT_EQ(Key("ini/REDuroRiza.cfg", "LASER/LASER_IPG100W_TYPE"), QStringLiteral("0"));
    EXPECT_EQ(Key("ini/REDuroRiza.cfg", "LASER/LASER_TYPE"), QStringLiteral("7"));
    EXPECT_EQ(Key("ini/REDuroRiza.cfg", "LASER/AutoSetCardType"), QStringLiteral("2"));
}

TEST_F(TypeChoice, TheOperatorsChoiceIsStoredAndReadBack)
{
    struct Case {
        const char* name;
        QByteArray stored;
        std::function<void(LaserSelect&)> choose;
        std::vector<std::pair<const char*, const char*>> keys;
        MarkCardType type;
        int subType;
        bool automatic;
    };
    // "an entry for a type shown blank": code 7 shows no entry, choosing FIBER must store
    // LASER_TYPE 2, and the stored sub-type 2 is kept. "YLM" must store LASER_TYPE 1 together with
    // YLR_LASER_TYPE 1.
    const Case cases[] = {
        {"an entry for a type shown blank", TypeFile(7, 0, 2, 0),
         [](LaserSelect& s) { Choose(Child<QComboBox>(&s, "comboBoxLaserType"), MarkCard_FIBER); },
         {{"LASER/LASER_TYPE", "2"}, {"LASER/LASER_IPG100W_TYPE", "2"}}, MarkCard_FIBER, 2, false},
        {"YLM", TypeFile(2, 0, 0, 0),
         [](LaserSelect& s) { Choose(Child<QComboBox>(&s, "comboBoxLaserType"), MarkCard_YLM); },
         {{"LASER/LASER_TYPE", "1"}, {"LASER/YLR_LASER_TYPE", "1"}}, MarkCard_YLM, 0, false},
        {"a sub-type", TypeFile(2, 0, 0, 0),
         [](LaserSelect& s) { Click(Child<QRadioButton>(&s, "radioButtonYLPN")); },
         {{"LASER/LASER_IPG100W_TYPE", "2"}, {"LASER/LASER_TYPE", "2"}}, MarkCard_FIBER, 2, false},
        {"the automatic switch off", TypeFile(6, 0, 1, 2),
         [](LaserSelect& s) { Click(Child<QCheckBox>(&s, "checkBox")); },
         {{"LASER/AutoSetCardType", "0"}, {"LASER/LASER_TYPE", "6"}}, MarkCard_Other, 1, false},
        {"Enter alone confirms", TypeFile(2, 0, 0, 0),
         [](LaserSelect& s) {
             Choose(Child<QComboBox>(&s, "comboBoxLaserType"), MarkCard_YAG);
             // Return on the combo box must accept the dialog on its own, so the OK click below is
             // skipped when the dialog has already closed.
             QTest::keyClick(Child<QComboBox>(&s, "comboBoxLaserType"), Qt::Key_Return);
         },
         {{"LASER/LASER_TYPE", "0"}}, MarkCard_YAG, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", c.stored));
        MarkingMParam_TQ::Instance()->InitParaData();
        {
            LaserSelect select;
            Present(&select);
            c.choose(select);
            if (select.isVisible())
                Click(Child<QPushButton>(&select, "pushButton"));
            EXPECT_EQ(select.result(), QDialog::Accepted);
        }
        for (const auto& key : c.keys)
            EXPECT_EQ(Key("ini/REDuroRiza.cfg", key.first), QString::fromLatin1(key.second)) << key.first;
        EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), c.type) << "in use";
        // After the in-memory check, the file is read again to prove the choice comes back from
        // disk.
        MarkingMParam_TQ::Instance()->InitParaData();
        EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), c.type) << "read back";
        EXPECT_EQ(MarkingMParam_TQ::Instance()->GetIPG100WType(), c.subType);
        EXPECT_EQ(MarkingMParam_TQ::Instance()->IsAutoSetCardType(), c.automatic);
        LaserSelect reopened;
        // The combo box index equals the MarkCardType value for every type with an entry.
        // MarkCard_Other has no entry and must show index -1.
        const int entry = c.type == MarkCard_Other ? -1 : int(c.type); // "other" has no entry
        EXPECT_EQ(Child<QComboBox>(&reopened, "comboBoxLaserType")->currentIndex(), entry);
    }
}

TEST_F(TypeChoice, ClosingStoresNothing)
{
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", TypeFile(7, 0, 2, 0)));
    MarkingMParam_TQ::Instance()->InitParaData();
    const Files files = Snapshot("ini/REDuroRiza.cfg");
    {
        LaserSelect select;
        Present(&select);
        // A type and a sub-type are both changed before the close, and neither may be stored or
        // put in use.
        Choose(Child<QComboBox>(&select, "comboBoxLaserType"), MarkCard_YLR);
        Click(Child<QRadioButton>(&select, "radioButtonAPD"));
        select.close();
        EXPECT_EQ(select.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Snapshot("ini/REDuroRiza.cfg").ChangedSince(files), QStringList());
    EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), MarkCard_Other);
}

// ---- laser alarm settings ---------------------------------------------------

class AlarmRules : public LaserRules
{
protected:
    void SetUp() override
    {
        LaserRules::SetUp();
        // Every alarm test starts from kStored, whose type 9 and reset output 40 lie beyond what
        // their boxes can show.
        ASSERT_TRUE(WriteFile("ini/UserINI.ini", kStored));
    }

    // Stored values off their defaults; the type and the reset output lie
    // beyond their boxes.
    static constexpr const char* kStored = "[LaserAlarm]\nm_EnableLaserAlarm=1\nm_LaserType=9\nm_CheckIn1=1\n"
                                           "m_CheckIn2=0\nm_CheckMask2=1\nm_ResetOut=40\nm_CheckNeg=1\n";

    // The dialog deletes itself when closed.
    static QPointer<LaserAlarmSet> Open()
    {
        QPointer<LaserAlarmSet> dialog = new LaserAlarmSet;
        Present(dialog);
        return dialog;
    }
    static void Close(QPointer<LaserAlarmSet>& dialog)
    {
        dialog->close();
        // Posted deferred deletes are run here, so the dialog's self-deletion happens before the
        // isNull check instead of at some later event loop turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
};

TEST_F(AlarmRules, UntouchedSaveChangesNothing)
{
    const Files files = Snapshot("ini/UserINI.ini");
    QPointer<LaserAlarmSet> dialog = Open();
    Click(Child<QPushButton>(dialog, "pushButtonSavePara"));
    EXPECT_EQ(Snapshot("ini/UserINI.ini").ChangedSince(files), QStringList());
    // An untouched save must keep both out-of-range values in use.
    EXPECT_EQ(LaserAlarmPara::Instance()->m_LaserType, 9);
    EXPECT_EQ(LaserAlarmPara::Instance()->m_ResetOut, 40);
    Close(dialog);
}

TEST_F(AlarmRules, SaveStoresWhatTheOperatorTyped)
{
    struct Case {
        const char* widget;
        const char* typed; // null: a click
        const char* key;
        const char* stored;
        std::function<bool(const LaserAlarmPara&)> used;
    };
    using P = const LaserAlarmPara&;
    // Typed values include the low edges 0 and -1. Clicks toggle the stored state, so
    // m_EnableLaserAlarm goes from 1 to 0 and m_CheckIn2 from 0 to 1.
    const Case cases[] = {
        {"spinBoxLaserType", "5", "LaserAlarm/m_LaserType", "5", [](P p) { return p.m_LaserType == 5; }},
        {"spinBoxLaserType", "0", "LaserAlarm/m_LaserType", "0", [](P p) { return p.m_LaserType == 0; }},
        {"spinBoxResetOut", "31", "LaserAlarm/m_ResetOut", "31", [](P p) { return p.m_ResetOut == 31; }},
        {"spinBoxResetOut", "-1", "LaserAlarm/m_ResetOut", "-1", [](P p) { return p.m_ResetOut == -1; }},
        {"checkBoxEnableLaserAlarm", nullptr, "LaserAlarm/m_EnableLaserAlarm", "0",
         [](P p) { return !p.m_EnableLaserAlarm; }},
        {"checkBoxIn2", nullptr, "LaserAlarm/m_CheckIn2", "1", [](P p) { return p.m_CheckIn2; }},
        {"checkBoxMask2", nullptr, "LaserAlarm/m_CheckMask2", "0", [](P p) { return !p.m_CheckMask2; }},
        {"checkNeg", nullptr, "LaserAlarm/m_CheckNeg", "0", [](P p) { return !p.m_CheckNeg; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + (c.typed ? c.typed : "click"));
        ASSERT_TRUE(WriteFile("ini/UserINI.ini", kStored));
        QPointer<LaserAlarmSet> dialog = Open();
        QPushButton* save = Child<QPushButton>(dialog, "pushButtonSavePara");
        if (c.typed)
            TypeInto(Child<QWidget>(dialog, c.widget), QString::fromLatin1(c.typed), save);
        else
            Click(Child<QAbstractButton>(dialog, c.widget));
        Click(save);
        // The dialog is closed and deleted before the file is read, so the check sees what the
        // save itself wrote.
        Close(dialog);
        EXPECT_EQ(Key("ini/UserINI.ini", c.key), QString::fromLatin1(c.stored)) << "stored";
        EXPECT_TRUE(c.used(*LaserAlarmPara::Instance())) << "used by the detection";
        // Opening again reads the file anew, so the second used check and the shown text prove a
        // read-back and not the leftover in-memory value.
        dialog = Open(); // reads the file again
        EXPECT_TRUE(c.used(*LaserAlarmPara::Instance())) << "read back";
        if (c.typed) {
            EXPECT_EQ(Child<QSpinBox>(dialog, c.widget)->text(), QString::fromLatin1(c.typed)) << "shown";
        }
        Close(dialog);
    }
}

// Enter after a value saves it; it never pulses the reset output.
TEST_F(AlarmRules, EnterSaves)
{
    QPointer<LaserAlarmSet> dialog = Open();
    QSpinBox* output = Child<QSpinBox>(dialog, "spinBoxResetOut");
    output->setFocus(Qt::TabFocusReason);
    output->selectAll();
    QTest::keyClicks(output, QStringLiteral("12"));
    // The timeline is cleared so only what the Return key causes is recorded.
    ClearTimeline();
    QTest::keyClick(output, Qt::Key_Return);
    EXPECT_TRUE(Timeline().isEmpty()) << "no output switched";
    EXPECT_EQ(Key("ini/UserINI.ini", "LaserAlarm/m_ResetOut"), QStringLiteral("12"));
    Close(dialog);
}

TEST_F(AlarmRules, ClosingStoresNothing)
{
    const Files files = Snapshot("ini/UserINI.ini");
    QPointer<LaserAlarmSet> dialog = Open();
    // The reset output is typed, focus moves to checkNeg, and m_CheckIn3, absent from kStored, is
    // ticked. The close must drop both.
    TypeInto(Child<QWidget>(dialog, "spinBoxResetOut"), QStringLiteral("7"), Child<QWidget>(dialog, "checkNeg"));
    Click(Child<QAbstractButton>(dialog, "checkBoxIn3"));
    Close(dialog);
    EXPECT_EQ(Snapshot("ini/UserINI.ini").ChangedSince(files), QStringList());
    EXPECT_EQ(LaserAlarmPara::Instance()->m_ResetOut, 40);
    EXPECT_FALSE(LaserAlarmPara::Instance()->m_CheckIn3);
}

// ---- waveform form ----------------------------------------------------------

// Records with values the fields cannot show: more decimals, beyond a
// field's range, a mode without an entry.
void OddWaves(LYQCWWave (&waves)[FormLYLaserWave::WaveCount])
{
    // MeanPower has more decimals than its box shows, PWM 150 lies beyond its box, and LaserMode 5
    // has no entry. An untouched form must keep all of them as stored.
    waves[0].MeanPower = 60.0004;
    waves[0].PowerUsed = 5.7;
    waves[1].LaserMode = 1;
    waves[1].PWM = 150;
    waves[1].PWMFRE = 12.345;
    waves[1].GasDelay = 7.004;
    waves[2].LaserMode = 5;
}

// Ten fields of every record are compared with exact equality, doubles included, so any rounding
// by the form counts as a change.
bool SameWaves(const LYQCWWave* a, const LYQCWWave* b)
{
    for (int n = 0; n < FormLYLaserWave::WaveCount; ++n) {
        const auto fields = [](const LYQCWWave& w) {
            return std::make_tuple(w.LaserMode, w.MeanPower, w.Peck, w.PulseWidth, w.PowerUsed, w.PWMPeak, w.PWMFRE,
                                   w.PWM, w.GasDelay, w.EyeDelay);
        };
        if (fields(a[n]) != fields(b[n]))
            return false;
    }
    return true;
}

using WaveformRules = LaserRules;

TEST_F(WaveformRules, UntouchedFormKeepsEveryRecord)
{
    LYQCWWave waves[FormLYLaserWave::WaveCount];
    OddWaves(waves);
    FormLYLaserWave form(waves);
    Present(&form);
    // Showing each record in turn must not write the shown, rounded values back into any record.
    for (int n : {1, 2, 0})
        Choose(form.findChild<QComboBox*>("comboBoxWaveNum"), n);
    EXPECT_TRUE(SameWaves(form.Waves(), waves));
}

TEST_F(WaveformRules, TypingTheShownValueStoresIt)
{
    struct Case {
        int wave;
        const char* field;
        const char* typed;
        double LYQCWWave::*member;
        double stored;
    };
    // Typing the value a field shows stores exactly that value. Example: PWMFRE is stored as
    // 12.345, shown as 12.35, and typing "12.35" stores 12.35; PowerUsed goes from 5.7 to 5 the
    // same way.
    const Case cases[] = {
        {0, "doubleSpinBoxMeanPower", "60.000", &LYQCWWave::MeanPower, 60},
        {0, "spinBoxPowerUsed", "5", &LYQCWWave::PowerUsed, 5},
        {0, "doubleSpinBoxPeck", "750", &LYQCWWave::Peck, 750},
        {1, "doubleSpinBoxPWM", "100.00", &LYQCWWave::PWM, 100},
        {1, "doubleSpinBoxPWMFRE", "12.35", &LYQCWWave::PWMFRE, 12.35},
        {1, "doubleSpinBoxGasDelay", "7", &LYQCWWave::GasDelay, 7},
        {1, "doubleSpinBoxEyeDelay", "7.5", &LYQCWWave::EyeDelay, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        LYQCWWave waves[FormLYLaserWave::WaveCount];
        OddWaves(waves);
        FormLYLaserWave form(waves);
        Present(&form);
        Choose(form.findChild<QComboBox*>("comboBoxWaveNum"), c.wave);
        // Focus moves to the record selector after typing, which ends the edit.
        TypeInto(form.findChild<QWidget*>(c.field), QString::fromLatin1(c.typed),
                 form.findChild<QWidget*>("comboBoxWaveNum"));
        EXPECT_DOUBLE_EQ(form.Waves()[c.wave].*c.member, c.stored);
        LYQCWWave expected[FormLYLaserWave::WaveCount];
        OddWaves(expected);
        // Only the edited member of the chosen record may differ from the odd values, so the form
        // must not rewrite its other fields.
        expected[c.wave].*c.member = c.stored;
        EXPECT_TRUE(SameWaves(form.Waves(), expected)) << "nothing else";
    }
}

} // namespace
