/*
 * Jogs the scanner mirror and records its position as mark points. The position lives in m_X and
 * m_Y. Canvas clicks arrive through MainWindow::SetCurMirrorPos into onChangePos, which moves the
 * mirror there. The arrow buttons shift it by m_Step, which the five radio buttons set to 0.01
 * through 100. Each move goes to the card before the disabled display fields update. A hide by the
 * program hands control back through MainWindow::onTeachingRecover.
 */
#include "FormTeaching.h"
#include "ui_FormTeaching.h"

#include "EnterKey.h"
#include "IMarkCardBase.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"

#include <QFile>
#include <QHideEvent>
#include <QIcon>

FormTeaching::FormTeaching(QWidget* parent) : QDialog(parent), ui(new Ui::FormTeaching)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    hide();
    QFile style(QStringLiteral(":/myQSS.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    ui->pushButtonUp->setIcon(QIcon(QStringLiteral(":/Icon/Res/uparrow.png")));
    ui->pushButtonDown->setIcon(QIcon(QStringLiteral(":/Icon/Res/downarrow.png")));
    ui->pushButtonLeft->setIcon(QIcon(QStringLiteral(":/Icon/Res/leftarrow.png")));
    ui->pushButtonRight->setIcon(QIcon(QStringLiteral(":/Icon/Res/rightarrow.png")));
    // Every button moves the scanner or records a point.
    EnterKey::PressesOnly(*this, nullptr);
    ui->lineEditMirrX->setText(QStringLiteral("0.000"));
    ui->lineEditMirrY->setText(QStringLiteral("0.000"));
    ui->lineEditMirrX->setEnabled(false);
    ui->lineEditMirrY->setEnabled(false);
    setWindowTitle(QString::fromUtf8("示教"));
    ui->radioButtonX3->setChecked(true);
    // Set directly as well, because toggled fires only on a change and X3 may already have been
    // checked.
    m_Step = 1;
    // The window builds its first teaching window inside its own constructor,
    // before it is the instance: its parent is then the window to follow.
    MainWindow* window = qobject_cast<MainWindow*>(parent);
    if (!window)
        window = MainWindow::Instance();
    if (window)
        connect(window, &MainWindow::SetCurMirrorPos, this, &FormTeaching::onChangePos);
}

FormTeaching::~FormTeaching()
{
    delete ui;
}

QString FormTeaching::Text(double v)
{
    return QString::number(v, 'f', 3);
}

void FormTeaching::MoveTo(double x, double y)
{
    // Every move (step, click or centring) passes through here with the fixed arguments 1000.0 and
    // 0.
    MarkCardInstance::Instance()->MoveMirrorPos(x, y, 1000.0, 0);
}

void FormTeaching::onChangePos(QPointF p)
{
    ui->lineEditMirrX->setText(Text(p.x()));
    ui->lineEditMirrY->setText(Text(p.y()));
    MoveTo(p.x(), p.y());
    // Later steps continue from the clicked point.
    m_X = p.x();
    m_Y = p.y();
}

void FormTeaching::on_radioButtonX1_toggled(bool checked)
{
    if (checked)
        m_Step = 0.01;
}

void FormTeaching::on_radioButtonX2_toggled(bool checked)
{
    if (checked)
        m_Step = 0.1;
}

void FormTeaching::on_radioButtonX3_toggled(bool checked)
{
    if (checked)
        m_Step = 1;
}

void FormTeaching::on_radioButtonX4_toggled(bool checked)
{
    if (checked)
        m_Step = 10;
}

void FormTeaching::on_radioButtonX5_toggled(bool checked)
{
    if (checked)
        m_Step = 100;
}

void FormTeaching::on_pushButtonUp_clicked()
{
    // The card gets the target before m_Y changes. With step 0.1 from Y 2.000, the field then
    // shows 2.100.
    MoveTo(m_X, m_Y + m_Step);
    m_Y += m_Step;
    ui->lineEditMirrY->setText(Text(m_Y));
}

void FormTeaching::on_pushButtonDown_clicked()
{
    MoveTo(m_X, m_Y - m_Step);
    m_Y -= m_Step;
    ui->lineEditMirrY->setText(Text(m_Y));
}

void FormTeaching::on_pushButtonLeft_clicked()
{
    MoveTo(m_X - m_Step, m_Y);
    m_X -= m_Step;
    ui->lineEditMirrX->setText(Text(m_X));
}

void FormTeaching::on_pushButtonRight_clicked()
{
    MoveTo(m_X + m_Step, m_Y);
    m_X += m_Step;
    ui->lineEditMirrX->setText(Text(m_X));
}

void FormTeaching::on_pushButtonRecordPoint_clicked()
{
    MainWindow* window = MainWindow::Instance();
    // With no main window or no open document, the click records nothing.
    if (QRulerView* doc = window ? window->GetCurDoc() : nullptr)
        doc->AddMarkPoint(QPointF(m_X, m_Y));
}

void FormTeaching::on_pushButtonMoveCenter_clicked()
{
    MoveTo(0, 0);
    // Centring resets the tracked position so that later steps start from the origin.
    m_X = m_Y = 0;
    ui->lineEditMirrX->setText(Text(0));
    ui->lineEditMirrY->setText(Text(0));
}

void FormTeaching::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A window the window system hid (minimised) still teaches.
    if (event->spontaneous())
        return;
    if (MainWindow* window = MainWindow::Instance())
        window->onTeachingRecover();
}
