#pragma once

class AcceptBroadCastThread;
class HSXUDPCommunication;
class HSXUDPParseCmdThread;

// The links that, once started, serve until the program ends: the UDP status
// channel (port 10462), the discovery responder (port 10451) and the camera
// server (port 10305). One call, Shutdown, stops and joins all of them and
// the HSX server too; the program makes it after the main window is cleared,
// tests between cases. GUI thread only.
class HostLinks
{
public:
    // Each starts once; a second call while it runs does nothing.
    static void StartUdpChannel();
    static void StartDiscovery();
    static void Shutdown();

private:
    static void StopUdpChannel();
    static void StopDiscovery();

    static int m_udpFd;
    static HSXUDPParseCmdThread* m_pUdpAnswerer;
    static HSXUDPCommunication* m_pUdpReceiver;
    static AcceptBroadCastThread* m_pDiscovery;
};
