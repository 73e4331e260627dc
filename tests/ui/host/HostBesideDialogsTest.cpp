// Requests from outside while the operator has a document dialog open on
// document "a", with "b" open beside it: the host's document requests over
// the HSX port and the scribe port are refused and answered at once, runs
// and stops go on, and whatever else switches or closes documents meanwhile
// (the window's own calls, as a queued call would make them) never moves
// the dialog's result onto another document nor frees what the dialog holds.

#include "HostFixture.h"
#include "ScribeHost.h"

#include "LayerParamEx.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MarkToolCircle.h"
#include "MarkToolRectangle.h"
#include "TQListViewEx.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextStream>
#include <functional>

namespace {

// Objects of every document here, by index.
enum Object { kPoint = 0, kRectangle = 1, kCircle = 2 };

// What a document holds, objects and layers, as its file would.
QByteArray DocText(QRulerView* view)
{
    QByteArray bytes;
    QTextStream stream(&bytes);
    stream.setCodec("UTF-8");
    view->GetMarkTools()->Save(stream);
    view->GetLayerParams()->Save(stream);
    stream.flush();
    return bytes;
}

template <class Field>
Field* In(QWidget& parent, const char* name)
{
    Field* field = parent.findChild<Field*>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// Presses the dialog's OK button and gives what exec() would have returned.
int PressOk(QDialog& dialog)
{
    In<QPushButton>(dialog, "pushButtonOK")->click();
    return dialog.result();
}

void Click(QWidget* widget, Qt::MouseButton button)
{
    const QPointF at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// One of the window's dialogs on the current document: the object selected
// first, how the operator opens it, and what the operator does in it.
struct DialogCase {
    const char* name;
    Object selected;
    std::function<void(ModalAnswers&, QRulerView*)> open;
    std::function<int(QDialog&)> edit;
};

QPushButton* WindowButton(const char* name)
{
    return In<QPushButton>(*MainWindow::Instance(), name);
}

void Trigger(const char* action)
{
    QAction* found = MainWindow::Instance()->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(found, nullptr) << action;
    found->setEnabled(true);
    found->trigger();
}

const DialogCase kDialogs[] = {
    {"fill", kRectangle, [](ModalAnswers&, QRulerView*) { WindowButton("pushButtonFill")->click(); },
     [](QDialog& dialog) {
         In<QCheckBox>(dialog, "checkBoxEnableFill")->setChecked(true);
         In<QDoubleSpinBox>(dialog, "doubleSpinBoxFillDist")->setValue(0.5);
         In<QCheckBox>(dialog, "checkBoxEnableEdge")->setChecked(false);
         return PressOk(dialog);
     }},
    {"dissimilation", kPoint, [](ModalAnswers&, QRulerView*) { Trigger("actionalienation"); }, PressOk},
    // From the object list, as a double-click on its row.
    {"circle", kCircle,
     [](ModalAnswers&, QRulerView* doc) { emit doc->GetShowObjList()->itemDoubleClicked(kCircle); },
     [](QDialog& dialog) {
         In<QDoubleSpinBox>(dialog, "doubleSpinBoxRX")->setValue(7);
         return PressOk(dialog);
     }},
    {"mirror", kRectangle, [](ModalAnswers&, QRulerView*) { Trigger("actionmirrorTB"); },
     [](QDialog& dialog) {
         In<QRadioButton>(dialog, "radioButtonMirrorUp")->click();
         return PressOk(dialog);
     }},
    {"array", kRectangle, [](ModalAnswers&, QRulerView*) { Trigger("actionarrayObj"); },
     [](QDialog& dialog) {
         In<QSpinBox>(dialog, "spinBoxRowCnt")->setValue(2);
         In<QSpinBox>(dialog, "spinBoxColCnt")->setValue(1);
         return PressOk(dialog);
     }},
    {"text tool", kPoint,
     [](ModalAnswers&, QRulerView* doc) {
         Trigger("actionAddText");
         Click(doc, Qt::LeftButton);
     },
     PressOk},
    {"object property", kRectangle,
     [](ModalAnswers& answers, QRulerView* doc) {
         answers.PickInNextMenu(LanguageManager::GetLanText("编辑"));
         Click(doc, Qt::RightButton);
     },
     [](QDialog& dialog) {
         In<QCheckBox>(dialog, "checkBoxRound")->setChecked(true);
         In<QDoubleSpinBox>(dialog, "doubleSpinBoxAngle")->setValue(2);
         return PressOk(dialog);
     }},
    {"layer colour", kPoint, [](ModalAnswers&, QRulerView*) { WindowButton("pushButtonSetLayerColor")->click(); },
     [](QDialog& dialog) {
         static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(10, 20, 30));
         return int(QDialog::Accepted);
     }},
    {"advanced layer", kPoint, [](ModalAnswers&, QRulerView*) { WindowButton("pushButtonAdvance")->click(); },
     [](QDialog& dialog) {
         In<QSpinBox>(dialog, "spinBoxJumpDelay")->setValue(345);
         return PressOk(dialog);
     }},
};

class HostBesideDialogsTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ResetToolFolder();
        // The text tool is a plug-in.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_LETTERINE_PLUGIN), Env().Path("MarkTools/libLetterine.so")));
        window = StartHost("[Authority]\nEnable=0\n");
    }
    void TearDown() override
    {
        HostFixture::TearDown();
        ResetToolFolder();
    }
    void ResetToolFolder()
    {
        QDir(Env().Path("MarkTools")).removeRecursively();
        QDir().mkpath(Env().Path("MarkTools"));
    }

    // Fresh documents "a" and "b", saved, each of a point, a rectangle and
    // a circle; "a" current with one object selected.
    void OpenDocuments(Object selected)
    {
        window->CloseAllFile();
        // Views a dialog held go once it is done with them.
        QCoreApplication::processEvents();
        for (const char* name : {"b", "a"}) {
            QRulerView* doc = OpenDoc(name);
            ASSERT_NE(doc, nullptr);
            doc->AddMarkTool(new MarkTool(new MarkToolRectangle(10, 10, 20, 10)));
            doc->AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(-20, -20), 5, 5, 0, 360)));
            // A layer of its own: the panel's fields and "高级" are open for it.
            doc->GetLayerParams()->GetLayerData()[0].UseDefault = false;
            ASSERT_TRUE(doc->SaveDoc());
        }
        a = window->GetDoc("a");
        b = window->GetDoc("b");
        ASSERT_TRUE(window->SetCurDoc(QStringLiteral("a")));
        ASSERT_EQ(window->GetActiveView(), a);
        a->GetMarkTools()->SelectItems({int(selected)});
        a->EmitSelectChanged();
    }

    // The layer panel's table shows the layer colours of the current document.
    bool LayerTableShowsCurrentDocument() const
    {
        QRulerView* current = window->GetActiveView();
        auto* table = window->findChild<QTableWidget*>("tableWidgetLayer");
        if (!current || !table)
            return false;
        for (int n = 0; n < LayerParamEx::LayerCount; ++n) {
            const LayerData& layer = current->GetLayerParams()->GetLayerData()[n];
            if (table->item(n, 1)->background().color() != QColor(layer.ColorR, layer.ColorG, layer.ColorB))
                return false;
        }
        return true;
    }

    // Runs every dialog of the table; while each is open, `meanwhile` runs;
    // then the operator finishes the dialog with OK.
    void WithEachDialog(const std::function<void()>& meanwhile, const std::function<void(const DialogCase&)>& check)
    {
        for (const DialogCase& c : kDialogs) {
            SCOPED_TRACE(c.name);
            OpenDocuments(c.selected);
            if (HasFatalFailure())
                return;
            before = DocText(a);
            otherBefore = DocText(b);
            fileBefore = Env().Dir().readFile("MarkFile/a.mkf");
            otherFileBefore = Env().Dir().readFile("MarkFile/b.mkf");
            const int asked = answers.DialogsAsked();
            answers.AnswerNextDialog([&](QDialog& dialog) {
                meanwhile();
                return c.edit(dialog);
            });
            c.open(answers, a);
            // An answer left over would go to the next case's dialog.
            ASSERT_EQ(answers.DialogsAsked(), asked + 1);
            check(c);
        }
    }

    MainWindow* window = nullptr;
    QPointer<QRulerView> a;
    QPointer<QRulerView> b;
    QByteArray before;
    QByteArray otherBefore;
    QByteArray fileBefore;
    QByteArray otherFileBefore;
};

TEST_F(HostBesideDialogsTest, DocumentRequestsOfTheHostAreRefusedWhileADialogIsOpenAndTheDialogEditsItsDocument)
{
    struct Request {
        const char* name;
        QStringList params;
    };
    const Request requests[] = {{"SyncFile", {"", "c"}}, {"SetCurDoc", {"b"}}};
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        QString reply;
        WithEachDialog([&] { reply = host.Ask(request.name, request.params); },
                       [&](const DialogCase&) {
                           EXPECT_EQ(reply, U("1,操作员正在编辑"));
                           EXPECT_EQ(OpenNames(), (QStringList{"b", "a"}));
                           EXPECT_EQ(window->GetActiveView(), a.data());
                           EXPECT_NE(DocText(a), before) << "the edit landed on the dialog's document";
                           EXPECT_EQ(DocText(b), otherBefore);
                           EXPECT_TRUE(LayerTableShowsCurrentDocument());
                           EXPECT_FALSE(QFile::exists(Env().Path("MarkFile/c.mkf")));
                       });
        if (HasFatalFailure())
            return;
    }
    // With no dialog open they are carried out as before.
    EXPECT_EQ(host.Ask("SetCurDoc", {"b"}), U("0,文档切换成功"));
    EXPECT_EQ(window->GetActiveView(), b.data());
    EXPECT_EQ(host.Ask("SyncFile", {"", "c"}), U("0,文档同步成功"));
    EXPECT_EQ(OpenNames(), QStringList{"c"});
}

TEST_F(HostBesideDialogsTest, ASwitchUnderADialogLeavesItsResultOnTheDocumentItWasOpenedOn)
{
    WithEachDialog([&] { ASSERT_TRUE(window->SetCurDoc(QStringLiteral("b"))); },
                   [&](const DialogCase&) {
                       EXPECT_EQ(window->GetActiveView(), b.data());
                       EXPECT_NE(DocText(a), before);
                       EXPECT_EQ(DocText(b), otherBefore);
                       EXPECT_TRUE(LayerTableShowsCurrentDocument());
                   });
}

TEST_F(HostBesideDialogsTest, AClosingUnderADialogChangesNothingAndFreesNothingTheDialogHolds)
{
    WithEachDialog([&] { window->CloseAllFile(); },
                   [&](const DialogCase&) {
                       EXPECT_TRUE(OpenNames().isEmpty());
                       EXPECT_EQ(window->GetActiveView(), nullptr);
                       // What the dialog held goes once it is done.
                       EXPECT_TRUE(WaitFor([&] { return a.isNull() && b.isNull(); }));
                       EXPECT_EQ(Env().Dir().readFile("MarkFile/a.mkf"), fileBefore);
                       EXPECT_EQ(Env().Dir().readFile("MarkFile/b.mkf"), otherFileBefore);
                   });
}

// The context menus of the canvas and of its object list, closed without a
// pick after the documents went meanwhile.
TEST_F(HostBesideDialogsTest, AClosingUnderAContextMenuFreesNeitherTheCanvasNorItsObjectList)
{
    const std::function<QWidget*(QRulerView*)> menuOwners[] = {
        [](QRulerView* doc) -> QWidget* { return doc; },
        [](QRulerView* doc) -> QWidget* { return doc->GetShowObjList(); },
    };
    for (const auto& owner : menuOwners) {
        OpenDocuments(kRectangle);
        QString reply;
        answers.AnswerNextMenu([&](const MenuRequest&) {
            reply = host.Ask("SyncFile", {"", "c"});
            window->CloseAllFile();
            return -1;
        });
        const int asked = answers.AskedMenus().size();
        Click(owner(a), Qt::RightButton);
        ASSERT_EQ(answers.AskedMenus().size(), asked + 1);
        EXPECT_EQ(reply, U("1,操作员正在编辑"));
        EXPECT_TRUE(OpenNames().isEmpty());
        EXPECT_TRUE(WaitFor([&] { return a.isNull(); }));
    }
}

TEST_F(HostBesideDialogsTest, RunsStopsAndQueriesGoOnWhileADialogIsOpenButNoOffsetRunSwitchesTheDocument)
{
    OpenDocuments(kRectangle);
    ScribeHost scribe;
    ASSERT_TRUE(scribe.Connect());
    HoldRuns();
    QStringList replies;
    answers.AnswerNextDialog([&](QDialog& dialog) {
        host.Send("RunManualStart", {"0", "0"});
        EXPECT_TRUE(WaitRunOnCard());
        EXPECT_TRUE(scribe.Ask("_TQGetLayerParas(1,0);").startsWith("_TQGetLayerParas(0,"));
        host.Send("RunManualStop", {""});
        replies << host.Reply() << host.Reply();
        EXPECT_TRUE(WaitHostIdle());
        replies << scribe.Ask("_TQSetOffset(1);") << host.Ask("SetCurDoc", {"b"});
        return PressOk(dialog);
    });
    WindowButton("pushButtonFill")->click();
    const QStringList expected{U("1,文档执行失败"), U("0,终止运行成功"), U("_TQSetOffset(1,操作员正在编辑);"),
                               U("1,操作员正在编辑")};
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(window->GetActiveView(), a.data());
    // With the dialog closed the offset run selects its document again.
    Sim().HoldTask(0);
    EXPECT_EQ(scribe.Ask("_TQSetOffset(0);"), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(window->GetActiveView(), b.data());
}

}
