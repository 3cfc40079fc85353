#pragma once

/** The host's own X error handler, as hosts built on a toolkit (GTK, Qt) have. Without one, Xlib's default
    handler ends the process on the first error, such as the BadWindow that the framework's walk up a window's
    parents meets when a window manager destroys the frame of a window just hidden. */
namespace XErrorReporter
{
/** Reports each X error on stderr and carries on. */
void install();
} // namespace XErrorReporter
