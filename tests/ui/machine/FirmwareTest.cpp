// The card firmware update on the simulated card: images from a drive of the
// test's own or from a loopback server, signed with the test's own key.

#include "MachineFixture.h"

#include "LoopbackHttpServer.h"
#include "SundrelTesting.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"
#include "UpdateArm.h"
#include "UpdateKeys.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Expected flash addresses: the image area's start on NOR and on NAND. The tests assert that
// `PAEG_MCS2` equals these starts after the card is loaded.
const uint32_t kNorStart = 0x800000;
// NAND addresses count pages: consecutive 2048-byte chunks go to `kNandStart` and `kNandStart +
// 1`. NOR addresses count bytes: the second chunk goes to `kNorStart + 2048`.
const uint32_t kNandStart = 121856;
// The address of the program that follows the last image chunk, on NOR and on NAND. A successful
// update always ends with it.
const uint32_t kNorHead = 0x110000;
const uint32_t kNandHead = 114688;
// Box texts as the fixture records them, a title and a text joined by " / ", compared with the
// last box asked.
const char* const kWritten = "提示 / 更新固件成功,请断电重启";
const char* const kFailed = "错误 / 更新固件失败";
const char* const kUnsigned = "错误 / 固件签名无效";
// The server folder for this board's images. The other board reads from the parent folder (see
// TheOtherBoardLooksForItsOwnImages).
const QString kServerFolder = QString::fromUtf8("/resource/嵌入式资料/update/rivo/");

// Deterministic pseudo-random bytes. The same size and seed always give the same image, so a
// read-back comparison catches any lost, shifted or padded byte. Each byte is bits 16 to 23 of the
// state after one step. Tests use different seeds so their images differ.
QByteArray Image(int size, int seed = 1)
{
    QByteArray image(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u;
    for (int n = 0; n < size; ++n) {
        state = state * 1103515245u + 12345u;
        image[n] = char(state >> 16);
    }
    return image;
}

// Copies the simulator's byte vector into a `QByteArray`, so it can be compared with an image
// directly.
QByteArray Bytes(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

class FirmwareTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        // The test's public key is installed for every test, so images signed with `keys` verify.
        // The NoKeyFile case removes it again.
        ASSERT_TRUE(keys.InstallPublicKey(Env().Dir().path()));
    }

    // A signed image on the drive; the signature file as given, or made.
    void OnDrive(const QString& name, const QByteArray& image, const QByteArray* signature = nullptr)
    {
        // With no signature given, the image is signed with the installed key. A given signature
        // is written as it is, even when empty.
        ASSERT_TRUE(Write("media/USBDISK/" + name, image));
        ASSERT_TRUE(Write("media/USBDISK/" + name + ".sig", signature ? *signature : keys.Sign(image)));
    }
    // Without a server address in the settings, the dialog makes no request at all (see
    // WithoutDriveOrServerThereIsNothingToUpdate).
    void UseServer() { UiSettings(("[Update]\nServerAddress=" + server.BaseUrl() + "\n").toUtf8()); }
    QStringList Entries(UpdateArm& dialog) const
    {
        QStringList entries;
        auto* combo = dialog.findChild<QComboBox*>("comboBox");
        for (int n = 0; n < combo->count(); ++n)
            entries << combo->itemText(n);
        return entries;
    }
    // Starts the update of the entry and waits for its end; the answer to
    // its box is queued first.
    void Update(UpdateArm& dialog, const QString& entry)
    {
        auto* combo = dialog.findChild<QComboBox*>("comboBox");
        combo->setCurrentIndex(combo->findText(entry));
        // `findText` gives -1 for an entry that is not offered, and the assertion then names the
        // missing entry.
        ASSERT_GE(combo->currentIndex(), 0) << entry.toStdString();
        // The update asks a box at its end. The answer has to be queued before the click, or the
        // box would wait for a user.
        Answer();
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUpdate"), Qt::LeftButton);
        // The update runs while events are processed. The wait ends once `IsRunning` turns false,
        // or fails after 30000.
        ASSERT_TRUE(WaitFor([&] { return !dialog.IsRunning(); }, 30000));
        // Each update asks exactly one box. `before` carries the count across several updates in
        // one test, so a second update is checked on its own box only.
        ASSERT_EQ(answers.AskedBoxes().size(), before + 1);
        before = answers.AskedBoxes().size();
    }
    // Empty when no box has been asked, so comparing against a box text then fails instead of
    // reading past the list.
    QString LastBox() const { return Boxes().isEmpty() ? QString() : Boxes().last(); }
    // Program operations of the run in the flash, by address.
    std::vector<uint32_t> Programs(int kind, int first = 0)
    {
        std::vector<uint32_t> addresses;
        for (const SimCardFlashOp& op : Sim().flashOps(first))
            if (op.kind == kind)
                addresses.push_back(op.address);
        return addresses;
    }

    // Signs the images; its public key is the one installed in SetUp.
    UpdateKeys keys;
    LoopbackHttpServer server;
    // The box count after the last `Update`, starting at 0 for each test.
    int before = 0;
};

TEST_F(FirmwareTest, ASignedImageIsWrittenPageByPageOnNor)
{
    OpenAndLoad(0x60);
    ASSERT_EQ(PAEG_MCS2, kNorStart);
    // 2049 bytes is one full 2048-byte chunk plus a chunk of 1 byte, so the second program must
    // start at `kNorStart + 2048`.
    const QByteArray image = Image(2049);
    OnDrive("fw.rktqbin", image);
    UpdateArm dialog;
    auto* progress = dialog.findChild<QProgressBar*>("progressBar");
    QSignalSpy steps(progress, &QProgressBar::valueChanged);
    // Taken after `OpenAndLoad`, so only the update's own operations are examined.
    const int first = Sim().FlashOpCount();
    Update(dialog, "fw");

    EXPECT_EQ(LastBox(), kWritten);
    const std::vector<uint32_t> programs = Programs(SIMCARD_FLASH_NOR_PROGRAM, first);
    ASSERT_GE(programs.size(), 3u);
    EXPECT_EQ(programs[0], kNorStart);
    EXPECT_EQ(programs[1], kNorStart + 2048) << "the second chunk, of 1 byte";
    EXPECT_EQ(programs[2], kNorHead) << "then the reset, from the off-line header on";
    EXPECT_EQ(Bytes(Sim().nor(kNorStart, 2049)), image) << "read back byte for byte";
    // The last page is filled up to 4096 bytes: 4096 - 2049 = 2047 zero bytes after the image.
    EXPECT_EQ(Bytes(Sim().nor(kNorStart + 2049, 2047)), QByteArray(2047, '\0')) << "the last page is padded";
    EXPECT_EQ(progress->value(), 100);
    // One progress change per chunk: two chunks, two changes, the last one to 100.
    EXPECT_EQ(steps.count(), 2);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("pushButtonUpdate")->isEnabled());
}

TEST_F(FirmwareTest, OnNandEachChunkTakesTheNextPage)
{
    OpenAndLoad(0x35);
    ASSERT_EQ(PAEG_MCS2, kNandStart);
    const QByteArray image = Image(2049, 2);
    OnDrive("fw.rktqbin", image);
    UpdateArm dialog;
    const int first = Sim().FlashOpCount();
    Update(dialog, "fw");
    EXPECT_EQ(LastBox(), kWritten);
    const std::vector<uint32_t> programs = Programs(SIMCARD_FLASH_NAND_PROGRAM, first);
    ASSERT_GE(programs.size(), 3u);
    EXPECT_EQ(programs[0], kNandStart);
    EXPECT_EQ(programs[1], kNandStart + 1);
    EXPECT_EQ(programs[2], kNandHead);
    // The 2048 bytes of the first page plus the first byte of the second page give back the whole
    // 2049-byte image.
    EXPECT_EQ(Bytes(Sim().nandPage(kNandStart)) + Bytes(Sim().nandPage(kNandStart + 1)).left(1), image);
}

TEST_F(FirmwareTest, ExactlyOnePageAndExactlyTheWholeArea)
{
    OpenAndLoad(0x35);
    // 2048 bytes exactly fill one chunk, so the head program comes directly after it, and progress
    // moves once, straight to 100.
    OnDrive("page.rktqbin", Image(2048, 3));
    // 524288 bytes are 256 pages of 2048, the largest image the area takes. One byte more is
    // refused (the "LargerThanTheArea" case).
    const QByteArray whole = Image(524288, 4);
    OnDrive("whole.rktqbin", whole);
    UpdateArm dialog;
    auto* progress = dialog.findChild<QProgressBar*>("progressBar");
    QSignalSpy steps(progress, &QProgressBar::valueChanged);
    int first = Sim().FlashOpCount();
    Update(dialog, "page");
    EXPECT_EQ(LastBox(), kWritten);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(progress->value(), 100);
    EXPECT_EQ(Programs(SIMCARD_FLASH_NAND_PROGRAM, first).front(), kNandStart);
    EXPECT_EQ(Programs(SIMCARD_FLASH_NAND_PROGRAM, first)[1], kNandHead);

    first = Sim().FlashOpCount();
    Update(dialog, "whole");
    EXPECT_EQ(LastBox(), kWritten);
    const std::vector<uint32_t> programs = Programs(SIMCARD_FLASH_NAND_PROGRAM, first);
    // Pages 0 to 255 take indices 0 to 255, and the head program is the 257th.
    ASSERT_GE(programs.size(), 257u);
    EXPECT_EQ(programs[255], kNandStart + 255) << "the last page of the area";
    EXPECT_EQ(programs[256], kNandHead);
    EXPECT_EQ(Bytes(Sim().nandPage(kNandStart + 255)), whole.right(2048));
}

struct RefusedCase {
    const char* name;
    int size;
    // How a case breaks its signature: `Signed` keeps a valid one, so the image itself must be the
    // reason for the refusal.
    enum Signature { Signed, None, OtherKey, ChangedByte, NoKeyFile } signature;
    const char* box;
};

class RefusedImageTest : public FirmwareTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedImageTest, NothingReachesTheFlash)
{
    OpenAndLoad(0x60);
    const RefusedCase& run = GetParam();
    QByteArray image = Image(run.size, 5);
    // Every case starts from a valid signature over the unchanged image and then breaks exactly
    // one thing.
    QByteArray signature = keys.Sign(image);
    UpdateKeys other;
    switch (run.signature) {
    case RefusedCase::None:
        signature.clear();
        break;
    case RefusedCase::OtherKey:
        signature = other.Sign(image);
        break;
    case RefusedCase::ChangedByte:
        // Flips bit 4 of the middle byte after signing, so the signature no longer matches the
        // bytes on the drive.
        image[run.size / 2] = char(image[run.size / 2] ^ 0x10);
        break;
    case RefusedCase::NoKeyFile:
        // Without the public key no signature can verify, even the valid one made by `keys`.
        ASSERT_TRUE(QFile::remove(Path("ini/UpdateKey.pem")));
        break;
    default:
        break;
    }
    OnDrive("fw.rktqbin", image, &signature);
    if (run.signature == RefusedCase::None) {
        // `OnDrive` wrote an empty signature file for this case. Removing it leaves the image with
        // no signature file at all.
        ASSERT_TRUE(QFile::remove(Path("media/USBDISK/fw.rktqbin.sig")));
    }
    UpdateArm dialog;
    const int first = Sim().FlashOpCount();
    Update(dialog, "fw");
    EXPECT_EQ(LastBox(), QString::fromUtf8(run.box));
    // The count of operations of every kind stays as it was, so not even an erase starts before
    // the checks pass.
    EXPECT_EQ(Sim().FlashOpCount(), first) << "no flash operation";
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 0);
}

// The size checks ("Empty" with 0 bytes, and 524289, one byte over 256 pages) end in the general
// failure box. The signature checks end in the signature box.
INSTANTIATE_TEST_SUITE_P(
    Images, RefusedImageTest,
    ::testing::Values(RefusedCase{"Empty", 0, RefusedCase::Signed, kFailed},
                      RefusedCase{"LargerThanTheArea", 524289, RefusedCase::Signed, kFailed},
                      RefusedCase{"NoSignature", 4000, RefusedCase::None, kUnsigned},
                      RefusedCase{"AnotherKeysSignature", 4000, RefusedCase::OtherKey, kUnsigned},
                      RefusedCase{"AChangedByte", 4000, RefusedCase::ChangedByte, kUnsigned},
                      RefusedCase{"NoKeyInstalled", 4000, RefusedCase::NoKeyFile, kUnsigned}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareTest, AFailingChunkStopsTheUpdateWithoutAReset)
{
    OpenAndLoad(0x60);
    OnDrive("fw.rktqbin", Image(3 * 2048, 6));
    UpdateArm dialog;
    auto* progress = dialog.findChild<QProgressBar*>("progressBar");
    // The program of the second chunk, at `kNorStart + 2048`, is made to fail.
    Sim().SetFlashFault(SIMCARD_FAULT_PROGRAM, kNorStart + 2048, -1);
    const int first = Sim().FlashOpCount();
    Update(dialog, "fw");
    EXPECT_EQ(LastBox(), kFailed);
    const std::vector<uint32_t> programs = Programs(SIMCARD_FLASH_NOR_PROGRAM, first);
    // After a failed chunk the update stops: neither the third chunk at `kNorStart + 4096` nor the
    // head program is written.
    EXPECT_TRUE(std::find(programs.begin(), programs.end(), kNorHead) == programs.end()) << "no reset";
    EXPECT_TRUE(std::find(programs.begin(), programs.end(), kNorStart + 4096) == programs.end());
    // One of three chunks went in: 100 * 1 / 3 truncates to 33.
    EXPECT_EQ(progress->value(), 33) << "the first page went in";
    // After the failure, every control is usable again.
    for (const char* control : {"comboBox", "pushButtonSearchArm", "pushButtonUpdate", "pushButtonOK"})
        EXPECT_TRUE(dialog.findChild<QWidget*>(control)->isEnabled()) << control;
    Sim().SetFlashFault(SIMCARD_FAULT_PROGRAM, 0, 0);
}

// No card is opened, so even a valid image ends in the failure box.
TEST_F(FirmwareTest, WithoutACardNothingIsWritten)
{
    OnDrive("fw.rktqbin", Image(100, 7));
    UpdateArm dialog;
    Update(dialog, "fw");
    EXPECT_EQ(LastBox(), kFailed);
}

TEST_F(FirmwareTest, TheDialogStaysLockedWhileTheUpdateRuns)
{
    OpenAndLoad(0x60);
    OnDrive("fw.rktqbin", Image(2 * 2048, 8));
    UpdateArm dialog;
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(0);
    // Slows the simulated card's replies, so the update is still running when the checks below are
    // made.
    Sim().SetReplyDelay(100, -1);
    Answer();
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUpdate"), Qt::LeftButton);
    // The click returns while the update runs, so the state can be inspected in between.
    ASSERT_TRUE(dialog.IsRunning());
    for (const char* control : {"comboBox", "pushButtonSearchArm", "pushButtonUpdate", "pushButtonOK"})
        EXPECT_FALSE(dialog.findChild<QWidget*>(control)->isEnabled()) << control;
    // Neither Escape nor `close()` ends the dialog while an update runs.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    Sim().SetReplyDelay(0, 0);
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsRunning(); }, 30000));
    EXPECT_EQ(LastBox(), kWritten);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Once the update has finished, Escape closes the dialog normally.
    EXPECT_FALSE(dialog.isVisible()) << "afterwards Escape closes it";
}

// --- what is offered ---

struct ListCase {
    // The case name, the raw list body as the server sends it, and the names `ParseServerList`
    // must keep.
    const char* name;
    QByteArray body;
    QStringList names;
};

class ServerListTest : public ::testing::TestWithParam<ListCase>
{
};

// From the cases: lines are trimmed, and only names ending in lower-case ".rktqbin" are kept.
// Anything with '/', a backslash or ".." is dropped, the list ends at a zero byte, and names are
// read as UTF-8.
TEST_P(ServerListTest, OnlyPlainImageNamesOfTheBoard)
{
    EXPECT_EQ(UpdateArm::ParseServerList(GetParam().body).toList(), GetParam().names);
}

// The zero-byte case gives the length 30 explicitly, so the zero and the "c.rktqbin" after it stay
// in the array. The three names of 9 bytes and their three separators make 30.
INSTANTIATE_TEST_SUITE_P(
    Lists, ServerListTest,
    ::testing::Values(
        ListCase{"TrimmedLines", "  fw1.rktqbin\r\n\nreadme.txt\n\tfw2.rktqbin  \n", {"fw1.rktqbin", "fw2.rktqbin"}},
        ListCase{"ExtensionCaseCounts", "FW2.RKTQBIN\nfw3.rktqbin\n", {"fw3.rktqbin"}},
        ListCase{"OtherBoardsImages", "a.tqbin\nb.rktqbin.txt\n", {}},
        ListCase{"NoPaths", "../x.rktqbin\nsub/y.rktqbin\nz\\\\w.rktqbin\n..\nok.rktqbin", {"ok.rktqbin"}},
        ListCase{"EndsAtAZeroByte", QByteArray("a.rktqbin\nb.rktqbin\0c.rktqbin\n", 30), {"a.rktqbin", "b.rktqbin"}},
        ListCase{"Utf8Names", QString::fromUtf8("固件.rktqbin\n").toUtf8(), {QString::fromUtf8("固件.rktqbin")}},
        ListCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareTest, DriveImagesComeBeforeTheServers)
{
    UseServer();
    // Of the five lines only "fw1.rktqbin" is offered from the server. "readme.txt", the "../"
    // path and the upper-case "FW9.RKTQBIN" are dropped.
    server.Serve(kServerFolder + "updatelist.txt", "fw1.rktqbin\r\n\nreadme.txt\n../x.rktqbin\nFW9.RKTQBIN\n");
    OnDrive("fw1.rktqbin", Image(10));
    OnDrive("FW.RKTQBIN", Image(10));
    ASSERT_TRUE(Write("media/USBDISK/notes.txt", "x"));
    UpdateArm dialog;
    // Drive entries come first, without their extension. On the drive the extension's case does
    // not matter ("FW.RKTQBIN" is offered), unlike in the server list. Server entries carry
    // "Web:". A drive image and a server image of the same name are both offered.
    EXPECT_EQ(Entries(dialog), (QStringList{"FW", "fw1", "Web:fw1"}));
    EXPECT_EQ(dialog.findChild<QComboBox*>("comboBox")->currentIndex(), 0);
    // Building the entries fetches only the list; no image or signature is downloaded before an
    // update.
    EXPECT_EQ(server.Requests(), QStringList{kServerFolder + "updatelist.txt"});

    // "查找" builds the entries anew.
    QFile::remove(Path("media/USBDISK/FW.RKTQBIN"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonSearchArm"), Qt::LeftButton);
    // The search button reads the drive again, so the removed file's entry is gone.
    EXPECT_EQ(Entries(dialog), (QStringList{"fw1", "Web:fw1"}));
}

TEST_F(FirmwareTest, TheOtherBoardLooksForItsOwnImages)
{
    // The board type is overridden only while the dialog is built. The entries are made in the
    // constructor, so clearing the override right after leaves them as they were.
    SundrelTesting::SetCMTypeOverride(1);
    UseServer();
    const QString folder = QString::fromUtf8("/resource/嵌入式资料/update/");
    server.Serve(folder + "updatelist.txt", "a.rktqbin\nb.tqbin\n");
    ASSERT_TRUE(Write("media/USBDISK/c.TQBIN", "x"));
    UpdateArm dialog;
    SundrelTesting::ClearCMTypeOverride();
    // The other board's images are not offered.
    EXPECT_EQ(Entries(dialog), (QStringList{"c", "Web:b"}));
}

TEST_F(FirmwareTest, AServerImageIsDownloadedWithItsSignature)
{
    OpenAndLoad(0x60);
    UseServer();
    const QByteArray image = Image(5000, 9);
    // A name with a blank is fetched through a percent-encoded URL, as BoundedDownload's address
    // test checks.
    server.Serve(kServerFolder + "updatelist.txt", "net fw.rktqbin\nunsigned.rktqbin\n");
    server.Serve(kServerFolder + "net fw.rktqbin", image);
    // The signature is fetched as the image's name plus ".sig", from the same folder.
    server.Serve(kServerFolder + "net fw.rktqbin.sig", keys.Sign(image));
    server.Serve(kServerFolder + "unsigned.rktqbin", image);
    UpdateArm dialog;
    EXPECT_EQ(Entries(dialog), (QStringList{"Web:net fw", "Web:unsigned"}));
    Update(dialog, "Web:net fw");
    EXPECT_EQ(LastBox(), kWritten);
    EXPECT_EQ(Bytes(Sim().nor(kNorStart, 5000)), image);

    const int first = Sim().FlashOpCount();
    Update(dialog, "Web:unsigned");
    EXPECT_EQ(LastBox(), kUnsigned);
    EXPECT_EQ(Sim().FlashOpCount(), first);
    // The unsigned image's signature was asked for and got a 404. The missing signature then gives
    // the signature box, not the general failure box.
    EXPECT_TRUE(server.Requests().contains(kServerFolder + "unsigned.rktqbin.sig"));
}

TEST_F(FirmwareTest, AnOversizedOrBrokenDownloadIsRefused)
{
    OpenAndLoad(0x60);
    UseServer();
    // 524289 bytes, one byte more than the area takes, sent without a length. So it can only be
    // stopped while reading.
    const QByteArray big = Image(524289, 10);
    const QByteArray part = Image(3000, 11);
    server.Serve(kServerFolder + "updatelist.txt", "big.rktqbin\npart.rktqbin\n");
    LoopbackHttpServer::Reply unannounced;
    unannounced.body = big;
    unannounced.announcedLength = LoopbackHttpServer::Reply::NoLength;
    server.Serve(kServerFolder + "big.rktqbin", unannounced);
    server.Serve(kServerFolder + "big.rktqbin.sig", keys.Sign(big));
    LoopbackHttpServer::Reply shorter;
    shorter.body = part;
    // The reply announces 4000 bytes but sends 3000, so the download is incomplete and the update
    // fails.
    shorter.announcedLength = 4000;
    server.Serve(kServerFolder + "part.rktqbin", shorter);
    server.Serve(kServerFolder + "part.rktqbin.sig", keys.Sign(part));
    UpdateArm dialog;
    const int first = Sim().FlashOpCount();
    Update(dialog, "Web:big");
    EXPECT_EQ(LastBox(), kFailed);
    Update(dialog, "Web:part");
    EXPECT_EQ(LastBox(), kFailed);
    // Neither refused download caused a single flash operation, not even an erase.
    EXPECT_EQ(Sim().FlashOpCount(), first);
}

TEST_F(FirmwareTest, AStalledServerLeavesNoEntriesAfterItsTimeOut)
{
    UseServer();
    LoopbackHttpServer::Reply silent;
    silent.silent = true;
    server.Serve(kServerFolder + "updatelist.txt", silent);
    int ticks = 0;
    // The timer ticks every 100 while the dialog is being built. Its count shows that events keep
    // being processed during the wait for the list.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(100);
    QElapsedTimer clock;
    clock.start();
    UpdateArm dialog;
    const qint64 waited = clock.elapsed();
    // The silent list is given up on after between 9 and 15 seconds, so the constructor returns
    // within that time.
    EXPECT_GE(waited, 9000);
    EXPECT_LT(waited, 15000);
    EXPECT_GE(ticks, 50) << "the window keeps running meanwhile";
    EXPECT_TRUE(Entries(dialog).isEmpty());
    Answer();
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUpdate"), Qt::LeftButton);
    // With nothing offered, the update button asks the same box as in
    // WithoutDriveOrServerThereIsNothingToUpdate, and no update starts.
    EXPECT_EQ(LastBox(), "错误 / 请选择更新文件");
    EXPECT_FALSE(dialog.IsRunning());
}

TEST_F(FirmwareTest, TheDriveSearchFollowsNoLinkAndStopsEightFoldersDown)
{
    QString deep = Path("media/USBDISK");
    // Builds folders d1 to d10, each holding one empty image l1 to l10, so the depth of each
    // folder is known.
    for (int level = 1; level <= 10; ++level) {
        deep += QStringLiteral("/d%1").arg(level);
        ASSERT_TRUE(QDir().mkpath(deep));
        QFile image(deep + QStringLiteral("/l%1.rktqbin").arg(level));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    }
    // A link from inside USBDISK back to USBDISK itself: following it would loop. The time bound
    // below shows that it is not followed.
    ASSERT_TRUE(QFile::link(Path("media/USBDISK"), Path("media/USBDISK/loop")));
    // A link to an existing image, which must not be listed either.
    ASSERT_TRUE(QFile::link(Path("media/USBDISK/d1/l1.rktqbin"), Path("media/USBDISK/linked.rktqbin")));
    // An image in a folder whose name starts with a dot. It is missing from the expected names, so
    // such folders are skipped.
    ASSERT_TRUE(Write("media/.hidden/h.rktqbin", "x"));
    QElapsedTimer clock;
    clock.start();
    QVector<QString> paths;
    QVector<QString> names;
    SearchMCSFiles(Path("media"), paths, names);
    EXPECT_LT(clock.elapsed(), 5000);
    // media is level 0, USBDISK 1, d1 2 ... d7 level 8.
    EXPECT_EQ(names.toList(), (QStringList{"l1.rktqbin", "l2.rktqbin", "l3.rktqbin", "l4.rktqbin", "l5.rktqbin",
                                           "l6.rktqbin", "l7.rktqbin"}));
    // The paths are full paths, in the same order as the names.
    EXPECT_EQ(paths.first(), Path("media/USBDISK/d1/l1.rktqbin"));
}

TEST_F(FirmwareTest, WithoutDriveOrServerThereIsNothingToUpdate)
{
    UpdateArm dialog;
    EXPECT_TRUE(Entries(dialog).isEmpty());
    // No server address is set, so no list is requested.
    EXPECT_TRUE(server.Requests().isEmpty()) << "no server address, no request";
    Answer();
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUpdate"), Qt::LeftButton);
    EXPECT_EQ(Boxes(), QStringList{"错误 / 请选择更新文件"});
    EXPECT_EQ(dialog.windowTitle(), "更新固件");
}
}
