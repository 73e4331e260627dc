#pragma once

// Shared set-up of the card-library tests: one program directory per test
// program (the working directory, holding the simulated card and the card
// settings), a recorder for the library's operator messages, and a fixture
// that starts every test from a closed card and fresh settings.

#include "DebugOutput.h"
#include "SimCardControl.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The library's messages as the host display function receives them.
class Messages
{
public:
    struct Item {
        std::string text;
        int kind;
    };

    static int Display(const char* text, int kind, int flag);
    static void Reset();
    static std::vector<Item> All();
    static std::vector<std::string> Texts();
    static bool Contains(const std::string& part);
    // The answer to questions (kind 1): 0 agrees.
    static void SetAnswer(int answer);
    // Called inside the display function, in the library's thread.
    static void SetHook(std::function<void(const std::string&)> hook);

private:
    static std::mutex s_lock;
    static std::vector<Item> s_items;
    static int s_answer;
    static std::function<void(const std::string&)> s_hook;
};

// Entries of the 2 x 3 box tables of the packed calibration record. The
// tables sit at offsets that are not multiples of 8, so they are read by
// copy; a reference to one of their doubles would be misaligned.
double Box9X(const SBoxPara& record, int row, int column);
double Box9Y(const SBoxPara& record, int row, int column);

class CardEnvironment : public ::testing::Environment
{
public:
    explicit CardEnvironment(bool withCalvero) : m_withCalvero(withCalvero) {}
    static CardEnvironment& Get();

    void SetUp() override;
    void TearDown() override;

    TempProgramDir& Dir() { return *m_dir; }
    SimCardControl& Sim() { return *m_sim; }
    CalveroControl* Calvero() { return m_calvero.get(); }
    bool WithCalvero() const { return m_withCalvero; }

    // Back to the shipped settings and calibration record; other files of
    // the ini folder are removed.
    void ResetFiles();
    QString Path(const QString& relative) const { return m_dir->filePath(relative); }
    void SetKey(const QString& group, const QString& key, const QVariant& value);
    void RemoveKey(const QString& group, const QString& key);
    QVariant Key(const QString& group, const QString& key) const;
    // Today's information log and the error log of the card library.
    QString InfoLog() const;
    QString ErrorLog() const;
    // Empties both; the library keeps them open and appends, so what it
    // writes afterwards starts them afresh.
    void ClearLogs();

private:
    QString InfoLogPath() const;
    QString ErrorLogPath() const;

    bool m_withCalvero;
    std::unique_ptr<TempProgramDir> m_dir;
    void* m_portalis = nullptr;
    void* m_calveroHandle = nullptr;
    std::unique_ptr<SimCardControl> m_sim;
    std::unique_ptr<CalveroControl> m_calvero;
};

class CardFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CardEnvironment& Env() { return CardEnvironment::Get(); }
    SimCardControl& Sim() { return CardEnvironment::Get().Sim(); }

    // Back to a closed card in its power-on state, the shipped settings and
    // no recorded messages (what every test starts from).
    void FreshCard();
    int Open(int profile = 0x60);
    // Opens and pushes the settings; asserts both succeed.
    void OpenAndLoad(int profile = 0x60);
    // Commands of the calling thread only (the monitor thread sends its own).
    std::vector<SimCardCommand> MyCommands(int first = 0);
    // True once the card monitor's keep-alive (from a thread of its own) arrived.
    bool MonitorKeepsAlive(int timeoutMs = 3000);
};
