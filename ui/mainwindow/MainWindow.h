#pragma once

#include "DiskKeeper.h"
#include "IAutoLoginOutMsg.h"
#include "KeyEventHandleThread.h"
#include "QueuedHandOver.h"
#include "ShowDebugIno.h"
#include "SystemReadings.h"

#include <QFile>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVector>
#include <atomic>

class FormTeaching;
class PDFWidgets;
class RedLoopPreview;
class AlarmCtrl;
class ExternToolModule;
class FileListView;
class MarkToolBaseInfo;
class KeepDiskAliveThread;
class LeftPanel;
class MarkToolProperty;
class MotionWidget;
class MarkLayerParamForm;
class MySysInfo;
class QNetworkAccessManager;
class QKeyEvent;
class QLabel;
class QRulerView;
class QTextStream;
class RightPanel;
class StatuseView;
class UpdateInputThread;

namespace Ui {
class MainWindow;
}

// The one top-level window, and the place where the user-interface library
// brings the machine's services up and down: the card objects, the host and
// camera links, start-up homing, the status bar with its clock and alarm
// indicators, the disk keeper, and the supervision of the card's inputs.
// The program entry builds it with InitMainWnd() and takes it down with
// ClearMainWnd().
//
// It is the status sink of the whole program and the listener of the
// automatic log-out: both may be called from any thread and hand their work
// to the GUI thread.
class MainWindow : public QMainWindow, public ShowDebugIno, public IAutoLoginOutMsg
{
    Q_OBJECT
public:
    // What the machine does once the program has ended.
    enum EndRequest : int { EndNone = 0, EndReboot = 1, EndPowerOff = 2 };

    // Bits of the safety-alarm word.
    enum SafeAlarmBit : unsigned int {
        SafeMachineReady = 1,
        SafeDoor1 = 2,
        SafeDoor2 = 4,
        SafeDoor3 = 8,
        SafeDoor4 = 16,
        SafeDoor5 = 32,
        SafeLightCurtain = 64,
        SafeEmergencyStop = 128,
        SafeLaserAlarm = 256,
        SafeChillerAlarm = 512,
    };

    // Where the customer's window of a plug-in goes ([CustomParam] Type): not
    // loaded, in place of the working area, as a tab; other values load it
    // and give it no place.
    enum CustomWindowType : int { CustomWindowNone = 0, CustomWindowGlobal = 1, CustomWindowTab = 2 };

    // Run-window visibility: none, the run box, the multi-document window.
    enum MarkWindow : int { MarkWindowNone = 0, MarkWindowNormal = 1, MarkWindowMultiDoc = 2 };

    // Builds and initialises the window and its services; Instance() is
    // valid afterwards. GUI thread only.
    static void InitMainWnd();
    // Null before InitMainWnd() and after ClearMainWnd().
    static MainWindow* Instance() { return m_pInstance; }
    // Stops the host server, closes the cards, ends the window's threads,
    // deletes it and unloads the tool plug-ins; without a window only the
    // server, card and plug-in steps run.
    static void ClearMainWnd();

    void InitMarkCard();
    void InitMainWindow();
    // Loads the customer's window from the first usable plug-in of
    // "CustomWindow" and places it as [CustomParam] Type says: 1 in place of
    // the working area, 2 as a tab, 0 not at all (the folder is not read).
    void InitCustomWindow();
    void LoadCustomWindow();
    // After the first show: opens the run window the settings ask for, or
    // resets the ready output.
    void StartUp();
    // Appends a line to the start-up trace "日志文件/Debug.txt".
    void SaveDebugText(const QString& text);
    // Asks the window's worker threads to stop.
    void CloseThread();

    // Keeps the one request for the end of the program and ends the event loop.
    void RequestEnd(EndRequest request);
    EndRequest GetEndRequest() const { return m_eEndRequest; }

    // The current document's view, null when no document is open; installs
    // the teaching window's mirror-point callback in it.
    QRulerView* GetCurDoc();
    // A red-light preview runs: arrow keys move it (any thread may ask).
    bool IsRedView() const { return m_bRedView.load(); }
    void SetRedVie(bool redView) { m_bRedView.store(redView); }
    // During a red-light preview, queues an arrow key for the current
    // document (at most one pending) when the operator may edit objects.
    void HandDirEventOnRedView(QKeyEvent* event);
    void SetSelectObjCnt(int count);

    // The disk keeper's day test: a purge ran on an earlier day.
    bool LogDayChanged() const;

    FormTeaching* GetFormTeaching() const { return m_pFormTeaching; }

    // --- machine supervision (any thread may read the safety-alarm word) ---
    // 1 just active, 0 just inactive, -1 unchanged, -2 not configured.
    int IsAccess(const QString& name, unsigned int input);
    bool IsSafeAlarm(unsigned int bits);
    void SetSafeAlarm(bool set, unsigned int bits);
    unsigned int GetSafeAlarm();
    // The texts of the alarms that refuse a run, which also replace the
    // status list when there are any.
    QVector<QString> GetAlarmInfos();
    // True when no alarm refuses a run start.
    bool CheckAlarmStatus();
    // Asks for one supervision cycle in the GUI thread (the polling thread).
    void timerUpDate();
    void CheckInput(unsigned int input);
    void CheckSafe(unsigned int input);
    int CheckSafeDoor(const QString& name, bool mayStop, unsigned int input, unsigned int bit);
    void CheckRunStop(unsigned int input);
    void CheckMultiDoc(unsigned int input);
    void CheckAutoManual(unsigned int input);
    void CheckFilberLaserAlarm();
    // Starts and previews go to the visible run window; once the window is
    // ending only stops and pauses are carried out. A stop ends every run,
    // whoever started it; a pause pauses the run box and stops the runs
    // that cannot pause.
    void IOStartRun();
    void IOStopRun();
    void IOPauseRun();
    void IOStartPreview();
    // Stops every run after `ms` milliseconds (GUI thread); a stop still
    // pending when the window goes does nothing.
    void StopWithDelay(int ms);

    // --- run windows, run status and keys ---
    int MarkWindowIsVisible();
    void ShowNormalMarkWindow();
    void ShowMultDocMarkWindow();
    // Any thread.
    void MoveMarkWindowToCenter(bool bForce);
    void MoveMarkWindow2Center(bool bForce);
    // Where a run window goes: left where it is when it lies inside the
    // main window and the move is not forced, else centred on the main
    // window's size (a larger one gets negative edges). Screen coordinates.
    static QRect CenteredMarkWindow(const QRect& mainWindow, const QRect& markWindow, bool bForce);
    // Locks the editing areas for a run and unlocks them after it.
    void SetMarkStatus(bool running);
    void SetMarkStatus(bool running, bool wholeTabs);
    // Enables or disables the two run actions (host-started runs).
    void on_EnableMarkAction(bool enable);
    // Any thread.
    void UpdateMarkBTTime();
    // The teaching window's mirror-point callback of the current document.
    static void GetCurMirrorPt(QPointF point);

    // --- software update and backup (MainWindowMaintenance.cpp) ---
    // True when the server's version counts as newer than the own one.
    bool CompareVersion(QString strServerVersion);
    // Updates the program from a USB drive or the update server; a restart
    // the operator asks for afterwards ends the program with a reboot.
    void UpdateSoft();

    // --- operator, modes and status sink ---
    void UserChange();
    void AutoLoginOut() override;
    void SetUIMode(bool full);
    void ChangeUIMode();
    bool IsFullUIMode() const { return m_bUIMode; }
    void SwitchSysMode(bool on);

    // --- open documents (MainWindowDocuments.cpp) ---
    // The current view, changing nothing.
    QRulerView* GetActiveView() const { return m_pCurDoc; }
    QVector<QRulerView*> GetDocs() const { return m_vecDocs; }
    QRulerView* GetDoc(const QString& name) const;
    bool IsFileOpened(const QString& name) const;
    bool SetCurDoc(int index);
    bool SetCurDoc(const QString& name);
    // Activates an open document, else reads it from "MarkFile".
    void OpenFile(QString name);
    // Closes without saving.
    void CloseFile(QString name);
    void CloseAllFile();
    void ReadRecentFile();
    void ResetRecentFile();
    // After a restore: closes every document unsaved and re-opens the list.
    void ResetFiles();
    // A document sent by a host: saved under its name and opened; false when
    // it was not (bad name or text, failed save).
    bool SyncFileData(QString content, QString name);
    bool IsShowDoc();
    void SetShowDoc(bool value);
    void on_actDoc_New_triggered();
    void onOpenFile();
    void onSaveFile();
    void onSaveAllFile();
    void SaveAs();
    // The open-file list's reports; connected by pointer, as slots named
    // like these would be taken for objects' signals.
    void on_ActivDocChanged(int index);
    void on_CloseFile(int index, bool save);
    void OnChangeFileIndex(int from, int to);
    void onSubWndClosed(QString name);
    void SetUIChangeDoc(QRulerView* view);
    // The layer panel's choice: the canvas makes the layer current and may
    // ask to move the selected objects onto it.
    void LayerIndexChanged(int layer);

    // --- drawing and arrangement actions (MainWindowDrawing.cpp) ---
    void on_actSelect_triggered();
    void on_actAddMarkPoint_triiger(bool checked);
    void on_actAddLine_triiger(bool checked);
    void on_actAddMarkTools_triggered(bool checked);
    void OnCombine();
    void OnUnCombine();
    void OnCombineLine();
    void OnUnCpmbineLine();
    void onAlign();
    void onSort();
    void onUndo();
    void onRedo();
    void enableRedoUndo(bool redo, bool undo);
    void SelectObjChange(double x, double y, double w, double h, double angle, int workType, int count);
    void onMouseMoveEvent(QPointF ptMirror, QPoint ptWnd);
    void OnChangeOperatorOnView();
    void UnSelectAllTooll();
    // The plug-in tools' actions, in palette order.
    QVector<QAction*> ToolActions() const { return m_vecToolActions; }

    // --- object panels (MainWindowObjectPanel.cpp) ---
    // Places the right column's panels: the property panel on top, the jog
    // panel under it, the layer panel in the rest. Connected by pointer: a
    // slot named like this would be taken for an object's signal.
    void on_rightWigetSizeChange(QResizeEvent* event);

signals:
    void UserChanged();
    void updateMatrBTTime();
    void MoveMarkWnd2Center(bool bForce);
    void SetCurMirrorPos(QPointF point);
    void TimerUpDate();
    void LaserAlarm(bool alarm, QString alarminfo);
    void SetSystemUI();

public slots:
    void countTime();
    void DeleteLog();
    void KeepDiskAvaliable();
    void onCodeToolVisible();
    void onCcdToolVisible();
    void onSplitLaserSetVisible();
    void onFlyMarkSetteingVisible();
    void onTeaching(bool on);
    void onTeachingRecover();
    void on_actionBoxCalib_triggered();
    void OnResetAlarmStatus();
    // One supervision cycle, while the card is open.
    void OnTimerUpDate();
    void ShowBufferRunTime();
    void OnUserChanged();
    void onMoveMarkWnd2Center(bool bForce);
    void UpdateIOSetting();
    void onSetSystemUI();

protected:
    // A press on the card and galvo status field shows or hides the status
    // window; the clock follows the spare field as the status bar lays it out.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The tool bars have no context menu.
    QMenu* createPopupMenu() override { return nullptr; }

    void ClearTextSub() override;
    void ShowTextsSub(QString text, DebugInfoType type) override;
    void SetTextsSub(QVector<QString> texts, QVector<DebugInfoType> types) override;

private slots:
    void on_actionSetLan_triggered();
    void on_actionShowDebugInfo_triggered();
    void on_actionCCD_triggered();
    void on_actionChangeUser_triggered();
    void on_actionChangePassWord_triggered();
    void on_actionNewUser_triggered();
    void on_actionViewPermission_triggered();
    void on_actionChangeDebug_triggered();
    void on_actionMark_triggered();
    void on_actionMultiDocMark_triggered();
    void on_actionFlyMarkingSetting_triggered();
    void on_actionResetTQCard_triggered();
    void on_actionReboot_triggered();
    void on_actionShutdown_triggered();
    void on_actionLaserTypeSet_triggered();
    void on_actionSplitLaserSet_triggered();
    void on_action_LaserHostLayin_triggered();
    void on_action_LaserHostMAX_triggered();
    // The machine's configuration and maintenance dialogs.
    void on_actionIOSet_triggered();
    void onActionMotionSet();
    void on_actionSystemSet_triggered();
    void on_actionSetTime_triggered();
    void on_actionUpdateTime_2_triggered();
    void on_actionSetResolution_triggered();
    void on_actionSoftUpdate_triggered();
    void on_actionHardUpdate_triggered();
    void on_actionSoftBackup_triggered();
    // The desktop's display settings program (board type 0), put on top of
    // the window once it shows; its output goes to the log when it ends.
    void on_action_ResolutionSet_triggered();
    void on_actionRedLoopPreview_triggered();
    void on_actionSetSplashImage_triggered();
    void on_actionImportTTFFont_triggered();
    // The key thread's tick: the current document applies its queued arrow key.
    void OnKeyTick();
    // Documents and drawing actions reached by name.
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionFileManager_triggered();
    void on_actionShowDoc_triggered(bool checked);
    void on_actionAddRect_triggered(bool checked);
    void on_actionAddCircle_triggered(bool checked);
    void on_actionAddText_triggered(bool checked);
    void on_actionTeachCircle_triggered(bool checked);
    void on_actionTeachArc_triggered(bool checked);
    void on_actionsameSize_triggered();
    void on_actionsameWidth_triggered();
    void on_actionsameHeight_triggered();
    void on_actionmirrorTB_triggered();
    void on_actionmirrorLR_triggered();
    void on_actionarrayObj_triggered();
    void on_actionalienation_triggered();
    void on_actionImportCAD_triggered();
    void on_actionscaleSelect_triggered();
    void on_actionOpenTerminal_triggered();
    void on_actionSetBackImage_triggered();
    void on_actionscaleReset_triggered();
    void on_actionscaleRegion_triggered();
    void on_actionzoomIn_triggered();
    void on_actionzoomOut_triggered();

private:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // One change of the status list: the lines replace the list or are
    // appended to it (clearing replaces it by no lines).
    struct StatusChange {
        bool replace = false;
        QVector<QString> texts;
        QVector<DebugInfoType> types;
    };
    void ApplyStatusChange(const StatusChange& change);

    void OpenDebugTrace();
    void BuildPanels();
    void BuildManualViewer();
    void BuildStatusBar();
    void BuildAlarmIndicators();
    void FillAlarmTexts();
    void ShowCardOpenStatus(bool opened);
    void ShowCardVersion();
    void SearchHomeAtStartUp();
    void initSlotSingle();
    void SetUIText();
    void ShowUserMenu();
    void PlaceOverlayLabels();
    // The card-open text and the clock over the bars of the full view.
    void PlaceFullModeLabels();
    // The clock lies over the status bar's middle, from 220 pixels left of it
    // to 179 right of it, as far as the spare field reaches: on a short bar
    // it keeps to the spare field and never covers the fields beside it.
    static constexpr int kClockLeftOfMiddle = 220;
    static constexpr int kClockRightOfMiddle = 179;
    void PlaceClock();
    // The clock's text as its width holds it: whole, or cut with the whole
    // text in its tool tip.
    void ShowClockText();
    // The custom window in place of the working area takes the window's
    // width, below the menu bar unless the menu is hidden.
    void PlaceCustomWindow();
    void WaitForThreads();
    // The machine-ready output, when it is used.
    static void WriteReadyOutput(int level);
    // A window built after an earlier one in the same process counts its
    // shows and input evaluations afresh.
    static void ResetSupervision();
    // Stops the visible run after a safety input; the trigger type decides
    // between pausing and stopping.
    void SafetyStop(bool mayStop);
    bool AskEnd(const char* title, const char* question);
    // The laser indicator follows the laser-alarm detection. Connected by
    // pointer: a slot named like this would be taken for an object's signal.
    void on_LaserAlarm(bool alarm, QString alarminfo);
    // Opens the laser alarm settings (the laser indicator's click).
    void on_laserAlarm_clicked();
    // The Modbus laser panels the settings enable, started with the window and
    // their links stopped at shutdown after the laser's power-off.
    void StartModbusLasers();
    static void StopModbusLasers();
    // The IO dialog, a child of the window whose saved output signals reach
    // the status view, and the motion settings' action.
    void ConnectMachineDialogs();
    // The right column's panels (MainWindowObjectPanel.cpp), disabled until
    // a document is current and the rights allow.
    void BuildObjectPanels();

    static MainWindow* m_pInstance;

    QMutex m_mutexSafe;
    unsigned int m_nSafeAlarm = 0;
    QVector<unsigned int> m_vecAlarmBits;
    QMap<unsigned int, QString> m_mapAlarmInfo;
    QFile m_fileDebug;
    QTextStream* m_pDebugStream = nullptr;
    QString m_strSoftVersion = QStringLiteral("1.0.0");
    UpdateInputThread* m_pUpdateInputThread = nullptr;
    KeepDiskAliveThread* m_pKeepDiskThread = nullptr;
    DiskKeeper m_diskKeeper;
    SystemReadings m_readings;
    std::atomic<bool> m_bRedView{false};
    bool m_bUIMode = false;
    QMutex m_mutexMarkWnd;
    // The software update's requests; a child of the window.
    QNetworkAccessManager* m_pNetManager = nullptr;
    QLabel* m_pLabelCardOpen = nullptr;
    RightPanel* m_pRightPanel = nullptr;
    LeftPanel* m_pLeftPanel = nullptr;
    MarkToolProperty* m_pMarkToolProperty = nullptr;
    // Only on a machine whose card drives motion axes.
    MotionWidget* m_pMotionWidget = nullptr;
    StatuseView* m_pStatusView = nullptr;
    // Any thread: a change joins the waiting ones in call order and the GUI
    // thread applies them all; one made on the GUI thread applies them at once.
    QueuedHandOver<StatusChange> m_statusChanges{
        this, [this](StatusChange& change) { ApplyStatusChange(change); },
        QueuedHandOver<StatusChange>::Pace::AllAtOnce};
    // Load readings on request; nothing in the window reads them.
    MySysInfo* m_pSysInfo = nullptr;
    QLabel* m_pLabelSpare = nullptr;
    QLabel* m_pLabelCardStatus = nullptr;
    QLabel* m_pLabelSoftVersion = nullptr;
    QLabel* m_pLabelCardVersion = nullptr;
    QLabel* m_pLabelClock = nullptr;
    QLabel* m_pLabelSelectCnt = nullptr;
    QLabel* m_pLabelMousePos = nullptr;
    QLabel* m_pLabelBufferTime = nullptr;
    QLabel* m_pLampGreen = nullptr;
    QLabel* m_pLampYellow = nullptr;
    QLabel* m_pLampRed = nullptr;
    QPixmap m_pixRed;
    QPixmap m_pixGreen;
    QPixmap m_pixYellow;
    AlarmCtrl* m_pLaserAlarmCtrl = nullptr;
    AlarmCtrl* m_pSafeAlarmCtrl = nullptr;
    MarkLayerParamForm* m_pLayerParamForm = nullptr;
    QRulerView* m_pCurDoc = nullptr;
    FormTeaching* m_pFormTeaching = nullptr;
    // The customer's window of a plug-in, a child of the window; null without one.
    QWidget* m_pCustomWindow = nullptr;
    RedLoopPreview* m_pRedLoopPreview = nullptr;
    PDFWidgets* m_pPDFWidgets = nullptr;
    Ui::MainWindow* ui = nullptr;
    // Documents: the views in the order of the open-file list's rows, the
    // names in the order of opening (what "RecentFile.of" keeps).
    void BuildFileList();
    void InitDocuments();
    void initMarkTool();
    void ConnectDrawingActions();
    QRulerView* NewView(const QString& name);
    void DiscardView(QRulerView* view);
    void AttachView(QRulerView* view);
    void AppendOpendFile(QString name);
    void ShowSaveResult(const QStringList& failed);
    bool RefuseOpenName(const QString& name);
    void ReportUnreadable(const QString& name);
    // Step 5 of shutdown: the views go without touching "RecentFile.of".
    void KeepOpenFilesListed();
    // The placing modes: the mode and its action alone checked, or select
    // on unchecking. The view when it was put in the placing mode, else null.
    QRulerView* PlaceMode(bool checked, int mode, QAction* action);
    void ApplyDocumentRights();
    FileListView* m_pFileListView = nullptr;
    QVector<QRulerView*> m_vecDocs;
    QVector<QString> m_vecOpenFiles;
    bool m_bWriteRecent = true;
    bool m_bShowDoc = false;
    QVector<QMetaObject::Connection> m_vecCurDocConnections;
    QVector<QAction*> m_vecToolActions;
    QVector<MarkToolBaseInfo*> m_vecToolInfos;
    QVector<ExternToolModule*> m_vecToolModules;
    QTimer m_timerClock;
    QString m_strClockText;
    // The card's own laser alarm (bit 0 of its alarm word) as last seen.
    bool m_bFiberAlarm = false;
    // The input function "激光器报警" is active; with the card's laser alarm
    // gone, bit 256 stays while it is.
    bool m_bLaserInputAlarm = false;
    // The laser-alarm detection's verdict of the current cycle; false while
    // detection is off.
    bool m_bDetectedLaserAlarm = false;
    KeyEventHandleThread m_keyThread;
    EndRequest m_eEndRequest = EndNone;
    // ClearMainWnd has begun: run inputs and run keys start nothing.
    bool m_bEnding = false;
};
