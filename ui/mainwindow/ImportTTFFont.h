#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class QListWidgetItem;

namespace Ui {
class ImportTTFFont;
}

// Finds TrueType fonts on the USB drives, lets the operator choose some and
// installs them into the system's font folder, where the text tool finds them
// after the next start. Fonts are known by their lower-cased file names; an
// installed font is never replaced.
class ImportTTFFont : public QDialog
{
    Q_OBJECT
public:
    explicit ImportTTFFont(QWidget* parent = nullptr);
    ~ImportTTFFont() override;

    // Searches the drives (the callers pass two empty vectors, which collect
    // every hit) and fills the found list, each name once.
    void SearchTTFFont(QVector<QString>& paths, QVector<QString>& names);

    const QVector<QString>& FoundNames() const { return m_vecNames; }
    const QVector<QString>& FoundPaths() const { return m_vecPaths; }
    const QVector<QString>& ChosenNames() const { return m_vecChosenNames; }

private slots:
    void on_pushButtonSearch_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButton_clicked();
    void on_listWidget_2_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButton_2_clicked();
    void on_pushButtonImport_clicked();

private:
    void SetUIText();
    void Choose(int found);
    // Copies the font under a temporary name beside its place and renames it
    // there when complete; false when it was not installed.
    static bool InstallFont(const QString& source, const QString& target);
    // fc-cache, while the dialog waits with its input blocked.
    void RefreshFontCache();

    Ui::ImportTTFFont* ui;
    QVector<QString> m_vecNames;
    QVector<QString> m_vecPaths;
    QVector<QString> m_vecChosenNames;
    QVector<QString> m_vecChosenPaths;
};
