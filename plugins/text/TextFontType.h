#pragma once

// Where a text tool's outlines come from; stored in the record as an int.
enum TextFontType : int {
    TextFontType_TTF = 0,
    TextFontType_SHX = 1,
    TextFontType_BarCode = 2,
};
