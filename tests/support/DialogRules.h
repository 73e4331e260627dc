#pragma once

// Trying a dialog or panel as the operator does: typing a value key by key
// over what a field shows and leaving the field by moving on (or by Enter),
// and checking that what a dialog confirmed untouched left every file as it
// was.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QWidget>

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

}
