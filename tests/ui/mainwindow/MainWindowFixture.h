#pragma once

// The main window built as the program builds it: the settings steps of the
// program's start-up, then MainWindow::InitMainWnd(), on the card library and
// the simulated card of the shared card environment, whose folder is both the
// working directory and the program directory. System readings and machine
// actions come from the recorder; message boxes and dialogs from the answerer.

#include "../../cardlib/CardTestSupport.h"

#include "AuthorityManager.h"
#include "Class_CardPara.h"
#include "HSXCmd.h"
#include "HostLinks.h"
#include "IMarkCardBase.h"
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "ModalAnswers.h"
#include "ProgramDir.h"
#include "StartMainWindow.h"
#include "SystemParam.h"
#include "TestSystemActions.h"
#include "UIConfig.h"
#include "WorkerThreads.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The names of this process's threads, as the system lists them.
inline QStringList ThreadNames()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// MainWindow::RequestEnd quits the event loop, as the program's end needs. A
// test takes that quit with a loop of its own, so the later local event loops
// of the test process run.
inline void TakeTheQuit()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The parameters of the HSX status reply to one question on the UDP port;
// empty when none came within waitMs.
inline QStringList HostStatusReply(int waitMs)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return {};
    socket.writeDatagram("TQU5000;1;InquireStatus;5;1;x,y;\n", QHostAddress::LocalHost, 10462);
    if (!QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, waitMs))
        return {};
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size());
    HSXCmd reply;
    if (!HSXCmd::FromString(QString::fromUtf8(datagram), reply))
        return {QStringLiteral("<unparsable>")};
    return reply.params;
}

// Canned readings: 45.50 °C, 512 of 1987 MB used.
const QByteArray kProcStat = "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\n";
const QByteArray kFreeM =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            1987         512         900          10         575        1400\n"
    "Swap:              0           0           0\n";

class MainWindowFixture : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ProgramDir::setPath(Env().Dir().path());
        // The program directory serves every test of the program: each starts
        // with no documents (nor a recent list that reopens them) and no logs.
        for (const char* folder : {"日志文件", "Language", "Res", "MarkFile"}) {
            QDir(Env().Path(QString::fromUtf8(folder))).removeRecursively();
            QDir().mkpath(Env().Path(QString::fromUtf8(folder)));
        }
        QDir().mkpath(Env().Path("MarkFile/MultiDocMarkFile"));
        QFile::remove(Env().Path("version.ini"));
        ASSERT_TRUE(Env().Dir().writeFile("thermal_zone0_temp", "45500\n"));
        recorder.thermalFile = Env().Path("thermal_zone0_temp");
        recorder.commandOutputs = {{"cat /proc/stat", kProcStat}, {"free -m", kFreeM}};
    }

    void TearDown() override
    {
        MainWindow::ClearMainWnd();
        HostLinks::Shutdown();
        ProgramDir::setPath(QString());
        CardFixture::TearDown();
    }

    MainWindow* StartWindow() { return StartMainWindow(); }

    void WriteUiSettings(const QByteArray& text)
    {
        ASSERT_TRUE(Env().Dir().writeFile("ini/uisetting.ini", text));
    }

    static QAction* Action(const char* name)
    {
        QAction* action = MainWindow::Instance()->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // The fields on the status bar, left to right (the window is shown first).
    template <class Field = QLabel>
    static QList<Field*> StatusFields()
    {
        QList<Field*> fields =
            MainWindow::Instance()->statusBar()->findChildren<Field*>(QString(), Qt::FindDirectChildrenOnly);
        std::sort(fields.begin(), fields.end(),
                  [](Field* a, Field* b) { return a->geometry().x() < b->geometry().x(); });
        return fields;
    }

    // A label that is a direct child of the window whose text ends with `tail`.
    static QLabel* WindowLabelEndingWith(const QString& tail)
    {
        for (QLabel* label : MainWindow::Instance()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->text().endsWith(tail))
                return label;
        return nullptr;
    }

    // A 10 mm square marked on the card from a worker thread, as a run's
    // marking thread does it, which then asks the window for the buffer time.
    static void MarkASquare()
    {
        RunInWorker([] {
            IMarkCardBase* card = MarkCardInstance::Instance();
            LayerParamEx layers;
            card->SetMarkStaus(MarkStatus_Marking);
            card->DownLayerPara(&layers, LayerParamEx::LayerCount);
            card->InitList(0);
            DOT3 square[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
            card->AddList(square, 5, 1);
            card->StartMark();
            card->SetMarkStaus(MarkStatus_Stop);
            MainWindow::Instance()->UpdateMarkBTTime();
        });
    }

    QString ErrorLog() { return QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/SoftError.log"))); }

    QString DailyLog()
    {
        const QString name = QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        return QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/") + name));
    }

    TestSystemActions recorder;
    ModalAnswers answers;
};
