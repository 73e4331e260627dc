#pragma once

#include <QString>
#include <mutex>

// Type of an operation-log note; its value is also its bit in the log mask.
enum class NoteType : int {
    OpenCard = 0,
    CloseCard = 1,
    MarkData = 2,
    Error = 3,
    Operator = 4,
    Debug = 5,
    Custom = 6,
    ChangeParam = 7,
    Running = 8,
    Other = 9,
};

// The operation log: one file per day in the program's log folder, errors in
// "SoftError.log". Whether a type is written follows the settings' log mask.
// Any thread may log; each line is written whole with a single write under a
// lock, so lines of different threads never interleave. The log folder is not
// created here: without it notes are dropped.
class MarkLog
{
public:
    static MarkLog* Instance();

    void ShowNode(NoteType type, const QString& text);
    bool EnableNote(NoteType type) const;
    static QString NoteTypeToString(NoteType type);

    // Append without looking at the mask.
    void ShowNote(const QString& text);
    void ShowNote_Error(const QString& text);
    // An error note as ShowNode writes it; before the settings are read (the
    // mask is not known yet) it goes to the error log all the same: errors
    // are logged unless switched off.
    void ShowError(const QString& text);

    void SetSoftVER(const QString& version);

    static MarkLog* m_instance;

private:
    MarkLog() = default;
    void AppendLine(const QString& fileName, const QString& line);
    static QString LogFolder();

    std::mutex m_mutex;
    QString m_softVersion;
};
