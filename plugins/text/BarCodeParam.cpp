/*
 * Writes and reads the 22-line settings record through one shared Fields visitor, so both
 * directions keep the same field order.
 */
#include "BarCodeParam.h"

#include "RecordLines.h"
#include "TextLineWriter.h"

void BarCodeParam::SaveBarCodeParam(QTextStream& stream) const
{
    TextLineWriter writer(stream);
    writer.Int(0);
    Fields(writer, *this);
}

void BarCodeParam::ReadBarCodeParam(QTextStream& stream)
{
    RecordLineReader reader(stream);
    // The leading line carries nothing.
    stream.readLine();
    Fields(reader, *this);
}
