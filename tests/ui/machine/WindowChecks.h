#pragma once

// Checks a window against the team's window rules, shared by the machine and
// the laser windows' tests: which files it changed (their names rather than
// their bytes, so a failure reads as a list), and what Enter presses in each
// of its fields.

#include "DialogRules.h"
#include "ModalAnswers.h"
#include "SimCardControl.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <gtest/gtest.h>

// The files under folder whose bytes differ from before (a snapshot taken
// with DialogRules::Files), or that came or went since.
inline QStringList FilesChangedSince(const QString& folder, const QMap<QString, QByteArray>& before)
{
    const QMap<QString, QByteArray> now = DialogRules::Files(folder);
    QStringList changed;
    for (const QString& name : before.keys() + now.keys()) {
        if (before.value(name) != now.value(name) || before.contains(name) != now.contains(name))
            changed << name;
    }
    changed.removeDuplicates();
    return changed;
}

// What a window leaves alone where Enter presses no OK: the files of a
// folder, the simulated card's outputs, and no box or window asked.
class LeftAlone
{
public:
    LeftAlone(const QString& folder, SimCardControl& card)
        : m_folder(folder), m_files(DialogRules::Files(folder)), m_card(card), m_outputs(card.Outputs())
    {
    }
    void Expect(const ModalAnswers& answers) const
    {
        EXPECT_EQ(FilesChangedSince(m_folder, m_files), QStringList());
        EXPECT_EQ(m_card.Outputs(), m_outputs);
        EXPECT_TRUE(answers.AskedBoxes().isEmpty());
        EXPECT_EQ(answers.DialogsAsked(), 0);
    }

private:
    QString m_folder;
    QMap<QString, QByteArray> m_files;
    SimCardControl& m_card;
    uint32_t m_outputs;
};

// Enter in every field of every page of the shown window presses the button
// named ok and nothing else, or nothing at all when ok is null. A window its
// OK hid is shown again for the next field.
inline void ExpectEnterPressesOnly(QWidget& window, const char* ok)
{
    const QStringList expected = ok ? QStringList{QString::fromLatin1(ok)} : QStringList();
    auto* tabs = window.findChild<QTabWidget*>();
    for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
        if (tabs)
            tabs->setCurrentIndex(page);
        for (QWidget* field : DialogRules::EnterFields(window)) {
            SCOPED_TRACE(field->objectName().toStdString());
            if (!window.isVisible())
                DialogRules::Activate(window);
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(window, field), expected);
        }
    }
}
