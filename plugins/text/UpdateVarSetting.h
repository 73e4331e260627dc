#pragma once

// A page of the part dialog that writes its controls into its own part.
class UpdateVarSetting
{
public:
    virtual ~UpdateVarSetting() = default;
    // False when the controls cannot make a part.
    virtual bool Update() = 0;
};
