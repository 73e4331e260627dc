/*
 * Runs the splash animation on a worker thread. Each step's text and colour are posted to a
 * hand-over owned by the splash screen, whose callback sets the font and shows the message on the
 * GUI thread. The stop request is checked before each post and during each wait.
 */
#include "SplashThread.h"

#include "LanguageManager.h"
#include "SplashFiles.h"

#include <QSplashScreen>

namespace {
const int kMessagePixelSize = 24;
}

SplashThread::SplashThread(QSplashScreen* splash)
    : m_pShow(new QueuedHandOver<Step>(
          splash,
          [splash](Step& step) {
              QFont font = splash->font();
              font.setPixelSize(kMessagePixelSize);
              splash->setFont(font);
              splash->showMessage(step.message, Qt::AlignLeft | Qt::AlignBottom, step.colour);
          },
          QueuedHandOver<Step>::Pace::OnePerWake))
{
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
        m_pShow->Post({LoadingMessage(text, dots), colour});
        // Cycles 1 to 6: with kMaxDots 6, dots 6 gives 6 % 6 + 1 = 1.
        dots = dots % kMaxDots + 1;
        if (m_stop.WaitFor(kStepMs))
            break;
    }
}
