#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>

class AcceptThread;
class SocketStatusThread;

// The camera link: a TCP server on port 10305 holding at most one camera (the
// newest connection wins). The camera step reads and writes raw bytes through
// it; every operation holds the server's lock for its whole length and never
// waits long, as the camera's socket does not block. A watch drops the camera
// within about 100 ms of its closing. Created once by the main window, it
// serves until HostLinks::Shutdown.
class CCDServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 10305;
    // The most WriteData waits for the camera to take a frame.
    static constexpr int kWriteWaitMs = 100;

    // Creates the server once (GUI thread); returns where its pointer is kept.
    static CCDServer** InitCCDServer();
    // Null before InitCCDServer and after DeleteCCDServer.
    static CCDServer* Instance() { return m_pServer; }
    // Stops its threads, drops the camera and deletes the server (GUI thread).
    static void DeleteCCDServer();

    bool HasClient();
    int GetClientFD();
    // What has arrived up to and including the next line feed, at most 2047
    // bytes; a part line when the rest has not come yet; empty without a camera.
    QByteArray ReadLine();
    // Every byte the camera has sent and nobody has read, the line reader's
    // read-ahead first; at most 1 MiB per call. Empty without a camera.
    QByteArray ReadAll();
    // Exactly len bytes or fewer at end of stream; 0 on error or without a camera.
    int ReadData(char* buf, int len);
    // Writes the whole frame and returns len; 0 without a camera, and 0 when
    // the camera did not take the frame within kWriteWaitMs, which drops the
    // camera (a part frame must never be followed by another).
    int WriteData(char* buf, int len);
    void Disconnect();
    // The controller's address and the port, "a.b.c.d:10305".
    QString GetServerIP() const;

    // Writes the stored static address into the network configuration,
    // restarts the network and offers a reboot (GUI thread).
    static void SetStaticIP();
    // What Yes to the reboot question does; the main window sets its orderly
    // end here. Without a hook, nothing.
    static void SetRebootHook(std::function<void()> hook);

    // The link watch: drops the camera once its connection has left the
    // established state. Holds the lock, so a newer camera is never dropped.
    void CheckLink();

    static CCDServer* m_pServer;

public slots:
    void OnNewConnection(int fd, int addr, int port);

private:
    CCDServer();
    ~CCDServer() override;

    void DisconnectLocked();

    std::mutex m_lock;
    AcceptThread* m_pAcceptThread = nullptr;
    SocketStatusThread* m_pStatusThread = nullptr;
    int m_listenFd = -1;
    int m_clientFd = -1;
    const int m_nPort = kPort;
    QString m_strServerAddr;
};
