/*
 * Status indicator whose three lamp pixmaps are loaded and scaled once, at construction. The
 * SetStatus overloads swap the lamp, the text or both. A mouse release emits clicked only when
 * m_EnableClick is set.
 */
#include "AlarmCtrl.h"
#include "ui_AlarmCtrl.h"

#include <QMouseEvent>

namespace {
const int kLampSize = 16;

QPixmap Lamp(const char* resource)
{
    // IgnoreAspectRatio forces exactly 16 x 16, whatever the image's proportions.
    return QPixmap(QString::fromLatin1(resource))
        .scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}

AlarmCtrl::AlarmCtrl(QWidget* parent)
    : QWidget(parent), ui(new Ui::AlarmCtrl), m_pixRed(Lamp(":/Icon/Res/red.png")),
      m_pixGreen(Lamp(":/Icon/Res/green.png")), m_pixYellow(Lamp(":/Icon/Res/yellow.png"))
{
    ui->setupUi(this);
}

AlarmCtrl::~AlarmCtrl()
{
    delete ui;
}

void AlarmCtrl::SetStatus(AlarmColor colour)
{
    if (colour == AlarmColor_Red)
        ui->label->setPixmap(m_pixRed);
    else if (colour == AlarmColor_Green)
        ui->label->setPixmap(m_pixGreen);
    else
        ui->label->setPixmap(m_pixYellow);
}

void AlarmCtrl::SetStatus(const QString& text)
{
    ui->label_2->setText(text);
}

void AlarmCtrl::SetStatus(AlarmColor colour, const QString& text)
{
    SetStatus(colour);
    SetStatus(text);
}

void AlarmCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    // The release of any button counts; neither the event's button nor its position is checked.
    if (m_EnableClick)
        emit clicked();
}
