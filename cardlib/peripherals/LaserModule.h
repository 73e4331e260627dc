#pragma once

// Laser-module programs: the card as a stand-alone laser controller that
// waits for a start handshake, selects one of sixteen waveforms (layers
// 0-15) by its inputs and fires it on a trigger, again and again; its VKN
// form also serves four light-path requests of a beam-split card. The same
// triggered exposure is a buffered step of an ordinary task too.

// Layer k's jump delay is the mode of waveform slot k (1: on until the
// trigger condition holds, other: timed), its corner delay the exposure in us.
void LaserModuleStart(int type, bool spare);
void VknLaserModuleStart(const unsigned short* paths, int type, int relay);
void VknOnWayLaserModuleStart(int type, int relay);
void Switch2Vkn(int path, unsigned pathX, int relay);
void ReleaseVkn(int path, int relay);
// The outputs of the VKN program back low (also at the end of every task
// while a VKN card is set up).
void ResetVknLaserModule();
void try2CancelScanModule();
void RunLaserWave(int slot, int spare, int spare2, unsigned mask, unsigned levels);

void ClosePower();
void OpenLaser(bool compare, int target, unsigned mask, unsigned levels, int spare, int mode, int exposureUs,
               bool encoder);
void CloseLaser(int label);

// One triggered exposure inside an ordinary task: after input 0 rose and
// fell, or after input 0 and an encoder position.
void MarkLaserByIO(unsigned layer, int mode, int exposureUs);
void MarkLaserByEnc(unsigned layer, int mode, int exposureUs, unsigned position, unsigned levels);
