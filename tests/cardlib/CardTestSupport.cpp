/*
 * Test support for the card library. Every message the library displays is captured in a
 * mutex-guarded static list, with a settable reply and an optional hook. A process-wide
 * environment builds a temporary program directory with the default settings and calibration
 * files, and dlopens libPortalis.so, plus libCalvero.so when asked, by the same path the library
 * uses so that both sides share one instance. It also reads and edits keys in the settings file
 * and reads the card logs. The per-test fixture closes the card, resets the simulator, the files
 * and the messages before each test, and installs Messages::Display as the library's message
 * callback. The environment's SetUp must run before any fixture, since Get dereferences the
 * pointer it sets.
 */
#include "CardTestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextCodec>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>

std::mutex Messages::s_lock;
std::vector<Messages::Item> Messages::s_items;
// The reply returned to a display of kind 1 until SetAnswer changes it.
int Messages::s_answer = 1;
std::function<void(const std::string&)> Messages::s_hook;

namespace {
// Set only by CardEnvironment::SetUp.
CardEnvironment* g_environment = nullptr;

// table is the byte offset of a 3-column table of doubles in the record, stored row by row. For
// example, row 1, column 2 is entry 5, at table + 40. memcpy reads it without depending on the
// field's type.
double Box9Entry(const SBoxPara& record, size_t table, int row, int column)
{
    double value = 0;
    const size_t at = table + sizeof(double) * static_cast<size_t>(3 * row + column);
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + at, sizeof value);
    return value;
}
}

double Box9X(const SBoxPara& record, int row, int column)
{
    return Box9Entry(record, offsetof(SBoxPara, dbBox9X), row, column);
}

double Box9Y(const SBoxPara& record, int row, int column)
{
    return Box9Entry(record, offsetof(SBoxPara, dbBox9Y), row, column);
}

// The text, with null stored as empty, plus the hook and the reply are taken under the lock. The
// hook runs after the lock is released, so it may call other Messages methods without deadlocking
// on the non-recursive mutex. Only kind 1 gets the reply; every other kind gets 0, and the third
// argument is ignored.
int Messages::Display(const char* text, int kind, int)
{
    std::function<void(const std::string&)> hook;
    int answer;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_items.push_back({text ? text : "", kind});
        hook = s_hook;
        answer = s_answer;
    }
    if (hook)
        hook(text ? text : "");
    return kind == 1 ? answer : 0;
}

void Messages::Reset()
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_items.clear();
    s_answer = 1;
    // Clearing the hook and reply here stops one test's settings from carrying into the next.
    s_hook = nullptr;
}

// Returns a copy so callers can iterate without holding the lock.
std::vector<Messages::Item> Messages::All()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return s_items;
}

std::vector<std::string> Messages::Texts()
{
    std::vector<std::string> out;
    for (const Item& item : All())
        out.push_back(item.text);
    return out;
}

// Substring match over every recorded text.
bool Messages::Contains(const std::string& part)
{
    for (const Item& item : All())
        if (item.text.find(part) != std::string::npos)
            return true;
    return false;
}

void Messages::SetAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_answer = answer;
}

void Messages::SetHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_hook = std::move(hook);
}

CardEnvironment& CardEnvironment::Get()
{
    return *g_environment;
}

void CardEnvironment::SetUp()
{
    g_environment = this;
    // The library echoes every log line to the debug stream; keep test output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    TempProgramDir::Options options;
    options.defaultFiles = QStringList{QStringLiteral("ini/REDuroRiza.cfg"), QStringLiteral("ini/CaliPara.cl")};
    options.makeWorkingDirectory = true;
    // The two ini files are placed as defaults so that ResetFiles can copy them back later.
    m_dir = std::make_unique<TempProgramDir>(options);
    ASSERT_TRUE(m_dir->isValid());
    ASSERT_TRUE(m_dir->linkBuilt(QStringLiteral("libPortalis.so")));
    // Loaded here first, by the same path the card library will use, so the
    // test holds the very library the card library talks to.
    m_portalis = dlopen(m_dir->filePath(QStringLiteral("libPortalis.so")).toUtf8().constData(),
                        RTLD_NOW);
    ASSERT_NE(m_portalis, nullptr) << dlerror();
    // The simulator control is built over the handle loaded just above.
    m_sim = std::make_unique<SimCardControl>(m_portalis);
    ASSERT_TRUE(m_sim->isValid());
    // libCalvero.so is loaded only when m_withCalvero is set; otherwise Calvero() stays null.
    if (m_withCalvero) {
        ASSERT_TRUE(m_dir->linkBuilt(QStringLiteral("libCalvero.so")));
        m_calveroHandle = dlopen(
            m_dir->filePath(QStringLiteral("libCalvero.so")).toUtf8().constData(), RTLD_NOW);
        ASSERT_NE(m_calveroHandle, nullptr) << dlerror();
        m_calvero = std::make_unique<CalveroControl>(m_calveroHandle);
    }
}

void CardEnvironment::TearDown()
{
    // The card is closed and the callback removed before the simulator and the directory they use
    // are released.
    TQ_CloseCard();
    TQ_SetFuncMessageDisp(nullptr);
    m_sim.reset();
    m_calvero.reset();
    m_dir.reset();
}

// Deletes every file directly under ini, not subdirectories, and restores only the two defaults,
// so files a test wrote there, such as a box file or Card1AxisPara.ini, are gone.
void CardEnvironment::ResetFiles()
{
    QDir ini(m_dir->filePath(QStringLiteral("ini")));
    for (const QString& name : ini.entryList(QDir::Files))
        ini.remove(name);
    m_dir->copyDefault(QStringLiteral("ini/REDuroRiza.cfg"));
    m_dir->copyDefault(QStringLiteral("ini/CaliPara.cl"));
}


void CardEnvironment::SetKey(const QString& group, const QString& key, const QVariant& value)
{
    QSettings s(Path(QStringLiteral("ini/REDuroRiza.cfg")), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.setValue(group + QLatin1Char('/') + key, value);
    // sync writes the file now, before the library reads it.
    s.sync();
}

void CardEnvironment::RemoveKey(const QString& group, const QString& key)
{
    QSettings s(Path(QStringLiteral("ini/REDuroRiza.cfg")), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.remove(group + QLatin1Char('/') + key);
    s.sync();
}

QVariant CardEnvironment::Key(const QString& group, const QString& key) const
{
    QSettings s(Path(QStringLiteral("ini/REDuroRiza.cfg")), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    // Returns an invalid QVariant when the key is missing.
    return s.value(group + QLatin1Char('/') + key);
}

namespace {
// Returns an empty string when the file cannot be opened, so a log not yet written reads as empty.
QString ReadUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString CardEnvironment::InfoLogPath() const
{
    const QDate today = QDate::currentDate();
    // The name uses today's month and day without zero padding.
    return Path(QString::fromUtf8("日志文件/板卡/日志_%1月%2日.log").arg(today.month()).arg(today.day()));
}

QString CardEnvironment::ErrorLogPath() const
{
    return Path(QString::fromUtf8("日志文件/板卡/底层错误.log"));
}

QString CardEnvironment::InfoLog() const
{
    return ReadUtf8(InfoLogPath());
}

QString CardEnvironment::ErrorLog() const
{
    return ReadUtf8(ErrorLogPath());
}

// Existing logs are truncated rather than deleted; missing ones are left absent.
void CardEnvironment::ClearLogs()
{
    for (const QString& path : {InfoLogPath(), ErrorLogPath()}) {
        QFile log(path);
        if (log.exists())
            log.resize(0);
    }
}

void CardFixture::SetUp()
{
    debug_OpenCard2GetMsg(0);
    // Resets the card, files and messages before the callback is installed.
    FreshCard();
    // The logs serve every test of the program: a test reads only its own lines.
    Env().ClearLogs();
    TQ_SetFuncMessageDisp(&Messages::Display);
}

// Closing first means any test can call this mid-way to start over, as the defaults tests do once
// per table row.
void CardFixture::FreshCard()
{
    TQ_CloseCard();
    Sim().Reset();
    if (Env().Calvero())
        Env().Calvero()->Reset();
    Env().ResetFiles();
    Messages::Reset();
}

void CardFixture::TearDown()
{
    TQ_CloseCard();
    debug_OpenCard2GetMsg(0);
}

// Sets the simulator profile, then returns TQ_InitCard's code, with 0 meaning opened.
int CardFixture::Open(int profile)
{
    Sim().SetProfile(profile);
    return TQ_InitCard();
}

void CardFixture::OpenAndLoad(int profile)
{
    ASSERT_EQ(Open(profile), 0) << "open failed";
    // An empty file name is passed for the settings push.
    ASSERT_EQ(TQ_SetCardParaFile(""), 0) << "settings push failed";
}

// Waits up to timeoutMs for a command numbered 81 issued by a thread other than the caller's,
// which shows a background thread is sending it.
bool CardFixture::MonitorKeepsAlive(int timeoutMs)
{
    const uint64_t me = Sim().ThreadTag();
    return SimCardControl::waitUntil(
        [&] {
            for (const SimCardCommand& c : Sim().commandsNumbered(81))
                if (c.thread != me)
                    return true;
            return false;
        },
        timeoutMs);
}

// Commands from index first onward that were issued on the calling thread.
std::vector<SimCardCommand> CardFixture::MyCommands(int first)
{
    const uint64_t me = Sim().ThreadTag();
    std::vector<SimCardCommand> out;
    for (const SimCardCommand& c : Sim().commands(first))
        if (c.thread == me)
            out.push_back(c);
    return out;
}
