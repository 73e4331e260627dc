#pragma once

#include "IOFuncList.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ProfIniFile;

// The 17 named input functions of "ini/IOUsed.ini", one group per function,
// named by the function. Created on first use, which reads the file.
class IOCheckedSys
{
public:
    static IOCheckedSys* Instance();
    // The function names in list order.
    static const QStringList& FunctionNames();

    void ReadList();
    QVector<IOFuncList> GetIOFunctions() const { return m_List; }
    void SetIOFunctions(const QVector<IOFuncList>& list);
    // The first function with exactly this name, or null; valid until the
    // list is replaced.
    IOFuncList* GetFunObject(const QString& name);
    // False when the file could not be written.
    bool SaveFile();
    // Reads one function's group and appends it.
    static void AddToList(const QString& name, ProfIniFile& ini, QVector<IOFuncList>& list);

    static IOCheckedSys* m_pInstance;

private:
    IOCheckedSys();

    QVector<IOFuncList> m_List;
};
