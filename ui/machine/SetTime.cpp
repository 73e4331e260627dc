/*
 * A dialog that sets the system and hardware clocks from its date-time editor. Script builds a
 * two-line shell script, SystemScript writes and runs it, and a write or run failure goes to the
 * error log.
 */
#include "SetTime.h"
#include "ui_SetTime.h"

#include "EnterKey.h"
#include "LanguageManager.h"
#include "MarkLog.h"
#include "ProgramDir.h"
#include "SystemScript.h"

#include <QDateTime>

SetTime::SetTime(QWidget* parent) : QDialog(parent), ui(new Ui::SetTime)
{
    ui->setupUi(this);
    SetUIText();
    ui->dateTimeEdit->setDateTime(QDateTime::currentDateTime());
    // "确认" is the button that closes; Enter never sets the clock.
    EnterKey::PressesOnly(*this, ui->pushButtonCancel);
}

SetTime::~SetTime()
{
    delete ui;
}

void SetTime::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("设置时间"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("设置"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("确认"));
}

QByteArray SetTime::Script(const QDateTime& when)
{
    // Two blanks before --s are what date has always been given here.
    return "sudo date  --s=\"" + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1()
        + "\"\nsudo hwclock -w\n";
}

void SetTime::on_pushButtonOK_clicked()
{
    const QString path = ProgramDir::filePath(QStringLiteral("/settime.sh"));
    // The script is rewritten before every run, so it holds the editor's current value. A failed
    // write skips the run rather than running an older file.
    if (!SystemScript::Write(path, Script(ui->dateTimeEdit->dateTime()))) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Setting the clock: %1 cannot be written").arg(path));
        return;
    }
    const int code = SystemScript::Run(path);
    // Any nonzero code is logged, including the negative ones for no start, a crash or a timeout.
    if (code != 0)
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Setting the clock: %1 ended with %2").arg(path).arg(code));
}

void SetTime::on_pushButtonCancel_clicked()
{
    accept();
}
