#pragma once

#include "ISystemActions.h"

// The real operating-system actions, and the registry through which every
// caller reaches the installed implementation.
class SystemActions : public ISystemActions
{
public:
    // The installed implementation; the real one unless a test installed its own.
    static ISystemActions& Instance();
    // Installs an implementation (not owned); nullptr restores the real one.
    static void Install(ISystemActions* actions);

    QString MediaRoot() const override;
    bool LoginName(QString& name) const override;
    QString EffectiveUserName() const override;
    bool Sync() override;
    bool Reboot() override;
    bool PowerOff() override;
    bool StartTerminal() override;
    bool CommandOutput(const QString& program, const QStringList& arguments, int timeoutMs,
                       QByteArray& output) override;
    int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                   QByteArray* output) override;
    void StartProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      QObject* context, ProgramDone done) override;
    qint64 StartProgramWithId(const QString& program, const QStringList& arguments, int timeoutMs,
                              QObject* context, ProgramDone done) override;
    QString FontFolder() const override;
    QString ThermalFile() const override;
    qint64 RootFreeBytes() const override;
    qint64 FreeBytes(const QString& path) const override;
    QString NetworkInterfacesFile() const override;
    bool RestartNetwork(int timeoutMs) override;
    QString LaserSerialDevice() const override;
    QString InstallFolder() const override;
};
