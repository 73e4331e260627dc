#pragma once

// The card settings file keeps some keys once per laser family. The card
// library reads them from the group of the laser type named by
// [LASER] LASER_TYPE, and the settings dialogs store them there, so that
// what an operator confirms is what the card uses.

// The group holding LASER_OFF_ON_INTEVAL for a laser type; a type the card
// does not know keeps it under [LASER].
inline const char* OffOnIntervalGroup(int laserType)
{
    static const char* const groups[] = {"YAG", "YLR", "FIBER", "SPI", "EP", "LASER", "FIBER", "YLR"};
    if (laserType < 0 || laserType > 7)
        return "LASER";
    return groups[laserType];
}
