#pragma once

// What the automatic log-out needs of the application object: when the
// operator last pressed a mouse button or a key.
class IAutoLoginOut
{
public:
    // Also ends the automatic log-out watch, which asks this object once a
    // second and must not outlive it.
    virtual ~IAutoLoginOut();

    // Stamps now as the last operator activity.
    virtual void UpdateOperatorTime() = 0;
    // Whole seconds since that stamp.
    virtual int GetUnOperatorSecond() = 0;

    // The running application object as this interface; null when there is
    // none or it does not implement it.
    static IAutoLoginOut* Instance();
};
