#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class QListWidgetItem;

namespace Ui {
class BackUpName;
}

// Asks for the name of a backup on a USB drive. In save mode a new name is
// typed and an existing one refused; in import mode an existing name is
// picked and the operator chooses whether the configuration files come
// along. A name must also do as a file name, since it becomes one.
class BackUpName : public QDialog
{
    Q_OBJECT
public:
    BackUpName(const QSet<QString>& names, QWidget* parent, bool import);
    ~BackUpName() override;

    // Asks modally for the name of a new backup in folder, whose files
    // ending with extension are the existing backups; false when cancelled.
    static bool AskNewName(const QString& folder, const QString& extension, QWidget* parent, QString& name);

    // The name field without surrounding blanks, at the last OK.
    QString FileName() const { return m_strFileName; }
    bool ImportConfigFile() const { return m_bImportConfig; }

private slots:
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void Refuse(const char* text);

    Ui::BackUpName* ui;
    bool m_bImport;
    QSet<QString> m_setNames;
    QString m_strFileName;
    bool m_bImportConfig = false;
};
