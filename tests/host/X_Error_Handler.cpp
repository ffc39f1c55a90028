// Xvfb runs without a window manager, so some of the property changes a plug-in editor makes fail with X errors.
// Xlib's default handler ends the process on the first one; this handler counts them and continues. It is installed
// before JUCE starts, so JUCE keeps it as the handler it restores when it shuts its display connection down.

#include <X11/Xlib.h>

#include <atomic>

namespace
{
std::atomic<int> ignoredErrors{0};

int countXError(Display*, XErrorEvent*)
{
    ++ignoredErrors;
    return 0;
}
} // namespace

void installXErrorHandler()
{
    XSetErrorHandler(countXError);
}

int ignoredXErrors()
{
    return ignoredErrors.load();
}
