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

/* Controls for tests. */
void Calvero_Reset(void);                  /* identity, counts 0, default record */
void Calvero_SetScale(double sx, double sy);
int Calvero_CallCount(int which);          /* 0 SetCaliPara, 1 GetBoxSize, 2 Cali */
int Calvero_LastRecord(void* out2048);     /* 0 when a record was set, -1 before */
int Calvero_LastMode(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
