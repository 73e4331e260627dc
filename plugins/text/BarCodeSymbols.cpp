/*
 * Wraps zint for six symbologies through one Encode routine. Each Gen function sets its options in
 * a set-up callback. Encode then creates, encodes and buffers the symbol, and copies its
 * bit-packed rows into an int matrix. For QR Code and Data Matrix, an afterwards callback reads
 * back the size zint chose, and then the symbol is deleted. All error text passes through
 * CopyErrorText, so the 128-byte buffer stays zero-ended and holds whole characters.
 */
#include "BarCodeSymbols.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <zint.h>

namespace {
const int kErrorBytes = 128;

// One symbol: made, set up, encoded, its matrix taken, released. Any result
// but 0 (warnings too) is a failure with zint's text.
int Encode(int symbology, unsigned char* data, const std::function<void(zint_symbol&)>& setUp,
           int**& matrix, int& rows, int& columns, char* err,
           const std::function<void(const zint_symbol&)>& afterwards = nullptr)
{
    // The outputs are reset first, so every failure path leaves a null matrix and zero counts.
    matrix = nullptr;
    rows = 0;
    columns = 0;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        CopyErrorText(err, "ZBarcode_Create Failed");
        return -1;
    }
    symbol->symbology = symbology;
    setUp(*symbol);
    // A length of 0 makes zint measure the data up to its first zero byte.
    const int result = ZBarcode_Encode(symbol, data, 0);
    if (result != 0) {
        CopyErrorText(err, symbol->errtxt);
        ZBarcode_Delete(symbol);
        return result;
    }
    // Renders the bitmap that zint's own outputs start from; only the
    // modules are used here.
    ZBarcode_Buffer(symbol, 0);
    // The modules are copied before ZBarcode_Delete, because encoded_data belongs to the symbol.
    CopyData(symbol, matrix, rows, columns);
    if (afterwards)
        afterwards(*symbol);
    ZBarcode_Delete(symbol);
    return 0;
}

void SetCharacterSet(zint_symbol& symbol, int eci)
{
    symbol.eci = eci;
    // ECIs whose bytes are taken as they are get DATA_MODE; every other ECI gets UNICODE_MODE, so
    // zint converts the UTF-8 text.
    symbol.input_mode = EciTakesBytes(eci) ? DATA_MODE : UNICODE_MODE;
}

// At most 3 characters of text, right-aligned over zeros.
void ThreeDigits(const char* text, char* out)
{
    // Example: "7" becomes 007, and "1234" keeps its first three characters, 123. No terminating
    // zero is written.
    const size_t length = std::min<size_t>(text ? std::strlen(text) : 0, 3);
    std::memset(out, '0', 3);
    std::memcpy(out + 3 - length, text, length);
}
}

bool EciTakesBytes(int eci)
{
    // These are the Auto, UTF-8 and 8-bit binary entries of the encoding list.
    return eci == 0 || eci == 26 || eci == 899;
}

void CopyErrorText(char* err, const char* text)
{
    std::memset(err, 0, kErrorBytes);
    if (!text)
        return;
    size_t length = std::min<size_t>(std::strlen(text), kErrorBytes - 1);
    // Back off to the first byte of a character that would be cut.
    if (length < std::strlen(text)) {
        // UTF-8 continuation bytes have 10 as their top bits. Example: 126 ASCII bytes followed by
        // a three-byte character give length 127. The byte at 127 is a continuation, so the length
        // drops to 126 and the whole character is left out.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(err, text, length);
}

void CopyData(zint_symbol* symbol, int**& matrix, int& rows, int& columns)
{
    rows = symbol->rows;
    columns = symbol->width;
    matrix = new int*[size_t(std::max(rows, 0))];
    for (int r = 0; r < rows; ++r) {
        matrix[r] = new int[size_t(std::max(columns, 0))];
        for (int c = 0; c < columns; ++c)
            matrix[r][c] = (symbol->encoded_data[r][c / 8] >> (c % 8)) & 1;
    }
}

void MaxiCodePrimary(const char* postcode, const char* country, const char* service,
                     char primary[16])
{
    // Example: postcode 12345, country 49 and service 1 give "12345    049001". A postcode longer
    // than 9 characters is cut.
    std::memset(primary, ' ', 9);
    const size_t length = std::min<size_t>(postcode ? std::strlen(postcode) : 0, 9);
    std::memcpy(primary, postcode, length);
    ThreeDigits(country, primary + 9);
    ThreeDigits(service, primary + 12);
    primary[15] = 0;
}

int GenQRCode(unsigned char* data, int& version, int level, int eci, int, int**& matrix,
              int& rows, int& columns, char* err)
{
    return Encode(
        BARCODE_QRCODE, data,
        [&](zint_symbol& s) {
            s.option_1 = level;
            s.option_2 = version;
            SetCharacterSet(s, eci);
        },
        matrix, rows, columns, err, [&](const zint_symbol& s) { version = s.option_2; });
}

int GenMicroQR(unsigned char* data, int version, int level, int mask, int**& matrix, int& rows,
               int& columns, char* err)
{
    return Encode(
        BARCODE_MICROQR, data,
        [&](zint_symbol& s) {
            s.option_1 = level;
            s.option_2 = version;
            // The mask is passed as mask + 1 in the second byte; mask 0 gives 256.
            s.option_3 = (mask + 1) << 8;
            s.input_mode = DATA_MODE;
        },
        matrix, rows, columns, err);
}

int GenDMCode(unsigned char* data, int& size, int eci, int, int**& matrix, int& rows,
              int& columns, char* err)
{
    return Encode(
        BARCODE_DATAMATRIX, data,
        [&](zint_symbol& s) {
            s.option_2 = size;
            SetCharacterSet(s, eci);
        },
        matrix, rows, columns, err, [&](const zint_symbol& s) { size = s.option_2; });
}

int GenAztecCode(unsigned char* data, int option1, int option2, int**& matrix, int& rows,
                 int& columns, char* err)
{
    return Encode(
        BARCODE_AZTEC, data,
        [&](zint_symbol& s) {
            s.option_1 = option1;
            s.option_2 = option2;
        },
        matrix, rows, columns, err);
}

int GenMaxiCode(unsigned char* data, int mode, const char* postcode, const char* country,
                const char* service, int**& matrix, int& rows, int& columns, char* err)
{
    return Encode(
        BARCODE_MAXICODE, data,
        [&](zint_symbol& s) {
            s.option_1 = mode;
            // Only modes 2 and 3 fill the primary message; other modes leave it as zint set it.
            if (mode == 2 || mode == 3)
                MaxiCodePrimary(postcode, country, service, s.primary);
        },
        matrix, rows, columns, err);
}

int GenHanxinCode(unsigned char* data, int version, int level, int mask, int**& matrix, int& rows,
                  int& columns, char* err)
{
    return Encode(
        BARCODE_HANXIN, data,
        [&](zint_symbol& s) {
            s.option_1 = level;
            s.option_2 = version;
            s.option_3 = mask << 8;
        },
        matrix, rows, columns, err);
}
