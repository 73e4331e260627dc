#pragma once

// An operator's hands on a dialog that edits stored settings or objects,
// for the tests of what such a dialog stores: typing key by key and leaving
// the field as a person does (by moving on to another field, or with Enter),
// and the files a dialog may write, kept to compare byte for byte.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace DialogRules {

// Shows the field's window and gives it the focus, so that leaving it later
// is a real change of focus (offscreen windows are activated by hand).
inline void Focus(QWidget* field)
{
    QWidget* window = field->window();
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(field->hasFocus()) << field->objectName().toStdString();
}

// Replaces the field's text by typing the text key by key.
inline void Type(QWidget* field, const QString& text)
{
    Focus(field);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* plain = qobject_cast<QTextEdit*>(field))
        plain->selectAll();
    QTest::keyClicks(field, text);
}

// Types, then moves on to the next field as the operator would with the
// mouse: the typed field loses the focus without Enter.
inline void TypeAndLeave(QWidget* field, const QString& text, QWidget* next)
{
    Type(field, text);
    next->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(field->hasFocus()) << field->objectName().toStdString();
}

// Types, then presses Enter in the field.
inline void TypeAndEnter(QWidget* field, const QString& text)
{
    Type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Types the text into the dialog's field and confirms the dialog as an
// operator does: Enter in the field, which must confirm it, or moving on to
// the confirming button and clicking it.
inline void TypeAndConfirm(QDialog& dialog, const char* field, const QString& text, bool enter,
                           const char* confirm = "pushButtonOK")
{
    QWidget* typed = dialog.findChild<QWidget*>(QString::fromLatin1(field));
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(confirm));
    ASSERT_NE(typed, nullptr) << field;
    ASSERT_NE(button, nullptr) << confirm;
    if (enter) {
        TypeAndEnter(typed, text);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter confirms";
        return;
    }
    TypeAndLeave(typed, text, button);
    button->click();
}

// Every file under the folder, by path relative to it.
inline QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path.mid(folder.size()), file.readAll());
    }
    return files;
}

} // namespace DialogRules
