// What the operator confirms in the laser dialogs that reach the card is what
// is stored, read back and used, on the real card adapter and card library
// with the simulated card; an untouched dialog changes no file and sends the
// card nothing new, and closing one changes nothing.

#include "../../cardadapter/CardOnSimFixture.h"

#include "CardInputsSettled.h"
#include "CardMirrorStatus.h"
#include "FullDisk.h"
#include "HighSpeedSplitLaser.h"
#include "IniText.h"
#include "LaserDialogRules.h"
#include "LaserFixture.h"
#include "LaserAlarmSet.h"
#include "LaserParamSet.h"
#include "LaserSelect.h"
#include "MarkCardInstance.h"
#include "MarkTool.h"
#include "MarkToolLine.h"
#include "XProfIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <QPointer>
#include <functional>
#include <memory>
#include <tuple>

using namespace LaserDialogRules;

namespace {

using Sent = std::vector<std::tuple<unsigned, uint32_t, uint32_t>>;

class LaserRulesOnSim : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // ForgetLaserSettings runs here, before the card is opened, and again in TearDown. Each
        // test therefore starts and ends with the settings objects emptied, whatever the previous
        // test left in them.
        ForgetLaserSettings();
        ASSERT_TRUE(card->OpenCard());
        // The tests read the system settings anew.
        ASSERT_TRUE(SettleCardInputs(*card));
        // The dialogs reach the card through this registration. TearDown removes it and the
        // sleeper in reverse order before the base fixture tears down.
        MarkCardInstance::SetMarkCardInstance(card.get());
        // Every wait that RunLaserStart makes through its sleeper now returns at once.
        // SetSleeper({}) in TearDown puts the default back.
        RunLaserStart::SetSleeper([](int) {});
        // This is the cfg exactly as the fixture provides it. StoreSettings and the alarm-time
        // test always edit a fresh copy of these bytes, so keys changed by one loop iteration
        // never carry into the next.
        m_opened = Env().Dir().readFile("ini/REDuroRiza.cfg");
    }

    void TearDown() override
    {
        RunLaserStart::SetSleeper({});
        MarkCardInstance::SetMarkCardInstance(nullptr);
        ForgetLaserSettings();
        CardOnSimFixture::TearDown();
    }

    // Stored values off their defaults, several of them beyond what the
    // widgets can show, for a laser of the card library's type code.
    void StoreSettings(int laserCode)
    {
        // The copy starts from m_opened on every call, so values written by an earlier case are
        // gone before this case stores its own.
        QByteArray cfg = m_opened;
        const QByteArray code = QByteArray::number(laserCode);
        // LASER_TYPE and LASER_TYPE_pre both take the requested code. The untouched-OK test checks
        // that VKN_TYPE 9, nLockLaserSwitchIO 40, nPrrBeforeMoPaUS 12345678 and
        // ChangeWaveNoDelay_ms -5 survive.
        const std::pair<const char*, const char*> laser[] = {
            {"LASER_TYPE", code.constData()}, {"LASER_TYPE_pre", code.constData()},
            {"VKN_TYPE", "9"},                {"bLockLaserAllow", "2"},
            {"nLockLaserSwitchIO", "40"},     {"bYLS", "7"},
            {"TopSoftWareControlYlrEnable", "2"}, {"YLRReadyAfterEnableMS", "2000000"},
            {"WaveNoLock", "2"},              {"nPrrBeforeMoPaUS", "12345678"},
            {"ChangeWaveNoDelay_ms", "-5"},
        };
        for (const auto& key : laser)
            cfg = WithKey(cfg, "LASER", key.first, key.second);
        // The key goes into two sections with different values, 2 under Main and 3 under FIBER.
        // The DA-reset cases can then tell which section a confirm wrote: a fibre laser writes
        // FIBER=1 and leaves Main=2, and a YLR laser writes Main=1 and leaves FIBER=3.
        cfg = WithKey(cfg, "Main", "MarkEndResetDaToZero", "2");
        cfg = WithKey(cfg, "FIBER", "MarkEndResetDaToZero", "3");
        ASSERT_TRUE(Env().Dir().writeFile("ini/REDuroRiza.cfg", cfg));
        // Demarcate.ini is replaced whole, with OUTB_07, LaserType and Fiber_Alarm all at 2. The
        // remote-start, CW and fibre-alarm cases expect a confirm to turn these into 1, 0 and 1.
        ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini",
                                          "[LaserS_YLR]\nOUTB_07=2\nLaserType=2\n\n[LASER]\nFiber_Alarm=2\n"));
        // The settings objects are read again only after both files are written, so the dialog
        // opens on the stored values and not on those of an earlier case.
        ReadSettingsAgain();
        // The card library takes the stored type as well.
        ASSERT_EQ(TQ_SetCardParaFile(Env().Path("ini/REDuroRiza.cfg").toLatin1().constData()), 0);
    }

    // Every settings object of the dialog reads the files anew.
    static void ReadSettingsAgain()
    {
        // The host-settings test also calls this after a confirm. It proves that the values in use
        // come back from the files and not only from memory.
        ForgetLaserSettings();
        SystemParam::Init();
        MarkingMParam_TQ::Instance()->InitParaData();
    }

    // These are the three files a host-settings confirm may write. ChangedSince on a later
    // snapshot lists the ones whose contents differ, so an empty list means none changed.
    Files Snapshot()
    {
        return Files(Env().Dir().path(), {"ini/REDuroRiza.cfg", "ini/Demarcate.ini", "ini/uisetting.ini"});
    }

    // What the card was sent from this thread since `first`, without the
    // command indexes.
    Sent SentSince(int first)
    {
        // Each command is reduced to its number and two parameters. Two sequences then compare
        // equal when the same commands go out in the same order, whatever their indexes.
        Sent sent;
        for (const SimCardCommand& c : MyCommands(first))
            sent.emplace_back(c.number, c.p1, c.p2);
        return sent;
    }

    // This holds the unedited cfg that StoreSettings and the alarm-time test build on.
    QByteArray m_opened;
    // The failed-write test sets this just before a confirm. Its beam-split lambda, built earlier,
    // reads it through this to look only at commands sent from then on.
    int m_first = 0;
};

// One operator action in a host-settings case. A typed value goes to a combo box as an index
// through Choose, and to any other widget as text.
struct Step {
    const char* widget; // "panel/name" where a name is not unique
    const char* typed;  // null: a click
};

// One expectation after OK. The key, in "Section/key" form, must hold the stored text in the file
// chosen by file. When field is set, that RunLaserStart member must equal value both right after
// OK and after the settings are read again.
struct Check {
    const char* file; // "cfg" or "box"
    const char* key;
    const char* stored;
    int RunLaserStart::*field; // null: not a field of the laser settings
    int value;
};

// One host-settings case. The settings are stored for laserCode, the steps are applied to a fresh
// dialog, OK is clicked, and every check is run. used, when set, then runs against the simulated
// card.
struct FieldCase {
    const char* name;
    int laserCode; // the card library's code: 0 YAG, 1 YLR, 2 fibre
    std::vector<Step> steps;
    std::vector<Check> checks;
    // What the card shows of the value, where the dialog switches it at once.
    std::function<void()> used = {};
};

// For each code, the commands that a plain reload of the stored cfg sends become the reference. An
// untouched OK must send exactly that sequence and rewrite no file.
TEST_F(LaserRulesOnSim, HostSettingsUntouchedChangeNoFileAndSendTheSameParameters)
{
    // Besides 0–2, codes 3 and 7 are tried, so types without a named panel go through the same
    // rule.
    for (int code : {2, 1, 0, 3, 7}) {
        SCOPED_TRACE(code);
        StoreSettings(code);
        // m_YlrQcw is not forced by StoreSettings, so its value before the dialog is the one to
        // compare against.
        const RunLaserStart before = *RunLaserStart::Instance();
        const Files files = Snapshot();
        // What a reload of the stored settings sends.
        int first = Sim().CommandCount();
        ASSERT_EQ(TQ_SetCardParaFile(Env().Path("ini/REDuroRiza.cfg").toLatin1().constData()), 0);
        const Sent reference = SentSince(first);
        // A non-empty reference keeps the equality below from passing when nothing at all is sent.
        ASSERT_FALSE(reference.empty());

        LaserParamSet dialog;
        Present(&dialog);
        // Counting restarts after Present, so commands sent while the dialog opens do not count
        // against OK.
        first = Sim().CommandCount();
        Click(Child<QPushButton>(&dialog, "pushButtonOK"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Snapshot().ChangedSince(files), QStringList());
        EXPECT_EQ(SentSince(first), reference) << "no output switched, the same parameters";
        const RunLaserStart& after = *RunLaserStart::Instance();
        // These values lie outside what the widgets can show, yet an untouched OK must leave them
        // in use unchanged.
        EXPECT_EQ(after.m_VknType, 9);
        EXPECT_EQ(after.m_LockLaserSwitchIO, 40);
        EXPECT_EQ(after.m_YlrQcw, before.m_YlrQcw);
        EXPECT_EQ(after.m_PrrBeforeMoPaUS, 12345678);
        EXPECT_EQ(SystemParam::Instance()->GetChangeLayerDelay(), -5);
    }
}

TEST_F(LaserRulesOnSim, HostSettingsStoreWhatTheOperatorTyped)
{
    using L = RunLaserStart;
    // Example: in "DA reset, fibre" one click on checkBoxDAZero must store
    // FIBER/MarkEndResetDaToZero=1 and set the member to 1, while Main keeps 2. "waveform delay as
    // shown" types 0, which must replace the stored -5.
    const std::vector<FieldCase> cases = {
        {"split mode", 2, {{"comboBoxLaserSpectral", "2"}}, {{"cfg", "LASER/VKN_TYPE", "2", &L::m_VknType, 2}}},
        {"DA reset, fibre", 2, {{"checkBoxDAZero", nullptr}},
         {{"cfg", "FIBER/MarkEndResetDaToZero", "1", &L::m_MarkEndResetDaToZero, 1},
          {"cfg", "Main/MarkEndResetDaToZero", "2", nullptr, 0}}},
        {"DA reset, YLR", 1, {{"checkBoxDAZero", nullptr}},
         {{"cfg", "Main/MarkEndResetDaToZero", "1", &L::m_MarkEndResetDaToZero, 1},
          {"cfg", "FIBER/MarkEndResetDaToZero", "3", nullptr, 0}}},
        {"waveform delay", 2, {{"groupBoxCommonParam/spinBox", "255"}},
         {{"cfg", "LASER/ChangeWaveNoDelay_ms", "255", nullptr, 0}}},
        {"waveform delay as shown", 2, {{"groupBoxCommonParam/spinBox", "0"}},
         {{"cfg", "LASER/ChangeWaveNoDelay_ms", "0", nullptr, 0}}},
        {"lock light", 2, {{"checkBoxEnableLock", nullptr}},
         {{"cfg", "LASER/bLockLaserAllow", "1", &L::m_LockLaserAllow, 1}}},
        {"lock output as shown", 2, {{"checkBoxEnableLock", nullptr}, {"spinBoxLockIndex", "31"}},
         {{"cfg", "LASER/nLockLaserSwitchIO", "31", &L::m_LockLaserSwitchIO, 31}}},
        {"YLR sub-type", 1, {{"LaserParamYLR/comboBox", "3"}}, {{"cfg", "LASER/bYLS", "3", &L::m_YlrSubType, 3}}},
        {"shutter at start", 1, {{"radioButtonStartOpen", nullptr}},
         {{"cfg", "LASER/TopSoftWareControlYlrEnable", "1", &L::m_YlrSoftEnable, 1}}},
        {"shutter at emission as shown", 1, {{"radioButtonLaserOpen", nullptr}},
         {{"cfg", "LASER/TopSoftWareControlYlrEnable", "0", &L::m_YlrSoftEnable, 0}}},
        {"delay before emission as shown", 1, {{"spinBoxOutDelay", "1000000"}},
         {{"cfg", "LASER/YLRReadyAfterEnableMS", "1000000", &L::m_YlrReadyAfterEnableMS, 1000000}}},
        {"remote start", 1, {{"checkBoxAutoStart", nullptr}},
         {{"box", "LaserS_YLR/OUTB_07", "1", &L::m_YlrAutoStart, 1}}},
        {"CW", 1, {{"radioButtonCW", nullptr}}, {{"box", "LaserS_YLR/LaserType", "0", &L::m_YlrQcw, 0}}, [this] {
             // Only bits 23 and 29 of the outputs are looked at: 23 must be set and 29 clear.
             EXPECT_EQ(Sim().Outputs() & ((1ull << 23) | (1ull << 29)), 1ull << 23) << "CW on output 29, shutter open";
         }},
        {"waveform lock", 0, {{"checkBoxLockWave", nullptr}}, {{"cfg", "LASER/WaveNoLock", "1", &L::m_WaveNoLock, 1}}},
        {"fibre alarm", 2, {{"checkBoxEnFilberAlarm", nullptr}},
         {{"box", "LASER/Fiber_Alarm", "1", &L::m_FiberAlarm, 1}}},
        {"D-frequency time as shown", 2, {{"LaserParamFilber/spinBox", "9999999"}},
         {{"cfg", "LASER/nPrrBeforeMoPaUS", "9999999", &L::m_PrrBeforeMoPaUS, 9999999}}},
        {"enable at start", 2, {{"checkBoxBootEnable", nullptr}},
         {{"cfg", "LASER/TopSoftWareControlYlrEnable", "0", &L::m_FiberSoftEnable, 0}}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full off-default set, so the check proves that the click or
        // the typed value changed just the intended key.
        StoreSettings(c.laserCode);
        {
            LaserParamSet dialog;
            Present(&dialog);
            QWidget* ok = Child<QPushButton>(&dialog, "pushButtonOK");
            for (const Step& step : c.steps) {
                // A typed value aimed at a combo box is taken as an entry index. Example: "2" for
                // comboBoxLaserSpectral chooses entry 2.
                if (step.typed && qobject_cast<QComboBox*>(Child<QWidget>(&dialog, step.widget)))
                    Choose(Child<QComboBox>(&dialog, step.widget), QByteArray(step.typed).toInt());
                else if (step.typed)
                    TypeInto(Child<QWidget>(&dialog, step.widget), QString::fromLatin1(step.typed), ok);
                else
                    Click(Child<QAbstractButton>(&dialog, step.widget));
            }
            // The dialog leaves scope before the files are parsed, so the checks read what is on
            // disk once the dialog is gone.
            Click(qobject_cast<QAbstractButton*>(ok));
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
        const QMap<QString, QString> cfg = ParseIniText(Env().Dir().readFile("ini/REDuroRiza.cfg"));
        const QMap<QString, QString> box = ParseIniText(Env().Dir().readFile("ini/Demarcate.ini"));
        for (const Check& check : c.checks) {
            SCOPED_TRACE(check.key);
            // Any file tag other than "cfg" reads Demarcate.ini.
            const QMap<QString, QString>& file = QByteArray(check.file) == "cfg" ? cfg : box;
            EXPECT_EQ(file.value(QString::fromLatin1(check.key)), QString::fromLatin1(check.stored)) << "stored";
            if (check.field) {
                EXPECT_EQ(RunLaserStart::Instance()->*check.field, check.value) << "in use";
            }
        }
        if (c.used)
            c.used();
        // The delay in use right after OK is kept. After the reread it must be the same, so for
        // "waveform delay" both reads give 255.
        const int delay = SystemParam::Instance()->GetChangeLayerDelay();
        ReadSettingsAgain();
        for (const Check& check : c.checks) {
            if (check.field) {
                EXPECT_EQ(RunLaserStart::Instance()->*check.field, check.value) << check.key << " read back";
            }
        }
        EXPECT_EQ(SystemParam::Instance()->GetChangeLayerDelay(), delay) << "the delay in use is the one stored";
    }
}

// The last power word of a run: 0 when the DA was reset at its end.
TEST_F(LaserRulesOnSim, TheDaResetBoxActsOnAFibreCard)
{
    // true clicks the box once, which sets it. false clicks it twice, which leaves it clear, so
    // the confirm still goes through the same path.
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset);
        StoreSettings(2);
        {
            LaserParamSet dialog;
            Present(&dialog);
            QAbstractButton* box = Child<QAbstractButton>(&dialog, "checkBoxDAZero");
            // The stored 2 and 3 show as unchecked, so one click always means "reset".
            ASSERT_FALSE(box->isChecked());
            Click(box);
            if (!reset)
                Click(box);
            Click(Child<QAbstractButton>(&dialog, "pushButtonOK"));
        }
        MarkShapeContainer doc;
        // A single 20-unit line is enough for the run to emit power words.
        doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(-10, 0), QPointF(10, 0)})));
        LayerParamEx layers = OwnLayers();
        // The layer power is 50, so power words sent while marking are non-zero, and a final 0 can
        // only come from the reset.
        layers.m_LayerData[0].Powers = 50;
        ASSERT_TRUE(RunDocument(doc, layers));
        uint32_t lastPower = 0;
        int powerWords = 0;
        for (const SimCardWord& w : Sim().taskWords()) {
            // Only words with this top byte count. Their low 16 bits are kept, and lastPower ends
            // as the last such word in the task.
            if ((w.word & 0xFF000000u) == 0x29000000u) {
                lastPower = w.word & 0xFFFFu;
                ++powerWords;
            }
        }
        // Without at least one power word, lastPower would stay 0 and the reset pass would succeed
        // without proving anything.
        ASSERT_GT(powerWords, 0);
        EXPECT_EQ(lastPower == 0, reset);
    }
}

TEST_F(LaserRulesOnSim, HostSettingsClosedChangeNothing)
{
    // Code 1 gives the YLR panel, where radioButtonCW exists.
    StoreSettings(1);
    const Files files = Snapshot();
    const RunLaserStart before = *RunLaserStart::Instance();
    const int first = Sim().CommandCount();
    {
        LaserParamSet dialog;
        Present(&dialog);
        QWidget* ok = Child<QWidget>(&dialog, "pushButtonOK");
        // The three edits touch both host files: the delay and DA reset in the cfg, and the CW
        // choice in Demarcate.ini.
        TypeInto(Child<QWidget>(&dialog, "groupBoxCommonParam/spinBox"), QStringLiteral("255"), ok);
        Click(Child<QAbstractButton>(&dialog, "checkBoxDAZero"));
        Click(Child<QAbstractButton>(&dialog, "radioButtonCW"));
        dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Snapshot().ChangedSince(files), QStringList());
    // Not even the reload an untouched OK sends may happen after a close.
    EXPECT_TRUE(SentSince(first).empty()) << "no reload, no output switched";
    EXPECT_EQ(RunLaserStart::Instance()->m_YlrQcw, before.m_YlrQcw);
    EXPECT_EQ(RunLaserStart::Instance()->m_MarkEndResetDaToZero, before.m_MarkEndResetDaToZero);
    // -5 is the delay StoreSettings wrote, still in use.
    EXPECT_EQ(SystemParam::Instance()->GetChangeLayerDelay(), -5);
}

// ---- beam-split settings ---------------------------------------------------

class BeamSplitRules : public LaserRulesOnSim
{
protected:
    // The simulated card's VKN state is set before the beam-split file is stored and any dialog
    // opens.
    void SetUp() override
    {
        LaserRulesOnSim::SetUp();
        Sim().SetVkn(1, 0, 0, 0);
        StoreBeamSplit();
    }

    // The custom split system, whose flags are the operator's; one flag is
    // stored as a value its box cannot show.
    void StoreBeamSplit()
    {
        // Para_WaitLaserEnd=2 is the flag its box cannot show.
        ASSERT_TRUE(Env().Dir().writeFile("ini/GlassSystemPara.ini",
                                          "[HighSPeedS]\nPara_Delay=500\nPara_Vel=200\nPara_WaitLaserEnd=2\n"
                                          "Para_WaitGratingRunEnd=1\nPara_SelLaserType=1\nPara_GlassClosedloop=0\n"
                                          "Para_SpectralMode=2\nPara_AnswerType=1\n"));
        // The settings are forgotten after the write, so the next dialog reads this file rather
        // than earlier values.
        ForgetLaserSettings();
    }

    Files BeamSplitFile() { return Files(Env().Dir().path(), {"ini/GlassSystemPara.ini"}); }

    // The set commands to the beam-split card since `first`: p1 and p2.
    std::vector<std::pair<uint32_t, uint32_t>> SetCommands(int first)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const SimCardCommand& c : Sim().commandsNumbered(0x148, first))
            out.emplace_back(c.p1, c.p2);
        return out;
    }
};

// An untouched save must leave the file as is and still send one set command: p1 is Para_Delay 500
// and p2 is the stored word.
TEST_F(BeamSplitRules, UntouchedSaveKeepsTheFileAndSendsTheStoredWord)
{
    const Files files = BeamSplitFile();
    HighSpeedSplitLaser dialog;
    Present(&dialog);
    const int first = Sim().CommandCount();
    Click(Child<QPushButton>(&dialog, "pushButtonSave"));
    EXPECT_EQ(BeamSplitFile().ChangedSince(files), QStringList());
    // Speed 200, YLR, the flag stored as 2 counts as set, multi-path answer.
    const uint32_t word = 200u | (1u << 16) | (1u << 17) | (1u << 18) | (1u << 21);
    EXPECT_EQ(SetCommands(first), (std::vector<std::pair<uint32_t, uint32_t>>{{500u, word}}));
}

TEST_F(BeamSplitRules, SaveStoresAndSendsWhatTheOperatorTyped)
{
    struct Case {
        const char* widget;
        const char* typed; // null: a click
        const char* key;
        const char* stored;
        uint32_t p1;
        uint32_t wordBits, wordMask;
    };
    // Only the masked bits of p2 are checked. Para_Delay travels in p1, so its mask is 0, and
    // Para_Vel fills the low 16 bits. Example: radioButtonYLS must store 3 and set bits 16 and 20,
    // and radioButtonSignalShut must store 0 and clear bit 21.
    const Case cases[] = {
        {"spinBoxPara_Delay", "750", "HighSPeedS/Para_Delay", "750", 750, 0, 0},
        {"spinBoxPara_Delay", "500", "HighSPeedS/Para_Delay", "500", 500, 0, 0},
        {"spinBoxPara_Vel", "120", "HighSPeedS/Para_Vel", "120", 500, 120, 0xFFFF},
        {"checkBoxWaitLaser", nullptr, "HighSPeedS/Para_WaitLaserEnd", "1", 500, 1u << 17, 1u << 17},
        {"checkBoxIsClosed", nullptr, "HighSPeedS/Para_GlassClosedloop", "1", 500, 1u << 19, 1u << 19},
        {"radioButtonYLS", nullptr, "HighSPeedS/Para_SelLaserType", "3", 500, (1u << 16) | (1u << 20),
         (1u << 16) | (1u << 20)},
        {"radioButtonSignalShut", nullptr, "HighSPeedS/Para_AnswerType", "0", 500, 0, 1u << 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + (c.typed ? c.typed : "click"));
        // The file is rewritten and the settings forgotten for every case, so each dialog starts
        // from the same stored word.
        StoreBeamSplit();
        int first = 0;
        {
            HighSpeedSplitLaser dialog;
            Present(&dialog);
            QWidget* save = Child<QWidget>(&dialog, "pushButtonSave");
            if (c.typed)
                TypeInto(Child<QWidget>(&dialog, c.widget), QString::fromLatin1(c.typed), save);
            else
                Click(Child<QAbstractButton>(&dialog, c.widget));
            // The count is taken after the edit, so typing alone must send nothing counted here,
            // and exactly one set command must come from the save.
            first = Sim().CommandCount();
            Click(qobject_cast<QAbstractButton*>(save));
        }
        const auto sent = SetCommands(first);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.p1) << "the card takes it";
        EXPECT_EQ(sent[0].second & c.wordMask, c.wordBits);
        EXPECT_EQ(ParseIniText(Env().Dir().readFile("ini/GlassSystemPara.ini")).value(QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.stored));
        // The reopened dialog is not presented. Its widgets must already show the value from the
        // file when it is built.
        HighSpeedSplitLaser reopened;
        if (c.typed) {
            EXPECT_EQ(Child<QSpinBox>(&reopened, c.widget)->text(), QString::fromLatin1(c.typed)) << "read back";
        } else {
            EXPECT_TRUE(Child<QAbstractButton>(&reopened, c.widget)->isChecked()) << "read back";
        }
    }
}

// Enter after a value saves it; it never teaches a light path the galvo's
// position.
TEST_F(BeamSplitRules, EnterSaves)
{
    HighSpeedSplitLaser dialog;
    Present(&dialog);
    QSpinBox* delay = Child<QSpinBox>(&dialog, "spinBoxPara_Delay");
    // Focus and a full selection make the typed "650" replace the stored 500 rather than be added
    // to it.
    delay->setFocus(Qt::TabFocusReason);
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("650"));
    const int first = Sim().CommandCount();
    QTest::keyClick(delay, Qt::Key_Return);
    // Commands numbered 0x14B must not follow the Return key.
    EXPECT_TRUE(Sim().commandsNumbered(0x14B, first).empty()) << "no path position stored";
    ASSERT_EQ(SetCommands(first).size(), 1u);
    // p1 carries the new delay, so 650 reached the card in the same Enter.
    EXPECT_EQ(SetCommands(first)[0].first, 650u);
    EXPECT_EQ(ParseIniText(Env().Dir().readFile("ini/GlassSystemPara.ini")).value("HighSPeedS/Para_Delay"),
              QStringLiteral("650"));
}

TEST_F(BeamSplitRules, ClosingSendsAndStoresNothing)
{
    const Files files = BeamSplitFile();
    const int first = Sim().CommandCount();
    {
        HighSpeedSplitLaser dialog;
        Present(&dialog);
        // The delay is typed and focus moves to the speed box, and the closed-loop box is ticked;
        // the close must then discard both.
        TypeInto(Child<QWidget>(&dialog, "spinBoxPara_Delay"), QStringLiteral("900"),
                 Child<QWidget>(&dialog, "spinBoxPara_Vel"));
        Click(Child<QAbstractButton>(&dialog, "checkBoxIsClosed"));
        dialog.close();
    }
    EXPECT_TRUE(SetCommands(first).empty());
    EXPECT_EQ(BeamSplitFile().ChangedSince(files), QStringList());
}

// ---- card and galvo status window -----------------------------------------

TEST_F(LaserRulesOnSim, AlarmTimeIsStoredOnlyAsTyped)
{
    struct Case {
        const char* typed; // null: saved untouched
        const char* stored;
    };
    // An untouched save must leave 200000000, which StoreSettings never writes, and typed values
    // must be stored as typed.
    const Case cases[] = {{nullptr, "200000000"}, {"100000000", "100000000"}, {"4321", "4321"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        // Only HARDWARE/OverTimeAlarm differs from the opened cfg, and it is set anew on each
        // pass.
        ASSERT_TRUE(Env().Dir().writeFile("ini/REDuroRiza.cfg",
                                          WithKey(m_opened, "HARDWARE", "OverTimeAlarm", "200000000")));
        const Files files = Snapshot();
        {
            CardMirrorStatus window;
            Present(&window);
            QWidget* save = Child<QWidget>(&window, "pushButtonSave");
            if (c.typed)
                TypeInto(Child<QWidget>(&window, "spinBox"), QString::fromLatin1(c.typed), save);
            Click(qobject_cast<QAbstractButton*>(save));
            // The window is hidden rather than closed before it leaves scope.
            window.hide();
        }
        // The whole-file check applies only when nothing was typed. A typed value must change the
        // cfg, and the key check below covers it.
        if (!c.typed) {
            EXPECT_EQ(Snapshot().ChangedSince(files), QStringList());
        }
        EXPECT_EQ(ParseIniText(Env().Dir().readFile("ini/REDuroRiza.cfg")).value("HARDWARE/OverTimeAlarm"),
                  QString::fromLatin1(c.stored));
        // The card adapter must report the stored number, for example 4321 after "4321" is typed.
        EXPECT_EQ(card->GetAlarmTime(), QByteArray(c.stored).toInt()) << "what the card library takes";
        if (c.typed) {
            CardMirrorStatus reopened;
            EXPECT_EQ(Child<QSpinBox>(&reopened, "spinBox")->text(), QString::fromLatin1(c.typed));
        }
    }
}

// ---- failed writes ----------------------------------------------------------

// A confirm whose file cannot be written says so, leaves the files, the
// settings in use and the card as they were, and keeps the operator's values
// in the still open dialog, so that the next confirm stores them.
TEST_F(LaserRulesOnSim, AFailedWriteIsShownAndChangesNothingInUse)
{
    // Each case names the file its confirm writes, how to open the dialog, the edit to make and
    // the confirm button. It also gives a check that the new value is in use and a check that the
    // dialog still shows the edit.
    struct Case {
        const char* name;
        const char* file;
        std::function<QWidget*()> open;
        const char* field;   // typed into, or clicked when typed is null
        const char* typed;
        const char* confirm;
        std::function<bool()> inUseIsNew;
        std::function<bool(QWidget*)> showsTheEdit;
    };
    // This builds a check that the spin box at path shows exactly text.
    const auto spinText = [this](const char* path, const char* text) {
        return [this, path, text](QWidget* dialog) { return Child<QSpinBox>(dialog, path)->text() == text; };
    };
    // "host settings, second file" picks CW, which writes Demarcate.ini. The expected message
    // therefore names that file and not the cfg.
    const Case cases[] = {
        {"host settings", "REDuroRiza.cfg", [] { return new LaserParamSet; }, "groupBoxCommonParam/spinBox", "255",
         "pushButtonOK", [] { return SystemParam::Instance()->GetChangeLayerDelay() == 255; },
         spinText("groupBoxCommonParam/spinBox", "255")},
        {"host settings, second file", "Demarcate.ini", [] { return new LaserParamSet; }, "radioButtonCW", nullptr,
         "pushButtonOK", [] { return RunLaserStart::Instance()->m_YlrQcw == 0; },
         [this](QWidget* d) { return Child<QRadioButton>(d, "radioButtonCW")->isChecked(); }},
        {"laser type", "REDuroRiza.cfg", [] { return new LaserSelect; }, "radioButtonAPD", nullptr, "pushButton",
         [] { return MarkingMParam_TQ::Instance()->GetIPG100WType() == 3; },
         [this](QWidget* d) { return Child<QRadioButton>(d, "radioButtonAPD")->isChecked(); }},
        {"alarm settings", "UserINI.ini", [] { return new LaserAlarmSet; }, "spinBoxResetOut", "7",
         "pushButtonSavePara", [] { return LaserAlarmPara::Instance()->m_ResetOut == 7; },
         spinText("spinBoxResetOut", "7")},
        {"beam split", "GlassSystemPara.ini", [] { return new HighSpeedSplitLaser; }, "spinBoxPara_Delay", "650",
         "pushButtonSave", [this] { return !Sim().commandsNumbered(0x148, m_first).empty(); },
         spinText("spinBoxPara_Delay", "650")},
        {"alarm time", "REDuroRiza.cfg", [] { return new CardMirrorStatus; }, "spinBox", "4321", "pushButtonSave",
         [this] { return card->GetAlarmTime() == 4321; }, spinText("spinBox", "4321")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores YLR settings, a beam-split file holding only Para_SpectralMode, and an
        // alarm file with m_ResetOut=3. Alarm settings are read again so the values in use match
        // these files.
        StoreSettings(1);
        Sim().SetVkn(1, 0, 0, 0);
        ASSERT_TRUE(Env().Dir().writeFile("ini/GlassSystemPara.ini", "[HighSPeedS]\nPara_SpectralMode=2\n"));
        ASSERT_TRUE(Env().Dir().writeFile("ini/UserINI.ini", "[LaserAlarm]\nm_ResetOut=3\n"));
        LaserAlarmPara::Instance()->ReadPara();
        const Files files(Env().Dir().path(), {"ini/REDuroRiza.cfg", "ini/Demarcate.ini", "ini/UserINI.ini",
                                              "ini/GlassSystemPara.ini"});
        // Holding the dialog in a QPointer means one that deletes itself reads as null rather than
        // dangling, which the isNull assert relies on.
        QPointer<QWidget> dialog = c.open();
        Present(dialog);
        QWidget* confirm = Child<QWidget>(dialog, c.confirm);
        if (c.typed)
            TypeInto(Child<QWidget>(dialog, c.field), QString::fromLatin1(c.typed), confirm);
        else
            Click(Child<QAbstractButton>(dialog, c.field));
        // The count of boxes asked so far is kept, and the next box is answered with 0 so the
        // failure message does not block the click.
        const int asked = answers.AskedBoxes().size();
        answers.AnswerNextBox(0);
        // Commands are counted from here, both by SentSince and by the beam-split check.
        m_first = Sim().CommandCount();
        {
            // FullDisk lives only around this first confirm and is gone before the checks and the
            // second confirm.
            const FullDisk disk(Env().Path("ini"));
            Click(qobject_cast<QAbstractButton*>(confirm));
        }
        // Exactly one new box must appear, and it must name the file whose write failed.
        EXPECT_EQ(answers.AskedBoxes().size(), asked + 1);
        // The guard keeps last() from reading a box that was asked before this confirm.
        if (answers.AskedBoxes().size() > asked) {
            EXPECT_EQ(answers.AskedBoxes().last().request.text, QStringLiteral("保存失败:") + c.file);
        }
        EXPECT_EQ(Files(Env().Dir().path(), {"ini/REDuroRiza.cfg", "ini/Demarcate.ini", "ini/UserINI.ini",
                                             "ini/GlassSystemPara.ini"})
                      .ChangedSince(files),
                  QStringList());
        // The failed confirm must leave the values in use matching the untouched files.
        EXPECT_FALSE(c.inUseIsNew()) << "the settings in use keep what the files hold";
        EXPECT_TRUE(SentSince(m_first).empty()) << "nothing new for the card";
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible()) << "still open";
        EXPECT_TRUE(c.showsTheEdit(dialog)) << "with the operator's value";

        // The retry runs only if the dialog stayed open. With the disk no longer full, it must
        // store the value without a further box and put it in use.
        if (dialog->isVisible()) {
            Click(qobject_cast<QAbstractButton*>(confirm));
            EXPECT_EQ(answers.AskedBoxes().size(), asked + 1) << "the next confirm writes";
            EXPECT_TRUE(c.inUseIsNew());
        }
        // The dialog was built with new and has no parent, so it is deleted here. If it had
        // deleted itself, the QPointer is null and delete does nothing.
        delete dialog;
    }
}

} // namespace
