#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <cstdlib>
#include <sys/resource.h>

// False under the sanitizers, where LimitAddressSpace limits nothing: a test
// that needs the allocation to fail skips there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// Limits this process's address space to what it uses now plus the extra
// bytes; meant for a child process that reads hostile input, where running
// out shows as an allocation failure in place of swapping. Under the
// sanitizers, whose shadow memory makes the address space meaningless,
// nothing is limited.
inline void LimitAddressSpace(qint64 extra)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    Q_UNUSED(extra);
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::exit(90);
    qint64 used = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    if (used <= 0)
        std::exit(91);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(used + extra);
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(92);
#endif
}
