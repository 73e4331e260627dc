/*
 * Prepares each machine-dialog test on top of the card fixture. The program directory is pointed
 * at the test's working folder, the media, log and language folders are emptied, leftover shell
 * scripts are removed, and the program's singletons read their settings from that folder. TearDown
 * takes down the main window and any marking card opened by OpenMarkCard, then clears the program
 * directory before handing back to CardFixture. The helpers read and write files relative to that
 * folder, turn asked boxes into "title / text" strings and collect the commands the simulated card
 * receives during an action.
 */
#include "MachineFixture.h"

#include "AuthorityManager.h"
#include "CardInputsSettled.h"
#include "Class_CardPara.h"
#include "GlassParam.h"
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TQMarkCard.h"

#include <QDir>
#include <QTest>

void MachineFixture::SetUp()
{
    CardFixture::SetUp();
    ProgramDir::setPath(Env().Dir().path());
    // Removed and made again, so each test starts with these folders present and empty, whatever
    // an earlier test left in them.
    for (const char* folder : {"media", "日志文件", "Language"}) {
        QDir(Path(QString::fromUtf8(folder))).removeRecursively();
        QDir().mkpath(Path(QString::fromUtf8(folder)));
    }
    // Deleted so a test sees only the scripts its own dialog writes.
    for (const char* file : {"settime.sh", "timefromnet.sh", "UpdateResolution.sh"})
        QFile::remove(Path(QString::fromLatin1(file)));
    // The system seam looks for drives under the test's media folder and edits an interfaces file
    // owned by the test.
    system.mediaRoot = Path("media");
    system.networkInterfacesFile = Path("interfaces");
    // These readers run after ProgramDir::setPath, so every one of them reads from the test
    // folder.
    LanguageManager::InitLanInstance();
    SystemParam::Init();
    LayerData::InitLayerData();
    AuthorityManager::InitUsers();
    IOOutputSet::Instance()->Read();
    GlassParam::Instance()->ReadParam();
    IOCheckedSys::Instance()->ReadList();
    Class_CardPara::Instance()->ReadParaData(0);
    MarkingMParam_TQ::Instance()->InitParaData();
}

void MachineFixture::TearDown()
{
    // A test that built the main window takes it down with its services.
    MainWindow::ClearMainWnd();
    // The card is closed and unregistered before the unique_ptr frees it, so the process-wide
    // instance never points at a destroyed card.
    if (markCard) {
        markCard->CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        markCard.reset();
    }
    // Cleared so the program directory does not outlive this test's folder.
    ProgramDir::setPath(QString());
    CardFixture::TearDown();
}

void MachineFixture::OpenMarkCard(int profile)
{
    // The profile is chosen before the card object is built, so OpenCard meets the chosen
    // simulated card.
    Sim().SetProfile(profile);
    markCard = std::make_unique<TQMarkCard>();
    MarkCardInstance::SetMarkCardInstance(markCard.get());
    ASSERT_TRUE(markCard->OpenCard());
    // Machine tests read the system settings anew.
    ASSERT_TRUE(SettleCardInputs(*markCard));
}

bool MachineFixture::Write(const QString& relative, const QByteArray& content)
{
    return Env().Dir().writeFile(relative, content);
}

void MachineFixture::UiSettings(const QByteArray& text)
{
    ASSERT_TRUE(Write("ini/uisetting.ini", text));
    SystemParam::Init();
}

QStringList MachineFixture::Repeated(int count, const QString& text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

QStringList MachineFixture::Boxes() const
{
    QStringList boxes;
    for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
        boxes << box.request.title + QStringLiteral(" / ") + box.request.text;
    return boxes;
}

std::vector<std::array<uint32_t, 3>> MachineFixture::CommandsSentBy(const std::function<void()>& action)
{
    // Commands are counted before the action, and only those from `first` on are taken, so earlier
    // traffic is left out.
    const int first = Sim().CommandCount();
    action();
    std::vector<std::array<uint32_t, 3>> sent;
    for (const SimCardCommand& command : MyCommands(first))
        sent.push_back({command.number, command.p1, command.p2});
    return sent;
}

QStringList MachineFixture::ErrorLogLines()
{
    // Empty parts are skipped, so a trailing newline adds no entry.
    return QString::fromUtf8(Read(QString::fromUtf8("日志文件/SoftError.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool MachineFixture::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
