#pragma once

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/BusyState.h"
#include "services/CPortalis.h"
#include "services/MessageTable.h"
#include "services/MyException.h"

#include <exception>
#include <new>
#include <type_traits>

// The frames every export runs in. A failure raised inside becomes the
// export's result; no exception ever leaves an export.

namespace frame_detail {

// Runs the body; a body returning int can give a result of its own
// (non-zero), otherwise the result follows the connection.
template <class Body>
int RunBody(Body&& body)
{
    if constexpr (std::is_same_v<decltype(body()), void>) {
        body();
        return g_Driver_Conn ? 0 : 1;
    } else {
        const int result = body();
        if (result != 0)
            return result;
        return g_Driver_Conn ? 0 : 1;
    }
}

inline int OutOfMemory(const char* name)
{
    ReportCode(name, TQ_ERR_NO_MEMORY);
    return TQ_ERR_NO_MEMORY;
}

inline int Unexpected(const char* name, const char* what)
{
    LogBoth(name, std::string("unexpected failure: ") + what);
    return TQ_ERR_GENERAL;
}

} // namespace frame_detail

// The body's failures as results, without the connection test.
template <class Body>
int GuardedBody(const char* name, Body&& body)
{
    try {
        return frame_detail::RunBody(body);
    } catch (const MyException& e) {
        return e.Show();
    } catch (const std::bad_alloc&) {
        return frame_detail::OutOfMemory(name);
    } catch (const std::exception& e) {
        return frame_detail::Unexpected(name, e.what());
    } catch (...) {
        return frame_detail::Unexpected(name, "unknown");
    }
}

// An immediate export: 1 at once without a card.
template <class Body>
int ImmediateFrame(const char* name, Body&& body)
{
    if (!g_Driver_Conn)
        return TQ_ERR_NOT_CONNECTED;
    return GuardedBody(name, body);
}

// An export that runs a big event: the busy state is taken after the
// connection test and released on every way out.
template <class Body>
int BigEventFrame(const char* name, int event, Body&& body)
{
    if (!g_Driver_Conn)
        return TQ_ERR_NOT_CONNECTED;
    const int busy = ConformSysIdleAndSetItBusy(event);
    if (busy != 0)
        return busy;
    const int result = GuardedBody(name, body);
    ReleaseSystem2Idle();
    return result;
}
