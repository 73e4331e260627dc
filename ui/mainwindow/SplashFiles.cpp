/*
 * Builds the paths of the splash picture and its colour file under the program directory, and
 * turns the colour file's three lines into a QColor and back. Writing goes through WholeFile with
 * on-storage durability, so the file is replaced whole.
 */
#include "SplashFiles.h"

#include "ProgramDir.h"
#include "WholeFile.h"

#include <QFile>
#include <QStringList>

namespace SplashFiles {

QString PicturePath()
{
    return ProgramDir::filePath(QStringLiteral("/Res/splash.png"));
}

QString ColourPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/splash.ini"));
}

QColor ReadColour(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QColor(Qt::black);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    int rgb[3] = {0, 0, 0};
    // The loop reads only the first three lines; the empty piece after a final newline is never
    // read. Values are clamped to 0..255, so "300" gives 255 and "-4" gives 0.
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        rgb[i] = qBound(0, lines.at(i).trimmed().toInt(), 255);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QByteArray ColourText(const QColor& colour)
{
    return QByteArray::number(colour.red()) + '\n' + QByteArray::number(colour.green()) + '\n'
           + QByteArray::number(colour.blue()) + '\n';
}

bool WriteColour(const QString& path, const QColor& colour)
{
    return WholeFile::Write(path, ColourText(colour), WholeFile::Durability::OnStorage);
}

} // namespace SplashFiles
