#pragma once

// An operator's hands on a dialog of a plug-in, beside the shared ones
// (typing over a field and leaving it, the files a dialog may write): fields
// of any kind typed over in a window made active first, and confirming a
// dialog by Enter in the field or by its button.

#include "DialogRules.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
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
    Type(typed, text);
    if (enter) {
        QTest::keyClick(typed, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter confirms";
        return;
    }
    button->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(typed->hasFocus()) << field;
    button->click();
}

} // namespace DialogRules
