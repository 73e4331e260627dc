#pragma once

class ProfIniFile;

// The homing sequence of the motion configuration, section [SearchHome].
class SearchHome
{
public:
    static const int AxisCount = 8;

    void ReadParaData(ProfIniFile& ini);
    void SaveParaData(ProfIniFile& ini) const;
    void CopyValue(const SearchHome& other) { *this = other; }

    // Per logical axis 0 to 7: homed at all, waited for before the next axis
    // starts, and its place in the order (smaller first).
    bool EnableSearchHome[AxisCount] = {true, true, true, true, true, true, true, true};
    bool WaitSearchHome[AxisCount] = {true, true, true, true, true, true, true, true};
    int SearchHomeIndex[AxisCount] = {};
    // A pulse on an output when homing is complete.
    bool SearchHomeEndSignal = false;
    int SearchHomeOutIndex = 0;
    int SearchHomeEndTime = 100;  // ms
    // The pulse is high (else low).
    bool HighLevelEnable = true;
    // Home the axes at start-up.
    bool StartSearchHome = false;

private:
    template <class Self, class Visitor>
    static void VisitKeys(Self& home, Visitor& visitor);
};
