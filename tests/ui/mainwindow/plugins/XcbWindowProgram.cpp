// A window of another program for the window lookup: it shows one small
// window on the X display it is given and prints the window's id once shown.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(120, 80);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        std::printf("%lu\n", static_cast<unsigned long>(window.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
