#include "X11WindowLookup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <vector>

namespace {

// The few Xlib functions the walk needs, resolved once per process.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSync) sync = nullptr;

    bool complete() const
    {
        return openDisplay && closeDisplay && defaultRootWindow && internAtom && getWindowProperty
               && queryTree && free && setErrorHandler && sync;
    }
};

template <class Function>
void Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// Null when the library is missing or lacks a function: the lookup then
// finds nothing. The library stays loaded; the platform layer may share it.
const Xlib* LoadXlib()
{
    static const Xlib* const loaded = [] () -> const Xlib* {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static Xlib xlib;
        Resolve(library, "XOpenDisplay", xlib.openDisplay);
        Resolve(library, "XCloseDisplay", xlib.closeDisplay);
        Resolve(library, "XDefaultRootWindow", xlib.defaultRootWindow);
        Resolve(library, "XInternAtom", xlib.internAtom);
        Resolve(library, "XGetWindowProperty", xlib.getWindowProperty);
        Resolve(library, "XQueryTree", xlib.queryTree);
        Resolve(library, "XFree", xlib.free);
        Resolve(library, "XSetErrorHandler", xlib.setErrorHandler);
        Resolve(library, "XSync", xlib.sync);
        return xlib.complete() ? &xlib : nullptr;
    }();
    return loaded;
}

// A window that goes away while it is walked answers with an error; Xlib's
// own handler would end the program for it.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The matches of one lookup, in walk order.
std::vector<unsigned long> _result;

void search(unsigned long window, void* display, unsigned long atom, int pid)
{
    const Xlib& x = *LoadXlib();
    Display* dpy = static_cast<Display*>(display);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    unsigned char* property = nullptr;
    if (x.getWindowProperty(dpy, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                            &bytesAfter, &property) == Success
        && property) {
        // Xlib hands 32-bit properties back as longs.
        const unsigned long wanted = static_cast<unsigned long>(static_cast<long>(pid));
        if (items > 0 && format == 32 && *reinterpret_cast<unsigned long*>(property) == wanted)
            _result.push_back(window);
        x.free(property);
    }

    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!x.queryTree(dpy, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        search(children[i], display, atom, pid);
    if (children)
        x.free(children);
}
}

unsigned long get_win_id_from_pid(int pid)
{
    _result.clear();
    const Xlib* x = LoadXlib();
    if (!x)
        return 0;
    Display* display = x->openDisplay(nullptr);
    if (!display)
        return 0;
    const Window root = x->defaultRootWindow(display);
    const Atom atom = x->internAtom(display, "_NET_WM_PID", True);
    if (atom == None) {
        x->closeDisplay(display);
        return 0;
    }
    // Errors of this connection arrive while the walk waits for its replies.
    XErrorHandler previous = x->setErrorHandler(&IgnoreXError);
    search(root, display, atom, pid);
    x->sync(display, False);
    x->setErrorHandler(previous);
    x->closeDisplay(display);
    return _result.empty() ? 0 : _result.front();
}
