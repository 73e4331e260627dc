#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QVector>
#include <memory>

class DownloadThread;

namespace Ui {
class UpdateArm;
}

// Appends every firmware image below folder (by the board's extension, case
// ignored): its full path to paths and its file name to names. Within a
// folder plain files come before sub-folders, each sorted by name; hidden
// entries and symbolic links are skipped, and the search goes at most 8
// folders deep.
void SearchMCSFiles(QString folder, QVector<QString>& paths, QVector<QString>& names);

// Writes new firmware into the card's flash: offers the images found on USB
// drives and those the download server lists ("Web:" entries), and runs the
// update of the chosen one on its worker while the controls stay locked.
class UpdateArm : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateArm(QWidget* parent = nullptr);
    ~UpdateArm() override;

    // Rebuilds the entries: local images first, then the server's.
    void SearchArm();
    // Reads the server's list into the server names; none when it fails.
    void SearchArmInWeb();
    void SetUIStatus(bool bDownLoad);
    bool IsRunning() const { return m_bRunning; }

    // The image names of a list file: trimmed lines ending with the board's
    // extension (case-sensitive) that are plain file names; the text ends
    // at its first zero byte.
    static QVector<QString> ParseServerList(const QByteArray& body);

public slots:
    void UpdateProcess(double dbPercent);
    void DownLoadFinish(int result);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_pushButtonSearchArm_clicked();
    void on_pushButtonUpdate_clicked();
    void on_pushButtonOK_clicked();

private:
    void SetUIText();

    Ui::UpdateArm* ui;
    QVector<QString> m_vecPath;
    QVector<QString> m_vecWebName;
    std::unique_ptr<DownloadThread> m_pWorker;
    bool m_bRunning = false;
};
