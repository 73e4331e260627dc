/*
 * Fills the resolution combo from a fixed table of captions and mode numbers, and preselects the
 * entry whose size equals the primary screen. On "设置", WriteMode reads the configuration file,
 * lets WithModeLine replace or append the hdmi_mode line on a copy, and writes the whole file
 * back. Then the update script runs and a reboot is offered. No file means no write, no script and
 * no reboot question.
 */
#include "ResolutionSet.h"
#include "ui_ResolutionSet.h"

#include "EnterKey.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MainWindow.h"
#include "ProgramDir.h"
#include "SystemActions.h"
#include "SystemScript.h"
#include "WholeFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

namespace {
const char* const kModePrefix = "hdmi_mode=";

// The board's mode numbers, passed on as they stand.
struct Resolution {
    const char* caption;
    int mode;
};
// The table order is the combo order. m_captions, m_modes and m_sizes share one index per entry.
const Resolution kResolutions[] = {
    {"800x600", 9}, {"1280x720", 16}, {"1280x1024", 85}, {"1600x1200", 35}, {"1920x1080", 82},
};

QString ConfigFile()
{
    return ProgramDir::filePath(QStringLiteral("ini/config.txt"));
}
}

ResolutionSet::ResolutionSet(QWidget* parent) : QDialog(parent), ui(new Ui::ResolutionSet)
{
    ui->setupUi(this);
    for (const Resolution& entry : kResolutions) {
        m_captions << QString::fromLatin1(entry.caption);
        m_modes << entry.mode;
    }
    ui->comboBoxResolution->addItems(m_captions);
    for (const QString& caption : m_captions) {
        // Captions are parsed back into sizes, for example "1280x720" into QSize(1280, 720). Every
        // caption in the table has a single x, so m_sizes keeps the combo's index.
        const QStringList parts = caption.split(QLatin1Char('x'));
        if (parts.size() == 2)
            m_sizes << QSize(parts[0].toInt(), parts[1].toInt());
    }
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // A screen size not in the table leaves the combo at its first entry.
    const int current = m_sizes.indexOf(screen);
    if (current >= 0)
        ui->comboBoxResolution->setCurrentIndex(current);
    SetUIText();
    // Enter confirms; it never writes the screen mode.
    EnterKey::PressesOnly(*this, ui->pushButtonOK);
}

ResolutionSet::~ResolutionSet()
{
    delete ui;
}

void ResolutionSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("设置分辨率"));
    ui->pushButtonOKSet->setText(LanguageManager::GetLanText("设置"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
}

QStringList ResolutionSet::WithModeLine(QStringList lines, const QString& modeLine)
{
    // The scan runs backward, so only the last matching line is replaced and earlier ones stay.
    // For example, [a, hdmi_mode=9, b] with mode 16 gives [a, hdmi_mode=16, b].
    for (int n = lines.size() - 1; n >= 0; --n) {
        if (lines[n].startsWith(QLatin1String(kModePrefix))) {
            lines[n] = modeLine;
            return lines;
        }
    }
    lines << modeLine;
    return lines;
}

bool ResolutionSet::WriteMode(int mode, bool& fileExists)
{
    const QString path = ConfigFile();
    fileExists = QFile::exists(path);
    // Returns true with fileExists false, so the caller skips the script and the reboot without
    // showing an error.
    if (!fileExists)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QStringList lines;
    QTextStream in(&file);
    // The file is read as UTF-8 and written back as UTF-8. Each line gets '\n' on output, so a
    // last line that lacked one gains it.
    in.setCodec("UTF-8");
    while (!in.atEnd())
        lines << in.readLine();
    // A read error stops the function before anything is written, so a partly read file is never
    // written back short.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();

    const QString modeLine = QLatin1String(kModePrefix) + QString::number(mode);
    QByteArray text;
    for (const QString& line : WithModeLine(lines, modeLine))
        text += line.toUtf8() + '\n';
    if (!WholeFile::Write(path, text))
        return false;
    // Sync runs after the write and before the caller runs the script and offers the reboot.
    SystemActions::Instance().Sync();
    return true;
}

void ResolutionSet::on_pushButtonOKSet_clicked()
{
    const int index = ui->comboBoxResolution->currentIndex();
    // -1 when the combo is empty.
    if (index < 0 || index >= m_modes.size())
        return;
    bool fileExists = false;
    if (!WriteMode(m_modes[index], fileExists)) {
        MachineBox::Show(QMessageBox::Critical, "错误", "设置分辨率失败", this);
        return;
    }
    if (!fileExists)
        return;
    // Reached only when the file existed and was rewritten.
    SystemScript::RunBash(ProgramDir::filePath(QStringLiteral("UpdateResolution.sh")));
    if (!MachineBox::AskYesNo("设置成功", "设置分辨率成功,重启生效,是否重启?", this))
        return;
    // With no main window, answering yes does nothing more.
    if (MainWindow* window = MainWindow::Instance())
        window->RequestEnd(MainWindow::EndReboot);
}

void ResolutionSet::on_pushButtonOK_clicked()
{
    accept();
}
