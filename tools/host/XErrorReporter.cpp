/*
 * Installs an Xlib error handler that prints each error's code and request to stderr, then lets
 * the process continue.
 */
#include "XErrorReporter.h"

#include <X11/Xlib.h>

#include <iostream>

namespace
{
int report (Display*, XErrorEvent* event)
{
    std::cerr << "X error " << (int) event->error_code << " from request " << (int) event->request_code << ", ignored"
              << std::endl;
    return 0;
}
} // namespace

void XErrorReporter::install()
{
    XSetErrorHandler (report);
}
