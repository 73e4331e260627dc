#pragma once

// How the selection is mirrored: in place about its own centre line, or as
// copies mapped beside it at a distance.
enum MirrorType : int {
    MirrorUpDown = 0,
    MirrorMapUp = 1,
    MirrorMapDown = 2,
    MirrorLeftRight = 3,
    MirrorMapLeft = 4,
    MirrorMapRight = 5,
};
