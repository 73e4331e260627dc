#pragma once

// Plain values that cross the marking-card interface. DOT3, one marking
// point in millimetres, is the card library's own record.
#include "TQMarkCardLib.h"

// Run state of the card: written by the run threads and the GUI, polled by
// waits and marking loops.
enum MarkStatus : int {
    MarkStatus_Marking = 0,
    MarkStatus_Pause = 1,
    MarkStatus_Stop = 2,
};

// What the next list does with the laser.
enum MarkType : int {
    MarkType_Work = 0,
    MarkType_RedLight = 1,
    MarkType_Border = 2,
};

// The laser type of the machine.
enum MarkCardType : int {
    MarkCard_FIBER = 0,
    MarkCard_YLR = 1,
    MarkCard_YAG = 2,
    MarkCard_SPI = 3,
    MarkCard_EP = 4,
    MarkCard_YLM = 5,
    MarkCard_Other = 6,
};

// Variant of the fibre laser; 0 takes no waveform number.
enum FilberLaserType : int {};
// Variant of the YLR laser; 1 makes it read as YLM.
enum YLRLaserType : int {};
