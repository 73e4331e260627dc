#pragma once

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// The ports of the two ends of a connected IPv4 socket, 0 when there is none.
// A server's client is known as new by the port it speaks from: its
// descriptor number says nothing, since a closed client's number is often
// given to the next one.
inline quint16 PeerPortOf(int fd)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return 0;
    return ntohs(peer.sin_port);
}

inline quint16 LocalPortOf(int fd)
{
    sockaddr_in own{};
    socklen_t length = sizeof(own);
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0)
        return 0;
    return ntohs(own.sin_port);
}
