/*
 * Routes every message box, dialog, menu and open-file question through one point. When an
 * IModalAnswerer is installed it answers in place of the operator; otherwise the real Qt modal
 * runs. Each entry holds an OpenModal for its whole call, so OperatorIsEditing reports true while
 * any of them is open, real or answered. The answerer pointer is atomic, so Install can be called
 * from any thread.
 */
#include "ModalSeam.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <atomic>

namespace {
// Null means the real modals run; installing nullptr returns to them.
std::atomic<IModalAnswerer*> g_answerer{nullptr};
// Boxes, dialogs, menus and file questions of the seam open now.
std::atomic<int> g_openModals{0};

// Counts one of them for as long as it is open, real or answered.
class OpenModal
{
public:
    OpenModal() { ++g_openModals; }
    ~OpenModal() { --g_openModals; }
    OpenModal(const OpenModal&) = delete;
    OpenModal& operator=(const OpenModal&) = delete;
};

int ExecMessageBox(const MessageBoxRequest& request, QWidget* parent)
{
    // Custom button texts are added as accept-role buttons beside the standard ones, and the first
    // of them becomes the default.
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    QList<QAbstractButton*> custom;
    for (const QString& text : request.buttonTexts)
        custom.append(box.addButton(text, QMessageBox::AcceptRole));
    if (!custom.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(custom.first()));
    else if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    const int code = box.exec();
    if (custom.isEmpty())
        return code;
    // With custom texts the result is the clicked one's index, for example 1 for the second; a
    // standard button or a closed box finds no index and yields 0, the same as the first.
    const int index = custom.indexOf(box.clickedButton());
    return index < 0 ? 0 : index;
}
}

void ModalSeam::Install(IModalAnswerer* answerer)
{
    g_answerer.store(answerer);
}

IModalAnswerer* ModalSeam::Installed()
{
    return g_answerer.load();
}

int ModalSeam::ShowMessageBox(const MessageBoxRequest& request, QWidget* parent)
{
    const OpenModal open;
    if (IModalAnswerer* answerer = Installed())
        return answerer->AnswerMessageBox(request);
    return ExecMessageBox(request, parent);
}

bool ModalSeam::AskYesNo(const QString& title, const QString& text, QWidget* parent,
                         QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = defaultButton;
    // Anything other than Yes, closing the box included, counts as No.
    return ShowMessageBox(request, parent) == QMessageBox::Yes;
}

void ModalSeam::Inform(const QString& title, const QString& text, QWidget* parent,
                       QMessageBox::Icon icon)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    ShowMessageBox(request, parent);
}

int ModalSeam::ExecDialog(QDialog& dialog)
{
    const OpenModal open;
    if (IModalAnswerer* answerer = Installed())
        return answerer->AnswerDialog(dialog);
    return dialog.exec();
}

QAction* ModalSeam::ExecMenu(QMenu& menu, const QPoint& at)
{
    const OpenModal open;
    IModalAnswerer* answerer = Installed();
    if (!answerer)
        return menu.exec(at);
    // The answerer sees each entry's text, enabled state and separator flag, and answers with an
    // index into this same list.
    const QList<QAction*> actions = menu.actions();
    MenuRequest request;
    for (const QAction* action : actions)
        request.entries.append({action->text(), action->isEnabled(), action->isSeparator()});
    const int index = answerer->AnswerMenu(request);
    if (index < 0 || index >= actions.size())
        return nullptr;
    QAction* action = actions[index];
    // An operator cannot pick a separator or a disabled entry either.
    if (action->isSeparator() || !action->isEnabled())
        return nullptr;
    // Triggering it gives the answered path the same effect as an operator's pick in menu.exec.
    action->trigger();
    return action;
}

QString ModalSeam::GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter)
{
    const OpenModal open;
    if (IModalAnswerer* answerer = Installed())
        return answerer->AnswerOpenFile({caption, folder, filter});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool ModalSeam::OperatorIsEditing()
{
    // A count above zero covers this seam's modals, answered ones included; Qt's active modal or
    // popup widget covers those opened elsewhere.
    if (g_openModals.load() > 0)
        return true;
    // Without widgets there is nothing else the operator could have open.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}
