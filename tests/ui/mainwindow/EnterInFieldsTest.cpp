// Enter in a field (or in a list the operator picks from) of the windows of
// the main window presses OK where the window has one, and no other button:
// no file is written or removed, nothing reaches the card, no program runs
// and no window opens.

#include "DocumentsFixture.h"

#include "AdvanceLayerParam.h"
#include "DialogRules.h"
#include "FileManager.h"
#include "FillParamSet.h"
#include "ImportTTFFont.h"
#include "LayerParamEx.h"
#include "MarkLayerParamForm.h"
#include "MarkToolProperty.h"
#include "MarkToolRectangle.h"
#include "MarkTool.h"

#include <QListWidget>
#include <QPointer>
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

    // Every file of the program directory but the logs, which notes may reach.
    QMap<QString, QByteArray> Files()
    {
        QMap<QString, QByteArray> files = DialogRules::Files(Env().Dir().path());
        for (const QString& path : files.keys())
            if (path.startsWith(QString::fromUtf8("日志文件/")))
                files.remove(path);
        return files;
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
// window whose buttons Enter could press; owned when it is a dialog of its own.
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
    const auto panel = [window](QWidget* fields) {
        return [window, fields] {
            Opened opened;
            opened.fields = fields;
            opened.window = window;
            return opened;
        };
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
        {"layer panel", panel(window->findChild<MarkLayerParamForm*>()), false,
         {"pushButtonSetLayerColor", "pushButtonSetDefault", "pushButtonApply", "pushButtonAdvance"}},
        {"object panel", panel(window->findChild<MarkToolProperty*>()), false,
         {"pushButtonFill", "pushButtonMove2Zero", "pushButtonCenter", "pushButtonApply"}},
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
            const uint64_t outputs = Sim().Outputs();
            const int commands = int(MyCommands().size());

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
            EXPECT_EQ(Sim().Outputs(), outputs);
            EXPECT_EQ(int(MyCommands().size()), commands);
            if (opened.owned)
                opened.owned->hide();
            EXPECT_EQ(ShownWindows(), windows);
        }
    }
}

} // namespace
