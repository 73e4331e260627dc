// A widget whose paint handler leaks, painted from the event loop of the
// offscreen platform.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {
int* g_pLast = nullptr;

class LeakingWidget : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        g_pLast = new int[16];
        g_pLast[0] = 1;
        g_pLast = nullptr;
    }
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LeakingWidget widget;
    widget.resize(40, 40);
    widget.show();
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    return app.exec();
}
