/*
 * Counts every fsync and fdatasync of the process in one atomic counter before passing each call
 * to the next definition found by dlsym; a DiskSyncs records the counter when made and returns the
 * difference.
 */
#include "DiskSyncs.h"

#include <atomic>
#include <dlfcn.h>

namespace {
std::atomic<int> g_syncs{0};

using SyncCall = int (*)(int);

int PassOn(const char* name, int fd)
{
    ++g_syncs;
    const auto real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
    return real ? real(fd) : -1;
}
} // namespace

extern "C" int fsync(int fd)
{
    return PassOn("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return PassOn("fdatasync", fd);
}

DiskSyncs::DiskSyncs() : m_start(g_syncs.load()) {}

int DiskSyncs::Count() const
{
    return g_syncs.load() - m_start;
}
