#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// The two files of the start-up splash screen in the program directory: the
// picture "Res/splash.png" (any format the image loader recognises by its
// content) and the colour of the loading text, "ini/splash.ini", three lines
// of red, green and blue.
namespace SplashFiles {

QString PicturePath();
QString ColourPath();

// Red, green and blue from the first three lines of the file; a missing or
// non-numeric line gives 0, and no file gives black.
QColor ReadColour(const QString& path);
// The file's text for a colour: "12\n34\n56\n".
QByteArray ColourText(const QColor& colour);
// Replaces the file whole; false when it was not replaced.
bool WriteColour(const QString& path, const QColor& colour);

} // namespace SplashFiles
