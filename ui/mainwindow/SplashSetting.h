#pragma once

#include <QColor>
#include <QDialog>

class BackImgWidget;

namespace Ui {
class SplashSetting;
}

// Chooses the picture of the start-up splash screen and the colour of the
// loading text over it. Each choice is stored at once (there is no OK or
// Cancel of the dialog as a whole) and shows at the next start.
class SplashSetting : public QDialog
{
    Q_OBJECT
public:
    explicit SplashSetting(QWidget* parent = nullptr);
    ~SplashSetting() override;

    void SetUIText();
    BackImgWidget* Preview() const { return m_pBackImg; }
    QColor TextColor() const { return m_color; }

private slots:
    void on_pushButtonSetImage_clicked();
    void on_pushButtonSetColor_clicked();

private:
    void Warn(const QString& text);

    Ui::SplashSetting* ui;
    BackImgWidget* m_pBackImg = nullptr;
    QColor m_color = QColor(Qt::black);
};
