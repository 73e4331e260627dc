/*
 * Keeps one process-wide table of IO functions, one entry per name of FunctionNames() and in that
 * order, loaded from ini/IOUsed.ini when Instance() first runs. ReadList() builds the entries in a
 * local vector through AddToList() and only then replaces m_List whole. SaveFile() writes every
 * entry back with a single flush. Pointers from GetFunObject() point into m_List, so a later
 * ReadList() or SetIOFunctions() leaves them dangling.
 */
#include "IOCheckedSys.h"

#include "IniRecordFile.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

IOCheckedSys* IOCheckedSys::m_pInstance = nullptr;

namespace {
QString IOUsedPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/IOUsed.ini"));
}

// A missing key reads as "0". Text that is not a plain unsigned decimal gives 0, so " 12 " reads
// 12 but "0x0C" and "-1" both read 0.
uint32_t ReadWord(ProfIniFile& ini, const QString& group, const char* key)
{
    return ini.Read(group, key, QStringLiteral("0")).trimmed().toUInt(nullptr, 10);
}

// Decimal text; one flush at the end rather than one per key.
void WriteWord(ProfIniFile& ini, const QString& group, const char* key, uint32_t value)
{
    ini.Write(group, key, QString::number(value));
}
}

IOCheckedSys* IOCheckedSys::Instance()
{
    // The first call creates the object and so reads the file; it is never deleted here.
    if (!m_pInstance)
        m_pInstance = new IOCheckedSys();
    return m_pInstance;
}

IOCheckedSys::IOCheckedSys()
{
    ReadList();
}

const QStringList& IOCheckedSys::FunctionNames()
{
    static const QStringList names = {
        QString::fromUtf8("机台就绪"),   QString::fromUtf8("机台安全门1"), QString::fromUtf8("机台安全门2"),
        QString::fromUtf8("机台安全门3"), QString::fromUtf8("机台安全门4"), QString::fromUtf8("机台安全门5"),
        QString::fromUtf8("安全光栅"),   QString::fromUtf8("急停按钮"),    QString::fromUtf8("清除报警"),
        QString::fromUtf8("激光器报警"), QString::fromUtf8("水冷机报警"),  QString::fromUtf8("运行"),
        QString::fromUtf8("暂停"),       QString::fromUtf8("红光预览"),    QString::fromUtf8("终止"),
        QString::fromUtf8("手动"),       QString::fromUtf8("自动"),
    };
    return names;
}

void IOCheckedSys::ReadList()
{
    ProfIniFile ini(IOUsedPath());
    QVector<IOFuncList> list;
    // Each entry is built new, so a reload also clears m_LastInput and m_bEvaluated of every
    // function.
    for (const QString& name : FunctionNames())
        AddToList(name, ini, list);
    m_List = list;
}

void IOCheckedSys::AddToList(const QString& name, ProfIniFile& ini, QVector<IOFuncList>& list)
{
    IOFuncList function;
    function.m_strName = name;
    function.m_bInput = ini.ReadInt(name, "BINPUT", 0) != 0;
    function.m_InputMask = ReadWord(ini, name, "INPUTMASK");
    function.m_InputValue = ReadWord(ini, name, "INPUTVALUE");
    function.m_bOutput = ini.Read(name, "BOUTPUT", QStringLiteral("0")).trimmed().toInt() != 0;
    function.m_OutputMask = ReadWord(ini, name, "OUTPUTMASK");
    function.m_OutputValue = ReadWord(ini, name, "OUTPUTVALUE");
    function.m_bDelay = ReadWord(ini, name, "BDELAY") != 0;
    // A missing DELAYTIME reads 0 here, not the 1000 the struct starts with.
    function.m_DelayTime = int(ReadWord(ini, name, "DELAYTIME"));
    list.append(function);
}

void IOCheckedSys::SetIOFunctions(const QVector<IOFuncList>& list)
{
    if (&list == &m_List)
        return;
    m_List = list;
}

IOFuncList* IOCheckedSys::GetFunObject(const QString& name)
{
    // Returns the first match; SetIOFunctions() can bring in duplicate names.
    for (IOFuncList& function : m_List) {
        if (function.m_strName == name)
            return &function;
    }
    return nullptr;
}

bool IOCheckedSys::SaveFile()
{
    return IniRecordFile::Save(IOUsedPath(), [this](ProfIniFile& ini) {
        for (const IOFuncList& f : m_List) {
            // m_LastInput and m_bEvaluated are not saved. DELAYTIME goes through QString::number
            // on the int, so a negative time keeps its sign.
            WriteWord(ini, f.m_strName, "BINPUT", f.m_bInput ? 1 : 0);
            WriteWord(ini, f.m_strName, "INPUTMASK", f.m_InputMask);
            WriteWord(ini, f.m_strName, "INPUTVALUE", f.m_InputValue);
            WriteWord(ini, f.m_strName, "BOUTPUT", f.m_bOutput ? 1 : 0);
            WriteWord(ini, f.m_strName, "OUTPUTMASK", f.m_OutputMask);
            WriteWord(ini, f.m_strName, "OUTPUTVALUE", f.m_OutputValue);
            WriteWord(ini, f.m_strName, "BDELAY", f.m_bDelay ? 1 : 0);
            ini.Write(f.m_strName, "DELAYTIME", QString::number(f.m_DelayTime));
        }
    });
}
