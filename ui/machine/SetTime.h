#pragma once

#include <QDialog>

class QDateTime;

namespace Ui {
class SetTime;
}

// Sets the machine's clock by hand: the date and time in the editor go into
// the script "settime.sh" of the program folder, which sets the system time
// and copies it into the hardware clock. The operator is told nothing; a
// failure is noted in the error log.
class SetTime : public QDialog
{
    Q_OBJECT
public:
    explicit SetTime(QWidget* parent = nullptr);
    ~SetTime() override;

    // The script's two lines for that moment (local time).
    static QByteArray Script(const QDateTime& when);

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui::SetTime* ui;
};
