#pragma once

// The operator's side of the machine dialogs, as every dialog that stores
// something is tried: fields typed into key by key and left for another
// widget, without Enter; and the files a dialog may write, kept to compare
// byte for byte after an untouched OK.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "DialogRules.h"

// Shows the dialog as the active window, so that focus moves between its
// fields as it does for an operator.
inline bool Activate(QWidget& dialog)
{
    DialogRules::Activate(dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

// Types text over what the field shows, key by key, then moves to another
// widget: the field is left by a change of focus, not by Enter.
inline void TypeInto(QWidget* field, const QString& text, QWidget* next)
{
    // A field on another tab is reached by picking its tab first.
    for (QWidget* page = field; page && page->parentWidget(); page = page->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())) {
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
        }
    }
    DialogRules::TypeAndLeave(field, text, next);
    EXPECT_FALSE(field->hasFocus()) << "the dialog is not active";
}

// The text a field shows: a number box's or a line's.
inline QString ShownText(QWidget* field)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        return box->text();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    ADD_FAILURE() << "no text field";
    return QString();
}

// The bytes of some files as they are now (a missing file as missing).
class FileBytes
{
public:
    explicit FileBytes(const QStringList& paths)
    {
        for (const QString& path : paths) {
            QFile file(path);
            m_bytes.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            m_present.insert(path, file.exists());
        }
    }
    // The files whose bytes (or presence) differ from then.
    QStringList Changed() const
    {
        QStringList changed;
        for (auto it = m_bytes.constBegin(); it != m_bytes.constEnd(); ++it) {
            QFile file(it.key());
            const bool present = file.exists();
            const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (present != m_present.value(it.key()) || now != it.value())
                changed << it.key();
        }
        return changed;
    }

private:
    QMap<QString, QByteArray> m_bytes;
    QMap<QString, bool> m_present;
};
