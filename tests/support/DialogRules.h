#pragma once

// Trying a dialog or panel as the operator does: typing a value key by key
// over what a field shows and leaving the field by moving on (or by Enter),
// and checking that what a dialog confirmed untouched left every file as it
// was.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

namespace DialogRules {

// Shows the window and makes it the active one, so focus moves between its
// fields and a field that loses it is left as the operator leaves it.
inline void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// Types the text key by key over the whole text the field shows.
inline void TypeOver(QWidget* field, const QString& text)
{
    field->setFocus(Qt::TabFocusReason);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    QTest::keyClicks(field, text);
}

// Types the text and leaves the field for another one, without Enter.
inline void TypeAndLeave(QWidget* field, const QString& text, QWidget* next)
{
    TypeOver(field, text);
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// Types the text and presses Enter in the field.
inline void TypeAndEnter(QWidget* field, const QString& text)
{
    TypeOver(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
}

// The bytes of every file under the folder, by path relative to it.
inline QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(root.relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

// Every way an operator or the program ends a window. A dialog's Esc and
// reject() hide it without a close event, so clean-up that lives only in
// closeEvent is skipped by them; tests end a window each way and compare.
enum class WindowEnd { Close, Escape, Reject, Hide };

inline const char* EndName(WindowEnd way)
{
    switch (way) {
    case WindowEnd::Close: return "close";
    case WindowEnd::Escape: return "Esc";
    case WindowEnd::Reject: return "reject";
    case WindowEnd::Hide: return "hide";
    }
    return "?";
}

inline const std::vector<WindowEnd>& EveryWindowEnd()
{
    static const std::vector<WindowEnd> ways{WindowEnd::Close, WindowEnd::Escape, WindowEnd::Reject, WindowEnd::Hide};
    return ways;
}

// Esc goes to the widget with focus, as a key press does, so a field that
// takes Esc itself keeps it. Reject on a window that is no dialog is a hide.
inline void End(QWidget& window, WindowEnd way)
{
    switch (way) {
    case WindowEnd::Close:
        window.close();
        break;
    case WindowEnd::Escape: {
        QWidget* focus = window.focusWidget();
        QTest::keyClick(focus && window.isAncestorOf(focus) ? focus : &window, Qt::Key_Escape);
        break;
    }
    case WindowEnd::Reject:
        if (auto* dialog = qobject_cast<QDialog*>(&window))
            dialog->reject();
        else
            window.hide();
        break;
    case WindowEnd::Hide:
        window.hide();
        break;
    }
    QApplication::processEvents();
}

// The fields of a window Enter can be pressed in: line edits, spin boxes and
// list boxes that are shown and take input.
inline QList<QWidget*> EnterFields(QWidget& window)
{
    QList<QWidget*> fields;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child)
            || qobject_cast<QComboBox*>(child);
        // A spin box's or combo box's own line edit is the box's field.
        const bool inner = qobject_cast<QLineEdit*>(child)
            && (qobject_cast<QAbstractSpinBox*>(child->parentWidget()) || qobject_cast<QComboBox*>(child->parentWidget()));
        if (field && !inner && child->isVisibleTo(&window) && child->isEnabled() && child->focusPolicy() != Qt::NoFocus)
            fields.append(child);
    }
    return fields;
}

// The object names of the buttons Enter in the field pressed (clicked), in
// order. The window is left as Enter left it: a dialog Enter confirmed is
// hidden.
inline QStringList ButtonsEnterPresses(QWidget& window, QWidget* field)
{
    auto pressed = std::make_shared<QStringList>();
    std::vector<QMetaObject::Connection> watches;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
        watches.push_back(QObject::connect(button, &QAbstractButton::clicked, [pressed, name] { pressed->append(name); }));
    }
    QPointer<QWidget> target(field);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (target)
        QTest::keyClick(target, Qt::Key_Return);
    QApplication::processEvents();
    for (const auto& watch : watches)
        QObject::disconnect(watch);
    return *pressed;
}

}
