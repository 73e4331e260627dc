/*
 * Parses HP-GL text into polylines added to a VectorDrawing. Read walks the bytes, picks out
 * two-letter mnemonics with their numeric parameters, refuses malformed or unsupported input, and
 * passes each accepted command to Command. Command updates the shared pen state (position, pen up
 * or down, absolute or relative, layer) and sends moves through Points, Arc and Circle to MoveTo
 * and DrawTo. DrawTo grows m_current, the open polyline, and Flush scales it to millimetres and
 * adds it, so a pen lift, pen change or reset ends the line. Fail keeps only the first reason, and
 * Read flushes whatever is still open before reporting.
 */
#include "PltReader.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr char kLabelTerminator = '\x03';
// Chord tolerance of arcs and circles, in plotter units (2 um).
constexpr double kArcTolerance = 0.002 / PltReader::kMillimetresPerUnit;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one number at pos; the token stops at the first character that
// cannot continue it, so "PD10,20PU" splits as expected.
QByteArray numberToken(QByteArray const& text, int& pos)
{
    const int start = pos;
    if (text[pos] == '-' || text[pos] == '+')
        ++pos;
    while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.'))
        ++pos;
    return text.mid(start, pos - start);
}

// Commands that draw something this reader does not know how to draw: a
// drawing with them would come out incomplete.
bool isUnknownDrawing(QByteArray const& name)
{
    // Read collects these and names every kind found in one error once the scan is over.
    static const char* const names[] = {"PE", "EA", "ER", "EP", "EW", "FP", "RA", "RR", "WG",
                                        "AT", "RT", "BR", "BZ", "PM", "SM", "CP", "UC"};
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

} // namespace

bool PltReader::Read(QByteArray const& text, QString& error)
{
    if (text.contains('\0')) {
        error = QStringLiteral("not a plot file (it holds NUL bytes)");
        return false;
    }
    char terminator = kLabelTerminator;
    QStringList unknown;
    int pos = 0;
    // A byte that does not start a pair of letters is skipped, so semicolons, separators and stray
    // characters between commands need no handling of their own.
    while (m_ok && pos < text.size()) {
        if (!(isLetter(text[pos]) && pos + 1 < text.size() && isLetter(text[pos + 1]))) {
            ++pos;
            continue;
        }
        const QByteArray name = text.mid(pos, 2).toUpper();
        pos += 2;
        if (name == "LB") {
            // Label text is skipped unread, up to and including the current terminator; with no
            // terminator left the file is refused.
            const int end = text.indexOf(terminator, pos);
            if (end < 0) {
                Fail(QStringLiteral("a label runs to the end of the file"));
                break;
            }
            pos = end + 1;
            continue;
        }
        // DT goes on into the parameter loop, which finds nothing after its character, and Command
        // ignores it: "DT*;LBtext*" skips "text".
        if (name == "DT") {
            // The next character ends labels from now on; none restores ETX.
            terminator = pos < text.size() && text[pos] != ';' ? text[pos++] : kLabelTerminator;
        }
        QVector<double> params;
        bool inParameters = false;
        // Numbers are read until the next non-separator cannot start one: "PA10,20;PD" gives [10,
        // 20] and leaves pos at the semicolon.
        while (m_ok && pos < text.size()) {
            while (pos < text.size() && isSeparator(text[pos])) {
                // Only commas and spaces mark parameters as started, so a command followed by a
                // bare line break at the end is not taken as unfinished.
                inParameters = inParameters || text[pos] == ',' || text[pos] == ' ';
                ++pos;
            }
            if (pos >= text.size() || !isNumberStart(text[pos]))
                break;
            inParameters = true;
            bool ok = false;
            const double value = numberToken(text, pos).toDouble(&ok);
            // Fail does not leave this loop itself; the m_ok test in the loop condition ends it on
            // the next pass.
            if (!ok || !std::isfinite(value))
                Fail(QStringLiteral("bad number in %1").arg(QString::fromLatin1(name)));
            params.append(value);
        }
        if (!m_ok)
            break;
        const char last = text[pos - 1];
        // Numbers or separators running to the last byte without a semicolon or line break mean a
        // truncated file: "PD10,20" at the end fails, "PD10,20;" does not.
        if (pos >= text.size() && inParameters && last != ';' && last != '\n' && last != '\r') {
            Fail(QStringLiteral("the file is cut short inside %1").arg(QString::fromLatin1(name)));
            break;
        }
        const bool moves = name == "PU" || name == "PD" || name == "PA" || name == "PR";
        if (moves && params.size() % 2 != 0) {
            Fail(QStringLiteral("%1 with an odd count of numbers").arg(QString::fromLatin1(name)));
            break;
        }
        // SC with no parameters goes on to Command, which ignores it.
        if (name == "SC" && !params.isEmpty()) {
            Fail(QStringLiteral("user scaling (SC with parameters) is not supported"));
            break;
        }
        if (isUnknownDrawing(name)) {
            if (!unknown.contains(QString::fromLatin1(name)))
                unknown << QString::fromLatin1(name);
            continue;
        }
        Command(name, params);
    }
    if (m_ok && !unknown.isEmpty())
        Fail(QStringLiteral("drawing commands that cannot be read: %1").arg(unknown.join(", ")));
    // Runs after a failure too; any reason AddScaled gives then cannot replace the first one.
    Flush();
    error = m_error;
    return m_ok;
}

void PltReader::Command(QByteArray const& name, QVector<double> const& params)
{
    // IN and DF lift the pen and return to absolute mode; only IN also moves the position to the
    // origin.
    if (name == "IN" || name == "DF") {
        Flush();
        m_penDown = false;
        m_relative = false;
        if (name == "IN")
            m_position = QPointF();
    } else if (name == "PA" || name == "PR") {
        m_relative = name == "PR";
        Points(params);
    } else if (name == "PU" || name == "PD") {
        m_penDown = name == "PD";
        // PD does not flush, so consecutive PD commands extend one polyline.
        if (!m_penDown)
            Flush();
        Points(params);
    } else if (name == "SP") {
        // Closing the open line first keeps it on the layer it was drawn with. SP3 gives layer 2;
        // SP0, SP1 or SP alone give 0, and SP25 is held to 19.
        Flush();
        m_layer = params.isEmpty() ? 0 : int(std::clamp(params.first() - 1.0, 0.0, 19.0));
    } else if (name == "CI" && !params.isEmpty()) {
        Circle(params.first());
    } else if ((name == "AA" || name == "AR") && params.size() >= 3) {
        const QPointF centre(params[0], params[1]);
        Arc(name == "AR" ? m_position + centre : centre, params[2]);
    }
}

void PltReader::Points(QVector<double> const& params)
{
    // Relative pairs add to the position the previous pair left, so PR10,0,10,0 ends 20 units
    // along x.
    for (int i = 0; m_ok && i + 1 < params.size(); i += 2) {
        const QPointF p(params[i], params[i + 1]);
        const QPointF target = m_relative ? m_position + p : p;
        if (m_penDown)
            DrawTo(target);
        else
            MoveTo(target);
    }
}

void PltReader::Arc(QPointF const& centre, double sweepDegrees)
{
    // Radius and start angle come from the current position about the centre: at (10,0), AA0,0,90
    // gives radius 10, start 0, and ends at (0,10).
    const QPointF from = m_position - centre;
    const double radius = std::hypot(from.x(), from.y());
    const double start = std::atan2(from.y(), from.x());
    const QVector<QPointF> points = VectorDrawing::Arc(centre, radius, radius, 0.0, start,
                                                       sweepDegrees * kPi / 180.0, kArcTolerance);
    // Point 0 is the current position; with the pen up each step only moves, so the position still
    // ends at the arc's end.
    for (int i = 1; m_ok && i < points.size(); ++i) {
        if (m_penDown)
            DrawTo(points[i]);
        else
            MoveTo(points[i]);
    }
}

void PltReader::Circle(double radius)
{
    // A circle is drawn whatever the pen, and the pen comes back to the centre.
    Flush();
    // The circle is its own polyline on the current layer, and m_position is not changed, so later
    // relative moves start from the centre.
    AddScaled(VectorDrawing::Arc(m_position, radius, radius, 0.0, 0.0, 2 * kPi, kArcTolerance));
}

void PltReader::MoveTo(QPointF const& target)
{
    Flush();
    m_position = target;
}

void PltReader::DrawTo(QPointF const& target)
{
    if (m_current.isEmpty())
        m_current.append(m_position);
    // The open polyline counts against the drawing's total, so the budget fails here before it
    // grows past what Add would accept.
    if (m_current.size() + m_drawing.PointCount() >= VectorDrawing::kMaxPoints) {
        Fail(QStringLiteral("too many points"));
        return;
    }
    m_current.append(target);
    m_position = target;
}

void PltReader::Flush()
{
    // A single point, such as a PD with no move, is dropped.
    if (m_current.size() >= 2)
        AddScaled(m_current);
    m_current.clear();
}

void PltReader::AddScaled(QVector<QPointF> polyline)
{
    // 400 plotter units become 10 mm.
    for (QPointF& p : polyline)
        p *= kMillimetresPerUnit;
    if (!m_drawing.Add(polyline, m_layer))
        Fail(QStringLiteral("too many points or a coordinate beyond 1,000,000 mm"));
}

void PltReader::Fail(QString const& reason)
{
    if (m_ok)
        m_error = reason;
    m_ok = false;
}
