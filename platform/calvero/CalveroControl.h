#pragma once

/*
 * The box-calibration stand-in (libCalvero): the three functions the card
 * library resolves by name, and the controls tests reach through dlsym on the
 * already-loaded library (tests/support/SimCardControl.h wraps them).
 */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Takes the 2048-byte correction record; mode is what the caller passes (1). */
int SetCaliPara(int mode, void* box2048);
/* Half of the record's largest correction area (dbMaxArea at offset 96), mm. */
int GetBoxSize(double* half);
/* pts[0]: point to correct (mm); the result goes to pts[2]; pts[1] and
 * scratch are left alone. Identity unless a test set a scale. */
int Cali(double (*pts)[2], double* scratch);

/* The old-box module's entry points (BoxModule.h), as the controls count them. */
enum CalveroModuleEntry {
    CALVERO_MODULE_INITIAL = 0,
    CALVERO_MODULE_CREATE,
    CALVERO_MODULE_DEL,
    CALVERO_MODULE_DEL_ALL,
    CALVERO_MODULE_SET_CALI_PARA,
    CALVERO_MODULE_SET_RED_PARA,
    CALVERO_MODULE_ENABLE_DIFF,
    CALVERO_MODULE_DISABLE_DIFF,
    CALVERO_MODULE_DO_2D,
    CALVERO_MODULE_DO_3D,
    CALVERO_MODULE_COUNT
};

/* The arguments of a module call: Create keeps its type (0 grid, 1 super
 * grid), the field it takes (size, sizeY) and the grid's node count;
 * EnableDiffCorr its size and entry count; Initial its mode (in type);
 * Do2DCali its red flag (in type) and the field it mapped over. */
typedef struct CalveroModuleCall {
    unsigned int card;
    int type;
    double size;
    int count;
    double sizeY;
} CalveroModuleCall;

/* Controls for tests. */
void Calvero_Reset(void);                  /* identity, counts 0, default record */
void Calvero_SetScale(double sx, double sy);
int Calvero_CallCount(int which);          /* 0 SetCaliPara, 1 GetBoxSize, 2 Cali */
int Calvero_LastRecord(void* out2048);     /* 0 when a record was set, -1 before */
int Calvero_LastMode(void);
int Calvero_ModuleCallCount(int which);    /* CalveroModuleEntry */
int Calvero_LastModuleCall(int which, CalveroModuleCall* out); /* 0, or -1 before the first call */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
