#pragma once

struct zint_symbol;

// Thin calls of zint, one symbol each. Each encodes the zero-ended data,
// hands over the module matrix (release it with ReleaseIntIntPtr) with its
// row and column count and returns 0; on failure it returns zint's code (or
// -1 when no symbol could be made), leaves no matrix and writes the error
// text (at most 127 bytes and a zero) to err.

// QR Code: level 0 automatic, 1 L to 4 H; version 1 to 40 or 0 automatic,
// and the version zint chose afterwards.
int GenQRCode(unsigned char* data, int& version, int level, int eci, int unused, int**& matrix,
              int& rows, int& columns, char* err);
// Micro QR (no ECI): version 1 to 4 for M1 to M4, or 0 automatic.
int GenMicroQR(unsigned char* data, int version, int level, int mask, int**& matrix, int& rows,
               int& columns, char* err);
// Data Matrix: size 1 to 48 or 0 automatic, and the size zint chose afterwards.
int GenDMCode(unsigned char* data, int& size, int eci, int unused, int**& matrix, int& rows,
              int& columns, char* err);
// Aztec Code with its two option values (error-correction level, size).
int GenAztecCode(unsigned char* data, int option1, int option2, int**& matrix, int& rows,
                 int& columns, char* err);
// MaxiCode in the given mode; modes 2 and 3 carry the postcode, the country
// code and the service class as the primary message.
int GenMaxiCode(unsigned char* data, int mode, const char* postcode, const char* country,
                const char* service, int**& matrix, int& rows, int& columns, char* err);
// Han Xin Code: version 1 to 84 or 0 automatic, level 1 to 4 or 0, mask.
int GenHanxinCode(unsigned char* data, int version, int level, int mask, int**& matrix, int& rows,
                  int& columns, char* err);

// The module matrix of an encoded symbol.
void CopyData(zint_symbol* symbol, int**& matrix, int& rows, int& columns);

// The MaxiCode primary message: the postcode in 9 characters padded with
// blanks, then country code and service class, each in 3 characters
// right-aligned over zeros.
void MaxiCodePrimary(const char* postcode, const char* country, const char* service,
                     char primary[16]);

// Whether zint takes the text's UTF-8 bytes as they are under this ECI;
// under the others it converts the text into the ECI's character set.
bool EciTakesBytes(int eci);

// Copies text into an error buffer of 128 bytes: at most 127 bytes, cut on
// a character boundary, and a zero.
void CopyErrorText(char* err, const char* text);
