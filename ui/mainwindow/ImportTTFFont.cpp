/*
 * Collects ".ttf" files below the media root, keeps one per lower-cased name, lets the operator
 * move them into a chosen list and copies those into the font folder. Found and chosen entries are
 * held as parallel name and path vectors matching the rows of their lists. Each install goes
 * through a temporary file that is renamed when complete, and fc-cache is run once after at least
 * one font is installed.
 */
#include "ImportTTFFont.h"
#include "ui_ImportTTFFont.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "SystemActions.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryFile>
#include <unistd.h>

namespace {
// Drives are searched this many folder levels below the media root.
const int kMaxSearchDepth = 8;
// fc-cache is given at most two minutes.
const int kFontCacheTimeoutMs = 120000;
// Fonts are copied 1 MiB at a time.
const qint64 kCopyChunk = 1 << 20;

bool IsTrueTypeFile(const QString& name)
{
    // The test ignores case, so "Arial.TTF" counts.
    return name.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive);
}

// Every ".ttf" file below the folder, names before their folders' contents,
// by name. Symbolic links are not followed, so a link cannot lead the search
// out of the drives or round in a circle.
void SearchTTFFiles(const QString& folder, QVector<QString>& paths, QVector<QString>& names, int depth)
{
    // Hidden entries are included; DirsLast lists a folder's own files before the search descends.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                                   QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && IsTrueTypeFile(entry.fileName())) {
            names << entry.fileName();
            paths << entry.filePath();
        } else if (entry.isDir() && depth < kMaxSearchDepth) {
            SearchTTFFiles(entry.filePath(), paths, names, depth + 1);
        }
    }
}
}

ImportTTFFont::ImportTTFFont(QWidget* parent) : QDialog(parent), ui(new Ui::ImportTTFFont)
{
    ui->setupUi(this);
    SetUIText();
    QVector<QString> paths;
    QVector<QString> names;
    SearchTTFFont(paths, names);
}

ImportTTFFont::~ImportTTFFont()
{
    delete ui;
}

void ImportTTFFont::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("ImportTTFFont"));
    ui->pushButtonSearch->setText(LanguageManager::GetLanText("Search"));
    ui->pushButtonImport->setText(LanguageManager::GetLanText("Import"));
}

void ImportTTFFont::SearchTTFFont(QVector<QString>& paths, QVector<QString>& names)
{
    const QString media = SystemActions::Instance().MediaRoot();
    // With no media root nothing is found, and both lists are emptied.
    if (!media.isEmpty())
        SearchTTFFiles(media, paths, names, 0);
    m_vecNames.clear();
    m_vecPaths.clear();
    for (int i = 0; i < names.size(); ++i) {
        // The first hit wins: "Arial.ttf" and "ARIAL.TTF" give one entry "arial.ttf" with the path
        // found first.
        const QString name = names[i].toLower();
        if (m_vecNames.contains(name))
            continue;
        m_vecNames << name;
        m_vecPaths << paths[i];
    }
    ui->listWidget->clear();
    for (const QString& name : qAsConst(m_vecNames))
        ui->listWidget->addItem(name);
}

void ImportTTFFont::on_pushButtonSearch_clicked()
{
    QVector<QString> paths;
    QVector<QString> names;
    SearchTTFFont(paths, names);
}

void ImportTTFFont::Choose(int found)
{
    // A current row of -1, a stale index or a name already chosen adds nothing.
    if (found < 0 || found >= m_vecNames.size() || m_vecChosenNames.contains(m_vecNames[found]))
        return;
    m_vecChosenNames << m_vecNames[found];
    m_vecChosenPaths << m_vecPaths[found];
    ui->listWidget_2->addItem(m_vecNames[found]);
}

void ImportTTFFont::on_listWidget_itemDoubleClicked(QListWidgetItem*)
{
    Choose(ui->listWidget->currentRow());
}

void ImportTTFFont::on_pushButton_clicked()
{
    // Chooses every found font; ones already chosen are skipped.
    for (int i = 0; i < m_vecNames.size(); ++i)
        Choose(i);
}

void ImportTTFFont::on_listWidget_2_itemDoubleClicked(QListWidgetItem*)
{
    const int row = ui->listWidget_2->currentRow();
    if (row < 0 || row >= m_vecChosenNames.size())
        return;
    // Rows of the chosen list match the two chosen vectors one to one, so one row index removes
    // all three.
    m_vecChosenNames.removeAt(row);
    m_vecChosenPaths.removeAt(row);
    delete ui->listWidget_2->takeItem(row);
}

void ImportTTFFont::on_pushButton_2_clicked()
{
    ui->listWidget_2->clear();
    m_vecChosenNames.clear();
    m_vecChosenPaths.clear();
}

bool ImportTTFFont::InstallFont(const QString& source, const QString& target)
{
    QFile in(source);
    // An existing target is left as it is and counts as not installed.
    if (QFileInfo::exists(target) || !in.open(QIODevice::ReadOnly))
        return false;
    // A partial copy never carries a font's name: fc-cache and the text
    // tool would take it for a broken font.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.fontimport-XXXXXX"));
    if (!out.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty read before the end, or a short write, gives up; the temporary file is removed
        // when out is destroyed.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    // The data is flushed and synced to disk before the font's name appears.
    if (in.error() != QFileDevice::NoError || !out.flush() || ::fsync(out.handle()) != 0)
        return false;
    // The installed file is readable by everyone and writable by its owner.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    // The rename does not replace: a font installed meanwhile stays.
    if (!out.rename(target))
        return false;
    // Without this, out's destructor would delete the font just installed.
    out.setAutoRemove(false);
    return true;
}

void ImportTTFFont::on_pushButtonImport_clicked()
{
    const QString folder = SystemActions::Instance().FontFolder();
    // Without a usable font folder the button does nothing and shows nothing.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    int installed = 0;
    for (int i = 0; i < m_vecChosenNames.size(); ++i) {
        // The source is checked again, because the drive may have been removed since the search.
        if (QFileInfo(m_vecChosenPaths[i]).isFile()
            && InstallFont(m_vecChosenPaths[i], folder + QLatin1Char('/') + m_vecChosenNames[i]))
            ++installed;
    }
    // With nothing installed, the cache is not rebuilt and no message is shown.
    if (installed == 0)
        return;
    RefreshFontCache();
    ModalSeam::Inform(LanguageManager::GetLanText("Import TTF"),
                      LanguageManager::GetLanText("Import OK:") + QString::number(installed) + QStringLiteral(" ,")
                          + LanguageManager::GetLanText("please restart"),
                      this);
}

void ImportTTFFont::RefreshFontCache()
{
    // The machine's supervision goes on while the cache is rebuilt.
    setEnabled(false);
    QEventLoop loop;
    // The callback quits the local loop whatever the exit code and output are.
    SystemActions::Instance().StartProgram(QStringLiteral("fc-cache"), {}, kFontCacheTimeoutMs, &loop,
                                           [&loop](int, const QByteArray&) { loop.quit(); });
    // setEnabled(false) together with excluded input keeps the operator from acting until the loop
    // is quit.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    setEnabled(true);
}
