#pragma once

class QTextStream;

// Real numbers in text records. A text stream writes them with 6 significant
// digits, which loses what the fields take (12345.67 typed as a speed came
// back as 12345.7, 1234567.89 as a frequency as 1.23457e+06). A number that
// 6 digits hold keeps the form files always had, so what was stored so far
// is written byte for byte as before; any other is written with up to 10
// significant digits, enough for every value a field takes to read back as
// itself.
namespace RecordReals {

// A text stream's default precision: the form of every stored file.
constexpr int kStreamDigits = 6;
// Enough for every value a field takes (up to 10,000,000 with 2 decimals);
// a computed value is kept to as many digits, far below any step the machine
// can make, without the noise of its last bits.
constexpr int kFullDigits = 10;

// Whether the stream's default form reads back as the value itself.
bool StreamFormHolds(double value);

// Writes the value into the stream, in its default form where that holds it,
// else with kFullDigits significant digits.
void Write(QTextStream& out, double value);

} // namespace RecordReals
