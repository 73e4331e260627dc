#pragma once

// The scanner delays of the current layer, in microseconds.
struct SScanDelay {
    int nSpare = 0;
    int nJumpDelay = 0;
    int nMinJumpDelay = 0;
    // Jump length (whole mm) from which the full jump delay applies.
    int nJumpLength = 20;
    int nLineEndDelay = 0;
    int nCornerDelay = 0;
};
