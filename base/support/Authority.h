#pragma once

#include <QString>

// One account: its seven rights and its password as stored. A new record has
// every right.
struct Authority
{
    bool m_bAddMarkShape = true;   // add and delete marking objects
    bool m_bSaveFile = true;
    bool m_bOpenFile = true;
    bool m_bNewFile = true;
    bool m_bEditMarkParam = true;  // the layer parameters
    bool m_bEditMarkTool = true;   // move, select all, property edits, list order
    bool m_bDeleteFile = true;

    // The stored form (see PassWordHash): a hash line, or clear text as a file
    // of an older version holds it until it is migrated. The administrator's
    // is empty while it has no password of its own.
    QString m_strPassWord;

    // Keeps only the hash of password; false (record unchanged) when it
    // could not be derived.
    bool SetPassWord(const QString& password);
};
