#pragma once

// The operator's side of the calibration dialogs: a dialog shown as the
// active window, a field typed into key by key and left as an operator
// leaves it, and the files a dialog may write, byte for byte.

#include "DialogRules.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTest>

namespace CalibrationDialogRules {

// Every file under a folder, by its path relative to the folder.
using DialogRules::Files;

// The names of the files that differ between two snapshots.
inline QStringList Changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList changed;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (before.value(it.key(), QByteArray("<missing>")) != it.value())
            changed << it.key();
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key() + QStringLiteral(" (removed)");
    }
    return changed;
}

// Shows the dialog as the active window, so the focus moves as it does for
// an operator and Enter reaches the dialog's default button.
inline bool ShowActive(QDialog& dialog)
{
    DialogRules::Activate(dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

// Tabs into the field (which selects its text), types key by key and leaves
// the field for `next`; without `next` the typing ends with Enter alone.
inline void Type(QWidget* field, const QString& text, QWidget* next = nullptr)
{
    if (next)
        DialogRules::TypeAndLeave(field, text, next);
    else
        DialogRules::TypeAndEnter(field, text);
}

// Clicks a check box or radio button on its indicator, as a stretched
// box's middle may lie beyond the part that takes clicks.
inline void ClickBox(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Leaves the dialog without confirming: Esc, or the window's close.
inline void CloseWithout(QDialog& dialog, bool escape)
{
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
}

// While it lives, a file cannot be replaced: a folder of the same name
// takes its place. Its bytes come back after.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString& path) : m_path(path)
    {
        QFile file(path);
        m_existed = file.open(QIODevice::ReadOnly);
        if (m_existed)
            m_bytes = file.readAll();
        file.close();
        QFile::remove(path);
        QDir().mkpath(path);
    }
    ~UnwritableFile()
    {
        QDir(m_path).removeRecursively();
        QFile file(m_path);
        if (m_existed && file.open(QIODevice::WriteOnly))
            file.write(m_bytes);
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

private:
    QString m_path;
    bool m_existed = false;
    QByteArray m_bytes;
};

}
