// A slot connected by a member-function pointer and a plain thread write one
// int without any order between them.
#include <QCoreApplication>
#include <QTimer>
#include <thread>

// Outside an anonymous namespace, so that its frames are exported.
class SlotRaceCounter : public QObject
{
public:
    void Bump() { ++m_nValue; }
    int m_nValue = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SlotRaceCounter counter;
    std::thread other([&counter] { ++counter.m_nValue; });
    QTimer::singleShot(0, &counter, &SlotRaceCounter::Bump);
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    app.exec();
    other.join();
    return counter.m_nValue == 2 ? 0 : 1;
}
