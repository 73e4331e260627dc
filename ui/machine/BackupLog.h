#pragma once

#include <QThread>

// Copies the program's whole log folder, zipped and named after the moment
// ("TQBackup/yyyy-MM-dd hh.mm.ss.log.zip"), to the first USB drive. Ends with
// finishUpdate: 0 the backup is on the drive, 1 no drive was found, 2 the
// archive could not be made or copied (the drive then holds no part of it).
// The archive is made in a temporary folder of the run, removed at its end.
class BackupLog : public QThread
{
    Q_OBJECT
public:
    enum Outcome : int { BackedUp = 0, NoDrive = 1, NotWritten = 2 };

signals:
    void finishUpdate(int nRet);

protected:
    void run() override;

private:
    static Outcome Backup();
};
