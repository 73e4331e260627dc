// The text dialogs offscreen, answered through ModalAnswers: the text tool
// dialog, its advanced settings, the part dialog and placement.
#include "BarCodeGeometry.h"
#include "ConstTextVar.h"
#include "DateVar.h"
#include "DialogChildren.h"
#include "FontAdvSetting.h"
#include "MarkToolPoint.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "PluginDialogRules.h"
#include "PreTextSet.h"
#include "PrevTextVar.h"
#include "ShapeFontManager.h"
#include "SerialNumberVar.h"
#include "ShowFontWidget.h"
#include "SocketTextVar.h"
#include "SystemParam.h"
#include "TextTestSupport.h"
#include "TTFManager.h"
#include "TextVarSet.h"
#include "ToolTextSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class DialogTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // Routes modal dialogs and message boxes to the fixture's answers, and installs two SHX
        // fonts so the SHX name list has entries to pick from.
        ModalSeam::Install(&answers);
        InstallShx("first.shx", ShxFiles::ShapesFile({}));
        InstallShx("second.shx", ShxFiles::ShapesFile({}));
    }
    void TearDown() override
    {
        // Removes the answers before the fixture tears down and turns off the forced check that
        // one test sets.
        ModalSeam::Install(nullptr);
        SystemParam::Instance()->SetForceCheckCodeText(false);
        TextFixture::TearDown();
    }

    // A variable TrueType text with two constant parts.
    std::unique_ptr<Letterine> VarTool()
    {
        // The static text stays "x" while the current text built from the parts is "AB".
        auto tool = TtfText("x");
        tool->m_Text.SetVarText(true);
        tool->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("A")));
        tool->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("B")));
        tool->UpdateText(true);
        return tool;
    }

    ModalAnswers answers;
};

TEST_F(DialogTest, VariableTextShowsThePartListInPlaceOfTheStaticText)
{
    // With variable text on, the part list and the update type show and the static editor hides.
    // Unchecking the option swaps them back.
    auto tool = VarTool();
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    EXPECT_FALSE(Child<QTextEdit>(dialog, "textEditStaticText")->isVisibleTo(&dialog));
    EXPECT_TRUE(Child<QWidget>(dialog, "listWidget")->isVisibleTo(&dialog));
    EXPECT_TRUE(Child<QWidget>(dialog, "comboBoxUpdateType")->isVisibleTo(&dialog));
    EXPECT_EQ(Child<QListWidget>(dialog, "listWidget")->count(), 2);
    // The preview shows the parts' text, not the static one.
    PolylineSet expected;
    char error[128] = {};
    // Builds the expected polylines of "AB" in the tool's TrueType font, to compare with the
    // preview.
    Letterine::GetTextPoly(TextFontType_TTF, kSansKey, "AB", false, false, 0, 0, 1, false, 10,
                           false, false, 90, 0, expected, error, BarCodeParam());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(dialog.findChild<ShowFontWidget*>()->Data(), expected);
    Child<QCheckBox>(dialog, "checkBoxEnableVar")->setChecked(false);
    EXPECT_TRUE(Child<QTextEdit>(dialog, "textEditStaticText")->isVisibleTo(&dialog));
    EXPECT_FALSE(Child<QWidget>(dialog, "listWidget")->isVisibleTo(&dialog));
}

TEST_F(DialogTest, AFontTypeSwitchRebuildsTheNamesAndKeepsTheRememberedOnes)
{
    // The name box lists fonts of the chosen type. SHX shows every installed shape font with the
    // stored "second" selected. Going back to TrueType restores the stored name, and the advanced
    // font button hides for bar codes.
    auto tool = TtfText("x");
    tool->m_TTFFontName = kBoldKey;
    tool->m_SHXFontName = "second";
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* type = Child<QComboBox>(dialog, "comboBoxFontType");
    auto* name = Child<QComboBox>(dialog, "comboBoxFontName");
    EXPECT_EQ(name->currentText(), kBoldKey);
    type->setCurrentIndex(TextFontType_SHX);
    QStringList shx;
    for (int i = 0; i < name->count(); ++i)
        shx << name->itemText(i);
    EXPECT_EQ(shx, ShapeFontManager::Instance()->InstalledShapeFont());
    EXPECT_EQ(name->currentText(), "second");
    type->setCurrentIndex(TextFontType_TTF);
    EXPECT_EQ(name->currentText(), kBoldKey);
    EXPECT_FALSE(Child<QWidget>(dialog, "pushButtonAdvFont")->isHidden());
    type->setCurrentIndex(TextFontType_BarCode);
    EXPECT_TRUE(Child<QWidget>(dialog, "pushButtonAdvFont")->isHidden());
}

TEST_F(DialogTest, OkWritesTheFontShownButKeepsOneThisMachineLacks)
{
    struct Case {
        const char* what;
        TextFontType storedType;
        QString storedTtf;
        QString storedShx;
        std::function<void(ToolTextSet&)> act;
        TextFontType type;
        QString ttf;  // "#n": the n-th entry of the list
        QString shx;
    };
    // Sets the font type and then, when row is non-negative, the name row; -1 leaves the name the
    // type switch chose.
    auto pick = [](int type, int row) {
        return [type, row](ToolTextSet& dialog) {
            Child<QComboBox>(dialog, "comboBoxFontType")->setCurrentIndex(type);
            if (row >= 0)
                Child<QComboBox>(dialog, "comboBoxFontName")->setCurrentIndex(row);
        };
    };
    // A new text takes the first installed font. A stored name this machine lacks survives OK
    // unless another is picked. Switching to SHX keeps the TrueType name and takes the first SHX
    // font.
    const Case cases[] = {
        {"a new text", TextFontType_TTF, "", "", nullptr, TextFontType_TTF, "#0", ""},
        {"a TrueType font this machine lacks", TextFontType_TTF, "Gone Font", "", nullptr, TextFontType_TTF,
         "Gone Font", ""},
        {"another font picked in its place", TextFontType_TTF, "Gone Font", "", pick(TextFontType_TTF, 1),
         TextFontType_TTF, "#1", ""},
        {"a new SHX text", TextFontType_SHX, "", "", nullptr, TextFontType_SHX, "", "#0"},
        {"an SHX font this machine lacks", TextFontType_SHX, "", "gone", nullptr, TextFontType_SHX, "", "gone"},
        {"switched to SHX", TextFontType_TTF, kSansKey, "", pick(TextFontType_SHX, -1), TextFontType_SHX,
         kSansKey, "#0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tool = std::make_unique<Letterine>();
        tool->m_FontType = c.storedType;
        tool->m_TTFFontName = c.storedTtf;
        tool->m_SHXFontName = c.storedShx;
        ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
        if (c.act)
            c.act(dialog);
        Click(dialog, "pushButtonOK");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        auto entry = [](const QString& expected, const QStringList& list) {
            // "#1" resolves to list.value(1), which is empty when the list is shorter; any other
            // value is expected as written.
            return expected.startsWith('#') ? list.value(expected.mid(1).toInt()) : expected;
        };
        EXPECT_EQ(tool->m_FontType, c.type);
        EXPECT_EQ(tool->m_TTFFontName, entry(c.ttf, TTFManager::Instance()->GetFontParams()->keys()));
        EXPECT_EQ(tool->m_SHXFontName, entry(c.shx, ShapeFontManager::Instance()->InstalledShapeFont()));
    }
}

TEST_F(DialogTest, SpacingRadioButtonsAndTheDistance)
{
    // Edge spacing enables the distance box and automatic spacing disables it. OK stores mode 0
    // and keeps the distance 2.5.
    auto tool = TtfText("x");
    tool->m_DistMode = 1;
    tool->m_Dist = 2.5;
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* distance = Child<QDoubleSpinBox>(dialog, "doubleSpinBoxDist");
    EXPECT_TRUE(Child<QRadioButton>(dialog, "radioButtonDistEdge")->isChecked());
    EXPECT_TRUE(distance->isEnabled());
    Click(dialog, "radioButtonAutoDist");
    EXPECT_FALSE(distance->isEnabled());
    Click(dialog, "pushButtonOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tool->m_DistMode, 0);
    EXPECT_EQ(tool->m_Dist, 2.5);
}

TEST_F(DialogTest, DeleteAsksAndNoKeepsThePart)
{
    // Delete asks first: No keeps both parts, and Yes removes the selected first part, leaving
    // "Text:B".
    auto tool = VarTool();
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* list = Child<QListWidget>(dialog, "listWidget");
    list->setCurrentRow(0);
    answers.AnswerNextBox(QMessageBox::No);
    Click(dialog, "pushButtonDel");
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, "Delete");
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, "Delete Selected Text?");
    EXPECT_EQ(dialog.WorkingText().Size(), 2);
    answers.AnswerNextBox(QMessageBox::Yes);
    Click(dialog, "pushButtonDel");
    EXPECT_EQ(dialog.WorkingText().Size(), 1);
    EXPECT_EQ(list->item(0)->text(), "Text:B");
    // Moving past either end does nothing.
    Click(dialog, "pushButtonMoveUp");
    Click(dialog, "pushButtonMoveDown");
    EXPECT_EQ(list->count(), 1);
}

TEST_F(DialogTest, ADoubleClickEditChangesTheRowButNotThePreview)
{
    // A double-click edit updates its row and the working text, "AXY", at once, but the preview
    // changes only on Refresh.
    auto tool = VarTool();
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* list = Child<QListWidget>(dialog, "listWidget");
    const PolylineSet preview = dialog.findChild<ShowFontWidget*>()->Data();
    ASSERT_FALSE(preview.isEmpty());
    answers.AnswerNextDialog([](QDialog& part) {
        Child<QLineEdit>(part, "lineEditText")->setText("XY");
        Click(part, "pushButtonOK");
        return part.result();
    });
    list->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(list->item(1)->text(), "Text:XY");
    EXPECT_EQ(dialog.WorkingText().GetCurrent(nullptr), "AXY");
    EXPECT_EQ(dialog.findChild<ShowFontWidget*>()->Data(), preview);
    Click(dialog, "pushButtonRefresh");
    EXPECT_NE(dialog.findChild<ShowFontWidget*>()->Data(), preview);
}

TEST_F(DialogTest, TheForcedCheckCannotBeSwitchedOffAndDoesNotRewriteTheFlag)
{
    // Under the forced check, the box shows ticked and disabled. OK leaves the tool's own flag
    // false, and NeedCheckCodeText still answers true.
    SystemParam::Instance()->SetForceCheckCodeText(true);
    auto tool = TtfText("x");
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    auto* check = Child<QCheckBox>(dialog, "checkBoxCheckText");
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(check->isEnabled());
    Click(dialog, "pushButtonOK");
    EXPECT_FALSE(tool->m_PreventDumpText) << "the tool's own flag was not touched";
    EXPECT_TRUE(tool->NeedCheckCodeText());
}

TEST_F(DialogTest, StoredValuesOutsideTheSpinBoxRangesSurviveOk)
{
    // Distance 120, base angle 180 and radius 12.34567 must be shown and stored unchanged through
    // the dialog and its advanced dialog.
    auto tool = TtfText("x");
    tool->m_DistMode = 1;
    tool->m_Dist = 120;
    tool->m_BaseAngle = 180;
    tool->m_Radius = 12.34567;
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    EXPECT_EQ(Child<QDoubleSpinBox>(dialog, "doubleSpinBoxDist")->value(), 120);
    answers.AnswerNextDialog([](QDialog& advanced) {
        EXPECT_EQ(Child<QDoubleSpinBox>(advanced, "doubleSpinBoxBaseAngle")->value(), 180);
        Click(advanced, "pushButtonOK");
        return advanced.result();
    });
    Click(dialog, "pushButtonAdvFont");
    Click(dialog, "pushButtonOK");
    EXPECT_EQ(tool->m_Dist, 120);
    EXPECT_EQ(tool->m_BaseAngle, 180);
    EXPECT_EQ(tool->m_Radius, 12.34567);
}

TEST_F(DialogTest, AReservedLineIsRefusedAndTheDialogStaysOpen)
{
    // A text that is exactly "MarkShapeEnd" raises an error box, leaves the dialog unaccepted and
    // keeps the tool's text "x".
    auto tool = TtfText("x");
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    Child<QTextEdit>(dialog, "textEditStaticText")->setPlainText("MarkShapeEnd");
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButtonOK");
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, "Error");
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, "Reserved Text");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tool->m_Text.GetStaticText(), "x");
    // Inside a longer line the word frames nothing.
    Child<QTextEdit>(dialog, "textEditStaticText")->setPlainText("xx MarkShapeEnd yy");
    Click(dialog, "pushButtonOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tool->m_Text.GetStaticText(), "xx MarkShapeEnd yy");
}

TEST_F(DialogTest, CancelAfterEditingLeavesTheRecordUnchanged)
{
    // Edits of font type, variable option, text, update type and spacing, plus a confirmed
    // deletion, are all followed by Cancel; the saved record must come out identical.
    auto tool = VarTool();
    const QString before = SaveRecord(*tool);
    ToolTextSet dialog(tool.get(), nullptr, 0, nullptr);
    Child<QComboBox>(dialog, "comboBoxFontType")->setCurrentIndex(TextFontType_SHX);
    Child<QCheckBox>(dialog, "checkBoxEnableVar")->setChecked(false);
    Child<QTextEdit>(dialog, "textEditStaticText")->setPlainText("changed");
    Child<QComboBox>(dialog, "comboBoxUpdateType")->setCurrentIndex(2);
    Click(dialog, "radioButtonDistCenter");
    Child<QListWidget>(dialog, "listWidget")->setCurrentRow(0);
    answers.AnswerNextBox(QMessageBox::Yes);
    Click(dialog, "pushButtonDel");
    Click(dialog, "pushButtonCancel");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(SaveRecord(*tool), before);
}

TEST_F(DialogTest, AnUncheckedCentreAlignmentStillGivesCentre)
{
    // Clicking the checked centre button unchecks it, and left clicked twice ends unchecked too.
    // With no button checked, AdvValues still reports 1, the stored centre.
    auto tool = TtfText("x");
    tool->m_Align = 1;
    ToolTextSet owner(tool.get(), nullptr, 0, nullptr);
    FontAdvSetting dialog(&owner);
    auto* centre = Child<QPushButton>(dialog, "pushButtonAlignCenter");
    EXPECT_TRUE(centre->isChecked());
    centre->click();
    EXPECT_FALSE(centre->isChecked());
    Click(dialog, "pushButtonAlignLeft");
    Click(dialog, "pushButtonAlignLeft");
    EXPECT_FALSE(Child<QPushButton>(dialog, "pushButtonAlignLeft")->isChecked());
    Click(dialog, "pushButtonOK");
    EXPECT_EQ(owner.AdvValues().align, 1);
}

class PartDialogTest : public DialogTest
{
protected:
    // A document of a text "first", a point and a text "edited", offered as earlier objects to the
    // part dialog.
    void SetUp() override
    {
        DialogTest::SetUp();
        doc.AddMarkTool(new MarkTool(TtfText("first").release()));
        doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
        doc.AddMarkTool(new MarkTool(TtfText("edited").release()));
    }
    MarkShapeContainer doc;
};

TEST_F(PartDialogTest, ANewPartOpensOnTheConstantPage)
{
    // An empty proxy opens a new part on the constant page, prefilled with "TEXT".
    TextVarSet dialog(TQTextProxy(), &doc, 2, nullptr);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "radioButtonConstText")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog, "lineEditText")->text(), "TEXT");
    EXPECT_FALSE(Child<QWidget>(dialog, "lineEditText")->isHidden());
}

TEST_F(PartDialogTest, TheEarlierObjectPageOffersOnlyEarlierObjects)
{
    struct Case {
        int position;
        int row;  // -1: none chosen
        bool accepted;
    };
    // At position n the list offers objects 0..n-1. Position 0 offers none, so OK is refused. At
    // position 2, no row or row 1 (the point) is refused with "Selected MarkTool Has None Data".
    // Row 0 is accepted as an earlier-object part with index 0.
    const Case cases[] = {{0, -1, false}, {2, -1, false}, {2, 1, false}, {2, 0, true}};
    for (const Case& c : cases) {
        TextVarSet dialog(TQTextProxy(new PrevTextVar), &doc, c.position, nullptr);
        EXPECT_TRUE(Child<QRadioButton>(dialog, "radioButtonPrevText")->isChecked());
        auto* list = Child<QListWidget>(*dialog.findChild<PreTextSet*>(), "listWidget");
        ASSERT_EQ(list->count(), c.position);
        if (c.position == 2) {
            EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("0.字符"));
        }
        list->setCurrentRow(c.row);
        // Every box is answered Ok, and the count taken before the click shows whether OK raised
        // one.
        answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
        const int asked = answers.AskedBoxes().size();
        Click(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.position << "," << c.row;
        if (!c.accepted) {
            ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
            EXPECT_EQ(answers.AskedBoxes().last().request.text, "Selected MarkTool Has None Data");
        } else {
            const TQTextProxy& result = dialog.GetResult();
            ASSERT_EQ(result->VarType(), TextVarType_PrevText);
            EXPECT_EQ(static_cast<const PrevTextVar*>(result.operator->())->GetIndex(), 0);
        }
    }
}

TEST_F(DialogTest, PlacementSetsThePositionOnlyWhenTheDialogIsAccepted)
{
    MarkShapeContainer doc;
    auto tool = std::make_unique<Letterine>();
    tool->m_TTFFontName = kSansKey;
    tool->m_Matrix[2] = 7;
    // A rejected dialog makes Set return false and leaves m_X at 0.
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(tool->Set(QPointF(12, 34), true, 0, &doc));
    EXPECT_EQ(tool->m_X, 0);

    answers.AnswerNextDialog([](QDialog& dialog) {
        Click(dialog, "pushButtonOK");
        return dialog.result();
    });
    // Accepted, the tool is placed at (12, 34): m_Matrix[5] takes y, m_Matrix[2] keeps its 7, and
    // the default text "Text" gives edges.
    EXPECT_TRUE(tool->Set(QPointF(12, 34), true, 0, &doc));
    EXPECT_EQ(tool->m_X, 12);
    EXPECT_EQ(tool->m_Y, 34);
    EXPECT_EQ(tool->m_Matrix[5], 34);
    EXPECT_EQ(tool->m_Matrix[2], 7);
    EXPECT_EQ(tool->GetRunText(), "Text");
    EXPECT_FALSE(tool->GetEdges().isEmpty());
}

} // namespace

namespace {
// Two records line by line; a difference names its first line.
void ExpectSameRecord(const QString& actual, const QString& expected)
{
    const QStringList a = actual.split('\n');
    const QStringList e = expected.split('\n');
    for (int i = 0; i < std::min(a.size(), e.size()); ++i) {
        if (a[i] != e[i]) {
            ADD_FAILURE() << "line " << i << ": " << a[i].toStdString() << " instead of " << e[i].toStdString();
            return;
        }
    }
    // Reached only when every shared line matched, so a missing or extra tail shows as a size
    // difference.
    EXPECT_EQ(a.size(), e.size());
}

// Where a field of the text tool's dialogs lies.
enum class In { Text, Font, Code, Part };

// Opens the text dialog as an edit does and, in it, the dialog holding the
// field (the part dialog on the given row), hands that one to act, and
// confirms each dialog act left open.
bool Navigate(ModalAnswers& answers, Letterine& tool, In in, int row, const std::function<void(QDialog&)>& act)
{
    // The outer answer handles the text dialog. inner runs act, then clicks OK unless act already
    // accepted the dialog. For a field in another dialog, inner is queued before the button or
    // double click that opens it, and the text dialog is confirmed afterwards.
    answers.AnswerNextDialog([&](QDialog& text) {
        auto inner = [&act](QDialog& d) {
            act(d);
            if (d.result() != QDialog::Accepted)
                Click(d, "pushButtonOK");
            return d.result();
        };
        if (in == In::Text) {
            return inner(text);
        }
        answers.AnswerNextDialog(inner);
        if (in == In::Font) {
            Click(text, "pushButtonAdvFont");
        } else if (in == In::Code) {
            Click(text, "pushButtonAdvBarCode");
        } else {
            auto* list = Child<QListWidget>(text, "listWidget");
            list->setCurrentRow(row);
            emit list->itemDoubleClicked(list->item(row));
        }
        Click(text, "pushButtonOK");
        return text.result();
    });
    // Returns what Set answers for the edit, true when the text dialog was accepted.
    return tool.Set(QPointF(), false, 0, nullptr);
}
}

// The text dialog and every dialog it opens, on a text whose settings are
// off their defaults and partly beyond what the boxes show: confirmed
// untouched, and cancelled after edits, the record keeps every line; a
// value typed (the text shown among them) and left by moving on, or
// confirmed with Enter, is stored, read back and shown again.
TEST_F(DialogTest, EveryTextDialogStoresWhatTheOperatorConfirmsAndNothingElse)
{
    // A variable text with settings off their defaults: spacing and radius finer than the boxes
    // show, and parts with values such as step -1, fixed length 150, port 70000 and reply length
    // 2000 that must come through unchanged.
    auto text = [this] {
        std::unique_ptr<Letterine> tool = TtfText("x");
        tool->m_DistMode = 1;
        tool->m_Dist = 1.23456;
        tool->m_Align = 2;
        tool->m_Arc = true;
        tool->m_Radius = 12.34567;
        tool->m_BaseAngle = 180;
        tool->m_UpdateMode = 5;
        tool->m_PreventDumpText = true;
        tool->m_Text.SetVarText(true);
        tool->m_Text.AddTextVar(TQTextProxy(new ConstTextVar(" A ")));
        auto* serial = new SerialNumberVar;
        serial->m_nStep = -1;
        serial->m_nFixLength = 150;
        serial->m_nMarkCount = 0;
        serial->m_nNumberSystem = 7;
        serial->m_nCurrent = 12345;
        tool->m_Text.AddTextVar(TQTextProxy(serial));
        auto* date = new DateVar;
        date->m_nKind = 9;
        date->m_bUserDefine = true;
        tool->m_Text.AddTextVar(TQTextProxy(date));
        auto* socket = new SocketTextVar;
        socket->m_nPort = 70000;
        socket->m_Packet.m_nEncoding = 5;
        socket->m_Packet.m_nLength = 2000;
        socket->m_Packet.m_strEnd = "#";
        socket->m_Packet.m_bCheckLength = true;
        tool->m_Text.AddTextVar(TQTextProxy(socket));
        tool->UpdateText(true);
        return tool;
    };
    // Font type 7 is the "unknown type" below, with bar-code settings such as module width 1500.25
    // and rect left -2000. barCode is the same tool with the type set to bar code.
    auto code = [] {
        auto tool = std::make_unique<Letterine>();
        tool->m_FontType = TextFontType(7);
        tool->m_BarCodeParam.m_Type = 2;
        tool->m_BarCodeParam.m_Mode = BarCodeMode_Circle;
        tool->m_BarCodeParam.m_DotSize = 1.0004;
        tool->m_BarCodeParam.m_ModuleWidth = 1500.25;
        tool->m_BarCodeParam.m_RectLeft = -2000;
        tool->m_BarCodeParam.m_DMSize = 60;
        tool->m_BarCodeParam.m_Eci = 14;
        tool->m_Text.SetStaticText("12345");
        tool->UpdateText(true);
        return tool;
    };
    auto barCode = [code] {
        auto tool = code();
        tool->m_FontType = TextFontType_BarCode;
        tool->UpdateText(true);
        return tool;
    };

    // (a) every dialog confirmed untouched, (c) cancelled after edits.
    using Make = std::function<std::unique_ptr<Letterine>()>;
    const std::pair<const char*, Make> tools[] = {{"text", text}, {"bar code", barCode}, {"unknown type", code}};
    for (const auto& made : tools) {
        SCOPED_TRACE(made.first);
        std::unique_ptr<Letterine> tool = made.second();
        const QString before = SaveRecord(*tool);
        // Confirms each part dialog through a double click on its row, then whichever of the
        // advanced font or bar-code dialogs is offered, then the text dialog. The record must then
        // equal the one before, line for line.
        answers.AnswerNextDialog([this](QDialog& dialog) {
            auto confirm = [](QDialog& d) {
                Click(d, "pushButtonOK");
                return d.result();
            };
            auto* list = Child<QListWidget>(dialog, "listWidget");
            for (int row = 0; row < list->count(); ++row) {
                // Queued before the double click, because the part dialog opens modally inside it.
                answers.AnswerNextDialog(confirm);
                list->setCurrentRow(row);
                emit list->itemDoubleClicked(list->item(row));
            }
            answers.AnswerNextDialog(confirm);
            Click(dialog, Shown(dialog, "pushButtonAdvFont") ? "pushButtonAdvFont" : "pushButtonAdvBarCode");
            return confirm(dialog);
        });
        EXPECT_TRUE(tool->Set(QPointF(), false, 0, nullptr));
        ExpectSameRecord(SaveRecord(*tool), before);

        // Types 3 into every visible, enabled spin box, toggles the mark option and the update
        // type, then cancels. Set must answer false and the record stay as before.
        answers.AnswerNextDialog([](QDialog& dialog) {
            for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>()) {
                if (box->isVisibleTo(&dialog) && box->isEnabled())
                    DialogRules::Type(box, "3");
            }
            Child<QCheckBox>(dialog, "checkBoxIsMark")->click();
            Child<QComboBox>(dialog, "comboBoxUpdateType")->setCurrentIndex(1);
            Click(dialog, "pushButtonCancel");
            return dialog.result();
        });
        EXPECT_FALSE(tool->Set(QPointF(), false, 0, nullptr));
        ExpectSameRecord(SaveRecord(*tool), before);
    }

    // (b) each field typed.
    using Get = std::function<double(Letterine&)>;
    auto part = [](int row) {
        // Reaches the part at a row of the tool's text. The serial part sits at row 1 and the
        // socket part at row 3, as text() builds them.
        return [row](Letterine& t) -> TQTextVar& { return *t.m_Text[row].operator->(); };
    };
    const auto serial = [part](Letterine& t) -> SerialNumberVar& {
        return static_cast<SerialNumberVar&>(part(1)(t));
    };
    const auto socket = [part](Letterine& t) -> SocketTextVar& {
        return static_cast<SocketTextVar&>(part(3)(t));
    };
    struct Typed {
        const char* what;
        Make make;
        In in;
        int row;
        const char* field;
        QString typed;
        bool enter;
        Get stored;
        double expected;
    };
    // Each row types one field and leaves it by moving on, or with Enter. The "as shown" rows type
    // the rounded value the box displays: 1.235 for 1.23456 is then stored as typed, not kept at
    // the finer value.
    const Typed typed[] = {
        {"spacing as shown", text, In::Text, 0, "doubleSpinBoxDist", "1.235", false,
         [](Letterine& t) { return t.m_Dist; }, 1.235},
        {"spacing, Enter", text, In::Text, 0, "doubleSpinBoxDist", "2.5", true,
         [](Letterine& t) { return t.m_Dist; }, 2.5},
        {"radius as shown", text, In::Font, 0, "doubleSpinBoxRadius", "12.346", false,
         [](Letterine& t) { return t.m_Radius; }, 12.346},
        {"base angle, Enter", text, In::Font, 0, "doubleSpinBoxBaseAngle", "45", true,
         [](Letterine& t) { return t.m_BaseAngle; }, 45},
        {"dot size as shown", barCode, In::Code, 0, "doubleSpinBoxpdeHl", "1", false,
         [](Letterine& t) { return t.m_BarCodeParam.m_DotSize; }, 1},
        {"module width, Enter", barCode, In::Code, 0, "doubleSpinBoxModeW", "0.5", true,
         [](Letterine& t) { return t.m_BarCodeParam.m_ModuleWidth; }, 0.5},
        {"serial step", text, In::Part, 1, "spinBoxIncreace", "5", false,
         [serial](Letterine& t) { return double(serial(t).m_nStep); }, 5},
        {"serial mark count as shown, Enter", text, In::Part, 1, "spinBoxMarkCnt", "0", true,
         [serial](Letterine& t) { return double(serial(t).m_nMarkCount); }, 0},
        {"reply length", text, In::Part, 3, "spinBoxDataLen", "12", false,
         [socket](Letterine& t) { return double(socket(t).m_Packet.m_nLength); }, 12},
        {"port, Enter", text, In::Part, 3, "spinBoxPort", "5001", true,
         [socket](Letterine& t) { return double(socket(t).m_nPort); }, 5001},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.what);
        std::unique_ptr<Letterine> tool = t.make();
        EXPECT_TRUE(Navigate(answers, *tool, t.in, t.row, [&t](QDialog& d) {
            DialogRules::TypeAndConfirm(d, t.field, t.typed, t.enter);
        }));
        EXPECT_EQ(t.stored(*tool), t.expected);

        std::unique_ptr<Letterine> read = t.make();
        // The record, less its first three and last two lines, is read back into a fresh tool,
        // which must hold the typed value.
        const QStringList lines = SaveRecord(*tool).split('\n');
        ReadAfterModule(*read, lines.mid(3, lines.size() - 5));
        EXPECT_EQ(t.stored(*read), t.expected);
        // Reopens the field on the read tool, checks that the box shows the typed value, and
        // confirms it. The stored value must stay unchanged.
        Navigate(answers, *read, t.in, t.row, [&t](QDialog& d) {
            EXPECT_EQ(Child<QAbstractSpinBox>(d, t.field)->text().toDouble(), t.typed.toDouble());
        });
        EXPECT_EQ(t.stored(*read), t.expected);
    }
}
