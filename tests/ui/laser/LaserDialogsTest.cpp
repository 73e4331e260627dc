// The laser type dialogs and the waveform form, offscreen on a card in memory.

#include "LaserFixture.h"

#include "LaserDialogRules.h"

#include "FormLYLaserWave.h"
#include "IniText.h"
#include "LaserParamSet.h"
#include "LaserParamYLR.h"
#include "LaserSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace LaserDialogRules;

namespace {

using LaserDialogs = LaserFixture;

// Each card type picks the group box title and at most one of the three panels. MarkCard_YLR and
// MarkCard_YLM share the YLR panel, while SPI, EP and Other show none, and Other keeps the title
// GroupBox.
TEST_F(LaserDialogs, TheTypePanelAndGroupTitleFollowTheLaserType)
{
    struct Case {
        MarkCardType type;
        const char* title;
        const char* panel; // null: none shown
    };
    const Case cases[] = {{MarkCard_FIBER, "FILBER", "LaserParamFilber"}, {MarkCard_YLR, "YLR/YLM", "LaserParamYLR"},
                          {MarkCard_YLM, "YLR/YLM", "LaserParamYLR"},     {MarkCard_YAG, "YAG", "LaserParamYAG"},
                          {MarkCard_SPI, "SPI", nullptr},                 {MarkCard_EP, "EP", nullptr},
                          {MarkCard_Other, "GroupBox", nullptr}};
    for (const Case& c : cases) {
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        // Built inside the loop, so each dialog reads the card type set just before it.
        LaserParamSet dialog;
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Child<QGroupBox>(&dialog, "groupBoxSpecialParam")->title(), QString::fromLatin1(c.title));
        for (const char* panel : {"LaserParamFilber", "LaserParamYLR", "LaserParamYAG"}) {
            QWidget* widget = Child<QWidget>(&dialog, panel);
            // isHidden, not isVisible: the dialog is never shown, so isVisible would be false for
            // every panel.
            EXPECT_EQ(!widget->isHidden(), c.panel && QString::fromLatin1(c.panel) == QLatin1String(panel)) << panel;
        }
    }
}

// The boot box and spectral entry 2 reach both the laser object and the cfg file on OK. The lock
// index is typed while the lock is on, and the lock is then turned off. The spin box ends up
// disabled, yet the typed 11 is still written, together with a lock flag of 0.
TEST_F(LaserDialogs, OkAppliesThePanelsAndSaves)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
    LaserParamSet dialog;
    Present(&dialog);
    Click(Child<QCheckBox>(&dialog, "checkBoxBootEnable"));
    Choose(Child<QComboBox>(&dialog, "comboBoxLaserSpectral"), 2);
    QPushButton* ok = Child<QPushButton>(&dialog, "pushButtonOK");
    Click(Child<QCheckBox>(&dialog, "checkBoxEnableLock"));
    TypeInto(Child<QSpinBox>(&dialog, "spinBoxLockIndex"), QStringLiteral("11"), ok);
    Click(Child<QCheckBox>(&dialog, "checkBoxEnableLock"));
    EXPECT_FALSE(Child<QSpinBox>(&dialog, "spinBoxLockIndex")->isEnabled());
    Click(ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Laser()->m_FiberSoftEnable, 1);
    EXPECT_EQ(Laser()->m_VknType, 2);
    const QMap<QString, QString> cfg = ParseIniText(ReadFile("ini/REDuroRiza.cfg"));
    EXPECT_EQ(cfg.value("LASER/TopSoftWareControlYlrEnable"), QStringLiteral("1"));
    EXPECT_EQ(cfg.value("LASER/VKN_TYPE"), QStringLiteral("2"));
    EXPECT_EQ(cfg.value("LASER/nLockLaserSwitchIO"), QStringLiteral("11")) << "saved though disabled";
    EXPECT_EQ(cfg.value("LASER/bLockLaserAllow"), QStringLiteral("0"));
}

// Picking the YLR sub-type switches no output. Switching CW to QCW runs a sequence whose waits go
// through the fixture's sleeper: output 23 off, 200 ms, output 29 on, 500 ms, output 23 on. The
// inner block destroys the first dialog before the second is made.
TEST_F(LaserDialogs, CwToQcwSwitchesTheLaserAndASubTypeChangeDoesNot)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    {
        LaserParamSet dialog;
        Present(&dialog);
        Choose(Child<LaserParamYLR>(&dialog, "LaserParamYLR")->findChild<QComboBox*>("comboBox"), 1);
        // Drops the switches recorded while building the dialog, so only what OK does is compared.
        ClearTimeline();
        Click(Child<QPushButton>(&dialog, "pushButtonOK"));
        EXPECT_TRUE(Timeline().isEmpty());
        EXPECT_EQ(Laser()->m_YlrSubType, 1);
    }
    LaserParamSet dialog;
    Present(&dialog);
    Click(Child<QRadioButton>(&dialog, "radioButtonQCW"));
    ClearTimeline();
    Click(Child<QPushButton>(&dialog, "pushButtonOK"));
    EXPECT_EQ(Timeline(), QStringList({"23=0", "wait200", "29=1", "wait500", "23=1"}));
    EXPECT_EQ(Laser()->m_YlrQcw, 1);
}

// With the soft enable set, the delay starts disabled; choosing the open shutter mode enables it.
TEST_F(LaserDialogs, TheShutterModeDecidesWhetherTheDelayIsEditable)
{
    Laser()->m_YlrSoftEnable = 1;
    LaserParamYLR panel;
    EXPECT_FALSE(Child<QSpinBox>(&panel, "spinBoxOutDelay")->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(&panel, "radioButtonLaserOpen"), Qt::LeftButton);
    EXPECT_TRUE(Child<QSpinBox>(&panel, "spinBoxOutDelay")->isEnabled());
}

// The expected indexes are bits 5 to 7 read as a number. For example, (1<<7)|(1<<5) is 0xA0, which
// shifted right by 5 gives 5, and (1<<7)|(3<<5) gives 7.
TEST_F(LaserDialogs, TheDetectedTypeIndexComesFromTheVersionWord)
{
    EXPECT_EQ(LaserSelect::DetectedTypeIndex(0), 0);
    EXPECT_EQ(LaserSelect::DetectedTypeIndex(1u << 5), 1);
    EXPECT_EQ(LaserSelect::DetectedTypeIndex(3u << 5), 3);
    EXPECT_EQ(LaserSelect::DetectedTypeIndex(1u << 7), 4);
    EXPECT_EQ(LaserSelect::DetectedTypeIndex((1u << 7) | (1u << 5)), 5);
    EXPECT_EQ(LaserSelect::DetectedTypeIndex((1u << 7) | (3u << 5)), 7) << "beyond the list: left as it was";
}

// The lambda answers the select dialog instead of letting it block: it picks the entry at index
// MarkCard_YLM, checks that the MOPA option is hidden and confirms. InitParaData rereads the
// store, so the card type checked is the one saved before this dialog's own OK.
TEST_F(LaserDialogs, ChoosingYlmSavesAtOnceAndSwitchesThePanel)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
    MarkingMParam_TQ::Instance()->SetAutoSetCardType(false);
    LaserParamSet dialog;
    answers.AnswerNextDialog([](QDialog& select) {
        select.findChild<QComboBox*>("comboBoxLaserType")->setCurrentIndex(MarkCard_YLM);
        EXPECT_TRUE(select.findChild<QRadioButton*>("radioButtonMOPA")->isHidden());
        QTest::mouseClick(select.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonSelectLaser"), Qt::LeftButton);
    EXPECT_EQ(Child<QGroupBox>(&dialog, "groupBoxSpecialParam")->title(), QStringLiteral("YLR/YLM"));
    EXPECT_FALSE(Child<QWidget>(&dialog, "LaserParamYLR")->isHidden());
    MarkingMParam_TQ::Instance()->InitParaData();
    EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), MarkCard_YLM) << "stored before the dialog's OK";
    EXPECT_EQ(MarkingMParam_TQ::Instance()->GetIPG100WType(), 0) << "no sub-type ticked";
    EXPECT_TRUE(system.Actions().contains(QStringLiteral("Sync")));
}

struct WaveCase {
    double mean, peak, pulse;
    int frequency;
    double interval;
};

// The rows fit frequency = mean / peak / pulse ms × 1000 and interval = 1000 / unrounded frequency
// − pulse. So 60/500/2×1000 = 60 Hz and 1000/60 − 2 = 14.667 ms. A mean of 60.9 gives 60.9 Hz,
// shown as 60, and 1000/60.9 − 2 = 14.420. A zero peak or pulse gives 0 for both.
TEST_F(LaserDialogs, TheWaveformFormDerivesFrequencyAndInterval)
{
    const WaveCase cases[] = {{60, 500, 2, 60, 14.667}, {500, 500, 1, 1000, 0}, {60.9, 500, 2, 60, 14.420},
                              {60, 0, 2, 0, 0},         {60, 500, 0, 0, 0}};
    // The form edits its own copy of the table: its wave 0 holds the last row's entries, while the
    // caller's pulse width stays 2.
    LYQCWWave waves[FormLYLaserWave::WaveCount];
    FormLYLaserWave form(waves);
    for (const WaveCase& c : cases) {
        Child<QDoubleSpinBox>(&form, "doubleSpinBoxMeanPower")->setValue(c.mean);
        Child<QDoubleSpinBox>(&form, "doubleSpinBoxPeck")->setValue(c.peak);
        Child<QDoubleSpinBox>(&form, "doubleSpinBoxPulseWidth")->setValue(c.pulse);
        SCOPED_TRACE(c.mean);
        EXPECT_EQ(Child<QSpinBox>(&form, "spinBoxFre")->value(), c.frequency);
        EXPECT_NEAR(Child<QDoubleSpinBox>(&form, "spinBoxWaitTIme")->value(), c.interval, 0.0006);
    }
    EXPECT_DOUBLE_EQ(form.Waves()[0].MeanPower, 60);
    EXPECT_DOUBLE_EQ(form.Waves()[0].Peck, 500);
    EXPECT_DOUBLE_EQ(waves[0].PulseWidth, 2) << "the caller's table stays as it was";
}

// Wave 3 is in PWM mode, so choosing it shows the PWM rows in place of the QCW ones. Its PowerUsed
// of 95.7 shows as 95 in the integer box and is not written back. Edits then land in wave 3 only,
// and wave 2 keeps its defaults.
TEST_F(LaserDialogs, TheWaveformFormEditsOneWaveAtATime)
{
    LYQCWWave waves[FormLYLaserWave::WaveCount];
    waves[3].LaserMode = 1;
    waves[3].PWMPeak = 700;
    waves[3].PowerUsed = 95.7;
    FormLYLaserWave form(waves);
    Child<QComboBox>(&form, "comboBoxWaveNum")->setCurrentIndex(3);
    EXPECT_TRUE(Child<QDoubleSpinBox>(&form, "doubleSpinBoxPeck")->isHidden()) << "PWM hides the QCW rows";
    EXPECT_FALSE(Child<QDoubleSpinBox>(&form, "doubleSpinBoxPWMPeak")->isHidden());
    EXPECT_EQ(Child<QSpinBox>(&form, "spinBoxPowerUsed")->value(), 95);
    EXPECT_DOUBLE_EQ(form.Waves()[3].PowerUsed, 95.7) << "loading stores nothing";
    Child<QDoubleSpinBox>(&form, "doubleSpinBoxPWMPeak")->setValue(800);
    Child<QComboBox>(&form, "comboBoxLaserModel")->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(form.Waves()[3].PWMPeak, 800);
    EXPECT_EQ(form.Waves()[3].LaserMode, 0);
    EXPECT_EQ(form.Waves()[2].LaserMode, 0);
    EXPECT_DOUBLE_EQ(form.Waves()[2].PWMPeak, 500);
}

TEST_F(LaserDialogs, ThePSeriesHidesTheDelays)
{
    // Type 1 on the shared SystemParam applies to this form only and is put back to 0 at the end.
    SystemParam::Instance()->SetLayLaserType(LayLaserType(1));
    LYQCWWave waves[FormLYLaserWave::WaveCount];
    FormLYLaserWave form(waves);
    EXPECT_TRUE(Child<QDoubleSpinBox>(&form, "doubleSpinBoxGasDelay")->isHidden());
    EXPECT_TRUE(Child<QDoubleSpinBox>(&form, "doubleSpinBoxEyeDelay")->isHidden());
    SystemParam::Instance()->SetLayLaserType(LayLaserType(0));
}

} // namespace
