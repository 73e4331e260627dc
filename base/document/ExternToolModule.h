#pragma once

#include "MarkToolBaseInfo.h"

#include <QString>
#include <QVector>

class IMarkToolBase;
class QLibrary;

// The four functions a tool plug-in exports with C linkage.
using LoadExternLibFunc = void (*)();
using FreeExternLibFunc = void (*)();
using CreateToolFunc = IMarkToolBase* (*)(const QString& className);
using GetToolBaseInfoFunc = QVector<MarkToolBaseInfo*> (*)();

// One loaded tool plug-in. The loader owns the record and the library; the
// palette entries stay owned by the plug-in.
struct ExternToolModule
{
    QString m_strName;
    QLibrary* m_pLibrary = nullptr;
    QString m_strPath;
    LoadExternLibFunc m_pLoadExternLib = nullptr;
    GetToolBaseInfoFunc m_pGetToolBaseInfo = nullptr;
    CreateToolFunc m_pCreateTool = nullptr;
    FreeExternLibFunc m_pFreeExternLib = nullptr;
    QVector<MarkToolBaseInfo*> m_vToolBaseInfo;
};
