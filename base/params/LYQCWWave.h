#pragma once

// One waveform record of a QCW laser driven over Modbus; a layer's Waveform
// number 0 to 15 selects one of the 16 records of its table.
struct LYQCWWave
{
    int LaserMode = 0;  // 0 QCW, 1 PWM
    double MeanPower = 60;
    double Peck = 500;
    double PulseWidth = 2;
    double PowerUsed = 95;
    double PWMPeak = 500;
    double PWMFRE = 200;
    double PWM = 100;
    double GasDelay = 20;
    double EyeDelay = 20;
};
