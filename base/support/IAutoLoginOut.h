#pragma once

// What the automatic log-out needs of the application object: when the
// operator last pressed a mouse button or a key.
class IAutoLoginOut
{
public:
    IAutoLoginOut();
    // The implementing class ends the watch in its own destructor
    // (EndAutoLoginOut); this one only makes sure, and from here on the
    // watch asks this object nothing more, since its derived part is gone.
    virtual ~IAutoLoginOut();

    // Stamps now as the last operator activity.
    virtual void UpdateOperatorTime() = 0;
    // Whole seconds since that stamp.
    virtual int GetUnOperatorSecond() = 0;

    // The running application object as this interface; null when there is
    // none or it does not implement it.
    static IAutoLoginOut* Instance();

    // The watch's question, once a second: false (seconds untouched) once
    // `object` has begun to go.
    static bool AskUnOperatorSecond(IAutoLoginOut* object, int& seconds);

protected:
    // Ends and joins the automatic log-out watch, which asks this object once
    // a second. The implementing class calls it first in its destructor,
    // while the whole object can still answer.
    void EndAutoLoginOut();
};
