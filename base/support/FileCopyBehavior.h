#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

namespace Ui {
class FileCopyBehavior;
}

// Asks what to do with a file that exists already where it is being copied:
// skip it, overwrite it, or copy it under a new name, optionally for every
// further conflict. The caller runs it modally and then reads the results.
class FileCopyBehavior : public QDialog
{
    Q_OBJECT
public:
    // message is the caller's text, already translated; name starts the name field.
    FileCopyBehavior(QString name, QString message, QVector<QString> existingNames,
                     QWidget* parent = nullptr);
    ~FileCopyBehavior() override;

    enum Choice { Skip = 0, Rename = 1, Overwrite = 2 };

    // Skip also when the dialog was closed otherwise.
    int Operator() const { return m_nOperator; }
    // The name field without surrounding blanks, on rename and overwrite.
    QString FileName() const { return m_strFileName; }
    bool ApplyAll() const { return m_bApplyAll; }

    // The rename button needs a name that is new at the target and stays
    // inside its folder (the copy goes to folder + "/" + name + extension).
    void ChangeUIStatus();

private slots:
    void on_pushButtonIgnore_clicked();
    void on_pushButtonRename_clicked();
    void on_pushButtonCover_clicked();
    void on_lineEditFileName_textChanged(QString arg1);
    void on_label_linkActivated(QString link);

private:
    void SetUIText();
    QString TypedName() const;

    Ui::FileCopyBehavior* ui;
    QVector<QString> m_vecExistNames;
    bool m_bApplyAll = false;
    int m_nOperator = Skip;
    QString m_strFileName;
};
