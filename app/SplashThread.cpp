#include "SplashThread.h"

#include "LanguageManager.h"
#include "ProgramDir.h"

#include <QFile>
#include <QSplashScreen>
#include <QStringList>

namespace {
const int kMessagePixelSize = 24;
}

QColor SplashThread::ReadSplashColour(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QColor(Qt::black);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        rgb[i] = qBound(0, lines.at(i).trimmed().toInt(), 255);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QString SplashThread::LoadingMessage(const QString& text, int dots)
{
    return QLatin1Char(' ') + text + QString(dots, QLatin1Char('.'));
}

void SplashThread::run()
{
    const QString text = LanguageManager::GetLanText("Loading");
    const QColor colour = ReadSplashColour(ProgramDir::filePath(QStringLiteral("/ini/splash.ini")));
    int dots = 1;
    while (!m_stop.IsRequested()) {
        const QString message = LoadingMessage(text, dots);
        // A call still queued when the splash screen is destroyed goes with it.
        QSplashScreen* splash = m_pSplash;
        QMetaObject::invokeMethod(
            splash,
            [splash, message, colour] {
                QFont font = splash->font();
                font.setPixelSize(kMessagePixelSize);
                splash->setFont(font);
                splash->showMessage(message, Qt::AlignLeft | Qt::AlignBottom, colour);
            },
            Qt::QueuedConnection);
        dots = dots % kMaxDots + 1;
        if (m_stop.WaitFor(kStepMs))
            break;
    }
}
