/*
 * A settings dialog that previews the splash picture with the loading-text colour drawn over it,
 * and stores each choice the moment it is made. A new picture must be readable by its content and
 * is then copied over the splash file. A new colour is written to the colour file. The constructor
 * builds the preview from whatever files exist, both button handlers refresh it, and every failure
 * is reported through Warn.
 */
#include "SplashSetting.h"
#include "ui_SplashSetting.h"

#include "BackImgWidget.h"
#include "FileHelpers.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "SplashFiles.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace {
// The picture the preview shows while there is none of the operator's.
const QSize kBlankPicture(640, 480);
}

SplashSetting::SplashSetting(QWidget* parent) : QDialog(parent), ui(new Ui::SplashSetting)
{
    ui->setupUi(this);
    m_pBackImg = new BackImgWidget(ui->widget_2);
    ui->widget_2->layout()->addWidget(m_pBackImg);
    // Without a stored picture, the preview gets a white 640x480 blank instead.
    const QString picture = SplashFiles::PicturePath();
    if (QFileInfo::exists(picture)) {
        m_pBackImg->SetPixmap(QPixmap(picture));
    } else {
        QPixmap blank(kBlankPicture);
        blank.fill(Qt::white);
        m_pBackImg->SetPixmap(blank);
    }
    // Without a colour file, m_color keeps its default black, which is the same colour ReadColour
    // gives for a missing file.
    if (QFileInfo::exists(SplashFiles::ColourPath()))
        m_color = SplashFiles::ReadColour(SplashFiles::ColourPath());
    m_pBackImg->SetTextColor(m_color);
    SetUIText();
}

SplashSetting::~SplashSetting()
{
    delete ui;
}

void SplashSetting::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("SplashSetting"));
    ui->pushButtonSetImage->setText(LanguageManager::GetLanText("SetImage"));
    ui->pushButtonSetColor->setText(LanguageManager::GetLanText("TextColor"));
}

void SplashSetting::on_pushButtonSetImage_clicked()
{
    const QString chosen = ModalSeam::GetOpenFileName(this, QFileDialog::tr("open a file."), QString(),
                                                      QFileDialog::tr("images(*.png *jpeg *bmp);;All files(*.*)"));
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // A file that is no picture would leave the splash screen blank, and a
    // copy is whole or not at all: in both cases the old picture stays.
    QImageReader reader(chosen);
    // The format is judged by the bytes, not the suffix, so a renamed non-picture is still
    // refused.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        Warn(LanguageManager::GetLanText("不是可用的图片") + QLatin1Char(':') + chosen);
        return;
    }
    const QString picture = SplashFiles::PicturePath();
    if (!CopyFile(chosen, picture)) {
        Warn(LanguageManager::GetLanText("设置图片失败") + QLatin1Char(':') + chosen);
        return;
    }
    // The preview reloads from the copied file, so it shows what the next start will load. It is
    // not loaded from the chosen original.
    m_pBackImg->SetPixmap(QPixmap(picture));
}

void SplashSetting::on_pushButtonSetColor_clicked()
{
    QColorDialog dialog(m_color, nullptr);
    dialog.setWindowTitle(QString());
    // A cancelled choice keeps the colour and its file.
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.currentColor();
    // An invalid colour is ignored, just like a cancel.
    if (!chosen.isValid())
        return;
    m_color = chosen;
    // The preview and m_color take the new colour before the write. When the write fails, the file
    // keeps its previous colour until a later write succeeds.
    m_pBackImg->SetTextColor(m_color);
    if (!SplashFiles::WriteColour(SplashFiles::ColourPath(), m_color))
        Warn(LanguageManager::GetLanText("保存颜色失败"));
}

void SplashSetting::Warn(const QString& text)
{
    ModalSeam::Inform(LanguageManager::GetLanText("错误"), text, this, QMessageBox::Warning);
}
