/*
 * Shows the figures of one import report in labels beside their translated captions. Open builds
 * the window with no parent and shows it without blocking. WA_DeleteOnClose deletes it on close,
 * and hideEvent schedules deletion after any hide the program makes, so the caller neither keeps
 * nor deletes the returned pointer.
 */
#include "Form_ShowImportInfo.h"
#include "ui_Form_ShowImportInfo.h"

#include "LanguageManager.h"

#include <QHideEvent>

Form_ShowImportInfo::Form_ShowImportInfo(QWidget* parent, QString rowColumn, QString unknownErr, QString outRows,
                                         QString noDataRows, QString lackData, QString centerOffset,
                                         QString errSortRows, QString result, QString maxDeviation)
    : QDialog(parent), ui(new Ui::Form_ShowImportInfo)
{
    ui->setupUi(this);
    // Captions are set first; the report's figures fill the value labels after them.
    SetUIText();
    ui->label_RowColumnInfo->setText(rowColumn);
    ui->label_UnkownErrInfo->setText(unknownErr);
    ui->label_OutRowsInfo->setText(outRows);
    ui->label_NoDataRowsInfo->setText(noDataRows);
    ui->label_LackDataRowsInfo->setText(lackData);
    ui->label_CenterOffsetInfo->setText(centerOffset);
    ui->label_ErrSortRowsInfo->setText(errSortRows);
    ui->label_ResultInfo->setText(result);
    ui->label_MaxDeviationInfo->setText(maxDeviation);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LanguageManager::GetLanText("手动高精度文件导入信息显示"));
}

Form_ShowImportInfo::~Form_ShowImportInfo()
{
    delete ui;
}

Form_ShowImportInfo* Form_ShowImportInfo::Open(const ImportReport& r)
{
    // No parent, so the window outlives the dialog that imported.
    auto* window = new Form_ShowImportInfo(nullptr, r.rowColumn, r.unknownErr, r.outRows, r.noDataRows, r.lackData,
                                           r.centerOffset, r.errSortRows, r.result, r.maxDeviation);
    window->show();
    return window;
}

void Form_ShowImportInfo::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Deletion is deferred because the widget is still handling its own event. A minimise is
    // spontaneous and keeps the window.
    if (!event->spontaneous())
        deleteLater();
}

void Form_ShowImportInfo::SetUIText()
{
    const auto t = [](const char* key) { return LanguageManager::GetLanText(key); };
    ui->label_RowColumn->setText(t("校正数据行列数为:"));
    ui->label_UnknownErr->setText(t("未识别的错误数据行数:"));
    ui->label_OutRows->setText(t("偏差值越界行数:"));
    ui->label_NoDataRows->setText(t("没有数据的空行数:"));
    ui->label_LackDataRows->setText(t("是否缺少数据:"));
    ui->label_CenterOffset->setText(t("测量中心偏移量:"));
    ui->label_ErrSortRows->setText(t("自动计算中校正错误排序行数:"));
    ui->label_Result->setText(t("外部手动高精度数据导入结果:"));
    ui->label_MaxDeviation->setText(t("最大偏差数据:"));
    ui->pushButton_OK->setText(t("确定"));
}

void Form_ShowImportInfo::on_pushButton_OK_clicked()
{
    // close() hides the window, so hideEvent and WA_DeleteOnClose see to its deletion.
    close();
}
