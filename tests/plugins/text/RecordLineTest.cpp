// Texts an operator pastes into the one-line fields of a document's objects
// (a copied spreadsheet cell ends with a line break): each field stays one
// line of its record, a line that would frame the document is refused, and
// the document reads back whole.
#include "ConstTextVar.h"
#include "DialogChildren.h"
#include "MarkToolLine.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "PluginDialogRules.h"
#include "QRulerView.h"
#include "TextTestSupport.h"
#include "ToolFactory.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Puts the text into the field as a paste over its whole text does.
void Paste(QWidget* field, const QString& text)
{
    // Focus comes first so that the Ctrl+V key click lands in this field. Selecting everything
    // makes the paste replace the field's whole text instead of inserting at the cursor; a widget
    // that is neither kind gets the paste at its cursor.
    DialogRules::Focus(field);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* plain = qobject_cast<QTextEdit*>(field))
        plain->selectAll();
    // The text goes through the application clipboard and the field's own paste key, so whatever
    // the widget does with a pasted line break happens here as it does for an operator.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// OK; a dialog that refused its text stays open and is cancelled.
int Confirm(QDialog& dialog, const char* cancel = "pushButtonCancel")
{
    // The return value is what the dialog answer hands back as the modal result: Accepted when OK
    // closed the dialog, otherwise whatever the cancel button leaves after a refusal.
    Click(dialog, "pushButtonOK");
    if (dialog.result() != QDialog::Accepted)
        Click(dialog, cancel);
    return dialog.result();
}

// Each test gets a loaded plug-in whose message boxes are all answered, so a refusal shows its
// box, is recorded, and does not block the modal loop.
class RecordLineTest : public LoadedPluginFixture
{
protected:
    void SetUp() override
    {
        LoadedPluginFixture::SetUp();
        // The answer is installed before the plug-in loads, so every box from then on is answered
        // with Ok and kept in the list that the test later counts.
        answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
        LoadPlugin();
    }

public:
    // A Data Matrix of two constant parts, then a line from (1, 2) to (30, 40).
    QRulerView* Document(const QString& name)
    {
        // The order of the objects is relied on: index 0 is the text, which EditText opens, and
        // index 1 is the line, whose name the object-name field changes.
        QRulerView* view = NewView(name);
        auto* code = new Letterine(5, 5);
        code->m_FontType = TextFontType_BarCode;
        code->m_BarCodeParam.m_Type = 2;
        code->m_BarCodeParam.m_ModuleWidth = 0.3;
        code->m_BaseAngle = 45;
        // Turning parts on with two constant parts gives the part list a row 0 for EditFirstPart
        // to open; UpdateText lays the text out before the first save.
        code->m_Text.SetVarText(true);
        code->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("AB")));
        code->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("CD")));
        code->UpdateText(true);
        view->GetMarkTools()->AddMarkTool(new MarkTool(code));
        // The read-back check expects this line's bounding box to be (1, 2, 29, 38): a width of 30
        // - 1 and a height of 40 - 2.
        view->GetMarkTools()->AddMarkTool(new MarkTool(new MarkToolLine({QPointF(1, 2), QPointF(30, 40)})));
        return view;
    }

    // These are expectations rather than assertions, so a failed save or open is reported and the
    // bytes read so far, possibly none, are still returned for the comparison.
    static QByteArray Saved(QRulerView* view)
    {
        EXPECT_TRUE(view->SaveDoc());
        QFile file(QRulerView::DocFilePath(view->GetFileName()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The text object's dialog, as an edit from the object list.
    void EditText(QRulerView* view, const std::function<int(QDialog&)>& edit)
    {
        // The answer has to be queued before Set, because Set runs the text dialog modally and
        // returns only once the dialog has been answered.
        answers.AnswerNextDialog(edit);
        MarkShapeContainer& doc = *view->GetMarkTools();
        doc[0]->Set(QPointF(), false, 0, &doc);
    }

    // The part dialog on the text's first part.
    void EditFirstPart(QRulerView* view, const std::function<void(QDialog&)>& edit)
    {
        // The part dialog's answer is queued inside the text dialog's answer, just before the
        // double-click that opens it, and its cancel button is named "pushButton". The text dialog
        // is confirmed afterwards in every case, so the document sees only what the part dialog
        // left behind.
        EditText(view, [this, edit](QDialog& text) {
            answers.AnswerNextDialog([edit](QDialog& part) {
                edit(part);
                return Confirm(part, "pushButton");
            });
            auto* list = Child<QListWidget>(text, "listWidget");
            // The row is made current first, and then the double-click signal is emitted directly,
            // without a mouse event.
            list->setCurrentRow(0);
            emit list->itemDoubleClicked(list->item(0));
            return Confirm(text);
        });
    }

    // The serial-number page of the part dialog.
    static QWidget& SerialPage(QDialog& part)
    {
        // Choosing the serial-number kind shows its page; the page is found as the parent of its
        // skip list, under the name the dialog gives that list.
        Child<QRadioButton>(part, "radioButtonSN")->click();
        return *Child<QWidget>(part, "listWidgetIgnoneStr")->parentWidget();
    }


};

} // namespace

// Every field meets every text: ten fields and eight texts give eighty documents, and each is
// saved, edited, saved again and read back.
TEST_F(RecordLineTest, APastedLineBreakNeverCutsTheDocument)
{
    struct Text {
        const char* what;
        QString pasted;
        QString stored;  // empty: refused, and the document stays as it was
    };
    // The stored texts the test expects show the rules. A break in the middle becomes a blank
    // ("a\nb" gives "a b"), a trailing break is dropped, and "\r\n" counts as one break. A line
    // that is a marker such as TOOL_END or MarkShapeBeg once its blanks are trimmed is refused.
    const Text texts[] = {
        {"a break inside", "a\nb", "a b"},
        {"a cell copied with its break", "LOT-7\n", "LOT-7"},
        {"carriage return and line feed", "x\r\ny", "x y"},
        {"an object end on the second line", "a\nTOOL_END", ""},
        {"a section end alone after a break", "\nMarkShapeEnd", ""},
        {"a section begin on the first line", "MarkShapeBeg\r\nz", ""},
        {"a layer block end", "q\nLayerParamExEnd\n", ""},
        {"an object begin with blanks", "k\n TOOL_BEG ", ""},
    };
    using Put = std::function<void(RecordLineTest&, QRulerView*, const QString&)>;
    // A field with neither flag changed is expected to take the whole edit back on a refusal, and
    // to store a break the way the texts say.
    struct Field {
        const char* what;
        Put put;
        // A refused text leaves the whole edit undone (else the part
        // dialog still takes its other settings).
        bool refusalUndoes = true;
        // The field's own dialog refuses a break inside the trimmed text.
        bool refusesBreaks = false;
    };
    // Turns a filling of the part dialog into a Put that reaches the dialog through EditFirstPart.
    // The text is copied into the lambdas because they run later, inside the modal answers, while
    // the fixture they reference outlives them.
    auto inPart = [](const std::function<void(RecordLineTest&, QDialog&, const QString&)>& fill) -> Put {
        return [fill](RecordLineTest& test, QRulerView* view, const QString& text) {
            test.EditFirstPart(view, [&test, fill, text](QDialog& part) { fill(test, part, text); });
        };
    };
    // Every socket field gets the same setup, the socket kind with the header box checked, so the
    // four socket cases differ only in which field takes the paste.
    auto socketField = [inPart](const char* name) {
        return inPart([name](RecordLineTest&, QDialog& part, const QString& text) {
            Child<QRadioButton>(part, "radioButtonSocketText")->click();
            Child<QCheckBox>(part, "checkBoxEnableHeader")->setChecked(true);
            Paste(Child<QLineEdit>(part, name), text);
        });
    };
    const Field fields[] = {
        {"object name",
         [](RecordLineTest& test, QRulerView* view, const QString& text) {
             // The object name is set on index 1, the line. Its rename dialog opens inside
             // SetMarkToolName, so the answer is queued first.
             test.answers.AnswerNextDialog([text](QDialog& rename) {
                 Paste(Child<QLineEdit>(rename, "lineEditMarkToolName"), text);
                 return Confirm(rename);
             });
             (*view->GetMarkTools())[1]->SetMarkToolName();
         }},
        {"static text",
         [](RecordLineTest& test, QRulerView* view, const QString& text) {
             test.EditText(view, [text](QDialog& dialog) {
                 // The document's text starts with parts on, and this click toggles that setting,
                 // so the static text field is the one the object keeps.
                 Child<QCheckBox>(dialog, "checkBoxEnableVar")->click();
                 Paste(Child<QTextEdit>(dialog, "textEditStaticText"), text);
                 return Confirm(dialog);
             });
         }},
        {"constant part", inPart([](RecordLineTest&, QDialog& part, const QString& text) {
             Paste(Child<QLineEdit>(part, "lineEditText"), text);
         })},
        {"socket host", socketField("lineEditIP")},
        {"socket command", socketField("lineEditCmdText")},
        {"socket header", socketField("lineEditHeadText")},
        {"socket default text", socketField("lineEditDefaultValue")},
        {"date replacement", inPart([](RecordLineTest&, QDialog& part, const QString& text) {
             // The replacement is typed into a row of the month list and written back with Update.
             // This field may keep its other settings on a refusal, which is why its flag is
             // false.
             Child<QRadioButton>(part, "radioButtonDateText")->click();
             QWidget& page = *Child<QRadioButton>(part, "radioButtonMonth")->parentWidget();
             Child<QRadioButton>(page, "radioButtonMonth")->click();
             Child<QCheckBox>(page, "checkBoxUserDefine")->click();
             Child<QListWidget>(page, "listWidget")->setCurrentRow(0);
             Paste(Child<QLineEdit>(page, "lineEdit"), text);
             Click(page, "pushButtonUpdate");
         }),
         false},
        {"skip pattern", inPart([](RecordLineTest& test, QDialog& part, const QString& text) {
             // The skip-pattern dialog opens on Add. This field refuses a break inside its trimmed
             // text with a message of its own, which is why the second flag is set.
             QWidget& page = SerialPage(part);
             Child<QCheckBox>(page, "checkBoxIgnoreSN")->click();
             test.answers.AnswerNextDialog([text](QDialog& pattern) {
                 Paste(Child<QLineEdit>(pattern, "lineEdit"), text);
                 return Confirm(pattern);
             });
             Click(page, "pushButtonAdd");
         }),
         false, true},
        {"digit string", inPart([](RecordLineTest& test, QDialog& part, const QString& text) {
             QWidget& page = SerialPage(part);
             auto* system = Child<QComboBox>(page, "comboBoxNumType");
             // setCurrentIndex alone does not emit activated, which Qt emits only for a user's
             // choice, so the signal is emitted by hand for the dialog to react to.
             system->setCurrentIndex(4);
             emit system->activated(4);
             // Two dialogs open in turn: Set Type opens the digit list, and a double-click on its
             // first row opens the digit editor. Each answer is queued before the action that
             // opens its dialog.
             test.answers.AnswerNextDialog([&test, text](QDialog& digits) {
                 test.answers.AnswerNextDialog([text](QDialog& digit) {
                     Paste(Child<QLineEdit>(digit, "lineEditStr"), text);
                     return Confirm(digit);
                 });
                 auto* rows = Child<QListWidget>(digits, "listWidgetNumChar");
                 emit rows->itemDoubleClicked(rows->item(0));
                 return Confirm(digits);
             });
             Click(page, "pushButtonSetType");
         }),
         false},
    };
    int n = 0;
    for (const Field& field : fields) {
        for (const Text& text : texts) {
            SCOPED_TRACE(std::string(field.what) + ", " + text.what);
            // A new name for each case keeps each document's file apart from the others.
            const QString name = QStringLiteral("doc%1").arg(n++);
            QRulerView* view = Document(name);
            const QByteArray before = Saved(view);
            // Counting the boxes before the edit lets the check see exactly the boxes that this
            // edit raised.
            const int boxes = answers.AskedBoxes().size();
            field.put(*this, view, text.pasted);
            const QByteArray after = Saved(view);
            // Only fields that refuse inner breaks use this. "a\nb" trims to a text that still
            // holds a break, so it is refused, while "LOT-7\n" trims to "LOT-7" and is not.
            const bool inner = field.refusesBreaks && text.pasted.trimmed().contains(QRegularExpression("[\r\n]"));
            // A refused text raises exactly one box: the field's own message for an inner break,
            // or "Reserved Text" for a marker.
            if (inner || text.stored.isEmpty()) {
                if (field.refusalUndoes) {
                    EXPECT_EQ(after, before);
                }
                EXPECT_EQ(answers.AskedBoxes().size(), boxes + 1);
                EXPECT_EQ(answers.AskedBoxes().value(boxes).request.text,
                          inner ? QString::fromUtf8("忽略数据不能换行") : QString("Reserved Text"));
            } else {
                // The stored text must be a whole line of the file, not just part of one, so "a b"
                // passes only when it stands on its own line.
                EXPECT_TRUE(QString::fromUtf8(after).split('\n').contains(text.stored)) << after.toStdString();
            }

            // Every object comes back, each as it was written.
            QRulerView* read = NewView(name);
            EXPECT_TRUE(read->ReadDoc());
            MarkShapeContainer& doc = *read->GetMarkTools();
            // When the count is wrong, the index checks below are skipped, since doc[1] may not
            // exist.
            if (doc.Size() != 2) {
                ADD_FAILURE() << doc.Size() << " objects read back";
                continue;
            }
            EXPECT_EQ(doc[0]->GetTool()->GetToolClassName(), "Letterine");
            EXPECT_EQ(doc[1]->GetTool()->GetToolClassName(), "MarkToolLine");
            EXPECT_EQ(doc[1]->BoundRect(), QRectF(1, 2, 29, 38));
            // Saving what was read must give back the same bytes.
            EXPECT_EQ(Saved(read), after);
        }
    }
}
