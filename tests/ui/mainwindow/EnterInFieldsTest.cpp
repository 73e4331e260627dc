// Enter in a field (or in a list the operator picks from) of the main window
// and its windows presses OK where the window has one, and never a button
// that acts: no file is written or removed, the card switches no output,
// marks, moves nor homes nothing, no program runs and no window opens.

#include "DocumentsFixture.h"

#include "AdvanceLayerParam.h"
#include "DialogRules.h"
#include "FileManager.h"
#include "FillParamSet.h"
#include "ImportTTFFont.h"
#include "LayerParamEx.h"
#include "MarkLayerParamForm.h"
#include "MarkToolRectangle.h"
#include "MarkTool.h"

#include <QListWidget>
#include <functional>
#include <memory>

namespace {

class EnterInFieldsTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        answers.AnswerBoxesWith([](const MessageBoxRequest& request) {
            return request.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
    }

    // Every file of the program directory but the logs, which notes may
    // reach, and the translation tables, which take in each text looked up
    // the first time.
    QMap<QString, QByteArray> Files()
    {
        QMap<QString, QByteArray> files = DialogRules::Files(Env().Dir().path());
        for (const QString& path : files.keys())
            if (path.startsWith(QString::fromUtf8("日志文件/")) || path.startsWith("Language/"))
                files.remove(path);
        return files;
    }

    // What the card has done that acts on the machine: outputs, marking
    // tasks, scanner moves, and the moves, jogs, homings and stops of its axes.
    QVector<qint64> CardActs()
    {
        SimCardScanner scanner{};
        Sim().GetScanner(&scanner);
        QVector<qint64> acts{qint64(Sim().Outputs()), Sim().TaskCount(), scanner.immediateMoves};
        for (int axis = 1; axis <= 4; ++axis) {
            SimCardAxis record{};
            Sim().GetAxis(axis, &record);
            acts << record.moves << record.jogs << record.homings << record.stops;
        }
        return acts;
    }
    // The files written, made or removed since `before`.
    QStringList ChangedFiles(const QMap<QString, QByteArray>& before)
    {
        const QMap<QString, QByteArray> now = Files();
        QStringList changed;
        for (const QString& path : before.keys() + now.keys())
            if (!changed.contains(path) && before.value(path, "<none>") != now.value(path, "<none>"))
                changed << path;
        return changed;
    }

    static QStringList ShownWindows()
    {
        QStringList shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown << window->metaObject()->className() + QStringLiteral(":") + window->objectName();
        return shown;
    }
};

// A window as the operator has it: the widget that holds the fields and the
// window whose buttons Enter could press (the same here); owned when it is a
// dialog of its own.
struct Opened {
    QWidget* fields = nullptr;
    QWidget* window = nullptr;
    std::unique_ptr<QWidget> owned;
};

// The fields Enter can be pressed in, and the lists the operator picks from.
QStringList EnterTargets(QWidget& fields)
{
    QStringList names;
    for (QWidget* field : DialogRules::EnterFields(fields))
        names << field->objectName();
    for (QListWidget* list : fields.findChildren<QListWidget*>())
        if (list->isVisibleTo(&fields) && list->isEnabled())
            names << list->objectName();
    return names;
}

QStringList AllButtons(QWidget& window)
{
    QStringList names;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        names << (button->objectName().isEmpty() ? button->text() : button->objectName());
    return names;
}

Opened Dialog(QWidget* dialog)
{
    Opened opened;
    opened.fields = dialog;
    opened.window = dialog;
    opened.owned.reset(dialog);
    return opened;
}

TEST_F(EnterInFieldsTest, EnterPressesOkWhereThereIsOneAndNoOtherButton)
{
    // With the jog panel of two axes beside the layer and object panels.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini",
                                      "[SYSTEM]\nEnableMove=1\nAxisCount=2\n[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n"));
    MainWindow* window = StartWindow();
    New("a");
    QRulerView* view = MainWindow::Instance()->GetActiveView();
    view->AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 10, 10)));
    view->GetMarkTools()->SelectItems({0});
    view->EmitSelectChanged();
    view->GetLayerParams()->GetLayerData()[0].UseDefault = false;
    window->findChild<MarkLayerParamForm*>()->ResetLayerData();
    WriteDoc("other", EmptyDocument());
    // A drive with a font on it, and the font folder it would go to.
    QDir(Path("media")).removeRecursively();
    ASSERT_TRUE(Env().Dir().writeFile("media/usb/a.ttf", "font"));
    recorder.mediaRoot = Path("media");
    recorder.fontFolder = Path("media/installed");
    window->show();
    // The jog panel writes the axes' positions at its first status tick
    // after the card opened; that write is the panel's, not Enter's.
    QTRY_VERIFY(Env().Dir().readFile("ini/MovePos.ini").contains("Axis1="));

    // A window with an OK takes Enter as OK; one without presses none of
    // the buttons that act.
    struct Case {
        const char* name;
        std::function<Opened()> open;
        bool hasOk;
        QStringList acting;
    };
    LayerParamEx layers;
    const auto fileManager = [](FileManagerType mode) {
        return [mode] {
            auto* dialog = new FileManager(nullptr, mode, MarkFileDocument);
            if (auto* name = dialog->findChild<QLineEdit*>("lineEditAddFileName"))
                name->setText("typed");
            if (auto* list = dialog->findChild<QListWidget*>("listWidget"))
                list->setCurrentRow(0);
            return Dialog(dialog);
        };
    };
    const auto mainWindow = [window] {
        Opened opened;
        opened.fields = window;
        opened.window = window;
        return opened;
    };
    QVector<FillParam> passes(3);
    for (FillParam& pass : passes)
        pass.m_bEnable = true;
    const Case cases[] = {
        {"new document", fileManager(FileManagerNew), true, {}},
        {"open document", fileManager(FileManagerOpen), true, {}},
        {"manage documents", fileManager(FileManagerManage), true, {}},
        {"save as", fileManager(FileManagerSaveAs), true, {}},
        {"font import", [] { return Dialog(new ImportTTFFont(nullptr)); }, false, {"pushButtonImport"}},
        {"advanced layer", [&layers] { return Dialog(new AdvanceLayerParam(layers.GetLayerData()[0], &layers)); },
         true, {}},
        {"fill", [&passes] { return Dialog(new FillParamSet(passes, false, false, false)); }, true, {}},
        // Every field of the window itself: the layer and object panels, the
        // jog panel; a main window has no OK.
        {"main window", mainWindow, false, AllButtons(*window)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList targets;
        {
            Opened probe = c.open();
            DialogRules::Activate(*probe.window);
            targets = EnterTargets(*probe.fields);
        }
        EXPECT_FALSE(targets.isEmpty());
        for (const QString& target : targets) {
            SCOPED_TRACE(target.toStdString());
            const QStringList windows = ShownWindows();
            Opened opened = c.open();
            DialogRules::Activate(*opened.window);
            const QMap<QString, QByteArray> files = Files();
            const QStringList actions = recorder.Actions();
            const QVector<qint64> card = CardActs();

            const QStringList pressed =
                DialogRules::ButtonsEnterPresses(*opened.window, opened.fields->findChild<QWidget*>(target));
            if (c.hasOk) {
                EXPECT_EQ(pressed, QStringList{"pushButtonOK"});
            } else {
                for (const QString& button : c.acting)
                    EXPECT_FALSE(pressed.contains(button)) << button.toStdString();
            }
            EXPECT_EQ(ChangedFiles(files), QStringList{});
            EXPECT_EQ(recorder.Actions(), actions);
            EXPECT_EQ(CardActs(), card);
            if (opened.owned)
                opened.owned->hide();
            EXPECT_EQ(ShownWindows(), windows);
        }
    }
}

} // namespace
