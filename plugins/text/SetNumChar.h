#pragma once

#include <QDialog>

class Ui_SetNumChar;

// Asks for the string of one digit of a custom number system.
class SetNumChar : public QDialog
{
    Q_OBJECT
public:
    SetNumChar(const QString& title, const QString& text, QWidget* parent = nullptr);
    ~SetNumChar() override;

    // The string as typed; empty unless OK was pressed.
    QString GetNumString() const { return m_strText; }

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    Ui_SetNumChar* ui;
    QString m_strText;
};
