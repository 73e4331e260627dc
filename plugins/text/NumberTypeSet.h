#pragma once

#include <QDialog>
#include <QMap>

class QListWidgetItem;
class Ui_NumberTypeSet;

// The digit table of a custom number system: how many digits, and the
// string of each. Works on copies; the caller takes them after OK.
class NumberTypeSet : public QDialog
{
    Q_OBJECT
public:
    NumberTypeSet(int count, const QMap<int, QString>& table, QWidget* parent = nullptr);
    ~NumberTypeSet() override;

    int GetCount() const { return m_nCount; }
    const QMap<int, QString>& GetTable() const { return m_Table; }
    // Shows a new digit count: missing digits get their default strings.
    void ResetMaxNum();

private slots:
    void on_pushButtonSetting_clicked();
    void on_listWidgetNumChar_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void FillList();
    QString RowText(int value) const;

    Ui_NumberTypeSet* ui;
    int m_nCount;
    QMap<int, QString> m_Table;
};
