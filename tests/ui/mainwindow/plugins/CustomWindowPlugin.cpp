// A customer's window for the loader tests: a label named after the build,
// so a test sees which library delivered it. Built without the export, it is
// a library that loads but offers no window.

#include <QLabel>

#ifndef PLUGIN_WITHOUT_EXPORT
extern "C" Q_DECL_EXPORT QWidget* LoadCustomWindow(QWidget* parent)
{
    auto* window = new QLabel(QStringLiteral(CUSTOM_WINDOW_NAME), parent);
    window->setObjectName(QStringLiteral(CUSTOM_WINDOW_NAME));
    return window;
}
#else
extern "C" Q_DECL_EXPORT int CustomWindowVersion()
{
    return 1;
}
#endif
