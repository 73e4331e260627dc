#pragma once

/*
 * The old-box calibration module inside libCalvero: the records of a box file
 * that the card library hands over, and the ten functions it resolves by
 * name. Plain C layouts, shared by the module and its caller.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Grid model (box type 0): db[0] is the field size in X and Y, mm; db[9]
 * the scale the card library reports. */
typedef struct BoxGridPara {
    uint32_t nVersion;
    double db[11];
} BoxGridPara;

/* Super-grid model (box type 1): field size sizeX by sizeY, mm, and a
 * rows x columns grid of (x, y) pairs, row-major. */
typedef struct BoxSuperPara {
    uint32_t n;
    double db[5];
    int32_t rows;
    int32_t columns;
    double sizeX;
    double sizeY;
    const double* grid;
} BoxSuperPara;

typedef struct BoxRedPara {
    uint32_t nVersion;
    double db[4];
} BoxRedPara;

/* One difference-correction entry is five doubles. */
enum { kBoxDiffEntryValues = 5 };

#pragma GCC visibility push(default)

/* Every function answers 0 when it did its work. */
int BoxInitial(unsigned int mode);
/* type 0: grid is a BoxGridPara, type 1: a BoxSuperPara; red a BoxRedPara. */
int BoxCreate(unsigned int card, unsigned int type, const void* grid, const void* red);
int BoxDel(unsigned int card);
int BoxDelAll(void);
int BoxSetCaliPara(unsigned int card, unsigned int type, const void* para);
int BoxSetRedPara(unsigned int card, const void* para);
int BoxEnableDiffCorr(unsigned int card, double size, int count, const double* entries);
int BoxDisableDiffCorr(unsigned int card);
/* Millimetres to corrected 16-bit field units over the card's field. */
int BoxDo2DCali(unsigned int card, double x, double y, int* bx, int* by, int red);
int BoxDo3DCali(unsigned int card, unsigned short x, unsigned short y, unsigned short z, unsigned short* ox,
                unsigned short* oy, unsigned short* oz);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
