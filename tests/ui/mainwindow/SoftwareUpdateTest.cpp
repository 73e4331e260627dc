// The program's update of itself: packages from a drive of the test's own or
// from a loopback server, signed with the test's own key, unpacked by the
// recorder's scripted "unzip" into the staging folder it is given, and the
// install folder a folder of the test.

#include "MainWindowFixture.h"

#include "LoopbackHttpServer.h"
#include "SoftwareUpdate.h"
#include "SundrelTesting.h"
#include "UpdateKeys.h"

#include <JlCompress.h>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMessageBox>

namespace {
using Reply = LoopbackHttpServer::Reply;
// Server folders for the package: kFolder1 serves board 1, the fixture's default, and kFolder0
// serves board 0.
const QString kFolder1 = QString::fromUtf8("/resource/嵌入式资料/update/");
const QString kFolder0 = QString::fromUtf8("/resource/软件下载/嵌入式资料/TQU5000系列/update/");
// Expected boxes, each written as "title / text", as Boxes() joins them.
const char* const kNotFound = "更新失败 / 更新软件失败,未查找到更新包";
const char* const kNetwork = "更新失败 / 请检查网络连接";
const char* const kUnsigned = "更新失败 / 更新包签名无效";
const char* const kUnpack = "更新失败 / 解压更新包失败";
const char* const kRestart = "更新成功 / 是否重启设备";
const char* const kOffer = "是否更新 / 服务器上有软件更新包,是否从服务器更新";

// Short enough waits for a test; the caps as the program has them but the package's.
const SoftwareUpdate::Limits kTestLimits{
    {4096, 5000, 0}, {64 * 1024, 5000, 0}, {4096, 5000, 0}, {64 * 1024, 5000, 300}, 600000};

// The table also shows that versions with a different number of parts never count as newer ("1.2"
// against "1.2.1", "0.9.9" against "1"). The "x" cases show a part that is no number losing to a
// numeric one on either side.
TEST(CompareVersionTest, TheFirstDifferingPartDecides)
{
    struct Case {
        const char* own;
        const char* server;
        bool newer;
    };
    const Case cases[] = {
        {"1.5.0", "1.4.9", false}, {"2.3.1", "2.3.2", true}, {"1.9", "1.10", true},  {"2.0", "1.9", false},
        {"1.2", "1.2.1", false},   {"2.3.1", "2.3.1", false}, {"1.x", "1.1", true},  {"1.1", "1.x", false},
        {"", "", false},           {"1.2.3", "", false},      {"0.9.9", "1", false}, {"3", "10", true},
    };
    // The pair is streamed into the failure message, so the failing case is named.
    for (const Case& c : cases)
        EXPECT_EQ(SoftwareUpdate::CompareVersion(c.own, c.server), c.newer) << c.own << " / " << c.server;
}

TEST(VersionLineTest, TheFirstLineUpToAZeroByte)
{
    EXPECT_EQ(SoftwareUpdate::VersionLine("2.3.2\nnotes\n"), "2.3.2");
    EXPECT_EQ(SoftwareUpdate::VersionLine("2.3.2\r\n"), "2.3.2");
    // The explicit length 8 keeps the zero byte inside the array ("2.4", zero, "\n", "9.9"), so
    // only "2.4" comes back.
    EXPECT_EQ(SoftwareUpdate::VersionLine(QByteArray("2.4\0\n9.9", 8)), "2.4");
    EXPECT_EQ(SoftwareUpdate::VersionLine(""), "");
}

// Sets up a drive root, an install folder root/TQ/Orbisk holding version 2.3.1, and TMPDIR
// redirected into the test area. It also installs the test's public key, overrides the board to 1
// and points the update server at the loopback server.
class SoftwareUpdateTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(area.isValid());
        // SoftwareUpdate checks signatures against this installed key, so packages signed with
        // `keys` pass.
        ASSERT_TRUE(keys.InstallPublicKey(Env().Dir().path()));
        SundrelTesting::SetCMTypeOverride(1);
        recorder.mediaRoot = area.filePath("media");
        recorder.installFolder = area.filePath("root/TQ/Orbisk");
        ASSERT_TRUE(QDir().mkpath(recorder.mediaRoot));
        ASSERT_TRUE(QDir().mkpath(area.filePath("tmp")));
        m_previousTemp = qgetenv("TMPDIR");
        // Downloads then land in area/tmp, where TempFiles() can check that nothing stays behind.
        qputenv("TMPDIR", area.filePath("tmp").toLocal8Bit());
        PutFile(recorder.installFolder + "/Orbisk", "program 2.3.1");
        PutFile(recorder.installFolder + "/version.ini", "2.3.1\n");
        // keep.ini is not in the package. Updated() still expects it, so an update must leave
        // files the package lacks untouched.
        PutFile(recorder.installFolder + "/ini/keep.ini", "operator's settings");
        // Unzip does what it would: the package's files into the folder after "-d".
        UnzipAnswers(0);
        package = Package({{"Orbisk", "program 2.3.2"}, {"version.ini", "2.3.2\n"}, {"lib/libNew.so", "new"}});
        // With no argument the address is the loopback server's base URL.
        UseServer();
    }

    void TearDown() override
    {
        qputenv("TMPDIR", m_previousTemp);
        SundrelTesting::ClearCMTypeOverride();
        MainWindowFixture::TearDown();
    }

    // A failed ASSERT here returns only from this helper, not from the calling test.
    static void PutFile(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A zip of the files, by relative path.
    QByteArray Package(const QMap<QString, QByteArray>& files)
    {
        QTemporaryDir source;
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            PutFile(source.filePath(file.key()), file.value());
        const QString zip = area.filePath("package.zip");
        // The zip is read back and deleted, so only its bytes remain and the test area holds no
        // extra file.
        EXPECT_TRUE(JlCompress::compressDir(zip, source.path(), true));
        QFile read(zip);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        const QByteArray bytes = read.readAll();
        read.remove();
        return bytes;
    }

    // Unzip ends with this code, after unpacking the package all the same.
    void UnzipAnswers(int code)
    {
        TestSystemActions::ProgramAnswer unzip;
        unzip.code = code;
        unzip.action = [](const QStringList& arguments) {
            // The recorded arguments exclude the program name: "-o", package, "-d", target. Index
            // 1 is therefore the package and index 3 the folder to unpack into.
            ASSERT_EQ(arguments.size(), 4);
            JlCompress::extractDir(arguments[1], arguments[3]);
        };
        // This replaces any earlier answer, so each call sets the exit code for the following
        // runs.
        recorder.programAnswers["unzip"] = unzip;
    }

    // Without a signature the bytes are signed with the test key. A given one, even a wrong one,
    // is written as the ".sig" file as it stands.
    void OnDrive(const QString& relative, const QByteArray& bytes, const QByteArray* signature = nullptr)
    {
        PutFile(recorder.mediaRoot + "/" + relative, bytes);
        PutFile(recorder.mediaRoot + "/" + relative + ".sig", signature ? *signature : keys.Sign(bytes));
    }

    // A null address selects the loopback server, while an empty but non-null one writes an empty
    // address (the "no server" case). SystemParam::Init() reloads the settings so the run sees it.
    void UseServer(const QString& address = QString())
    {
        WriteUiSettings(("[Update]\nServerAddress=" + (address.isNull() ? server.BaseUrl() : address) + "\n").toUtf8());
        SystemParam::Init();
    }
    void ServeVersion(const QByteArray& version, const QString& folder = kFolder1)
    {
        server.Serve(folder + "SoftVer.txt", version);
    }
    // A null signature serves one made with the test key. An empty one serves no ".sig", so
    // whatever that path served before stays. Any other is served as given.
    void ServePackage(const Reply& reply, const QByteArray* signature = nullptr, const QString& name = "update.zip")
    {
        server.Serve(kFolder1 + name, reply);
        if (!signature || !signature->isEmpty())
            server.Serve(kFolder1 + name + ".sig", signature ? *signature : keys.Sign(reply.body));
    }
    static Reply Body(const QByteArray& body)
    {
        Reply reply;
        reply.body = body;
        return reply;
    }

    // One update run with the boxes answered in order; true when a restart was asked for.
    bool RunUpdate(const QList<int>& boxAnswers = {})
    {
        for (int answer : boxAnswers)
            answers.AnswerNextBox(answer);
        SoftwareUpdate update(nullptr, nullptr, kTestLimits);
        return update.Run(ownVersion);
    }

    // The boxes asked since the last ForgetBoxes(), "title / text" each.
    QStringList Boxes() const
    {
        QStringList boxes;
        const QVector<ModalAnswers::AskedBox> asked = answers.AskedBoxes();
        // Starting at m_boxesSeen leaves out the boxes of earlier loop cases.
        for (int n = m_boxesSeen; n < asked.size(); ++n)
            boxes << asked[n].request.title + " / " + asked[n].request.text;
        return boxes;
    }
    void ForgetBoxes() { m_boxesSeen = answers.AskedBoxes().size(); }
    QList<QStringList> Unzips() const
    {
        // Only unzip calls count here, whatever other commands the recorder holds.
        QList<QStringList> unzips;
        for (const QStringList& command : recorder.CommandArguments())
            if (command.first() == "unzip")
                unzips << command;
        return unzips;
    }

    // Every file below the folder with its bytes.
    static QMap<QString, QByteArray> Tree(const QString& folder)
    {
        QMap<QString, QByteArray> tree;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            tree[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
        }
        return tree;
    }
    // Every entry below the folder: folders with a "/" at the end, files with their bytes.
    static QMap<QString, QByteArray> Listing(const QString& folder)
    {
        QMap<QString, QByteArray> listing;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(folder).relativeFilePath(path);
            if (it.fileInfo().isDir()) {
                // operator[] inserts an empty value, so a folder appears as "name/" with no bytes.
                listing[relative + "/"];
                continue;
            }
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            listing[relative] = file.readAll();
        }
        return listing;
    }
    // What lies beside the install folder: nothing but the install folder.
    QStringList BesideInstall() const
    {
        return QDir(area.filePath("root/TQ")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QStringList TempFiles() const
    {
        return QDir(area.filePath("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The package's three files plus the untouched keep.ini.
    QMap<QString, QByteArray> Updated() const
    {
        return {{"Orbisk", "program 2.3.2"},
                {"version.ini", "2.3.2\n"},
                {"lib/libNew.so", "new"},
                {"ini/keep.ini", "operator's settings"}};
    }

    QTemporaryDir area;
    UpdateKeys keys;
    LoopbackHttpServer server;
    QByteArray package;
    QString ownVersion = "2.3.1";
    QByteArray m_previousTemp;
    int m_boxesSeen = 0;
};

// The board type, the package name that board searches for, and the other board's name, which it
// must ignore.
struct BoardCase {
    int board;
    const char* package;
    const char* other;
};

class DriveUpdateTest : public SoftwareUpdateTest, public ::testing::WithParamInterface<BoardCase>
{
};

// The other board's package sits in the top folder, the right one in "a/" and a wrong one in "b/".
// Only the "a/" package is unpacked, so the board's own name decides, and the first match in
// listing order wins.
TEST_P(DriveUpdateTest, ASignedPackageInASubFolderIsInstalledAndTheServerNeverAsked)
{
    // This overrides the fixture's board 1 for the parameter's board.
    SundrelTesting::SetCMTypeOverride(GetParam().board);
    const QString name = GetParam().package;
    const QByteArray other = Package({{"Orbisk", "wrong package"}});
    // The board's package in a sub-folder; the other board's name in the top
    // folder; a second package later in listing order.
    OnDrive(QString("USB/") + GetParam().other, other);
    OnDrive("USB/a/" + name, package);
    OnDrive("USB/b/" + name, other);

    EXPECT_TRUE(RunUpdate({QMessageBox::Yes}));
    EXPECT_EQ(Boxes(), QStringList{kRestart});
    ASSERT_EQ(Unzips().size(), 1);
    const QStringList unzip = Unzips().first();
    // Five entries: "unzip", "-o", the package copy, "-d" and the target folder.
    ASSERT_EQ(unzip.size(), 5);
    EXPECT_EQ(unzip.mid(0, 2), (QStringList{"unzip", "-o"}));
    // A copy of the package is unpacked, both in a work folder beside the install folder.
    const QString work = QFileInfo(unzip[2]).absolutePath();
    // The work folder's parent is root/TQ, so work happens beside the install folder, not on the
    // drive.
    EXPECT_EQ(QFileInfo(work).absolutePath(), area.filePath("root/TQ"));
    EXPECT_EQ(unzip[3], "-d");
    EXPECT_EQ(QFileInfo(unzip[4]).absolutePath(), work);
    // 10 × 60 × 1000 = 600000 ms, the last value in kTestLimits.
    EXPECT_EQ(recorder.CommandTimeouts().last(), 10 * 60 * 1000);
    EXPECT_EQ(Tree(recorder.installFolder), Updated());
    EXPECT_EQ(BesideInstall(), QStringList{"Orbisk"});
    // A package found on the drive means the server is never asked.
    EXPECT_TRUE(server.Requests().isEmpty());
    // A drive update leaves ownVersion as it was.
    EXPECT_EQ(ownVersion, "2.3.1");
}

INSTANTIATE_TEST_SUITE_P(Boards, DriveUpdateTest,
                         ::testing::Values(BoardCase{1, "update.zip", "update.rivo.zip"},
                                           BoardCase{0, "update.rivo.zip", "update.zip"}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                             // The cases are named "Board1" and "Board0".
                             return "Board" + std::to_string(info.param.board);
                         });

// Run returns false when the restart is declined, yet the files are already installed.
TEST_F(SoftwareUpdateTest, NoToTheRestartLeavesTheUpdateInstalled)
{
    OnDrive("USB/update.zip", package);
    EXPECT_FALSE(RunUpdate({QMessageBox::No}));
    EXPECT_EQ(Boxes(), QStringList{kRestart});
    EXPECT_EQ(Tree(recorder.installFolder), Updated());
}

// Board type 2 has no package name, so even with both packages on the drive and a newer server
// version nothing is searched, run or requested.
TEST_F(SoftwareUpdateTest, ABoardWithoutUpdatesSearchesNothingAndAsksNoServer)
{
    SundrelTesting::SetCMTypeOverride(2);
    OnDrive("USB/update.zip", package);
    OnDrive("USB/update.rivo.zip", package);
    ServeVersion("9.9.9\n");
    EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
    EXPECT_EQ(Boxes(), QStringList{kNotFound});
    EXPECT_TRUE(recorder.Commands().isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
}

// A link to a folder holding update.zip, a name differing only in case, and a name with a suffix
// must all fail. `found` stays unchanged on failure.
TEST_F(SoftwareUpdateTest, TheSearchFollowsNoLinkAndTakesOnlyTheExactName)
{
    QTemporaryDir elsewhere;
    PutFile(elsewhere.filePath("update.zip"), package);
    ASSERT_TRUE(QFile::link(elsewhere.path(), recorder.mediaRoot + "/0link"));
    PutFile(recorder.mediaRoot + "/USB/Update.zip", package);
    PutFile(recorder.mediaRoot + "/USB/update.zip.bak", package);
    QString found = "unchanged";
    EXPECT_FALSE(SearchFiles(recorder.mediaRoot, "update.zip", found));
    EXPECT_EQ(found, "unchanged");
    // Nine folders deep is one too many.
    PutFile(recorder.mediaRoot + "/1/2/3/4/5/6/7/8/9/update.zip", package);
    EXPECT_FALSE(SearchFiles(recorder.mediaRoot, "update.zip", found));
    PutFile(recorder.mediaRoot + "/1/2/3/4/5/6/7/8/update.zip", package);
    EXPECT_TRUE(SearchFiles(recorder.mediaRoot, "update.zip", found));
    EXPECT_EQ(found, recorder.mediaRoot + "/1/2/3/4/5/6/7/8/update.zip");
    // A folder's own files come before its sub-folders, whatever their names.
    QDir(recorder.mediaRoot + "/1").removeRecursively();
    PutFile(recorder.mediaRoot + "/USB/0/update.zip", package);
    PutFile(recorder.mediaRoot + "/USB/update.zip", package);
    EXPECT_TRUE(SearchFiles(recorder.mediaRoot, "update.zip", found));
    EXPECT_EQ(found, recorder.mediaRoot + "/USB/update.zip");
}

TEST_F(SoftwareUpdateTest, APackageWithoutAValidSignatureIsNeverUnpacked)
{
    const UpdateKeys otherKey;
    QByteArray changed = package;
    // Flipping the lowest bit of the middle byte keeps the size but breaks the signature made over
    // the unchanged package.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    struct Case {
        const char* name;
        QByteArray package;
        QByteArray signature;
    };
    const Case cases[] = {
        {"no signature", package, QByteArray()},
        {"another key", package, otherKey.Sign(package)},
        {"one byte changed", changed, keys.Sign(package)},
    };
    const QMap<QString, QByteArray> before = Tree(recorder.installFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty drive, so a ".sig" from an earlier case cannot be used.
        QDir(recorder.mediaRoot).removeRecursively();
        PutFile(recorder.mediaRoot + "/USB/update.zip", c.package);
        if (!c.signature.isEmpty())
            PutFile(recorder.mediaRoot + "/USB/update.zip.sig", c.signature);
        ForgetBoxes();
        EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), QStringList{kUnsigned});
        // Not even unzip runs: the signature check comes before any command.
        EXPECT_TRUE(recorder.Commands().isEmpty());
        EXPECT_EQ(Tree(recorder.installFolder), before);
        EXPECT_TRUE(server.Requests().isEmpty());
    }
}

// The scripted unzip replaces the drive's package with a forged one just before unpacking. The
// install still matches Updated(), so what unzip unpacks is a copy taken before that moment.
TEST_F(SoftwareUpdateTest, APackageChangedOnTheDriveAfterTheCheckIsNotWhatIsUnpacked)
{
    OnDrive("USB/update.zip", package);
    const QString onDrive = recorder.mediaRoot + "/USB/update.zip";
    const QByteArray forged = Package({{"Orbisk", "forged"}});
    // The exit code is left at ProgramAnswer's default, and the run is expected to install.
    TestSystemActions::ProgramAnswer unzip;
    unzip.action = [onDrive, forged](const QStringList& arguments) {
        PutFile(onDrive, forged);
        JlCompress::extractDir(arguments[1], arguments[3]);
    };
    recorder.programAnswers["unzip"] = unzip;
    EXPECT_FALSE(RunUpdate({QMessageBox::No}));
    EXPECT_EQ(Tree(recorder.installFolder), Updated());
}

TEST_F(SoftwareUpdateTest, UnzipsExitCodeDecidesWhetherTheFilesMove)
{
    struct Case {
        int code;
        bool installed;
    };
    // unzip's code 1 (a warning) still installs. Code 2, a timeout or a failure to start does not,
    // although the scripted unzip unpacks in every case, so only the code decides.
    const Case cases[] = {{1, true}, {2, false}, {ISystemActions::ProgramTimedOut, false},
                          {ISystemActions::ProgramNotStarted, false}};
    OnDrive("USB/update.zip", package);
    const QMap<QString, QByteArray> before = Tree(recorder.installFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ForgetBoxes();
        UnzipAnswers(c.code);
        // No declines the restart box after an install; Ok closes the unpack-failure box.
        EXPECT_FALSE(RunUpdate({c.installed ? QMessageBox::No : QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), QStringList{c.installed ? kRestart : kUnpack});
        EXPECT_EQ(Tree(recorder.installFolder), c.installed ? Updated() : before) << "byte for byte";
        EXPECT_EQ(BesideInstall(), QStringList{"Orbisk"}) << "no staging left";
        if (c.installed) {
            // Back to the old program for the next case.
            QDir(recorder.installFolder).removeRecursively();
            for (auto file = before.cbegin(); file != before.cend(); ++file)
                PutFile(recorder.installFolder + "/" + file.key(), file.value());
        }
    }
}

TEST_F(SoftwareUpdateTest, AnEntryThatCannotBePlacedPutsBackEveryFileMovedBeforeIt)
{
    // In name order "a.ini" (replaced), "aa/" (a new folder), "b/old.so"
    // (replaced) and "b/sub/" (new) are placed before "c" fails.
    const QMap<QString, QByteArray> before{{"a.ini", "old a"}, {"b/old.so", "old b"}};
    // Two ways for "c" to clash: a package file where a folder is installed, and a package folder
    // where a file is installed.
    struct Case {
        const char* name;
        QMap<QString, QByteArray> inInstall;
        QMap<QString, QByteArray> inPackage;
    };
    const Case cases[] = {
        {"a file where the install has a folder", {{"c/kept.mkf", "kept"}}, {{"c", "file"}}},
        {"a folder where the install has a file", {{"c", "old c"}}, {{"c/x.so", "new"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto file = before.cbegin(); file != before.cend(); ++file)
            PutFile(recorder.installFolder + "/" + file.key(), file.value());
        for (auto file = c.inInstall.cbegin(); file != c.inInstall.cend(); ++file)
            PutFile(recorder.installFolder + "/" + file.key(), file.value());
        QMap<QString, QByteArray> files{
            {"a.ini", "new a"}, {"aa/new.so", "new"}, {"b/old.so", "new b"}, {"b/sub/x.so", "new"}};
        // The clashing entry is added to the four that are placed first.
        files.insert(c.inPackage);
        QDir(recorder.mediaRoot).removeRecursively();
        OnDrive("USB/update.zip", Package(files));
        // Listing() records folders too, so "aa/" or "b/sub/" left behind after the rollback would
        // fail the comparison.
        const QMap<QString, QByteArray> installed = Listing(recorder.installFolder);
        ForgetBoxes();

        EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), QStringList{kUnpack});
        EXPECT_EQ(Listing(recorder.installFolder), installed) << "byte for byte, no folder more";
        EXPECT_EQ(BesideInstall(), QStringList{"Orbisk"}) << "nothing left beside it";
        // "c" is removed whichever kind it was, so the next case starts without it.
        QDir(recorder.installFolder + "/c").removeRecursively();
        QFile::remove(recorder.installFolder + "/c");
    }
}

// An equal version is not newer: one request for the version file, then only the not-found box.
TEST_F(SoftwareUpdateTest, TheServersVersionMustBeNewer)
{
    ServeVersion("2.3.1\n");
    EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
    EXPECT_EQ(Boxes(), QStringList{kNotFound});
    EXPECT_EQ(server.Requests(), QStringList{kFolder1 + "SoftVer.txt"});
    EXPECT_TRUE(recorder.Commands().isEmpty());
}

// For "missing" and "too large" the version file is asked once and nothing is offered. The "too
// large" body is 5000 bytes. The empty "no server" address makes no request at all.
TEST_F(SoftwareUpdateTest, AnEmptyOrMissingVersionFileOrNoServerOffersNothing)
{
    struct Case {
        const char* name;
        QString address;
        QByteArray version;  // empty: not served
        int requests;
    };
    const Case cases[] = {
        {"missing", QString(), QByteArray(), 1},
        {"empty first line", QString(), QByteArray("\n2.3.2\n"), 1},
        {"too large", QString(), QByteArray(5000, '9'), 1},
        {"no server", QString(""), QByteArray("2.3.2\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first serves 404, clearing the version an earlier case served.
        server.Serve(kFolder1 + "SoftVer.txt", Reply{404, "", Reply::BodyLength, false, -1});
        if (!c.version.isEmpty())
            ServeVersion(c.version);
        UseServer(c.address);
        // Counting from here ignores requests made by earlier cases.
        const int before = server.Requests().size();
        ForgetBoxes();
        EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), QStringList{kNotFound});
        EXPECT_EQ(server.Requests().size() - before, c.requests);
    }
}

// Declining the offer stops after the version request: no download and nothing left in tmp.
TEST_F(SoftwareUpdateTest, ANewerVersionIsOfferedAndNoDoesNothing)
{
    ServeVersion("2.3.2\n");
    ServePackage(Body(package));
    EXPECT_FALSE(RunUpdate({QMessageBox::No}));
    EXPECT_EQ(Boxes(), QStringList{kOffer});
    EXPECT_EQ(server.Requests(), QStringList{kFolder1 + "SoftVer.txt"});
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_EQ(ownVersion, "2.3.1");
}

// An older download already in tmp/update.zip must be replaced. The requests are GET of the
// version file, HEAD of the package, GET of the package, then GET of its signature. The second run
// compares against the new 2.3.2 and finds nothing.
TEST_F(SoftwareUpdateTest, YesDownloadsVerifiesAndInstallsAndASecondRunFindsNothing)
{
    ServeVersion("2.3.2\n");
    ServePackage(Body(package));
    PutFile(area.filePath("tmp/update.zip"), "an older download");

    EXPECT_TRUE(RunUpdate({QMessageBox::Yes, QMessageBox::Yes}));
    EXPECT_EQ(Boxes(), (QStringList{kOffer, kRestart}));
    EXPECT_EQ(server.Methods(), (QStringList{"GET", "HEAD", "GET", "GET"}));
    EXPECT_EQ(server.Requests(), (QStringList{kFolder1 + "SoftVer.txt", kFolder1 + "update.zip",
                                              kFolder1 + "update.zip", kFolder1 + "update.zip.sig"}));
    QFile kept(area.filePath("tmp/update.zip"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), package);
    ASSERT_EQ(Unzips().size(), 1);
    EXPECT_EQ(Tree(recorder.installFolder), Updated());
    EXPECT_EQ(ownVersion, "2.3.2");

    ForgetBoxes();
    EXPECT_FALSE(RunUpdate({QMessageBox::Ok}));
    EXPECT_EQ(Boxes(), QStringList{kNotFound});
}

// Board 0 reads kFolder0 and fetches update.rivo.zip, but saves it as tmp/update.zip.
TEST_F(SoftwareUpdateTest, BoardZeroDownloadsItsPackageAsUpdateZipToo)
{
    SundrelTesting::SetCMTypeOverride(0);
    ServeVersion("2.3.2\n", kFolder0);
    server.Serve(kFolder0 + "update.rivo.zip", package);
    server.Serve(kFolder0 + "update.rivo.zip.sig", keys.Sign(package));
    EXPECT_TRUE(RunUpdate({QMessageBox::Yes, QMessageBox::Yes}));
    EXPECT_TRUE(QFileInfo::exists(area.filePath("tmp/update.zip")));
    EXPECT_EQ(Tree(recorder.installFolder), Updated());
}

// A 404, a body that stalls after 100 bytes, a body one byte over the package cap with a length
// given, and the same without a length each give the network box. Nothing is left in tmp and
// nothing is unpacked.
TEST_F(SoftwareUpdateTest, AFailedPackageRequestLeavesNothingBehind)
{
    struct Case {
        const char* name;
        Reply reply;
        bool served;
    };
    Reply stalled = Body(package);
    stalled.stallAfterBytes = 100;
    const Case cases[] = {
        {"not found", Reply{}, false},
        {"stalled", stalled, true},
        {"oversized", Body(QByteArray(kTestLimits.package.maxBytes + 1, 'x')), true},
        {"oversized without length", Reply{200, QByteArray(kTestLimits.package.maxBytes + 1, 'x'), Reply::NoLength,
                                           false, -1},
         true},
    };
    ServeVersion("2.3.2\n");
    const QMap<QString, QByteArray> before = Tree(recorder.installFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unserved case gets a 404 in place of the previous case's reply.
        server.Serve(kFolder1 + "update.zip", c.served ? c.reply : Reply{404, "", Reply::BodyLength, false, -1});
        ForgetBoxes();
        EXPECT_FALSE(RunUpdate({QMessageBox::Yes, QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), (QStringList{kOffer, kNetwork}));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_TRUE(Unzips().isEmpty());
        EXPECT_EQ(Tree(recorder.installFolder), before);
        EXPECT_EQ(ownVersion, "2.3.1");
    }
}

// With the empty signature ServePackage serves no ".sig", so the 404 set just before stays. The
// other signature is made with a different key.
TEST_F(SoftwareUpdateTest, ADownloadWithoutAValidSignatureIsNotKept)
{
    const UpdateKeys otherKey;
    const QByteArray none;
    const QByteArray foreign = otherKey.Sign(package);
    ServeVersion("2.3.2\n");
    for (const QByteArray* signature : {&none, &foreign}) {
        ForgetBoxes();
        server.Serve(kFolder1 + "update.zip.sig", Reply{404, "", Reply::BodyLength, false, -1});
        ServePackage(Body(package), signature);
        EXPECT_FALSE(RunUpdate({QMessageBox::Yes, QMessageBox::Ok}));
        EXPECT_EQ(Boxes(), (QStringList{kOffer, kUnsigned}));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_TRUE(Unzips().isEmpty());
        EXPECT_EQ(ownVersion, "2.3.1");
    }
}

// The window's part: the menu actions and the restart.
class UpdateActionsTest : public SoftwareUpdateTest
{
};

// The first trigger declines the restart and no end is requested; the second accepts and asks for
// a reboot. TakeTheQuit then takes the quit that request started.
TEST_F(UpdateActionsTest, YesToTheRestartEndsTheProgramWithAReboot)
{
    MainWindow* window = StartWindow();
    OnDrive("USB/update.zip", package);
    answers.AnswerNextBox(QMessageBox::No);
    Action("actionSoftUpdate")->trigger();
    EXPECT_EQ(window->GetEndRequest(), MainWindow::EndNone);

    answers.AnswerNextBox(QMessageBox::Yes);
    Action("actionSoftUpdate")->trigger();
    EXPECT_EQ(Boxes(), (QStringList{kRestart, kRestart}));
    EXPECT_EQ(window->GetEndRequest(), MainWindow::EndReboot);
    TakeTheQuit();
}

TEST_F(UpdateActionsTest, TheWindowComparesWithItsOwnVersion)
{
    ASSERT_TRUE(Env().Dir().writeFile("version.ini", "2.3.1\n"));
    MainWindow* window = StartWindow();
    EXPECT_TRUE(window->CompareVersion("2.3.2"));
    EXPECT_FALSE(window->CompareVersion("2.3.1"));
}

// A rejected password dialog opens nothing more. An accepted one is followed by the UpdateArm
// dialog.
TEST_F(UpdateActionsTest, TheFirmwareDialogOpensOnlyBehindTheAdministratorsPassword)
{
    StartWindow();
    QStringList opened;
    const auto note = [&opened](int result) {
        return [&opened, result](QDialog& dialog) {
            opened << dialog.metaObject()->className();
            return result;
        };
    };
    answers.AnswerNextDialog(note(QDialog::Rejected));
    Action("actionHardUpdate")->trigger();
    EXPECT_EQ(opened, QStringList{"AdminPassWord"});

    answers.AnswerNextDialog(note(QDialog::Accepted));
    answers.AnswerNextDialog(note(QDialog::Rejected));
    Action("actionHardUpdate")->trigger();
    EXPECT_EQ(opened, (QStringList{"AdminPassWord", "AdminPassWord", "UpdateArm"}));
}

}
