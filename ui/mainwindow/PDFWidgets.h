#pragma once

#include <QModelIndex>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace Ui {
class PDFWidgets;
}

// The operator's manual in the language of the interface, "Doc/<language>.pdf"
// of the program directory: a bookmark tree beside the pages in one scrolling
// column. The manual is read once, when the viewer is built; without it the
// viewer stays empty.
class PDFWidgets : public QWidget
{
    Q_OBJECT
public:
    explicit PDFWidgets(QWidget* parent = nullptr);
    ~PDFWidgets() override;

    QPdfDocument* Document() const { return m_pDocument; }
    QPdfView* View() const { return m_pView; }

private slots:
    void bookmarkSelected(const QModelIndex& index);

private:
    Ui::PDFWidgets* ui;
    QPdfDocument* m_pDocument = nullptr;
    QPdfView* m_pView = nullptr;
};
