#pragma once

#include <functional>

class IMarkCardBase;

// Every calibration marking under way (the standard test figure, the splice
// square, the grid run, a host's calibration task) registers here with the
// way to stop it, so machine supervision and shutdown can end them whatever
// window is showing, and no other run starts beside them. Thread-safe.
class CalibrationMarking
{
public:
    using StopFunction = std::function<void()>;

    // Registered for its lifetime; the functions may be called from any
    // thread while the marking runs. `raiseFlag`, when given, only sets the
    // marking's own stop flag and tells the card nothing.
    class Guard
    {
    public:
        // A marking about to start, counted as under way from here while it
        // gets ready; the part that reaches the card registers its own stop.
        Guard();
        explicit Guard(StopFunction stop);
        Guard(StopFunction raiseFlag, StopFunction stop);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        int m_id;
    };

    // Opening a card list clears the card's memory of a stop, while every
    // stop raises the marking's own flag before it tells the card. Called as
    // soon as the list is open, with that flag: a raised flag ends the new
    // list unmarked. True when the marking goes on.
    static bool GoesOnInOpenList(IMarkCardBase* card, bool stopped);

    // Runs the job on the global thread pool while this (GUI) thread
    // processes events, and returns when it ended. When the program ends
    // meanwhile (its event loops are left), every marking is stopped and
    // the job's end awaited for a bounded time.
    static void RunOnPool(std::function<void()> job);

    // A calibration marking is under way.
    static bool IsBusy();
    // Sets the stop flag of every calibration marking under way without
    // telling the card: a path that stops the card itself calls this first,
    // so a marking that the card's stop releases finds its flag set and
    // starts no further figure.
    static void RaiseStopFlags();
    // Stops every calibration marking under way (a pause stops them too):
    // every flag is raised before the first marking tells the card.
    static void StopAll();
    // Stops them and waits, processing events, until all have ended or the
    // time is up; true when none is left.
    static bool StopAndWait(int timeoutMs);

    // A calibration marking may start: the card is idle and no run of the
    // run windows or the host is active. Shows "文档正在运行中" otherwise.
    static bool MayStart();
    // The run windows and the host executor answer whether a run of theirs
    // is active (until they are installed, none is).
    static void SetRunsActiveQuery(std::function<bool()> query);
    // The main window's busy state during a calibration marking; the
    // function is called on the GUI thread (until installed, nothing).
    static void SetMainWindowBusyHandler(std::function<void(bool)> handler);
    // Any thread: hands the busy state to the GUI thread (queued when called
    // from a worker).
    static void SetMainWindowBusy(bool busy);
};
