/*
 * Builds the manual viewer: one document feeds both the bookmark model shown in the tree and the
 * page view added to the splitter. Activating a bookmark moves the view to that bookmark's page.
 */
#include "PDFWidgets.h"
#include "ui_PDFWidgets.h"

#include "LanguageManager.h"
#include "MarkLog.h"
#include "ProgramDir.h"

#include <QFileInfo>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPdfView>

namespace {
// The pages take this share of the width against the tree's one.
const int kPagesStretch = 10;
}

PDFWidgets::PDFWidgets(QWidget* parent) : QWidget(parent), ui(new Ui::PDFWidgets)
{
    ui->setupUi(this);
    m_pDocument = new QPdfDocument(this);
    m_pView = new QPdfView(ui->splitter);
    m_pView->setObjectName(QStringLiteral("pdfView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Against the tree's stretch, this makes the pages take most of the splitter's width.
    policy.setHorizontalStretch(kPagesStretch);
    m_pView->setSizePolicy(policy);

    auto* bookmarks = new QPdfBookmarkModel(this);
    bookmarks->setDocument(m_pDocument);
    ui->bookmarkView->setModel(bookmarks);
    connect(ui->bookmarkView, &QAbstractItemView::activated, this, &PDFWidgets::bookmarkSelected);

    m_pView->setDocument(m_pDocument);
    m_pView->setPageMode(QPdfView::MultiPage);

    const QString manual =
        ProgramDir::filePath(QStringLiteral("/Doc/") + LanguageManager::GetCurrentLan() + QStringLiteral(".pdf"));
    // A manual that is absent is skipped without a note; only a file that exists but fails to load
    // is logged.
    if (QFileInfo(manual).isFile() && m_pDocument->load(manual) != QPdfDocument::NoError)
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("manual not readable: ") + manual);
}

PDFWidgets::~PDFWidgets()
{
    delete ui;
}

void PDFWidgets::bookmarkSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The page number comes from the bookmark model's page role and goes straight to the view's
    // navigation, which scrolls the multi-page view to it.
    const int page = index.data(QPdfBookmarkModel::PageNumberRole).toInt();
    m_pView->pageNavigation()->setCurrentPage(page);
}
