// The dialogs of codes and parts, offscreen: the bar-code settings, the
// text dialog on a bar code, and the serial-number, date, time and socket
// pages of the part dialog.
#include "BarCodeAdvSetting.h"
#include "BarCodeManager.h"
#include "CmdSetting.h"
#include "ConstTextVar.h"
#include "DateVar.h"
#include "DateVarSet.h"
#include "FontAdvSetting.h"
#include "LanguageManager.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "PluginDialogRules.h"
#include "NumberTypeSet.h"
#include "SNVarSet.h"
#include "SerialNumberVar.h"
#include "PrevTextVar.h"
#include "QStringPrinter.h"
#include "SetMaxNum.h"
#include "SetNumChar.h"
#include "SockVarSet.h"
#include "SocketTextVar.h"
#include "TextServer.h"
#include "TextTestSupport.h"
#include "TextVarSet.h"
#include "TimeVar.h"
#include "TimeVarSet.h"
#include "ToolTextSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

// Finds a child by object name; a missing one is reported with its name as a failure and returned
// as null.
template <typename T>
T* Child(QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// click() emits the button's signals at once, so the dialog has reacted when Click returns.
void Click(QObject& dialog, const char* button)
{
    Child<QAbstractButton>(dialog, button)->click();
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList Rows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// ModalSeam routes the dialogs and message boxes the code under test opens to answers, so nothing
// blocks; TearDown removes it before the base fixture is torn down.
class CodeDialogTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        BarCodeManager::InitBarCodeManager();
        ModalSeam::Install(&answers);
    }
    void TearDown() override
    {
        ModalSeam::Install(nullptr);
        TextFixture::TearDown();
    }

    // A bar-code tool holding "12345" with its edges built from the given settings.
    static std::unique_ptr<Letterine> CodeTool(const BarCodeParam& param)
    {
        auto tool = std::make_unique<Letterine>();
        tool->m_FontType = TextFontType_BarCode;
        tool->m_BarCodeParam = param;
        tool->m_Text.SetStaticText("12345");
        tool->UpdateText(true);
        return tool;
    }

    ModalAnswers answers;
};

// In these tests type 0 is QR, 1 Micro QR and 2 Data Matrix; 3 is refused as unknown.
BarCodeParam OfType(int type)
{
    BarCodeParam p;
    p.m_Type = type;
    return p;
}

// Each case opens the settings dialog on a ToolTextSet, acts, ends with OK or Cancel, and compares
// the owner's stored values with the original settings plus the case's expected changes, through
// SaveBarCodeParam so every saved field counts.
TEST_F(CodeDialogTest, BarCodeSettings)
{
    struct Case {
        const char* what;
        BarCodeParam param;
        // Acts on the dialog; returns whether OK (else Cancel) ends it.
        std::function<bool(BarCodeAdvSetting&)> act;
        std::function<void(const BarCodeParam& stored, BarCodeParam& expected)> expect;
    };
    // beyond holds values outside the controls' ranges (version 45, mode 9, ECI 14, a margin of
    // -2000) that must pass through OK unchanged.
    BarCodeParam qr7 = OfType(0);
    qr7.m_QRVersion = 7;
    BarCodeParam beyond = OfType(0);
    beyond.m_ModuleWidth = 1500.25;
    beyond.m_DotSize = 0.12345;
    beyond.m_RectLeft = -2000;
    beyond.m_FixWidth = 1234.5;
    beyond.m_QRVersion = 45;
    beyond.m_Eci = 14;
    beyond.m_Mode = 9;
    BarCodeParam circles = OfType(2);
    circles.m_Mode = BarCodeMode_Circle;
    BarCodeParam fixed = OfType(1);
    fixed.m_FixSize = true;
    fixed.m_FixWidth = 12;
    const Case cases[] = {
        {"Micro QR: no encoding, five versions, M3 stores 3", OfType(1),
         [](BarCodeAdvSetting& d) {
             EXPECT_TRUE(Child<QWidget>(d, "comboBoxEnCoding")->isHidden());
             EXPECT_TRUE(Child<QWidget>(d, "labelEncoding")->isHidden());
             auto* version = Child<QComboBox>(d, "comboBoxVersion");
             // Micro QR lists Auto and four versions, so choosing "M3 15x15" stores version 3.
             EXPECT_EQ(Items(version), (QStringList{"Auto", "M1 11x11", "M2 13x13", "M3 15x15", "M4 17x17"}));
             version->setCurrentText("M3 15x15");
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) { e.m_MQRVersion = 3; }},
        {"Data Matrix: no level, 49 sizes", OfType(2),
         [](BarCodeAdvSetting& d) {
             EXPECT_TRUE(Child<QWidget>(d, "comboBoxErrCorr")->isHidden());
             EXPECT_FALSE(Child<QWidget>(d, "comboBoxEnCoding")->isHidden());
             auto* version = Child<QComboBox>(d, "comboBoxVersion");
             EXPECT_EQ(version->count(), 49);
             // The sizes are not in size order: index 24 is 144 x 144 and index 25 the rectangle 8
             // x 18, so the stored m_DMSize is the list index.
             EXPECT_EQ(version->itemText(25), "8 x 18");
             EXPECT_EQ(version->itemText(48), "26 x 64");
             EXPECT_EQ(version->itemText(24), "144 x 144");
             version->setCurrentIndex(25);
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) { e.m_DMSize = 25; }},
        {"QR version 7 shows side 45; the UTF-8 row stores 26", qr7,
         [](BarCodeAdvSetting& d) {
             // Version 7 is 17 + 4 × 7 = 45 modules a side; version 40 likewise gives 177.
             EXPECT_EQ(Child<QComboBox>(d, "comboBoxVersion")->currentText(), "Version7(45x45)");
             EXPECT_EQ(Child<QComboBox>(d, "comboBoxVersion")->itemText(40), "Version40(177x177)");
             auto* encoding = Child<QComboBox>(d, "comboBoxEnCoding");
             EXPECT_EQ(encoding->itemText(1), "3: ISO 8859-1 Latin-1");
             // The UTF-8 row stores ECI 26 and "Q 55%" stores level 3.
             encoding->setCurrentText("26: UTF-8");
             Child<QComboBox>(d, "comboBoxErrCorr")->setCurrentText("Q 55%");
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) {
             e.m_Eci = 26;
             e.m_QRLevel = 3;
         }},
        {"circle to point disables the dot size, rectangle enables it", circles,
         [](BarCodeAdvSetting& d) {
             auto* size = Child<QDoubleSpinBox>(d, "doubleSpinBoxpdeHl");
             auto* label = Child<QLabel>(d, "labelModeH");
             EXPECT_TRUE(size->isEnabled());
             EXPECT_EQ(label->text(), "Diameter");
             Child<QRadioButton>(d, "radioButtonNormalPointMode")->setChecked(true);
             EXPECT_FALSE(size->isEnabled());
             Child<QRadioButton>(d, "radioButtonRectMode")->setChecked(true);
             EXPECT_TRUE(size->isEnabled());
             EXPECT_EQ(label->text(), "ModeHeight");
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) { e.m_Mode = BarCodeMode_Rect; }},
        {"fixed size off keeps the sizes", fixed,
         [](BarCodeAdvSetting& d) {
             EXPECT_TRUE(Child<QWidget>(d, "doubleSpinBoxFixWidth")->isEnabled());
             Child<QCheckBox>(d, "checkBoxFixSize")->setChecked(false);
             EXPECT_FALSE(Child<QWidget>(d, "doubleSpinBoxFixWidth")->isEnabled());
             EXPECT_FALSE(Child<QWidget>(d, "doubleSpinBoxFixHeight")->isEnabled());
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) { e.m_FixSize = false; }},
        {"values beyond the controls survive OK untouched", beyond,
         [](BarCodeAdvSetting& d) {
             // Version 45 matches no entry, so the combo selects none (index -1); ECI 14 shows the
             // first encoding row.
             EXPECT_EQ(Child<QComboBox>(d, "comboBoxVersion")->currentIndex(), -1);
             EXPECT_EQ(Child<QComboBox>(d, "comboBoxEnCoding")->currentIndex(), 0);
             EXPECT_EQ(Child<QDoubleSpinBox>(d, "doubleSpinBoxModeW")->value(), 1500.25);
             Child<QCheckBox>(d, "checkBoxInvertCode")->setChecked(true);
             return true;
         },
         [](const BarCodeParam&, BarCodeParam& e) { e.m_Invert = true; }},
        {"Cancel after changes changes nothing", OfType(0),
         [](BarCodeAdvSetting& d) {
             // Changes before Cancel must be dropped: expect is null, so expected stays the
             // original settings.
             Child<QDoubleSpinBox>(d, "doubleSpinBoxModeW")->setValue(2);
             Child<QComboBox>(d, "comboBoxVersion")->setCurrentIndex(3);
             return false;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        auto tool = CodeTool(c.param);
        ToolTextSet owner(tool.get(), nullptr, 0, nullptr);
        {
            // The dialog lives in its own block and is destroyed before the owner's values are
            // read.
            BarCodeAdvSetting dialog(&owner);
            Click(dialog, c.act(dialog) ? "pushButtonOK" : "pushButtonCancel");
        }
        BarCodeParam expected = c.param;
        if (c.expect)
            c.expect(owner.BarCodeValues(), expected);
        QString a;
        QString b;
        QTextStream sa(&a);
        QTextStream sb(&b);
        owner.BarCodeValues().SaveBarCodeParam(sa);
        expected.SaveBarCodeParam(sb);
        sa.flush();
        sb.flush();
        EXPECT_EQ(a.toStdString(), b.toStdString()) << c.what;
        // Saved text may round the dot size, so 0.12345 is also compared as a number.
        EXPECT_EQ(owner.BarCodeValues().m_DotSize, expected.m_DotSize) << c.what << ": unrounded";
    }
}

// On a Micro QR tool the text dialog lists the three symbologies, selects the tool's own, shows
// the bar-code button in place of the font one, and leaves the error line empty.
TEST_F(CodeDialogTest, TheTextDialogOnABarCode)
{
    BarCodeParam micro = OfType(1);
    micro.m_ModuleWidth = 0.3;
    auto tool = CodeTool(micro);
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* names = Child<QComboBox>(dialog, "comboBoxFontName");
    EXPECT_EQ(Items(names), (QStringList{"QRCODE", "MircroQRCODE", "DATAMATRIX"}));
    EXPECT_EQ(names->currentText(), "MircroQRCODE");
    EXPECT_FALSE(Child<QWidget>(dialog, "pushButtonAdvBarCode")->isHidden());
    EXPECT_TRUE(Child<QWidget>(dialog, "pushButtonAdvFont")->isHidden());
    EXPECT_EQ(Child<QLineEdit>(dialog, "lineEdit")->text(), "");
    // The button opens the bar-code settings on the dialog's copy.
    answers.AnswerNextDialog([](QDialog& d) {
        EXPECT_NE(qobject_cast<BarCodeAdvSetting*>(&d), nullptr);
        Child<QRadioButton>(d, "radioButtonRectMode")->setChecked(true);
        Click(d, "pushButtonOK");
        return int(QDialog::Accepted);
    });
    Click(dialog, "pushButtonAdvBarCode");
    EXPECT_EQ(dialog.BarCodeValues().m_Mode, BarCodeMode_Rect);
    // Switching to Data Matrix and confirming changes only the type; the module width 0.3 and the
    // rectangle mode chosen in the settings dialog reach the tool.
    names->setCurrentText("DATAMATRIX");
    Click(dialog, "pushButtonOK");
    tool->Inspect([](const Letterine& t) {
        EXPECT_EQ(t.m_BarCodeParam.m_Type, 2);
        EXPECT_EQ(t.m_BarCodeParam.m_ModuleWidth, 0.3) << "only the symbol changed";
        EXPECT_EQ(t.m_BarCodeParam.m_Mode, BarCodeMode_Rect);
        EXPECT_EQ(t.m_FontType, TextFontType_BarCode);
    });
}

// A language file mapping "Unsupport BarCode" is written and made current; the error line for a
// tool of unknown type 3 must show the whole translated text.
TEST_F(CodeDialogTest, TheRedLineShowsATranslatedErrorWhole)
{
    ASSERT_TRUE(WriteFile("Language/Test.lan", QString::fromUtf8("Unsupport BarCode=不支持的条码\n").toUtf8()));
    ASSERT_TRUE(WriteFile("Language/CurentLan", "Test\n"));
    LanguageManager::InitLanInstance();
    auto tool = CodeTool(OfType(3));
    {
        ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
        EXPECT_EQ(Child<QLineEdit>(dialog, "lineEdit")->text(), QString::fromUtf8("不支持的条码"));
    }
    // Removing the current-language file and reloading returns later tests to untranslated texts.
    QFile::remove(dir.filePath("Language/CurentLan"));
    LanguageManager::InitLanInstance();
}

// The serial-number page of a part stored in capital hexadecimal.
TQTextProxy HexPart()
{
    auto* part = new SerialNumberVar;
    part->m_nNumberSystem = 2;
    // With the fixed length, start 16 shows as "0010" and current 255 as "00FF".
    part->m_nStart = 16;
    part->m_nCurrent = 255;
    return TQTextProxy(part);
}

// Valid only for parts that are SerialNumberVar; every part passed here is one.
const SerialNumberVar& Serial(const TQTextProxy& part)
{
    return static_cast<const SerialNumberVar&>(*part.operator->());
}

// Each case loads a part into the serial-number page, acts, stores with Update and checks the
// part; a second page opened on the stored part and updated must save the same record, so opening
// alone changes nothing.
TEST_F(CodeDialogTest, TheSerialNumberPage)
{
    struct Case {
        const char* what;
        TQTextProxy part;
        std::function<void(SNVarSet&)> act;
        std::function<void(const SerialNumberVar&)> check;
    };
    // A step of -1, a fixed length of 150 and a mark count of 0 lie outside the spin boxes; with
    // no action they must be stored as loaded.
    auto* stepDown = new SerialNumberVar;
    stepDown->m_nStep = -1;
    stepDown->m_nFixLength = 150;
    stepDown->m_nMarkCount = 0;
    auto* resets = new SerialNumberVar;
    // Setting the text and emitting editingFinished runs the page's handling of a finished edit
    // without moving the focus; "1f" read this way in hexadecimal is 31.
    auto type = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    };
    const Case cases[] = {
        {"hexadecimal shows the third entry and its digits; decimal re-displays", HexPart(),
         [](SNVarSet& p) {
             auto* system = Child<QComboBox>(p, "comboBoxNumType");
             EXPECT_EQ(system->currentIndex(), 2);
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditCurrenSN")->text(), "00FF");
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditStartSn")->text(), "0010");
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditEndSN")->text(), "FFFF");
             // Switching to decimal re-displays 255 as "0255"; octal shows it as "0377", 3 × 64 +
             // 7 × 8 + 7.
             system->setCurrentIndex(0);
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditCurrenSN")->text(), "0255");
         },
         [](const SerialNumberVar& s) {
             EXPECT_EQ(s.m_nNumberSystem, 0);
             // The end shown as "FFFF" still holds 99999999999; only the display was cut.
             EXPECT_EQ(s.m_nEnd, 99999999999ULL) << "a number cut for display keeps its value";
             EXPECT_EQ(s.m_nCurrent, 255u);
         }},
        {"a start typed in hexadecimal", HexPart(),
         [type](SNVarSet& p) { type(Child<QLineEdit>(p, "lineEditStartSn"), "1f"); },
         [](const SerialNumberVar& s) { EXPECT_EQ(s.m_nStart, 31u); }},
        {"a start typed and OK", TQTextProxy(new SerialNumberVar),
         [](SNVarSet& p) { Child<QLineEdit>(p, "lineEditStartSn")->setText("700"); },
         [](const SerialNumberVar& s) { EXPECT_EQ(s.m_nStart, 700u); }},
        {"a new number system shows the loaded current again", HexPart(),
         [](SNVarSet& p) {
             // The typed 9999 is not kept: changing the system shows the loaded current 255 again,
             // in octal.
             Child<QLineEdit>(p, "lineEditCurrenSN")->setText("9999");
             Child<QComboBox>(p, "comboBoxNumType")->setCurrentIndex(1);
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditCurrenSN")->text(), "0377");
         },
         [](const SerialNumberVar& s) { EXPECT_EQ(s.m_nCurrent, 255u); }},
        {"the fixed length off shows the bare number", HexPart(),
         [](SNVarSet& p) {
             Child<QCheckBox>(p, "checkBoxFixSize")->setChecked(false);
             // Without the fixed length 255 shows as "FF", with no leading zeros.
             EXPECT_EQ(Child<QLineEdit>(p, "lineEditCurrenSN")->text(), "FF");
         },
         [](const SerialNumberVar& s) { EXPECT_FALSE(s.m_bFixSize); }},
        {"values beyond the spin boxes survive OK", TQTextProxy(stepDown), nullptr,
         [](const SerialNumberVar& s) {
             EXPECT_EQ(s.m_nStep, -1);
             EXPECT_EQ(s.m_nFixLength, 150);
             EXPECT_EQ(s.m_nMarkCount, 0);
         }},
        {"reset rows", TQTextProxy(resets),
         [](SNVarSet& p) {
             // The reset time is editable only while its row is checked; the three rows are stored
             // in m_ResetEnabled and m_ResetTimes.
             EXPECT_FALSE(Child<QWidget>(p, "timeEditReset2")->isEnabled());
             Child<QCheckBox>(p, "checkBoxReset2")->setChecked(true);
             EXPECT_TRUE(Child<QWidget>(p, "timeEditReset2")->isEnabled());
             Child<QTimeEdit>(p, "timeEditReset2")->setTime(QTime(6, 30, 15));
         },
         [](const SerialNumberVar& s) {
             EXPECT_EQ(s.m_ResetEnabled, (QVector<bool>{false, true, false}));
             EXPECT_EQ(s.m_ResetTimes[1], QTime(6, 30, 15));
         }},
    };
    for (const Case& c : cases) {
        SNVarSet page;
        page.SetTextVar(c.part);
        if (c.act)
            c.act(page);
        // Update reads the fields as they stand, so text set without editingFinished, as in the
        // start of 700, is stored too.
        ASSERT_TRUE(page.Update());
        c.check(Serial(page.GetTextVar()));
        // What OK wrote comes back when the part is opened again.
        SNVarSet again;
        again.SetTextVar(page.GetTextVar());
        again.Update();
        QString first;
        QString second;
        QTextStream a(&first);
        QTextStream b(&second);
        page.GetTextVar().Save(a);
        again.GetTextVar().Save(b);
        a.flush();
        b.flush();
        EXPECT_EQ(first.toStdString(), second.toStdString()) << c.what;
    }
}

TEST_F(CodeDialogTest, SerialNumbersBeyondSixtyFourBitsAreRefused)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    struct Case {
        const char* what;
        int system;
        QString text;
        qint64 value;
        bool inRange;
    };
    // SNFromFormatStr returns 0 and clears inRange only for values outside qint64; text that is no
    // number ("12a", octal "18") gives 0 with inRange set. Octal "1" and 21 zeros is 8 to the
    // 21st, 2 to the 63rd, one past the largest, as is custom "8000000000000000"; forty leading
    // zeros before "1F" still give 31.
    const Case cases[] = {
        {"decimal, the largest", 0, "9223372036854775807", largest, true},
        {"decimal, the smallest", 0, "-9223372036854775808", std::numeric_limits<qint64>::min(), true},
        {"decimal, one more", 0, "9223372036854775808", 0, false},
        {"decimal, very long", 0, QString(30, '9'), 0, false},
        {"decimal, no number", 0, "12a", 0, true},
        {"octal, beyond", 1, "1000000000000000000000", 0, false},
        {"octal, 8 is no digit", 1, "18", 0, true},
        {"hexadecimal, the largest", 2, "7FFFFFFFFFFFFFFF", largest, true},
        {"hexadecimal, beyond", 3, "ffffffffffffffff", 0, false},
        {"custom, the largest", 4, "7FFFFFFFFFFFFFFF", largest, true},
        {"custom, beyond", 4, "8000000000000000", 0, false},
        {"custom, far beyond", 4, "1" + QString(20, '0'), 0, false},
        {"custom, long zero padding", 4, QString(40, '0') + "1F", 31, true},
    };
    // Every message box is answered Ok so refusals can be counted.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* part = new SerialNumberVar;
        part->m_nNumberSystem = c.system;
        part->m_nStart = 7;
        TextVarSet dialog(TQTextProxy(part), nullptr, 0, nullptr);
        SNVarSet& page = *dialog.findChild<SNVarSet*>();
        // inRange starts as the opposite of the expected value, so the check shows SNFromFormatStr
        // wrote it.
        bool inRange = !c.inRange;
        EXPECT_EQ(page.SNFromFormatStr(c.text, &inRange), c.value);
        EXPECT_EQ(inRange, c.inRange);
        if (c.inRange)
            continue;
        // Typed as the start: refused with a message, the start kept.
        const int asked = answers.AskedBoxes().size();
        auto* start = Child<QLineEdit>(page, "lineEditStartSn");
        const QString shown = start->text();
        start->setText(c.text);
        emit start->editingFinished();
        EXPECT_EQ(start->text(), shown);
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
        EXPECT_EQ(answers.AskedBoxes().last().request.text, QString::fromUtf8("序列号超出范围"));
        // Typed as the current number and OK: one message, the dialog open.
        Child<QLineEdit>(page, "lineEditCurrenSN")->setText(c.text);
        Click(dialog, "pushButtonOK");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 2);
        EXPECT_EQ(answers.AskedBoxes().last().request.text, QString::fromUtf8("序列号超出范围"));
        // A current of "1" is in range, so OK now accepts, and the start is still the 7 loaded
        // rather than the refused text.
        Child<QLineEdit>(page, "lineEditCurrenSN")->setText("1");
        Click(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Serial(dialog.GetResult()).m_nStart, 7u);
        EXPECT_EQ(Serial(dialog.GetResult()).m_nCurrent, 1u);
    }
}

// A number longer than the fixed length shows as its highest digits; the
// operator who types exactly that text means that number.
TEST_F(CodeDialogTest, ANumberTypedAsTheFieldShowsItIsTheNumberTyped)
{
    struct Case {
        const char* what;
        const char* field;
        bool enter;
        quint64 start, end, current;
        quint64 SerialNumberVar::*typed;
    };
    const quint64 largest = 99999999999ULL;
    const Case cases[] = {
        {"the end, left for another field", "lineEditEndSN", false, 0, largest, 9998, &SerialNumberVar::m_nEnd},
        {"the end, with Enter", "lineEditEndSN", true, 0, largest, 9998, &SerialNumberVar::m_nEnd},
        {"the start", "lineEditStartSn", false, 12345, largest, 5, &SerialNumberVar::m_nStart},
        {"the current number", "lineEditCurrenSN", false, 0, largest, 20000, &SerialNumberVar::m_nCurrent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* part = new SerialNumberVar;
        part->m_nStart = c.start;
        part->m_nEnd = c.end;
        part->m_nCurrent = c.current;
        TextVarSet dialog(TQTextProxy(part), nullptr, 0, nullptr);
        auto* field = Child<QLineEdit>(dialog, c.field);
        // Each field shows "9999" before typing, although the stored value is 99999999999, 12345
        // or 20000; typing that same text must store 9999, whether the edit ends by Enter or by
        // leaving the field.
        EXPECT_EQ(field->text(), "9999");
        // The dialog is made the active window first so that leaving the field is a real change of
        // focus.
        DialogRules::Activate(dialog);
        if (c.enter)
            DialogRules::TypeAndEnter(field, "9999");
        else
            DialogRules::TypeAndLeave(field, "9999", Child<QWidget>(dialog, "spinBoxIncreace"));
        // Enter may already have accepted the dialog; only otherwise is OK clicked.
        if (dialog.result() != QDialog::Accepted)
            Click(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        SerialNumberVar stored = Serial(dialog.GetResult());
        EXPECT_EQ(stored.*c.typed, 9999u);

        // Read back, opened again and confirmed: still the number typed.
        QString record;
        QTextStream out(&record);
        stored.SaveSubClass(out);
        out.flush();
        QTextStream in(&record, QIODevice::ReadOnly);
        SerialNumberVar read;
        read.ReadSubClass(in);
        // Clone gives the new dialog its own part, read from the saved record, which is confirmed
        // without any change.
        TextVarSet again(TQTextProxy(read.Clone()), nullptr, 0, nullptr);
        Click(again, "pushButtonOK");
        EXPECT_EQ(Serial(again.GetResult()).*c.typed, 9999u);
    }

    // Used: the product after the 9999th starts again at the start, instead
    // of being marked as 9999 once more.
    auto* part = new SerialNumberVar;
    part->m_nEnd = largest;
    part->m_nCurrent = 9998;
    TextVarSet dialog(TQTextProxy(part), nullptr, 0, nullptr);
    DialogRules::Activate(dialog);
    DialogRules::TypeAndLeave(Child<QLineEdit>(dialog, "lineEditEndSN"), "9999",
                              Child<QWidget>(dialog, "spinBoxIncreace"));
    Click(dialog, "pushButtonOK");
    TQText text;
    text.SetVarText(true);
    text.AddTextVar(dialog.GetResult());
    QStringList marked;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(text.Next(nullptr));
        marked << text.GetCurrent(nullptr);
    }
    // The first Next marks 9999, the end; the second wraps to the start, 0, shown as "0000".
    EXPECT_EQ(marked, (QStringList{"9999", "0000"}));
}

// The digit count is not stored, so a table of 20 digits read back shows a
// count of 16. Confirming that count keeps every digit (and every code);
// setting a count below the table's size drops the digits above it.
TEST_F(CodeDialogTest, TheDigitCountConfirmedAsShownKeepsATableReadBack)
{
    // Custom system 4 without fixed length; read back, FormatString(25) gives "15", 1 × 20 + 5, so
    // the 20-entry table is still in use while the count shows 16.
    SerialNumberVar written;
    written.m_nNumberSystem = 4;
    written.m_bFixSize = false;
    written.m_nCurrent = 25;
    for (int digit = 0; digit < 20; ++digit)
        written.m_DigitTable[digit] = SerialNumberVar::GetDefaultValue(digit);
    QString record;
    QTextStream out(&record);
    written.SaveSubClass(out);
    out.flush();
    QTextStream in(&record, QIODevice::ReadOnly);
    SerialNumberVar read;
    read.ReadSubClass(in);
    ASSERT_EQ(read.m_DigitTable.size(), 20);
    ASSERT_EQ(read.m_nDigitCount, 16);
    ASSERT_EQ(read.FormatString(25), "15");

    struct Case {
        const char* what;
        const char* typed;  // into the count box; null: confirmed untouched
        int digits;
        const char* code;   // of 25
    };
    // With 18 digits 25 is 1 × 18 + 7, "17"; with 10 it is "25" and the table drops to 10 entries.
    const Case cases[] = {
        {"confirmed untouched", nullptr, 20, "15"},
        {"typed as shown", "16", 20, "15"},
        {"raised", "18", 18, "17"},
        {"lowered", "10", 10, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNVarSet page;
        page.SetTextVar(TQTextProxy(read.Clone()));
        // The two nested dialogs are answered in the order opened: the digit editor, which must
        // show 16 and opens the count box through its setting button, then the count box.
        answers.AnswerNextDialog([](QDialog& editor) {
            EXPECT_EQ(Child<QLineEdit>(editor, "lineEditType")->text(), "16");
            Click(editor, "pushButtonSetting");
            Click(editor, "pushButtonOK");
            return editor.result();
        });
        answers.AnswerNextDialog([&c](QDialog& count) {
            auto* box = Child<QSpinBox>(count, "spinBox");
            EXPECT_EQ(box->value(), 16);
            if (c.typed) {
                DialogRules::Activate(count);
                // Typing and leaving toward Cancel commits the spin box's text before OK is
                // clicked.
                DialogRules::TypeAndLeave(box, c.typed, Child<QWidget>(count, "pushButtonCancel"));
            }
            Click(count, "pushButtonOK");
            return count.result();
        });
        Click(page, "pushButtonSetType");
        ASSERT_TRUE(page.Update());
        const SerialNumberVar& stored = Serial(page.GetTextVar());
        EXPECT_EQ(stored.m_DigitTable.size(), c.digits);
        EXPECT_EQ(stored.FormatString(25), c.code);
    }
}

// " *4* " is stored trimmed; the second "*4*" and the empty text add nothing and ask nothing;
// "TOOL_END" is refused with one "Reserved Text" box; "13" is added. Deleting asks first: No keeps
// the row, Yes removes it.
TEST_F(CodeDialogTest, SkipPatternsAreAddedOnceAndDeletedAfterAQuestion)
{
    SNVarSet page;
    auto answerPattern = [this](const QString& text) {
        // mouseClick drives the OK button as a pointer press would.
        answers.AnswerNextDialog([text](QDialog& d) {
            d.findChild<QLineEdit*>("lineEdit")->setText(text);
            QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
            return d.result();
        });
    };
    answerPattern(" *4* ");
    Click(page, "pushButtonAdd");
    answerPattern("*4*");
    Click(page, "pushButtonAdd");
    answerPattern("");
    Click(page, "pushButtonAdd");
    answerPattern("TOOL_END");
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(page, "pushButtonAdd");
    answerPattern("13");
    Click(page, "pushButtonAdd");
    auto* list = Child<QListWidget>(page, "listWidgetIgnoneStr");
    EXPECT_EQ(Rows(list), (QStringList{"*4*", "13"}));
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, "Reserved Text");
    list->setCurrentRow(0);
    answers.AnswerNextBox(QMessageBox::No);
    Click(page, "pushButtonDel");
    EXPECT_EQ(list->count(), 2);
    answers.AnswerNextBox(QMessageBox::Yes);
    Click(page, "pushButtonDel");
    EXPECT_EQ(Rows(list), QStringList{"13"});
    EXPECT_EQ(answers.AskedBoxes().last().request.text, QString::fromUtf8("是否删除选中忽略项?"));
    // Update writes the list into the part's m_SkipPatterns.
    page.Update();
    EXPECT_EQ(Serial(page.GetTextVar()).m_SkipPatterns, QStringList{"13"});
}

// The editor starts with 16 rows, 0 to F; raising the count to 20 adds G, H, J and K, with no I,
// and the count box accepts 2 to 64.
TEST_F(CodeDialogTest, TheDigitEditor)
{
    SerialNumberVar defaults;
    NumberTypeSet editor(defaults.m_nDigitCount, defaults.m_DigitTable);
    auto* rows = Child<QListWidget>(editor, "listWidgetNumChar");
    ASSERT_EQ(rows->count(), 16);
    EXPECT_EQ(rows->item(0)->text(), " 0 --> 0");
    EXPECT_EQ(rows->item(15)->text(), "15 --> F");
    auto setCount = [this, &editor](int count) {
        answers.AnswerNextDialog([count](QDialog& d) {
            auto* spin = Child<QSpinBox>(d, "spinBox");
            EXPECT_EQ(spin->minimum(), 2);
            EXPECT_EQ(spin->maximum(), 64);
            spin->setValue(count);
            Click(d, "pushButtonOK");
            return int(QDialog::Accepted);
        });
        Click(editor, "pushButtonSetting");
    };
    setCount(20);
    ASSERT_EQ(rows->count(), 20);
    EXPECT_EQ(Rows(rows).mid(16), (QStringList{"16 --> G", "17 --> H", "18 --> J", "19 --> K"}));
    EXPECT_EQ(Child<QLineEdit>(editor, "lineEditType")->text(), "20");
    // A digit of two characters.
    answers.AnswerNextDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "3 -->3");
        Child<QLineEdit>(d, "lineEditStr")->setText("XY");
        Click(d, "pushButtonOK");
        return int(QDialog::Accepted);
    });
    // Double-clicking row 3 opens the one-digit editor titled "3 -->3"; a digit may have more than
    // one character.
    emit rows->itemDoubleClicked(rows->item(3));
    EXPECT_EQ(rows->item(3)->text(), " 3 --> XY");
    // Fewer digits: those at and above the count leave the table.
    setCount(4);
    EXPECT_EQ(editor.GetTable().keys(), (QList<int>{0, 1, 2, 3}));
    // The edited digit 3 keeps its "XY".
    EXPECT_EQ(editor.GetTable().value(3), "XY");

    // Cancel leaves SetMaxNum with the value it was given.
    SetMaxNum cancelled(8);
    Click(cancelled, "pushButtonCancel");
    EXPECT_EQ(cancelled.GetMaxNum(), 8);
}

// On a user-defined day-of-year part the list is enabled with 366 "key=text" rows; choosing
// another kind refills it with that kind's rows.
TEST_F(CodeDialogTest, TheDateAndTimePages)
{
    auto* dayOfYear = new DateVar;
    dayOfYear->m_nKind = 5;
    dayOfYear->m_bUserDefine = true;
    DateVarSet date;
    date.SetTextVar(TQTextProxy(dayOfYear));
    EXPECT_TRUE(Child<QRadioButton>(date, "radioButtonDayOfYear")->isChecked());
    auto* list = Child<QListWidget>(date, "listWidget");
    EXPECT_TRUE(list->isEnabled());
    ASSERT_EQ(list->count(), 366);
    EXPECT_EQ(list->item(4)->text(), "005=005");
    Child<QRadioButton>(date, "radioButtonDayOfWeek")->setChecked(true);
    EXPECT_EQ(list->item(4)->text(), "5=05");
    Child<QRadioButton>(date, "radioButtonYear2")->setChecked(true);
    EXPECT_EQ(list->item(34)->text(), "2024=24");

    // A time part is not the date page's.
    date.SetTextVar(TQTextProxy(new TimeVar));
    // Given a time part, the date page keeps its controls as they were, with the two-digit year
    // still chosen.
    EXPECT_TRUE(Child<QRadioButton>(date, "radioButtonYear2")->isChecked());

    struct Modify {
        const char* what;
        const char* kind;
        int row;
        QString lineBefore;  // set to this first when not empty
        QString text;
        QString fieldAfterSelect;
        QString lineAfter;
        int key;
        QString entry;  // the table's text for the key afterwards
    };
    // fieldAfterSelect is the text after the last equals sign of the selected row ("5=A=B" shows
    // "B"); blanks leave the row as it was, and "TOOL_END" is refused with a box answered Ok.
    const Modify cases[] = {
        {"a month", "radioButtonMonth", 11, "", "A", "12", "12=A", 12, "A"},
        {"the last piece after the equals signs", "radioButtonDayOfWeek", 4, "5=A=B", "C", "B", "5=C", 5, "C"},
        {"blanks only change nothing", "radioButtonMonth", 0, "", "   ", "01", "01=01", 1, "01"},
        {"a framing word is refused", "radioButtonMonth", 1, "", "TOOL_END", "02", "02=02", 2, "02"},
    };
    for (const Modify& c : cases) {
        DateVarSet page;
        Child<QCheckBox>(page, "checkBoxUserDefine")->setChecked(true);
        Child<QRadioButton>(page, c.kind)->setChecked(true);
        auto* rows = Child<QListWidget>(page, "listWidget");
        if (!c.lineBefore.isEmpty())
            rows->item(c.row)->setText(c.lineBefore);
        rows->setCurrentRow(c.row);
        auto* field = Child<QLineEdit>(page, "lineEdit");
        EXPECT_EQ(field->text(), c.fieldAfterSelect) << c.what;
        field->setText(c.text);
        answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
        Click(page, "pushButtonUpdate");
        EXPECT_EQ(rows->item(c.row)->text(), c.lineAfter) << c.what;
        ASSERT_TRUE(page.Update());
        const auto& part = static_cast<const DateVar&>(*page.GetTextVar().operator->());
        // The stored kind is the radio button's position in this list, from the four-digit year at
        // 0 to the day of week at 6.
        const int kind = QStringList{"radioButtonYear4", "radioButtonYear2", "radioButtonMonth",
                                     "radioButtonWeek", "radioButtonDay", "radioButtonDayOfYear",
                                     "radioButtonDayOfWeek"}
                             .indexOf(c.kind);
        EXPECT_EQ(part.m_nKind, kind) << c.what;
        EXPECT_TRUE(part.m_bUserDefine) << c.what;
        // m_Tables holds one table per kind; the key must carry the new text, or the old one where
        // the change was refused.
        EXPECT_EQ(part.m_Tables[kind].value(c.key), c.entry) << c.what;
    }

    // Choosing the 12-hour clock lists hours from "01=01" and stores kind 1.
    TimeVarSet time;
    Child<QRadioButton>(time, "radioButtonHour12")->setChecked(true);
    EXPECT_EQ(Child<QListWidget>(time, "listWidget")->item(0)->text(), "01=01");
    time.Update();
    EXPECT_EQ(static_cast<const TimeVar&>(*time.GetTextVar().operator->()).m_nKind, 1);
}

// An end text loaded from a packet shows as one of the combo's items (CR LF at index 0, "#" at
// index 1) or as typed text, and Value returns it untrimmed, while the header " H " comes back
// trimmed.
TEST_F(CodeDialogTest, TheFramingEditorKeepsWhatItWasGiven)
{
    struct Case {
        const char* what;
        QString endStored;
        std::function<void(CmdSetting&)> act;
        QString endRead;
    };
    const Case cases[] = {
        {"CR LF shows its item", "\r\n", nullptr, "\r\n"},
        {"# stays #", "#", nullptr, "#"},
        {"choosing the # item", "\r\n", [](CmdSetting& s) { Child<QComboBox>(s, "comboBoxEndText")->setCurrentIndex(1); }, "#"},
        {"choosing the CR LF item", "#", [](CmdSetting& s) { Child<QComboBox>(s, "comboBoxEndText")->setCurrentIndex(0); }, "\r\n"},
        {"a typed end text, untrimmed", "#", [](CmdSetting& s) { Child<QComboBox>(s, "comboBoxEndText")->setEditText(" $ "); }, " $ "},
    };
    for (const Case& c : cases) {
        MsgPacket packet;
        packet.m_bEnd = true;
        packet.m_strEnd = c.endStored;
        packet.m_nLength = 1500;
        packet.m_nRetries = 3;
        packet.m_nReplyMs = 700;
        packet.m_strHeader = " H ";
        CmdSetting setting;
        setting.SetMstCmd(packet);
        // With an end text in use the end combo is enabled and the data-length box disabled.
        EXPECT_TRUE(Child<QWidget>(setting, "comboBoxEndText")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(setting, "spinBoxDataLen")->isEnabled());
        if (c.act)
            c.act(setting);
        const MsgPacket read = setting.Value();
        EXPECT_EQ(read.m_strEnd, c.endRead) << c.what;
        // Length 1500, 3 retries and 700 ms come back as given.
        EXPECT_EQ(read.m_nLength, 1500) << c.what;
        EXPECT_EQ(read.m_nRetries, 3) << c.what;
        EXPECT_EQ(read.m_nReplyMs, 700) << c.what;
        EXPECT_EQ(read.m_strHeader, "H") << c.what;
    }
}

// The page sends "T1" with CR LF appended when the end is enabled and lists the line sent and the
// reply; a closed port shows "ConnectedFailed" for the test and "ConnectFailed" for creating a
// client.
TEST_F(CodeDialogTest, TheSocketPageTestsTheServer)
{
    TextServerThread server(TextServer::Reply("BEG;42;\r\n"));
    SockVarSet page;
    Child<QSpinBox>(page, "spinBoxPort")->setValue(server.Port());
    auto* end = Child<QCheckBox>(page, "checkBoxEnableEnd");
    end->setChecked(true);
    Click(page, "pushButton");
    EXPECT_EQ(Rows(Child<QListWidget>(page, "listWidget")),
              (QStringList{"--> T1", "<-- BEG;42;\r\n"}));
    EXPECT_EQ(server.Received(), "T1\r\n");

    Child<QSpinBox>(page, "spinBoxPort")->setValue(ClosedPort());
    Click(page, "pushButton");
    EXPECT_EQ(Rows(Child<QListWidget>(page, "listWidget")), QStringList{"ConnectedFailed"});
    Click(page, "pushButtonCreateClient");
    EXPECT_EQ(Rows(Child<QListWidget>(page, "listWidget")), QStringList{"ConnectFailed"});

    auto* part = new SocketTextVar;
    // Port 70000 is beyond 16 bits; loaded and updated without touching the spin box, it is stored
    // as given.
    part->m_nPort = 70000;
    part->m_Packet.m_strEnd = "#";
    page.SetTextVar(TQTextProxy(part));
    ASSERT_TRUE(page.Update());
    const auto& stored = static_cast<const SocketTextVar&>(*page.GetTextVar().operator->());
    EXPECT_EQ(stored.m_nPort, 70000);
    EXPECT_EQ(stored.m_Packet.m_strEnd, "#");
}

// Each kind of part checks its own radio button and shows only its page among the children of
// "widget"; OK accepts and returns a part of the same kind.
TEST_F(CodeDialogTest, ThePartDialogOpensEachKindOnItsPage)
{
    struct Case {
        TQTextVar* part;
        const char* button;
        const char* page;
    };
    const Case cases[] = {
        {new SerialNumberVar, "radioButtonSN", "SNVarSet"},
        {new DateVar, "radioButtonDateText", "DateVarSet"},
        {new TimeVar, "radioButtonTime", "TimeVarSet"},
        {new SocketTextVar, "radioButtonSocketText", "SockVarSet"},
    };
    for (const Case& c : cases) {
        const TQTextProxy part(c.part);
        TextVarSet dialog(part, nullptr, 0, nullptr);
        EXPECT_TRUE(Child<QRadioButton>(dialog, c.button)->isChecked()) << c.page;
        for (QWidget* page : dialog.findChildren<QWidget*>()) {
            if (page->parentWidget() == Child<QWidget>(dialog, "widget")) {
                EXPECT_EQ(page->isHidden(), page->metaObject()->className() != QString(c.page))
                    << page->metaObject()->className();
            }
        }
        Click(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.page;
        EXPECT_EQ(dialog.GetResult()->VarType(), part->VarType()) << c.page;
    }
    // The constant page was never loaded: empty, not the serial's text.
    TextVarSet dialog(TQTextProxy(new SerialNumberVar), nullptr, 0, nullptr);
    // Switching to the constant page on a serial part shows an empty text field.
    Child<QRadioButton>(dialog, "radioButtonConstText")->click();
    EXPECT_FALSE(Child<QWidget>(dialog, "lineEditText")->isHidden());
    EXPECT_EQ(Child<QLineEdit>(dialog, "lineEditText")->text(), "");

    // A socket text that is a framing word is refused.
    auto* socket = new SocketTextVar;
    // A socket command "MarkShapeEnd" is refused on OK with "Reserved Text" and the dialog stays
    // open.
    socket->m_Packet.m_strCommand = "MarkShapeEnd";
    TextVarSet refusing(TQTextProxy(socket), nullptr, 0, nullptr);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(refusing, "pushButtonOK");
    EXPECT_NE(refusing.result(), QDialog::Accepted);
    EXPECT_EQ(answers.AskedBoxes().last().request.text, "Reserved Text");
}

} // namespace

// Every text dialog, and the part dialog on each of its pages: each way it
// ends leaves it closed as rejected with the tool as it was, and Enter in
// any of its fields or lists presses its OK and nothing else (not the socket
// page's connection test, nor a button that opens another dialog).
TEST_F(CodeDialogTest, EveryTextDialogEndsAlikeEveryWayAndEnterInAFieldPressesOnlyOk)
{
    // Boxes asked along the way are answered Ok; other dialogs must never be asked, as checked at
    // the end.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    std::unique_ptr<Letterine> text = TtfText("x");
    // The arc's fields are enabled only for a text on an arc.
    text->m_Arc = true;
    text->m_Text.SetVarText(true);
    text->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("A")));
    text->UpdateText(true);
    std::unique_ptr<Letterine> code = CodeTool(OfType(2));
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(TtfText("first").release()));
    doc.AddMarkTool(new MarkTool(TtfText("second").release()));
    // The records are saved before any dialog opens; every way through must leave them equal.
    const QString textBefore = SaveRecord(*text);
    const QString codeBefore = SaveRecord(*code);
    ToolTextSet textOwner(text.get(), nullptr, 0, nullptr);
    ToolTextSet codeOwner(code.get(), nullptr, 0, nullptr);
    SerialNumberVar digits;

    using Make = std::function<std::unique_ptr<QDialog>()>;
    const auto part = [&doc](TQTextVar* kind) {
        // Each make clones the kind, so every dialog edits its own part and the kinds stay
        // untouched.
        return [&doc, kind] { return std::make_unique<TextVarSet>(TQTextProxy(kind->Clone()), &doc, 1, nullptr); };
    };
    const std::unique_ptr<TQTextVar> kinds[] = {
        std::make_unique<ConstTextVar>("A"), std::make_unique<SerialNumberVar>(), std::make_unique<DateVar>(),
        std::make_unique<TimeVar>(), std::make_unique<PrevTextVar>(), std::make_unique<SocketTextVar>(),
    };
    struct Window {
        const char* name;
        Make make;
        bool hasFields;
    };
    const Window windows[] = {
        {"ToolTextSet (text)", [&] { return std::make_unique<ToolTextSet>(text.get(), nullptr, 0, nullptr); }, true},
        {"ToolTextSet (bar code)", [&] { return std::make_unique<ToolTextSet>(code.get(), nullptr, 0, nullptr); },
         true},
        {"FontAdvSetting", [&] { return std::make_unique<FontAdvSetting>(&textOwner); }, true},
        {"BarCodeAdvSetting", [&] { return std::make_unique<BarCodeAdvSetting>(&codeOwner); }, true},
        {"TextVarSet, ConstTextSet", part(kinds[0].get()), true},
        {"TextVarSet, SNVarSet", part(kinds[1].get()), true},
        {"TextVarSet, DateVarSet", part(kinds[2].get()), true},
        {"TextVarSet, TimeVarSet", part(kinds[3].get()), true},
        // A list of the earlier objects only.
        {"TextVarSet, PreTextSet", part(kinds[4].get()), false},
        {"TextVarSet, SockVarSet and CmdSetting", part(kinds[5].get()), true},
        // Its digit count is shown, not typed; the digits are a list.
        {"NumberTypeSet", [&] { return std::make_unique<NumberTypeSet>(digits.m_nDigitCount, digits.m_DigitTable); },
         false},
        {"SetMaxNum", [] { return std::make_unique<SetMaxNum>(16); }, true},
        {"SetNumChar", [] { return std::make_unique<SetNumChar>(QStringLiteral("3 -->3"), QStringLiteral("3")); },
         true},
    };
    // For every dialog and every way of ending it, a fresh dialog is activated and ended; it must
    // be hidden and rejected.
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(DialogRules::EndName(way));
            std::unique_ptr<QDialog> dialog = window.make();
            DialogRules::Activate(*dialog);
            DialogRules::End(*dialog, way);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        // Fields are counted on one fresh dialog and each is tried on another, so a press in one
        // field leaves no state for the next; value(field) gives null rather than a crash if a
        // dialog lists fewer fields.
        const int fields = DialogRules::EnterFields(*window.make()).size();
        EXPECT_EQ(fields > 0, window.hasFields);
        for (int field = 0; field < fields; ++field) {
            std::unique_ptr<QDialog> dialog = window.make();
            DialogRules::Activate(*dialog);
            QWidget* typed = DialogRules::EnterFields(*dialog).value(field);
            ASSERT_NE(typed, nullptr);
            SCOPED_TRACE(typed->objectName().toStdString());
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(*dialog, typed), QStringList{"pushButtonOK"});
        }
        // A list passes Enter on to its window as a field does.
        std::unique_ptr<QDialog> listed = window.make();
        DialogRules::Activate(*listed);
        // Lists are found on one probe dialog and looked up by name in a fresh one each; hidden or
        // disabled lists are skipped, and row 0 is selected before Enter.
        for (QListWidget* list : listed->findChildren<QListWidget*>()) {
            if (!list->isVisibleTo(listed.get()) || !list->isEnabled())
                continue;
            SCOPED_TRACE(list->objectName().toStdString());
            std::unique_ptr<QDialog> dialog = window.make();
            DialogRules::Activate(*dialog);
            auto* same = Child<QListWidget>(*dialog, list->objectName().toLatin1().constData());
            same->setCurrentRow(0);
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(*dialog, same), QStringList{"pushButtonOK"});
        }
    }
    // No Enter and no ending may have opened another dialog.
    EXPECT_EQ(answers.DialogsAsked(), 0);
    // Only the tool dialogs' own OK writes a tool; they were made on
    // untouched tools, so the records stay as they were.
    EXPECT_EQ(SaveRecord(*text), textBefore);
    EXPECT_EQ(SaveRecord(*code), codeBefore);
}
