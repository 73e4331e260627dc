#include "ImportVecotrFiles.h"

#include "DxfReader.h"
#include "DxfText.h"
#include "PltReader.h"
#include "VectorDrawing.h"

#include <dl_dxf.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <clocale>
#include <locale.h>
#include <istream>
#include <map>
#include <memory>
#include <new>
#include <streambuf>

namespace {

// Far above any drawing sent to a marking field; a larger file is refused
// before it is read into memory.
constexpr qint64 kMaxFileSize = 256 * 1024 * 1024;

bool readFile(QString const& path, QByteArray& contents, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileSize);
        return false;
    }
    contents = file.readAll();
    return true;
}

bool readPlt(QByteArray const& contents, VectorDrawing& drawing, QString& error)
{
    return PltReader(drawing).Read(contents, error);
}

// dxflib reads numbers with the C library, which follows the process locale;
// DXF numbers always use a point. The guard switches this thread only, and
// only while the file is parsed.
class CNumericLocale
{
public:
    CNumericLocale()
        : m_locale(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~CNumericLocale()
    {
        if (!m_locale)
            return;
        uselocale(m_previous);
        freelocale(m_locale);
    }
    CNumericLocale(CNumericLocale const&) = delete;
    CNumericLocale& operator=(CNumericLocale const&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = nullptr;
};

// dxflib reads from a stream; this one reads the prepared text in place.
class TextBuffer : public std::streambuf
{
public:
    explicit TextBuffer(QByteArray const& text)
    {
        char* begin = const_cast<char*>(text.constData());
        setg(begin, begin, begin + text.size());
    }
};

QString NameCounts(std::map<std::string, int> const& counts)
{
    QStringList parts;
    for (const auto& [name, count] : counts)
        parts << QStringLiteral("%1 %2").arg(count).arg(QString::fromStdString(name));
    return parts.join(QStringLiteral(", "));
}

bool readDxf(QByteArray const& contents, VectorDrawing& drawing, QString& error, QString& note)
{
    DxfText text;
    if (!text.Prepare(contents, error))
        return false;
    DxfReader reader(drawing);
    const CNumericLocale numbers;
    try {
        TextBuffer buffer(text.Text());
        std::istream stream(&buffer);
        auto dxf = std::make_unique<DL_Dxf>();
        if (!dxf->in(stream, &reader)) {
            error = QStringLiteral("not a readable DXF file");
            return false;
        }
    } catch (const std::bad_alloc&) {
        throw; // the file may be sound; the memory ran out
    } catch (const std::exception& e) {
        error = QStringLiteral("not a readable DXF file (%1)").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (!reader.Finish(error))
        return false;
    std::map<std::string, int> skipped = text.Skipped();
    for (const auto& [name, count] : reader.Degenerate())
        skipped["degenerate " + name] += count;
    if (!skipped.empty())
        note = QStringLiteral("skipped %1").arg(NameCounts(skipped));
    return true;
}

bool importInto(QString const& path, VectorDrawing& drawing, QString& error, QString& note)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dwg")) {
        error = QStringLiteral("DWG files cannot be read; save the drawing as ASCII DXF");
        return false;
    }
    if (suffix != QLatin1String("plt") && suffix != QLatin1String("dxf")) {
        error = QStringLiteral("unknown file type");
        return false;
    }
    QByteArray contents;
    if (!readFile(path, contents, error))
        return false;
    const bool read = suffix == QLatin1String("plt") ? readPlt(contents, drawing, error)
                                                     : readDxf(contents, drawing, error, note);
    if (!read)
        return false;
    if (drawing.IsEmpty()) {
        error = note.isEmpty() ? QStringLiteral("the file holds no drawing")
                               : QStringLiteral("the file holds nothing that can be drawn (%1)").arg(note);
        note.clear();
        return false;
    }
    return true;
}

} // namespace

namespace ImportVecotrFiles {

bool ImportVectorFile(QString path, QVector<QVector<QPointF>>& polylines, QVector<int>& layers)
{
    polylines.clear();
    layers.clear();
    QString error, note;
    bool read = false;
    // Each curve is flattened within its own bounds and the drawing within
    // its point budget, but that budget is more than a small machine holds
    // once there are many curves: running out is a refusal like any other,
    // and what was read so far is given back before the warning.
    try {
        VectorDrawing drawing;
        read = importInto(path, drawing, error, note);
        if (read)
            drawing.TakeInto(polylines, layers);
    } catch (const std::bad_alloc&) {
        read = false;
        polylines.clear();
        layers.clear();
        error = QStringLiteral("not enough memory for the drawing");
    }
    if (!read) {
        qWarning("Vector import of %s failed: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    if (!note.isEmpty())
        qWarning("Vector import of %s: %s", qUtf8Printable(path), qUtf8Printable(note));
    return true;
}

} // namespace ImportVecotrFiles
