#pragma once

#include "DiskKeeper.h"
#include "SystemReadings.h"

#include <QFile>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <atomic>

class KeepDiskAliveThread;
class QKeyEvent;
class QLabel;
class QRulerView;
class QTextStream;

namespace Ui {
class MainWindow;
}

// The one top-level window, and the place where the user-interface library
// brings the machine's services up and down: the card objects, start-up
// homing, the status bar with its clock, and the disk keeper. The program
// entry builds it with InitMainWnd() and takes it down with ClearMainWnd().
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // What the machine does once the program has ended.
    enum EndRequest : int { EndNone = 0, EndReboot = 1, EndPowerOff = 2 };

    // Builds and initialises the window and its services; Instance() is
    // valid afterwards. GUI thread only.
    static void InitMainWnd();
    // Null before InitMainWnd() and after ClearMainWnd().
    static MainWindow* Instance() { return m_pInstance; }
    // Closes the cards, ends the window's threads, deletes it and unloads
    // the tool plug-ins; without a window only the card and plug-in steps run.
    static void ClearMainWnd();

    void InitMarkCard();
    void InitMainWindow();
    // After the first show: logs the start-up mode and resets the ready output.
    void StartUp();
    // Appends a line to the start-up trace "日志文件/Debug.txt".
    void SaveDebugText(const QString& text);
    // Asks the window's worker threads to stop.
    void CloseThread();

    // Keeps the one request for the end of the program and ends the event loop.
    void RequestEnd(EndRequest request);
    EndRequest GetEndRequest() const { return m_eEndRequest; }

    // The current document's view, null when no document is open.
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

public slots:
    void countTime();
    void DeleteLog();
    void KeepDiskAvaliable();
    void onCodeToolVisible();
    void onCcdToolVisible();
    void onSplitLaserSetVisible();
    void onFlyMarkSetteingVisible();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The tool bars have no context menu.
    QMenu* createPopupMenu() override { return nullptr; }

private slots:
    void on_actionSetLan_triggered();
    void on_actionShowDebugInfo_triggered();

private:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void OpenDebugTrace();
    void BuildStatusBar();
    void ShowCardOpenStatus(bool opened);
    void ShowCardVersion();
    void SearchHomeAtStartUp();
    void SetUIText();
    void ShowUserMenu();
    void PlaceOverlayLabels();
    void WaitForThreads();

    static MainWindow* m_pInstance;

    QFile m_fileDebug;
    QTextStream* m_pDebugStream = nullptr;
    QString m_strSoftVersion = QStringLiteral("1.0.0");
    KeepDiskAliveThread* m_pKeepDiskThread = nullptr;
    DiskKeeper m_diskKeeper;
    SystemReadings m_readings;
    std::atomic<bool> m_bRedView{false};
    QLabel* m_pLabelCardOpen = nullptr;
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
    QRulerView* m_pCurDoc = nullptr;
    Ui::MainWindow* ui = nullptr;
    QTimer m_timerClock;
    EndRequest m_eEndRequest = EndNone;
};
