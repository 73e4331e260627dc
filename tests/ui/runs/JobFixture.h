#pragma once

// The job window on the main window and the simulated card: documents of one
// point saved in an empty document folder and opened, entries added to the
// job, input words set on the card and handed to the window, and the
// window's trigger lines read back from the day's log.

#include "RunsFixture.h"

#include "../mainwindow/DocumentsFixture.h"

#include "MultiDocJob.h"
#include "MultiDocMark.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRegularExpression>

// Bits 22 to 25 carry the fibre laser's state; 2 is "no alarm".
const uint32_t kJobLaserQuiet = 2u << 22;

class JobFixture : public RunsFixture
{
protected:
    void SetUp() override
    {
        RunsFixture::SetUp();
        Sim().SetInputs(kJobLaserQuiet);
        // No input functions: the pattern bits are the job's alone.
        QFile::remove(Env().Path("ini/IOUsed.ini"));
    }

    // The window (not shown, so supervision hands the job nothing) with
    // trigger lines in the log.
    MultiDocMark* StartJob()
    {
        StartWindow();
        SystemParam::Instance()->SetSaveTriger(true);
        SystemParam::Instance()->InitSaveLogBit();
        MultiDocMark* job = MultiDocMark::Instance();
        EXPECT_NE(job, nullptr);
        return job;
    }

    static void AddEntry(MultiDocMark* job, const QString& file, quint32 level, quint32 mask)
    {
        TrigerDoc entry;
        entry.file = file;
        entry.level = level;
        entry.mask = mask;
        job->AddDoc(entry);
    }

    // The pattern bits on the card, with the laser quiet, as the card reports them.
    void SetPattern(uint32_t pattern)
    {
        const uint32_t word = kJobLaserQuiet | pattern;
        Sim().SetInputs(word);
        ASSERT_TRUE(WaitFor([&] { return Card()->GetInput() == word; }));
    }
    // The pattern as a polled input word reaching the window.
    void Feed(MultiDocMark* job, uint32_t pattern)
    {
        SetPattern(pattern);
        job->InputChange(kJobLaserQuiet | pattern);
    }

    // The entry indexes of the trigger lines logged since `from` (a log size).
    QVector<int> FiredSince(int from)
    {
        QVector<int> fired;
        static const QRegularExpression line(QStringLiteral("MultDocMark Triger File: (\\d+),"));
        auto it = line.globalMatch(DailyLog().mid(from));
        while (it.hasNext())
            fired << it.next().captured(1).toInt();
        return fired;
    }

    template <class W>
    static W* JobChild(const char* name)
    {
        W* widget = MultiDocMark::Instance()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static bool WaitJobStatus(MultiMarkStatus status)
    {
        return WaitFor([status] { return MultiDocMark::Instance()->GetMarkStatus() == status; });
    }
    static bool WaitCurrent(const QString& name)
    {
        return WaitFor([name] { return MultiDocMark::Instance()->Thread().CurrentName() == name; });
    }
    static bool WaitJobEnded()
    {
        return WaitFor([] { return !MultiDocMark::Instance()->IsRunning(); });
    }

    QByteArray JobBytes(const QString& name)
    {
        return Env().Dir().readFile("MarkFile/MultiDocMarkFile/" + name + ".mdf");
    }
    QByteArray RecentBytes() { return Env().Dir().readFile("MarkFile/MultiDocMarkFile/recent"); }
    void WriteJob(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/" + name + ".mdf", bytes));
    }

    QStringList Boxes()
    {
        QStringList boxes;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.title + "/" + box.request.text;
        return boxes;
    }
};
