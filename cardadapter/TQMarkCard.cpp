/*
 * Implements the marking card on the card library's exports: most operations check that the card
 * is open, make one or a few TQ_ calls, pass return codes to CheckRtn and write a note to the mark
 * log. A marking list runs InitList (enter the mark environment, TQ_MarkStart, set the list-open
 * event), then queue calls that each set the has-data event, then StartMark (TQ_MarkEnd, leave the
 * environment, reset both events). Layer tables become packed records through CardLayerRecords and
 * go down in one TQ_SetMarkPara call inside the mark environment. Opening resets the card and
 * pushes the settings file. It then reads the hardware word to settle the laser type and the
 * version text, reads the calibration and moves the mirrors to the origin.
 */
#include "TQMarkCard.h"

#include "CardLayerRecords.h"
#include "IniRecordFile.h"
#include "LanguageManager.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SLayerMarkPara.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"
#include "msgBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

namespace {
// The card library fills these buffers with error and wait text; after each call the last byte is
// forced to zero.
const int kErrorTextSize = 128;
const int kWaitInfoSize = 1024;
// Written to [SCAN] nScanStepLimit by EnsureStepLimit when that key is missing or not positive.
const int kDefaultStepLimit = 1000;
// The card library's own default, which the card then runs with.
const int kDefaultAlarmTime = 10000;
// The configured type may have no entry in the name table ("other", or a
// number from a damaged file); it still gets a name.
const char* const kOtherTypeName = "Other";

void Note(NoteType type, const QString& text)
{
    MarkLog::Instance()->ShowNode(type, text);
}

// Unsigned values in notes are written in decimal; for example, mask 0x10 shows as 16.
QString Decimal(unsigned int value)
{
    return QString::number(value);
}
}

TQMarkCard::TQMarkCard() = default;

TQMarkCard::~TQMarkCard()
{
    StopIOThread();
}

QString TQMarkCard::SettingsPath()
{
    // This one settings file is read by the card library through TQ_SetCardParaFile and by this
    // class's own ini reads and writes.
    return ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg"));
}

QString TQMarkCard::TypeName(int type)
{
    // For example, a type of -1 or one equal to MarkCardCount gets kOtherTypeName instead of
    // indexing past the table.
    if (type >= 0 && type < MarkCardCount)
        return MarkCardTypeName[type];
    return QString::fromLatin1(kOtherTypeName);
}

QString TQMarkCard::ErrorText(int code)
{
    // The library is given a pointer to the buffer pointer plus the size; the zeroed start means
    // an untouched buffer yields an empty string.
    char buffer[kErrorTextSize] = {};
    char* text = buffer;
    TQ_GetErrInfo(code, &text, kErrorTextSize);
    // Forcing the last byte to zero keeps fromUtf8 inside the buffer even when the library fills
    // all 128 bytes.
    buffer[kErrorTextSize - 1] = '\0';
    return QString::fromUtf8(buffer);
}

void TQMarkCard::ShowCritical(const QString& titleKey, const QString& text)
{
    const QString title = LanguageManager::GetLanText(titleKey);
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or off the application's thread, the message goes through
    // msgBox::show; only on that thread is the modal critical box used.
    if (!app || QThread::currentThread() != app->thread()) {
        msgBox::show(title, text, 2);
        return;
    }
    ModalSeam::Inform(title, text, nullptr, QMessageBox::Critical);
}

bool TQMarkCard::DetailNotes()
{
    const MarkLog* log = MarkLog::Instance();
    // Per-point notes are formatted only when both MarkData and Debug notes are enabled.
    return log->EnableNote(NoteType::MarkData) && log->EnableNote(NoteType::Debug);
}

void TQMarkCard::TakeEndPointType()
{
    // With no settings object, the previous end-point type stays.
    if (const SystemParam* settings = SystemParam::Instance())
        m_EndPointType = settings->EndPointType;
}

// ---- card list -------------------------------------------------------------

void TQMarkCard::InitList(int endPointType)
{
    int endPoint = 0;
    {
        // Only the test and the set are under the lock: the card calls below
        // may show the card library's messages, which another thread's
        // InitList must not wait for.
        std::lock_guard<std::mutex> locker(m_ListLock);
        // The base's InitList runs under the lock before the event test, so it runs even when a
        // list is already open.
        IMarkCardBase::InitList(endPointType);
        // If a list is already open, this call returns here without a second TQ_MarkStart.
        if (m_EventListOpen.WaitOne(0))
            return;
        m_EventListOpen.Set();
        endPoint = m_EndPointType;
    }
    // Cleared so that the event only reports data queued in this list.
    m_EventHasData.Reset();
    if (IsCardOpend()) {
        // Entering the mark environment comes before TQ_MarkStart; StartMark leaves it after
        // TQ_MarkEnd.
        CheckRtn(TQ_Enter_MarkEnv());
        // Work marking starts the card in mode 0; every other mark type starts it in mode 1.
        const unsigned int mode = GetMarkType() == MarkType_Work ? 0u : 1u;
        const int code = TQ_MarkStart(mode, 0, endPoint);
        // The stop flag raised by StopMark is cleared here, before the start code is checked.
        m_bTrigerStop.store(false);
        CheckRtn(code);
    }
    Note(NoteType::MarkData, QStringLiteral("InitList"));
}

void TQMarkCard::StartMark()
{
    // Without an open list there is nothing to end, so a StartMark with no InitList before it does
    // nothing.
    if (!IsCardOpend() || !m_EventListOpen.WaitOne(0))
        return;
    // The end point is read again from the system settings, so it can differ from the one given to
    // InitList.
    TakeEndPointType();
    const int code = TQ_MarkEnd(m_EndPointType);
    // The environment is left even when TQ_MarkEnd failed; the end code is checked only
    // afterwards.
    TQ_Lever_MarkEnv();
    CheckRtn(code);
    m_EventHasData.Reset();
    // Resetting list-open lets the next InitList start a new list.
    m_EventListOpen.Reset();
}

void TQMarkCard::StopMark()
{
    if (IsCardOpend()) {
        m_bTrigerStop.store(true);
        TQ_Mark_Stop(1);
    }
    // Motion axes are stopped even when the card itself is closed.
    if (MoveCardManager::IsEnableMoveCard())
        MoveCardManager::Instance()->StopAll();
}

void TQMarkCard::PauseMark()
{
    if (IsCardOpend())
        TQ_Mark_Pause();
}

void TQMarkCard::ReStartMark()
{
    if (IsCardOpend())
        TQ_Mark_ReMark();
}

void TQMarkCard::ResetCardFlash()
{
    if (IsCardOpend())
        TQ_ResetCardFlash();
}

double TQMarkCard::MarkBufferTime()
{
    unsigned int us = 0;
    // The card reports microseconds; for example, 2500 µs gives 2.5 ms, which is also kept in
    // m_dbMarkTime.
    TQ_GetMarkTime(&us);
    m_dbMarkTime = us / 1000.0;
    return m_dbMarkTime;
}

int TQMarkCard::GetAlarmTime()
{
    ProfIniFile ini(SettingsPath());
    // A missing key yields 10000, the card library's own default.
    return ini.ReadInt(QStringLiteral("HARDWARE"), QStringLiteral("OverTimeAlarm"), kDefaultAlarmTime);
}

bool TQMarkCard::SetAlarmTime(int limit)
{
    return IniRecordFile::Save(SettingsPath(), [limit](ProfIniFile& ini) {
        ini.WriteInt(QStringLiteral("HARDWARE"), QStringLiteral("OverTimeAlarm"), limit);
    });
}

void TQMarkCard::SendCtrlCmd(unsigned short command, unsigned int arg1, unsigned int arg2,
                             unsigned int* reply1, unsigned int* reply2)
{
    TQ_SendCtrlCmd(command, arg1, arg2, reply1, reply2);
}

// ---- status ----------------------------------------------------------------

int TQMarkCard::SystemIsAlarmSub(unsigned int& alarm)
{
    if (!IsCardOpend()) {
        alarm = 0;
        return -1;
    }
    return TQ_SystemIsAlarm(&alarm);
}

int TQMarkCard::GetMarkInfoSub()
{
    // A closed card gives -1; otherwise the raw word is returned as int, so a word with bit 31 set
    // also comes out negative.
    if (!IsCardOpend())
        return -1;
    unsigned int word = 0;
    TQ_GetMarkInfo(&word);
    return int(word);
}

int TQMarkCard::GetScanStateSub()
{
    if (!IsCardOpend())
        return -1;
    unsigned int word = 0;
    TQ_GetScanState(&word);
    return int(word);
}

QString TQMarkCard::GetWaitInfoSub()
{
    if (!IsCardOpend())
        return QString();
    char buffer[kWaitInfoSize] = {};
    TQ_GetWaitInfo(buffer);
    // The final byte is forced to zero so the conversion stops inside the buffer.
    buffer[kWaitInfoSize - 1] = '\0';
    return QString::fromUtf8(buffer);
}

int TQMarkCard::ClearAlarmSub()
{
    // The code is passed to CheckRtn and also returned to the caller.
    const int code = TQ_ClearAlarm();
    CheckRtn(code);
    return code;
}

void TQMarkCard::CheckRtnSub(unsigned int)
{
    // The card library has already shown the operator what went wrong.
}

QString TQMarkCard::GetCardVersionSub()
{
    // A closed card reports "-1"; an open one reports the text built in OpenCardSub.
    return IsCardOpend() ? m_strVersion : QStringLiteral("-1");
}

// ---- queueing --------------------------------------------------------------

void TQMarkCard::AddBufOutputSub(unsigned int mask, unsigned int value, unsigned int arg3,
                                 unsigned int arg4)
{
    if (IsCardOpend()) {
        // The library takes value before mask, the reverse of this method's argument order.
        CheckRtn(TQ_MarkBufIO(value, mask, arg3, arg4));
        // Each queued command sets has-data, which InitList and StartMark clear.
        m_EventHasData.Set();
    }
    // The note is written even when the card is closed and nothing was queued.
    Note(NoteType::MarkData, QStringLiteral("AddBufIO(") + Decimal(mask) + QLatin1Char(',') + Decimal(value)
                                 + QLatin1Char(',') + Decimal(arg3) + QLatin1Char(',') + Decimal(arg4)
                                 + QLatin1Char(')'));
}

void TQMarkCard::AddBufDelaySub(unsigned int delayUs)
{
    if (IsCardOpend()) {
        CheckRtn(TQ_MarkBufDelay(delayUs));
        m_EventHasData.Set();
    }
    Note(NoteType::MarkData, QStringLiteral("AddBufDelay(") + Decimal(delayUs) + QLatin1Char(')'));
}

void TQMarkCard::AddJumpPointSub(const LayerParamEx&, int layer, DOT3 point)
{
    if (DetailNotes())
        Note(NoteType::MarkData, QString::asprintf("AddJumpPoint:(%.4f,%.4f)L:%d", point.x, point.y, layer));
    if (IsCardOpend()) {
        TQ_MarkBufScanPos(&point, layer);
        m_EventHasData.Set();
    }
    Note(NoteType::MarkData, QStringLiteral("AddJumpPoint"));
}

void TQMarkCard::AddMarkPointSub(const LayerParamEx& layers, int layer, DOT3 point, double ms)
{
    LayerData data;
    // DotTimeUs needs the layer's own settings, so the layer data is fetched first.
    layers.GetLayerData(layer, data);
    if (DetailNotes())
        Note(NoteType::MarkData, QString::asprintf("AddMarkPoint:(%.4f,%.4f)L:%d", point.x, point.y, layer));
    if (IsCardOpend()) {
        // The machine settings are read for every dot, so a setting changed between dots applies
        // to the next one.
        const CardLayerRecords::Machine machine = CardLayerRecords::Machine::Current();
        const double dwellUs = CardLayerRecords::DotTimeUs(layers, data, ms, machine);
        CheckRtn(TQ_MarkDot(&point, 1, dwellUs, static_cast<unsigned int>(layer)));
        m_EventHasData.Set();
    }
    Note(NoteType::MarkData, QStringLiteral("AddMarkPoint"));
}

void TQMarkCard::AddListSub(DOT3* points, int n, int layer)
{
    // A vector needs at least two points; a single point or a null array queues nothing and writes
    // no note.
    if (n < 2 || !points)
        return;
    Note(NoteType::MarkData, QStringLiteral("AddList:TQ_MarkVector"));
    CheckRtn(TQ_MarkVector(points, n, static_cast<unsigned int>(layer)));
    m_EventHasData.Set();
    if (DetailNotes()) {
        QString text;
        // All points go into one note, one line each, instead of one note per point.
        for (int i = 0; i < n; ++i) {
            text += QString::asprintf("AddMarkPoint:(%.4f,%.4f)L:%d", points[i].x, points[i].y, layer);
            text += QLatin1Char('\n');
        }
        Note(NoteType::MarkData, text);
    }
    Note(NoteType::MarkData, QStringLiteral("AddList:") + QString::number(n));
}

// ---- immediate input and output ---------------------------------------------

void TQMarkCard::SetOutputSub(unsigned int mask, unsigned int value)
{
    if (IsCardOpend())
        CheckRtn(TQ_Output(mask, value));
    Note(NoteType::MarkData, QStringLiteral("SetOutput(") + Decimal(mask) + QLatin1Char(',') + Decimal(value)
                                 + QLatin1Char(')'));
}

void TQMarkCard::SetOutputSubBit(int n, int level)
{
    // The output word has 32 bits; no other number names an output.
    if (IsCardOpend() && n >= 0 && n < 32) {
        // For example, n = 3 gives mask 8; a nonzero level sends 8 and zero sends 0, and other
        // outputs keep their state.
        const unsigned int mask = 1u << n;
        CheckRtn(TQ_Output(mask, level != 0 ? mask : 0u));
    }
    Note(NoteType::MarkData, QStringLiteral("SetOutputBit(") + QString::number(n) + QLatin1Char(',')
                                 + QString::number(level) + QLatin1Char(')'));
}

unsigned int TQMarkCard::GetInputSub()
{
    if (!IsCardOpend()) {
        // A closed card writes an error note and reads as all bits off.
        Note(NoteType::Error, QStringLiteral("GetInput()"));
        return 0;
    }
    unsigned int word = 0;
    CheckRtn(TQ_Input(&word));
    return word;
}

unsigned int TQMarkCard::GetOutputSub()
{
    if (!IsCardOpend()) {
        Note(NoteType::Error, QStringLiteral("GetOutput()"));
        return 0;
    }
    unsigned int word = 0;
    CheckRtn(TQ_GetOutput(&word));
    return word;
}

void TQMarkCard::MoveMirrorPosSub(double x, double y, double, int mode)
{
    // The speed argument is not passed on; the library takes only the position and the mode.
    TQ_MicMoveScan(x, y, mode);
}

// ---- layers ----------------------------------------------------------------

void TQMarkCard::DownLayerParaSub(LayerParamEx* layers, int n)
{
    if (!layers)
        return;
    // Records are built even for a closed card, which DownloadRecords then drops; FromTable may
    // still write fixed 50 % duty cycles back into the table.
    std::vector<SLayerMarkPara> records =
        CardLayerRecords::FromTable(*layers, n, GetMarkType(), CardLayerRecords::Machine::Current());
    DownloadRecords(records);
}

void TQMarkCard::DownLayerParaSub(QVector<LayerData>& layers)
{
    std::vector<SLayerMarkPara> records =
        CardLayerRecords::FromLayers(layers, CardLayerRecords::Machine::Current());
    DownloadRecords(records);
}

void TQMarkCard::DownloadRecords(std::vector<SLayerMarkPara>& records)
{
    if (!IsCardOpend())
        return;
    // Records go down only inside the mark environment. Each step's code goes to CheckRtn, but a
    // failure does not skip the following steps.
    CheckRtn(TQ_Enter_MarkEnv());
    CheckRtn(TQ_SetMarkPara(records.data(), static_cast<int>(records.size())));
    CheckRtn(TQ_Lever_MarkEnv());
}

// ---- calibration -----------------------------------------------------------

int TQMarkCard::SetCalibrationParamSub()
{
    // Uses the calibration that OpenCardSub read from file.
    return SetCalibrationParamSub(&m_StandardCalib);
}

int TQMarkCard::SetCalibrationParamSub(StandardCalibParam* calib)
{
    // With no calibration, nothing is sent and 0 is returned.
    if (!calib)
        return 0;
    SBoxPara box{};
    // Without the card's current record the rest of it is unknown: sending
    // ours over it would replace the card's correction with zeros.
    const int got = TQ_GetCaliPara(&box);
    // A failed read returns the library's code as it is and leaves the card's correction
    // untouched.
    if (got != 0)
        return got;
    box.nBoxType = 0;
    // The swap flag is the inverse of bMirror1X: true sends 0, false sends 1.
    box.bSwapXY = calib->bMirror1X ? 0 : 1;
    box.bInvMirror1 = calib->bInvMirror1 ? 1 : 0;
    box.bInvMirror2 = calib->bInvMirror2 ? 1 : 0;
    box.dbLightOffsetX = calib->LightOffsetX;
    box.dbLightOffsetY = calib->LightOffsetY;
    box.dbLightScaleX = calib->LightScaleX;
    box.dbLightScaleY = calib->LightScaleY;
    box.dbAngle = calib->Angle;
    box.dbOffX = calib->OffsetX;
    box.dbOffY = calib->OffsetY;
    box.dbMaxArea = calib->MaxArea;
    box.dbScale1 = calib->Scale1;
    box.dbScale2 = calib->Scale2;
    box.dbBarrel1 = calib->Barrel1;
    box.dbBarrel2 = calib->Barrel2;
    box.dbParall1 = calib->Parall1;
    box.dbParall2 = calib->Parall2;
    box.dbTrape1 = calib->Trape1;
    box.dbTrape2 = calib->Trape2;
    return TQ_SetCaliPara(&box);
}

// ---- opening and closing ----------------------------------------------------

bool TQMarkCard::OpenCardSub()
{
    // Closing first means a reopen always starts from a closed card.
    TQ_CloseCard();
    // Any nonzero init code fails the open without a message from this class.
    if (TQ_InitCard() != 0)
        return false;
    // The step limit is made valid before the settings file is pushed, so the library reads a
    // positive value.
    EnsureStepLimit();

    const int pushed = PushSettings();
    if (pushed != 0) {
        ShowCritical(QStringLiteral("参数加载失败"), ErrorText(pushed));
        // On a settings failure the card is closed again rather than left open half set up.
        TQ_CloseCard();
        return false;
    }

    unsigned int hardware = 0;
    const int read = TQ_GetHdVer(&hardware);
    // The hardware word decides the laser type and the version text; if it cannot be read, the
    // card is closed.
    if (read != 0) {
        const QString text = ErrorText(read);
        Note(NoteType::OpenCard, text);
        ShowCritical(QStringLiteral("硬件参数识别错误"), text);
        TQ_CloseCard();
        return false;
    }
    m_strVersion = AutoSetCardType(int(hardware));
    m_strVersion += VersionSuffix(hardware);

    // The stored calibration is loaded, and the mirrors then move to the origin in mode 0.
    m_StandardCalib.Read();
    MoveMirrorPosSub(0.0, 0.0, 1000.0, 0);
    Note(NoteType::OpenCard, QString::fromUtf8("打开卡成功"));
    return true;
}

void TQMarkCard::CloseCardSub()
{
    TQ_CloseCard();
    Note(NoteType::CloseCard, QString::fromUtf8("关闭卡"));
}

void TQMarkCard::EnsureStepLimit()
{
    ProfIniFile ini(SettingsPath());
    const QString group = QStringLiteral("SCAN");
    const QString key = QStringLiteral("nScanStepLimit");
    // A positive value stays; zero, a negative value or a missing key becomes 1000 and is flushed
    // at once.
    if (ini.ReadInt(group, key, 0) > 0)
        return;
    ini.WriteInt(group, key, kDefaultStepLimit);
    ini.Flush();
}

int TQMarkCard::PushSettings()
{
    const QByteArray path = QFile::encodeName(SettingsPath());
    int code = TQ_SetCardParaFile(path.constData());
    // If the file was accepted, or automatic detection is off, the first code is final.
    if (code == 0 || !MarkingMParam_TQ::Instance()->IsAutoSetCardType())
        return code;
    // A refusal may come from a laser type the card does not carry (a fibre
    // type on an old card, say): the type the card reports corrects it, and
    // the settings are offered once more.
    unsigned int hardware = 0;
    // If the hardware word cannot be read, the configured type stays and the same settings are
    // offered again.
    if (TQ_GetHdVer(&hardware) == 0) {
        QString name;
        DetectCardType(int(hardware), name);
    }
    code = TQ_SetCardParaFile(path.constData());
    return code;
}

bool TQMarkCard::DetectCardType(int hardwareVersion, QString& name)
{
    MarkingMParam_TQ* laser = MarkingMParam_TQ::Instance();
    const MarkCardType configured = laser->GetMarkCardType();
    // Bits 5 to 7 of the hardware word hold the type code, 0 to 7; for example, 0x60 gives 3.
    const int code = (hardwareVersion >> 5) & 7;
    if (code >= MarkCard_Other) {
        name = QStringLiteral("Unknown");
        return false;
    }
    // The type is set even when it matches the configured one; only a change is saved.
    laser->SetMarkCardType(MarkCardType(code));
    name = TypeName(code);
    if (code == configured)
        return false;
    laser->SaveParaData();
    return true;
}

QString TQMarkCard::AutoSetCardType(int hardwareVersion)
{
    MarkingMParam_TQ* laser = MarkingMParam_TQ::Instance();
    // A manual type shows as "Manual_" plus its name and is not compared with the hardware.
    if (!laser->IsAutoSetCardType())
        return QStringLiteral("Manual_") + TypeName(laser->GetMarkCardType());
    QString name;
    if (DetectCardType(hardwareVersion, name)) {
        const QByteArray path = QFile::encodeName(SettingsPath());
        // After a saved change the settings file is offered to the library again; its return code
        // is not looked at.
        TQ_SetCardParaFile(path.constData());
    }
    return name;
}

QString TQMarkCard::VersionSuffix(unsigned int hardwareVersion)
{
    // Bits 0 to 4 of the word stay in place and bits 8 to 10 move to bits 5 to 7; for example,
    // 0x0305 gives 0x65.
    const unsigned int versionByte = (hardwareVersion & 0x1Fu) | ((hardwareVersion >> 3) & 0xE0u);
    const unsigned int model = (hardwareVersion >> 24) & 0xFu;
    QString suffix = QStringLiteral("5500");
    // Models up to 2 drive motion axes.
    if (model <= 2) {
        m_bHasMotion = true;
        suffix = QStringLiteral("5000");
    }
    // For example, version byte 0x65 on model 1 gives "-65-5000".
    return QStringLiteral("-") + QString::asprintf("%X", versionByte) + QStringLiteral("-") + suffix;
}
