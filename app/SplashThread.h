#pragma once

#include "QueuedHandOver.h"
#include "StopRequest.h"

#include <QColor>
#include <QString>
#include <QThread>

class QSplashScreen;

// Animates the splash screen's loading text while start-up runs: a blank, the
// translated "Loading" and one to six full stops, a new step at least every
// 200 ms, in the colour of "ini/splash.ini". The splash screen belongs to the
// GUI thread, so each step is handed to it through a hand-over made there.
class SplashThread : public QThread
{
    Q_OBJECT
public:
    static const int kStepMs = 200;
    static const int kMaxDots = 6;

    // In the GUI thread, which the splash screen belongs to.
    explicit SplashThread(QSplashScreen* splash);

    // Ends the animation at once.
    void SetStop() { m_stop.Request(); }
    // Waits for the end after SetStop(); the thread object may go afterwards.
    void Join()
    {
        wait();
        m_stop.Joined();
    }

    // Red, green and blue from the first three lines of the file; a missing
    // or non-numeric line gives 0, and no file gives black.
    static QColor ReadSplashColour(const QString& path);
    static QString LoadingMessage(const QString& text, int dots);

protected:
    void run() override;

private:
    struct Step {
        QString message;
        QColor colour;
    };

    // A child of the splash screen: a step still waiting when the screen
    // is destroyed goes with it.
    QueuedHandOver<Step>* m_pShow;
    StopRequest m_stop;
};
