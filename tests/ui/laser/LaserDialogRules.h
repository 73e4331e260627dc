#pragma once

// What an operator does to a dialog that stores settings, and what the
// dialog may have changed afterwards: the files it can write, byte for byte.

#include "DialogRules.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace LaserDialogRules {

// The bytes of some files under a folder; a missing file is told apart from
// an empty one.
class Files
{
public:
    Files(const QString& root, const QStringList& names)
    {
        for (const QString& name : names) {
            QFile file(QDir(root).filePath(name));
            m_files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            m_exists.insert(name, file.exists());
        }
    }

    // The files that differ from `before`: other bytes, created or removed.
    QStringList ChangedSince(const Files& before) const
    {
        QStringList changed;
        for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
            if (it.value() != before.m_files.value(it.key())
                || m_exists.value(it.key()) != before.m_exists.value(it.key()))
                changed << it.key();
        }
        return changed;
    }

private:
    QMap<QString, QByteArray> m_files;
    QMap<QString, bool> m_exists;
};

// A widget by its object name, or by "parent/name" where the name alone is
// not unique in the window.
template <class W>
W* Child(QWidget* window, const QString& path)
{
    QWidget* scope = window;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; scope && i + 1 < parts.size(); ++i)
        scope = scope->findChild<QWidget*>(parts[i]);
    W* widget = scope ? scope->findChild<W*>(parts.last()) : nullptr;
    EXPECT_NE(widget, nullptr) << path.toStdString();
    return widget;
}

template <class W>
W* Child(QWidget* window, const char* path)
{
    return Child<W>(window, QString::fromUtf8(path));
}

// An ini text with "key=value" in [group], in place of the key's line there
// or as the group's first line; the rest of the text stays as written.
inline QByteArray WithKey(const QByteArray& ini, const QByteArray& group, const QByteArray& key,
                          const QByteArray& value)
{
    QList<QByteArray> lines = ini.split('\n');
    const QByteArray header = '[' + group + ']';
    int at = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == header) {
            at = i;
            break;
        }
    }
    const QByteArray line = key + '=' + value;
    if (at < 0)
        return ini + (ini.endsWith('\n') || ini.isEmpty() ? "" : "\n") + header + '\n' + line + '\n';
    for (int i = at + 1; i < lines.size() && !lines[i].startsWith('['); ++i) {
        if (lines[i].startsWith(key + '=')) {
            lines[i] = line;
            return lines.join('\n');
        }
    }
    lines.insert(at + 1, line);
    return lines.join('\n');
}

// Shows the window and makes it the active one, so the focus moves between
// its fields as it does for an operator.
inline void Present(QWidget* window)
{
    DialogRules::Activate(*window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types into a field as an operator does, key by key over the text it shows,
// and leaves it for `next` without Enter.
inline void TypeInto(QWidget* field, const QString& text, QWidget* next)
{
    DialogRules::TypeAndLeave(field, text, next);
    ASSERT_TRUE(next->hasFocus()) << next->objectName().toStdString();
}

// Picks an entry of a combo box with the keyboard.
inline void Choose(QComboBox* combo, int index)
{
    combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString();
}

// Clicks a button. A check or radio button is pressed with the space key:
// a mouse click in the middle of a wide one may miss its box and text.
inline void Click(QAbstractButton* button)
{
    if (qobject_cast<QPushButton*>(button)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
}

} // namespace LaserDialogRules
