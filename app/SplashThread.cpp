#include "SplashThread.h"

#include "LanguageManager.h"
#include "SplashFiles.h"

#include <QSplashScreen>

namespace {
const int kMessagePixelSize = 24;
}

QColor SplashThread::ReadSplashColour(const QString& path)
{
    return SplashFiles::ReadColour(path);
}

QString SplashThread::LoadingMessage(const QString& text, int dots)
{
    return QLatin1Char(' ') + text + QString(dots, QLatin1Char('.'));
}

void SplashThread::run()
{
    const QString text = LanguageManager::GetLanText("Loading");
    const QColor colour = ReadSplashColour(SplashFiles::ColourPath());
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
