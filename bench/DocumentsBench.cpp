// The main window's documents on the simulated card, as the program builds
// the window.
// - Select all in a document of 10,000 objects opened through OpenFile: the
//   canvas's selection report until the window's handlers have returned
//   (target under 50 ms). The report reaches the property panel and, through
//   the window, the layer panel: their refresh lies inside this figure (its
//   own target is 20 ms). "SelectAllCommand" is the whole select-all key,
//   with its undo copy, for comparison.
// - Back up and restore 2,000 documents (about 50 MB) through the file
//   manager's buttons on a fake drive: wall time of each (target under 10 s).
//   The restore goes into an emptied document folder, so no document asks
//   about a conflict, and reloads the window's list as the operator sees it.

#include "BenchMain.h"
#include "BenchSupport.h"
#include "FileManager.h"
#include "HostLinks.h"
#include "IModalAnswerer.h"
#include "LargeDocument.h"
#include "MainWindow.h"
#include "MarkShapeContainer.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "StartMainWindow.h"
#include "SystemParam.h"
#include "TestSystemActions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

const int kObjects = LargeDocument::kTilesPerSide * LargeDocument::kTilesPerSide;
const int kBackupDocuments = 2000;
const QString kBig = QStringLiteral("big");

// Stands in for the operator: names the backup in the name dialog, answers
// Yes to every question, and remembers whether a box reported a failure.
class BenchAnswers : public IModalAnswerer
{
public:
    QString backupName;
    QStringList failures;

    int AnswerMessageBox(const MessageBoxRequest& request) override
    {
        if (request.icon != QMessageBox::Question)
            failures << request.text;
        return QMessageBox::Yes;
    }
    int AnswerDialog(QDialog& dialog) override
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("lineEditName"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOK"));
        if (!name || !ok)
            return QDialog::Rejected;
        name->setText(backupName);
        ok->click();
        return dialog.result();
    }
};

qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

struct Bench : SimCardProgramDir {
    TestSystemActions system;
    BenchAnswers answers;
    QString error;
    double openMs = 0;

    Bench()
    {
        if (!Make()) {
            error = QStringLiteral("no simulated card");
            return;
        }
        ProgramDir::setPath(dir->path());
        ModalSeam::Install(&answers);
        system.mediaRoot = dir->filePath(QStringLiteral("media"));
        system.loginName = QStringLiteral("root");
        system.effectiveUserName = QStringLiteral("root");
        QDir().mkpath(Drive());
        dir->writeFile(QStringLiteral("ini/uisetting.ini"), "[Authority]\nEnable=0\n");
        QDir().mkpath(dir->filePath(QStringLiteral("MarkFile")));

        if (!StartMainWindow()) {
            error = QStringLiteral("no main window");
            return;
        }
        {
            QRulerView writer;
            writer.SetFileName(kBig);
            LargeDocument::Fill(*writer.GetMarkTools());
            if (!writer.SaveDoc()) {
                error = QStringLiteral("the large document was not written");
                return;
            }
        }
        QElapsedTimer opening;
        opening.start();
        MainWindow::Instance()->OpenFile(kBig);
        openMs = opening.nsecsElapsed() / 1e6;
        QRulerView* view = View();
        if (!view || view->GetMarkTools()->Size() != kObjects)
            error = QStringLiteral("the large document did not open");
    }

    ~Bench()
    {
        MainWindow::ClearMainWnd();
        HostLinks::Shutdown();
        ModalSeam::Install(nullptr);
        ProgramDir::setPath(QString());
    }

    static QRulerView* View() { return MainWindow::Instance() ? MainWindow::Instance()->GetActiveView() : nullptr; }
    QString Drive() const { return dir->filePath(QStringLiteral("media/root/usb")); }
    QString Documents() const { return dir->filePath(QStringLiteral("MarkFile")); }
    QString Archive() const { return Drive() + QStringLiteral("/TQBackup/bench.BakMarkFile"); }

    // The large document closed and removed; the folder holds 2,000 documents
    // of about 25 KB each (16 filled and open polylines of 67 points).
    bool PrepareBackupFolder()
    {
        if (QFile::exists(Documents() + "/" + kBig + ".mkf")) {
            MainWindow::Instance()->CloseAllFile();
            QFile::remove(Documents() + "/" + kBig + ".mkf");
        }
        if (QFile::exists(Documents() + QStringLiteral("/d1999.mkf")))
            return true;
        QByteArray bytes;
        {
            QRulerView writer;
            writer.SetFileName(QStringLiteral("d0000"));
            LargeDocument::FillTiles(*writer.GetMarkTools(), 16, 67);
            if (!writer.SaveDoc())
                return false;
            bytes = dir->readFile(QStringLiteral("MarkFile/d0000.mkf"));
        }
        for (int i = 1; i < kBackupDocuments; ++i) {
            const QString name = QStringLiteral("MarkFile/d%1.mkf").arg(i, 4, 10, QLatin1Char('0'));
            if (!dir->writeFile(name, bytes))
                return false;
        }
        return true;
    }

    void Press(const char* button)
    {
        FileManager dialog(MainWindow::Instance(), FileManagerManage, MarkFileDocument);
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
};

std::unique_ptr<Bench> g_bench;

Bench* Setup(benchmark::State& state)
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    if (!g_bench->error.isEmpty()) {
        state.SkipWithError(g_bench->error.toUtf8().constData());
        return nullptr;
    }
    return g_bench.get();
}

// The window's view of the large document, or null with the case skipped.
QRulerView* LargeView(benchmark::State& state)
{
    if (!Setup(state))
        return nullptr;
    QRulerView* view = Bench::View();
    if (!view)
        state.SkipWithError("the large document is closed");
    return view;
}

void BM_SelectionReport(benchmark::State& state)
{
    QRulerView* view = LargeView(state);
    if (!view)
        return;
    MarkShapeContainer* doc = view->GetMarkTools();
    for (auto _ : state) {
        state.PauseTiming();
        doc->UnselectAll();
        doc->SelectAll();
        state.ResumeTiming();
        view->EmitSelectChanged();
    }
    state.counters["objects"] = doc->GetSelectedToolCnt();
    state.counters["open_ms"] = g_bench->openMs;
}
BENCHMARK(BM_SelectionReport)->Unit(benchmark::kMillisecond);

void BM_SelectAllCommand(benchmark::State& state)
{
    QRulerView* view = LargeView(state);
    if (!view)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        view->GetMarkTools()->UnselectAll();
        state.ResumeTiming();
        view->SelectAllObj();
    }
}
BENCHMARK(BM_SelectAllCommand)->Unit(benchmark::kMillisecond);

void BM_Backup2000Documents(benchmark::State& state)
{
    Bench* bench = Setup(state);
    if (!bench)
        return;
    if (!bench->PrepareBackupFolder()) {
        state.SkipWithError("the documents were not written");
        return;
    }
    bench->answers.backupName = QStringLiteral("bench");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(bench->Archive());
        state.ResumeTiming();
        bench->Press("pushButtonBackUpSelectFile");
    }
    if (!bench->answers.failures.isEmpty() || !QFile::exists(bench->Archive()))
        state.SkipWithError("the backup failed");
    state.counters["documents_mb"] = FolderBytes(bench->Documents()) / 1e6;
    state.counters["archive_mb"] = QFileInfo(bench->Archive()).size() / 1e6;
}
BENCHMARK(BM_Backup2000Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Restore2000Documents(benchmark::State& state)
{
    Bench* bench = Setup(state);
    if (!bench)
        return;
    bench->answers.backupName = QStringLiteral("bench");
    if (!QFile::exists(bench->Archive())) {
        if (!bench->PrepareBackupFolder()) {
            state.SkipWithError("the documents were not written");
            return;
        }
        bench->Press("pushButtonBackUpSelectFile");
    }
    for (auto _ : state) {
        state.PauseTiming();
        QDir(bench->Documents()).removeRecursively();
        QDir().mkpath(bench->Documents());
        state.ResumeTiming();
        bench->Press("pushButtonImportFile");
    }
    const int restored = QDir(bench->Documents()).entryList({QStringLiteral("*.mkf")}, QDir::Files).size();
    if (!bench->answers.failures.isEmpty() || restored != kBackupDocuments)
        state.SkipWithError("the restore failed");
    state.counters["documents"] = restored;
}
BENCHMARK(BM_Restore2000Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv, [] {
        g_bench.reset();
    });
}
