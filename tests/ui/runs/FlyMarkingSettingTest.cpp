// The fly-marking settings dialog on the simulated card: what it shows and
// enables, Save into group FLY and onto the card, the start position, and
// the encoder display.

#include "RunsFixture.h"

#include "FlyMarkingSetting.h"
#include "FullDisk.h"
#include "PluginDialogRules.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

class FlyMarkingSettingTest : public RunsFixture
{
protected:
    template <class W>
    static W* Get(QDialog& dialog, const char* name)
    {
        W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The last immediate command of this number the card saw.
    SimCardCommand LastCommand(int number)
    {
        SimCardCommand found{};
        for (const SimCardCommand& c : Sim().commands())
            if (c.number == number)
                found = c;
        return found;
    }
    QString FlyKey(const char* key) { return Env().Key("FLY", QString::fromLatin1(key)).toString(); }
};

TEST_F(FlyMarkingSettingTest, SaveKeepsTheValuesInGroupFlyAndSendsThemToTheCard)
{
    StartWindow();
    answers.AnswerNextDialog([this](QDialog& dialog) {
        EXPECT_TRUE(Get<QGroupBox>(dialog, "groupBoxFlyMarkRotate")->isHidden());
        Get<QComboBox>(dialog, "comboBoxEncSrc")->setCurrentIndex(0);
        Get<QSpinBox>(dialog, "spinBoxPulseDist")->setValue(25);
        Get<QComboBox>(dialog, "comboBoxInEncDir")->setCurrentIndex(1);
        Get<QComboBox>(dialog, "comboBoxExEnDir")->setCurrentIndex(0);
        Get<QCheckBox>(dialog, "checkBoxEnableRange")->setChecked(true);
        Get<QDoubleSpinBox>(dialog, "doubleSpinBoxEnRange")->setValue(12.7);
        Get<QDoubleSpinBox>(dialog, "doubleSpinBoxPPM")->setValue(250);
        Get<QDoubleSpinBox>(dialog, "doubleSpinBoxXPulseQyantity")->setValue(0.5);
        Get<QDoubleSpinBox>(dialog, "doubleSpinBoxYPulseQyantity")->setValue(-2.25);
        // External encoder: the internal settings are disabled and still saved.
        Get<QComboBox>(dialog, "comboBoxEncSrc")->setCurrentIndex(1);
        EXPECT_FALSE(Get<QSpinBox>(dialog, "spinBoxPulseDist")->isEnabled());
        EXPECT_FALSE(Get<QComboBox>(dialog, "comboBoxInEncDir")->isEnabled());
        EXPECT_FALSE(Get<QCheckBox>(dialog, "checkBoxEnableInnerEnc")->isEnabled());
        EXPECT_TRUE(Get<QComboBox>(dialog, "comboBoxExEnDir")->isEnabled());
        Get<QPushButton>(dialog, "pushButtonSave")->click();
        // The dialog stays open after Save.
        EXPECT_EQ(dialog.result(), 0);
        return int(QDialog::Rejected);
    });
    Action("actionFlyMarkingSetting")->trigger();
    EXPECT_EQ(answers.DialogsAsked(), 1);

    EXPECT_EQ(FlyKey("bEncEx"), "1");
    EXPECT_EQ(FlyKey("nEncInnerPeriodUS"), "25");
    EXPECT_EQ(FlyKey("nEncInnerDirectNeg"), "1");
    EXPECT_EQ(FlyKey("nEncOutnerDirectNeg"), "0");
    EXPECT_EQ(FlyKey("nEncRange"), "12");
    EXPECT_EQ(FlyKey("nEncPPM"), "250");
    EXPECT_DOUBLE_EQ(Env().Key("FLY", "FlyYTrans").toDouble(), -2.25);
    const SimCardCommand range = LastCommand(99);
    EXPECT_EQ(range.p1, 0u);
    EXPECT_EQ(range.p2, 12u);
    const SimCardCommand encoder = LastCommand(98);
    EXPECT_EQ(encoder.p1, 1u);
    EXPECT_EQ((encoder.p2 >> 24) & 0xFu, 1u);
    EXPECT_EQ(LastCommand(97).p1, uint32_t(0.5 * 16777216.0));

    // Opened again, the dialog shows what was saved.
    FlyMarkingSetting again(MainWindow::Instance());
    EXPECT_EQ(Get<QComboBox>(again, "comboBoxEncSrc")->currentIndex(), 1);
    EXPECT_EQ(Get<QComboBox>(again, "comboBoxInEncDir")->currentIndex(), 1);
    EXPECT_EQ(Get<QComboBox>(again, "comboBoxExEnDir")->currentIndex(), 0);
    EXPECT_EQ(Get<QSpinBox>(again, "spinBoxPulseDist")->value(), 25);
    EXPECT_DOUBLE_EQ(Get<QDoubleSpinBox>(again, "doubleSpinBoxEnRange")->value(), 12);
    EXPECT_DOUBLE_EQ(Get<QDoubleSpinBox>(again, "doubleSpinBoxYPulseQyantity")->value(), -2.25);
    // The range box follows its check box.
    Get<QCheckBox>(again, "checkBoxEnableRange")->setChecked(false);
    EXPECT_FALSE(Get<QDoubleSpinBox>(again, "doubleSpinBoxEnRange")->isEnabled());
}

TEST_F(FlyMarkingSettingTest, TheShownDialogFollowsTheEncoderAndSetsTheStartPosition)
{
    StartWindow();
    Sim().SetEncoder(4321);
    FlyMarkingSetting dialog(MainWindow::Instance());
    dialog.show();
    auto* position = Get<QLineEdit>(dialog, "lineEditEncPos");
    EXPECT_TRUE(WaitFor([&] { return position->text() == "4321"; })) << position->text().toStdString();
    Sim().SetEncoder(-17);
    EXPECT_TRUE(WaitFor([&] { return position->text() == "-17"; }));

    Get<QSpinBox>(dialog, "spinBox_2")->setValue(900);
    Get<QPushButton>(dialog, "pushButtonSetPos")->click();
    EXPECT_EQ(LastCommand(101).p2, 900u);

    // Without a card the display shows 0.
    Card()->CloseCard();
    EXPECT_TRUE(WaitFor([&] { return position->text() == "0"; }));
    dialog.close();
}

// Stored values off their defaults and partly beyond the boxes (a period
// and a pulse count above their ranges, directions without an entry, more
// decimals than shown): Save untouched, and closing after edits, leave every
// settings file byte for byte and the card's fly commands as they were; a
// value typed (the text shown among them) and left by moving on, or
// confirmed with Enter (which saves nothing itself), is stored by Save,
// shown again and sent to the card.
TEST_F(FlyMarkingSettingTest, SaveStoresWhatTheOperatorConfirmsAndNothingElse)
{
    StartWindow();
    SystemParam* settings = SystemParam::Instance();
    auto store = [settings] {
        settings->FlyMarkSetUsedExEnc(false);
        settings->FlyMarkSetEnInnerEnc(true);
        settings->FlyMarkSetInnerEncPeriod(200000000);
        settings->FlyMarkSetInnerEncDir(2);
        settings->FlyMarkSetOuterEncDir(3);
        settings->FlyMarkSetEncRangeEn(true);
        settings->FlyMarkSetEncRange(-7);
        settings->FlyMarkSetEncPPM(200000000);
        settings->FlyMarkSetPluseQua(0.1234567, 2000000);
        ASSERT_TRUE(settings->Save());
        TQ_SetFlyPara();
    };
    const QString ini = Env().Path("ini");
    auto commands = [this] {
        QList<uint32_t> words;
        for (int number : {97, 98, 99})
            words << LastCommand(number).p1 << LastCommand(number).p2;
        return words;
    };

    store();
    const QMap<QString, QByteArray> files = DialogRules::Files(ini);
    const QList<uint32_t> sent = commands();
    {
        FlyMarkingSetting dialog(MainWindow::Instance());
        Get<QPushButton>(dialog, "pushButtonSave")->click();
    }
    EXPECT_EQ(DialogRules::Files(ini), files);
    EXPECT_EQ(commands(), sent);
    {
        FlyMarkingSetting dialog(MainWindow::Instance());
        for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>()) {
            if (box->isVisibleTo(&dialog) && box->isEnabled())
                DialogRules::Type(box, "5");
        }
        Get<QComboBox>(dialog, "comboBoxInEncDir")->setCurrentIndex(0);
        dialog.close();
    }
    EXPECT_EQ(DialogRules::Files(ini), files);
    EXPECT_EQ(commands(), sent);

    struct Typed {
        const char* what;
        const char* field;
        QString text;
        bool enter;
        const char* key;
        QString stored;
    };
    const Typed typed[] = {
        {"period as shown", "spinBoxPulseDist", "100000000", false, "nEncInnerPeriodUS", "100000000"},
        {"range as shown", "doubleSpinBoxEnRange", "0.000", false, "nEncRange", "0"},
        {"pulses per millimetre, Enter", "doubleSpinBoxPPM", "100000000", true, "nEncPPM", "100000000"},
        {"x factor as shown", "doubleSpinBoxXPulseQyantity", "0.123457", false, "FlyXTrans", "0.123457"},
        {"y factor, Enter", "doubleSpinBoxYPulseQyantity", "-2.5", true, "FlyYTrans", "-2.5"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.what);
        store();
        {
            FlyMarkingSetting dialog(MainWindow::Instance());
            QWidget* field = Get<QWidget>(dialog, t.field);
            DialogRules::Activate(dialog);
            if (t.enter)
                DialogRules::TypeAndEnter(field, t.text);
            else
                DialogRules::TypeAndLeave(field, t.text, Get<QWidget>(dialog, "pushButtonSave"));
            Get<QPushButton>(dialog, "pushButtonSave")->click();
        }
        EXPECT_EQ(FlyKey(t.key), t.stored);
        FlyMarkingSetting again(MainWindow::Instance());
        EXPECT_EQ(Get<QAbstractSpinBox>(again, t.field)->text().toDouble(), t.text.toDouble());
    }
    // What the card took: the range typed as shown, then the x factor.
    store();
    {
        FlyMarkingSetting dialog(MainWindow::Instance());
        DialogRules::Activate(dialog);
        DialogRules::TypeAndLeave(Get<QWidget>(dialog, "doubleSpinBoxEnRange"), "0.000",
                                  Get<QWidget>(dialog, "doubleSpinBoxXPulseQyantity"));
        DialogRules::TypeAndEnter(Get<QWidget>(dialog, "doubleSpinBoxXPulseQyantity"), "0.5");
        Get<QPushButton>(dialog, "pushButtonSave")->click();
    }
    EXPECT_EQ(LastCommand(99).p2, 0u);
    EXPECT_EQ(LastCommand(97).p1, uint32_t(0.5 * 16777216.0));
}

// A Save that cannot write the settings files (the folder is full) is shown
// in a box; the files, the settings in use and the card keep the old values,
// and the dialog keeps the operator's for another Save, which stores them.
TEST_F(FlyMarkingSettingTest, AFailedSaveIsShownAndLeavesFilesSettingsAndCardAsTheyWere)
{
    StartWindow();
    SystemParam* settings = SystemParam::Instance();
    settings->FlyMarkSetEncRangeEn(true);
    settings->FlyMarkSetEncRange(40);
    settings->FlyMarkSetEncPPM(250);
    ASSERT_TRUE(settings->Save());
    TQ_SetFlyPara();
    const QString ini = Env().Path("ini");
    const QMap<QString, QByteArray> files = DialogRules::Files(ini);
    const uint32_t range = LastCommand(99).p2;
    ASSERT_EQ(range, 40u);

    FlyMarkingSetting dialog(MainWindow::Instance());
    DialogRules::Activate(dialog);
    DialogRules::TypeAndLeave(Get<QWidget>(dialog, "doubleSpinBoxEnRange"), "33",
                              Get<QWidget>(dialog, "doubleSpinBoxPPM"));
    DialogRules::TypeAndLeave(Get<QWidget>(dialog, "doubleSpinBoxPPM"), "77", Get<QWidget>(dialog, "pushButtonSave"));
    answers.AnswerNextBox(QMessageBox::Ok);
    {
        const FullDisk disk(ini);
        Get<QPushButton>(dialog, "pushButtonSave")->click();
    }
    ASSERT_FALSE(answers.AskedBoxes().isEmpty());
    EXPECT_EQ(answers.AskedBoxes().last().request.title, QString::fromUtf8("保存"));
    EXPECT_TRUE(answers.AskedBoxes().last().request.text.startsWith(QString::fromUtf8("保存失败:")));
    EXPECT_TRUE(answers.AskedBoxes().last().request.text.contains("REDuroRiza.cfg"));
    EXPECT_EQ(DialogRules::Files(ini), files);
    EXPECT_EQ(settings->FlyMarkGetEncRange(), 40);
    EXPECT_EQ(settings->FlyMarkGetEncPPM(), 250);
    EXPECT_EQ(LastCommand(99).p2, range);
    EXPECT_DOUBLE_EQ(Get<QDoubleSpinBox>(dialog, "doubleSpinBoxEnRange")->value(), 33);
    EXPECT_DOUBLE_EQ(Get<QDoubleSpinBox>(dialog, "doubleSpinBoxPPM")->value(), 77);

    Get<QPushButton>(dialog, "pushButtonSave")->click();
    EXPECT_EQ(FlyKey("nEncRange"), "33");
    EXPECT_EQ(FlyKey("nEncPPM"), "77");
    EXPECT_EQ(settings->FlyMarkGetEncRange(), 33);
    EXPECT_EQ(LastCommand(99).p2, 33u);
}

} // namespace
