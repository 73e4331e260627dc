#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <QVector>

namespace Ui {
class ResolutionSet;
}

// Chooses the board's HDMI output resolution from five fixed entries. Setting
// one writes its mode line into "ini/config.txt", which the board's system
// reads at start, runs the board's "UpdateResolution.sh" and offers a reboot,
// since the mode takes effect only then.
class ResolutionSet : public QDialog
{
    Q_OBJECT
public:
    explicit ResolutionSet(QWidget* parent = nullptr);
    ~ResolutionSet() override;

    // The configuration lines with the mode line set: the last line that
    // begins with "hdmi_mode=" replaced, or the line appended.
    static QStringList WithModeLine(QStringList lines, const QString& modeLine);

private slots:
    void on_pushButtonOKSet_clicked();
    void on_pushButtonOK_clicked();

private:
    void SetUIText();
    // Writes the mode into the configuration file: false when the file
    // exists but cannot be read or replaced; true, writing nothing, when it
    // does not exist (then nothing further happens either).
    bool WriteMode(int mode, bool& fileExists);

    Ui::ResolutionSet* ui;
    QStringList m_captions;
    QVector<QSize> m_sizes;
    QVector<int> m_modes;
};
