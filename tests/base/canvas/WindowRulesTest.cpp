// Every dialog of the canvas and of the built-in shapes, opened the way the
// program opens it: each way of ending it (close, Esc, reject, a hide by the
// program) leaves the document and the files as its close does, and Enter
// in any of its fields presses OK and nothing else.
#include "AddIgnoreData.h"
#include "CanvasTestSupport.h"
#include "DialogRules.h"
#include "DimitionSet.h"
#include "MarkToolCircle.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ProgramDir.h"

#include <QDialog>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Work = std::function<void(QDialog&)>;

class WindowRulesTest : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        // The defaults file of the path patterns, as the dialog keeps it.
        { DimitionSet(true, nullptr, true); }
    }

    // One object of every class with a dialog, none selected but the first.
    void Lay()
    {
        Doc()->ReleaseData();
        const QVector<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        Put(new MarkToolPoint(1, 2));
        Put(new MarkToolCircle(QPointF(5, 5), 3, 3, 0, 360));
        auto* rect = new MarkToolRectangle(0, 0, 10, 8);
        rect->SetRound(true, 1.5);
        Put(rect);
        Put(new MarkToolPointSpiral(3, 4, PointSpiralParam(), {{3, 4}, {4, 4}}));
        Put(new MarkToolLineSpiral({square}, PointSpiralParam(), {}));
        Put(new MarkToolPointArraySpiral({square}, PointSprialArrayParam(), {{0, 0}}));
        Doc()->SelectItems({0});
        view->UpdateListView();
    }

    // What a window may change: the document and the program's files.
    QString State() const
    {
        QString state = ObjectSection();
        const QMap<QString, QByteArray> files = DialogRules::Files(ProgramDir::path());
        for (auto it = files.begin(); it != files.end(); ++it)
            state += it.key() + '\n' + QString::fromUtf8(it.value());
        return state;
    }

    // Opens the window of the row as the program does and hands it to work,
    // which leaves it ended.
    struct Row {
        const char* what;
        std::function<void(WindowRulesTest&, const Work&)> open;
    };

    void Answer(const Work& work)
    {
        answers.AnswerNextDialog([work](QDialog& dialog) {
            DialogRules::Activate(dialog);
            work(dialog);
            return dialog.result();
        });
    }
    void EditObject(int index, const Work& work, bool fromList = false)
    {
        Answer(work);
        Doc()->SetEditFromList(fromList);
        (*Doc())[index]->Set(QPointF(0, 0), false, index, Doc());
        Doc()->SetEditFromList(false);
    }
    // A window that its caller shows itself.
    static void Shown(QDialog& dialog, const Work& work)
    {
        DialogRules::Activate(dialog);
        work(dialog);
    }

    // Every window, as the program opens it.
    static QVector<Row> Rows()
    {
        return {
            {"MarkPointSet", [](WindowRulesTest& t, const Work& w) { t.EditObject(0, w); }},
            {"CricleSet from the canvas", [](WindowRulesTest& t, const Work& w) { t.EditObject(1, w); }},
            {"CricleSet from the object list", [](WindowRulesTest& t, const Work& w) { t.EditObject(1, w, true); }},
            {"RectangleSet", [](WindowRulesTest& t, const Work& w) { t.EditObject(2, w); }},
            {"DimitionSet for a point spiral", [](WindowRulesTest& t, const Work& w) { t.EditObject(3, w); }},
            {"DimitionSet for a line spiral", [](WindowRulesTest& t, const Work& w) { t.EditObject(4, w); }},
            {"DimitionSet for a point array", [](WindowRulesTest& t, const Work& w) { t.EditObject(5, w); }},
            {"DimitionSet for the dissimilation",
             [](WindowRulesTest&, const Work& w) {
                 DimitionSet dialog(true, nullptr, true);
                 Shown(dialog, w);
             }},
            {"RenameMarkTool",
             [](WindowRulesTest& t, const Work& w) {
                 t.Answer(w);
                 (*t.Doc())[0]->SetMarkToolName();
             }},
            {"ArrayObjects",
             [](WindowRulesTest& t, const Work& w) {
                 t.Answer(w);
                 t.view->ArraySelectObj();
             }},
            {"ObjMirrorSet",
             [](WindowRulesTest& t, const Work& w) {
                 t.Answer(w);
                 t.view->MirrorSelectObj(MirrorMapUp);
             }},
            {"AddIgnoreData",
             [](WindowRulesTest&, const Work& w) {
                 AddIgnoreData dialog(nullptr);
                 Shown(dialog, w);
             }},
        };
    }
};

TEST_F(WindowRulesTest, EveryWayOutOfAWindowLeavesWhatItsCloseLeaves)
{
    for (const Row& row : Rows()) {
        for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(std::string(row.what) + ", " + DialogRules::EndName(way));
            Lay();
            const QString before = State();
            bool ended = false;
            row.open(*this, [&](QDialog& dialog) {
                // A value typed into the first field, left unconfirmed.
                const QList<QWidget*> fields = DialogRules::EnterFields(dialog);
                if (!fields.isEmpty())
                    DialogRules::TypeOver(fields.first(), "7");
                DialogRules::End(dialog, way);
                ended = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
            });
            EXPECT_TRUE(ended);
            EXPECT_EQ(State(), before);
        }
    }
}

TEST_F(WindowRulesTest, EnterInAnyFieldPressesOkAndNothingElse)
{
    for (const Row& row : Rows()) {
        Lay();
        int fields = 0;
        row.open(*this, [&](QDialog& dialog) {
            fields = DialogRules::EnterFields(dialog).size();
            dialog.reject();
        });
        EXPECT_GT(fields, 0) << row.what;
        for (int i = 0; i < fields; ++i) {
            Lay();
            QString field;
            QStringList pressed;
            row.open(*this, [&](QDialog& dialog) {
                QWidget* target = DialogRules::EnterFields(dialog).value(i);
                ASSERT_TRUE(target);
                field = target->objectName();
                pressed = DialogRules::ButtonsEnterPresses(dialog, target);
                if (dialog.isVisible())
                    dialog.reject();
            });
            EXPECT_EQ(pressed, QStringList{"pushButtonOK"}) << row.what << ", " << field.toStdString();
        }
    }
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

} // namespace
