#pragma once

// The disk syncs (fsync, fdatasync) the process makes while an object of this
// class lives: the program's own and those Qt's files make for it. The test
// program defines both calls, so that every library of the process reaches
// them here and they count before passing the call on.
class DiskSyncs
{
public:
    DiskSyncs();
    int Count() const;

private:
    int m_start;
};
