#pragma once

#include <QDialog>
#include <QString>

class Ui_AddIgnoreData;

// One line naming serial numbers that a variable text is to skip; the
// serial-number settings of the text tool ask for it.
class AddIgnoreData : public QDialog
{
    Q_OBJECT
public:
    explicit AddIgnoreData(QWidget* parent);
    ~AddIgnoreData() override;

    // The line entered, without blanks at its ends; empty unless OK was pressed.
    QString IgnoreString() const { return m_strIgnore; }

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui_AddIgnoreData* ui;
    QString m_strIgnore;
};
