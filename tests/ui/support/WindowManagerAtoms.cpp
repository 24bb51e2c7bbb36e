// Under a bare Xvfb there is no window manager, so the atoms JUCE looks up "only if they exist"
// (WM_PROTOCOLS, WM_STATE, ...) are missing and the first real window fails with BadAtom. This
// interns them before main, over a connection kept open for the whole run, so they also survive
// an X server that resets when its last other client leaves. libX11 is opened at run time, as
// JUCE itself does, so the tests need no X development files.

#include <dlfcn.h>
#include <cstdlib>
#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Flush = int (*) (void*);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
        if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
            return;

        void* display = openDisplay (nullptr); // deliberately never closed
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_STATE", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE" })
            internAtom (display, name, 0);
        flush (display);
    }
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
