#include "SoftwareUpdate.h"

#include "BoardType.h"
#include "DriveSearch.h"
#include "MachineBox.h"
#include "MarkLog.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "UpdateSignature.h"
#include "WorkerWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
const int kMiB = 1024 * 1024;

// unzip's "finished with warnings" still unpacked every file.
bool Unpacked(int code)
{
    return code == 0 || code == 1;
}

bool Rename(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    MarkLog::Instance()->ShowNote_Error(QStringLiteral("Update: cannot move %1 to %2: %3")
                                            .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

// Moves the unpacked files into the install folder as one step: a file the
// package replaces is first moved aside into a folder of the update's own
// (beside the install folder, so every move is a rename), and any failure
// puts back every file moved so far and removes the folders made, so a
// failed update leaves the old program whole. What the package does not
// carry stays where it is. A package file where the install holds a folder,
// or a package folder where it holds a file, cannot be placed: the folder
// may hold what the operator keeps there.
class PackageMove
{
public:
    explicit PackageMove(const QString& aside) : m_aside(aside) {}

    bool Run(const QString& staging, const QString& target)
    {
        if (QDir().mkpath(m_aside) && Into(staging, target))
            return true;
        Undo();
        return false;
    }

private:
    bool Into(const QString& staging, const QString& target)
    {
        if (!MakeFolder(target))
            return false;
        const QFileInfoList entries = QDir(staging).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString destination = target + QLatin1Char('/') + entry.fileName();
            const bool placed = entry.isDir() && !entry.isSymLink()
                                    ? Into(entry.absoluteFilePath(), destination)
                                    : PlaceFile(entry.absoluteFilePath(), destination);
            if (!placed)
                return false;
        }
        return true;
    }

    bool MakeFolder(const QString& folder)
    {
        const QFileInfo info(folder);
        if (info.isDir())
            return true;
        if (info.exists() || info.isSymLink()) {
            MarkLog::Instance()->ShowNote_Error(QStringLiteral("Update: %1 is no folder").arg(folder));
            return false;
        }
        if (!QDir().mkdir(folder))
            return false;
        m_madeFolders << folder;
        return true;
    }

    bool PlaceFile(const QString& file, const QString& destination)
    {
        const QFileInfo old(destination);
        if (old.isDir() && !old.isSymLink()) {
            MarkLog::Instance()->ShowNote_Error(QStringLiteral("Update: %1 is a folder").arg(destination));
            return false;
        }
        if (old.exists() || old.isSymLink()) {
            const QString aside = m_aside + QLatin1Char('/') + QString::number(m_moves.size());
            if (!Rename(destination, aside))
                return false;
            m_moves.append({destination, aside});
        }
        if (!Rename(file, destination))
            return false;
        m_moves.append({file, destination});
        return true;
    }

    void Undo()
    {
        for (int n = m_moves.size() - 1; n >= 0; --n)
            Rename(m_moves[n].to, m_moves[n].from);
        for (int n = m_madeFolders.size() - 1; n >= 0; --n)
            QDir().rmdir(m_madeFolders[n]);
        m_moves.clear();
        m_madeFolders.clear();
    }

    struct Move {
        QString from;
        QString to;
    };
    const QString m_aside;
    QVector<Move> m_moves;
    QStringList m_madeFolders;
};
}

const SoftwareUpdate::Limits SoftwareUpdate::kLimits{
    {4096, 10000, 0},
    {qint64(512) * kMiB, 10000, 0},
    {UpdateSignature::kMaxSignatureBytes, 10000, 0},
    {qint64(512) * kMiB, 30 * 60 * 1000, 30000},
    10 * 60 * 1000,
};

bool SearchFiles(const QString& folder, const QString& name, QString& found)
{
    bool hit = false;
    DriveSearch::VisitFiles(folder, [&](const QFileInfo& file) {
        if (file.fileName() != name)
            return true;
        found = file.absoluteFilePath();
        hit = true;
        return false;
    });
    return hit;
}

bool SoftwareUpdate::CompareVersion(const QString& own, const QString& server)
{
    const QStringList mine = own.split(QLatin1Char('.'));
    const QStringList theirs = server.split(QLatin1Char('.'));
    if (mine.isEmpty() || mine.size() != theirs.size())
        return false;
    for (int n = 0; n < mine.size(); ++n) {
        // toInt() gives 0 for a part that is no number.
        const int a = mine[n].toInt();
        const int b = theirs[n].toInt();
        if (a != b)
            return a < b;
    }
    return false;
}

QString SoftwareUpdate::PackageName()
{
    switch (GetCMType()) {
    case 0:
        return QStringLiteral("update.rivo.zip");
    case 1:
        return QStringLiteral("update.zip");
    default:
        return QString();
    }
}

QString SoftwareUpdate::ServerFolder()
{
    switch (GetCMType()) {
    case 0:
        return QString::fromUtf8("/resource/软件下载/嵌入式资料/TQU5000系列/update/");
    case 1:
        return QString::fromUtf8("/resource/嵌入式资料/update/");
    default:
        return QString();
    }
}

QString SoftwareUpdate::TemporaryPackage()
{
    return QDir::tempPath() + QStringLiteral("/update.zip");
}

QString SoftwareUpdate::VersionLine(const QByteArray& body)
{
    const int end = body.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? body : body.left(end));
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

SoftwareUpdate::InstallResult SoftwareUpdate::Install(const QString& package, const QByteArray& signature,
                                                      int unpackMs)
{
    const QString install = SystemActions::Instance().InstallFolder();
    if (install.isEmpty())
        return UnpackFailed;
    // Beside the install folder, on the same file system, so the files move
    // by rename; removed with everything left in it.
    QDir().mkpath(QFileInfo(install).absolutePath());
    QTemporaryDir work(install + QStringLiteral(".update-XXXXXX"));
    // What is checked is what is unpacked: a private copy, which neither a
    // drive nor anyone writing the temporary folder can change in between.
    const QString copy = work.filePath(QStringLiteral("package.zip"));
    if (!work.isValid() || !QFile::copy(package, copy))
        return UnpackFailed;
    if (!UpdateSignature::VerifyFile(copy, signature))
        return BadSignature;
    const QString staging = work.filePath(QStringLiteral("files"));
    if (!QDir().mkpath(staging))
        return UnpackFailed;
    const int code = SystemActions::Instance().RunProgram(
        QStringLiteral("unzip"), {QStringLiteral("-o"), copy, QStringLiteral("-d"), staging}, unpackMs, nullptr);
    if (!Unpacked(code)) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Update: unzip of %1 ended with %2").arg(package).arg(code));
        return UnpackFailed;
    }
    if (!PackageMove(work.filePath(QStringLiteral("replaced"))).Run(staging, install))
        return UnpackFailed;
    SystemActions::Instance().Sync();
    return Installed;
}

SoftwareUpdate::SoftwareUpdate(QWidget* parent, QNetworkAccessManager* manager, const Limits& limits)
    : m_pParent(parent), m_pManager(manager), m_limits(limits)
{
}

bool SoftwareUpdate::Run(QString& ownVersion)
{
    const QString name = PackageName();
    QString package;
    if (!name.isEmpty() && SearchFiles(SystemActions::Instance().MediaRoot(), name, package))
        return InstallShown(package, UpdateSignature::ReadSignatureFile(package)) && AskRestart();
    return FromServer(ownVersion) && AskRestart();
}

bool SoftwareUpdate::FromServer(QString& ownVersion)
{
    const QString base = SystemParam::Instance()->GetUpdateServer();
    const QString folder = ServerFolder();
    QByteArray body;
    // Without a server or a board that has updates, no request is made.
    const bool asked = !base.trimmed().isEmpty() && !folder.isEmpty();
    const BoundedDownload::Result result =
        asked ? BoundedDownload::Get(BoundedDownload::FileUrl(base, folder, QStringLiteral("SoftVer.txt")),
                                     m_limits.version, body, m_pManager)
              : BoundedDownload::NoAddress;
    const QString version = VersionLine(body);
    if (result != BoundedDownload::Ok || version.isEmpty() || !CompareVersion(ownVersion, version)) {
        Fail("更新软件失败,未查找到更新包");
        return false;
    }
    if (!MachineBox::AskYesNo("是否更新", "服务器上有软件更新包,是否从服务器更新", m_pParent))
        return false;
    QByteArray signature;
    if (!Download(BoundedDownload::FileUrl(base, folder, PackageName()), signature))
        return false;
    if (!InstallShown(TemporaryPackage(), signature))
        return false;
    ownVersion = version;
    return true;
}

bool SoftwareUpdate::Download(const QUrl& package, QByteArray& signature)
{
    const QString path = TemporaryPackage();
    QFile::remove(path);
    QFile file(path);
    bool fetched = file.open(QIODevice::ReadWrite | QIODevice::Truncate)
                   && BoundedDownload::Head(package, m_limits.head, m_pManager) == BoundedDownload::Ok
                   && BoundedDownload::GetToFile(package, m_limits.package, file, m_pManager) == BoundedDownload::Ok;
    fetched = file.flush() && fetched;
    file.close();
    if (!fetched) {
        QFile::remove(path);
        Fail("请检查网络连接");
        return false;
    }
    // A missing signature is no signature: the check refuses the package.
    QUrl signatureUrl = package;
    signatureUrl.setPath(package.path(QUrl::FullyDecoded) + QStringLiteral(".sig"), QUrl::DecodedMode);
    BoundedDownload::Get(signatureUrl, m_limits.signature, signature, m_pManager);
    return true;
}

bool SoftwareUpdate::InstallShown(const QString& package, const QByteArray& signature)
{
    InstallResult result = UnpackFailed;
    const int unpackMs = m_limits.unpackMs;
    WorkerWait::Run([&] { result = Install(package, signature, unpackMs); });
    switch (result) {
    case Installed:
        return true;
    case BadSignature:
        // A downloaded package that fails is not kept for a later attempt.
        if (package == TemporaryPackage())
            QFile::remove(package);
        Fail("更新包签名无效");
        return false;
    case UnpackFailed:
        Fail("解压更新包失败");
        return false;
    }
    return false;
}

bool SoftwareUpdate::AskRestart()
{
    return MachineBox::AskYesNo("更新成功", "是否重启设备", m_pParent);
}

void SoftwareUpdate::Fail(const char* text)
{
    MachineBox::Show(QMessageBox::Information, "更新失败", text, m_pParent);
}
