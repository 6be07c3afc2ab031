"""Asks an X server one question and prints the answer (run as the user who owns the server:
Xwayland lets no one else in).

    xquery.py owner SELECTION     the window that owns the selection (0 for none)
    xquery.py modifiers           the modifier mask of the core keyboard (Shift is 1)
    xquery.py pointer             where the pointer is on the root window: "x y"
    xquery.py focus               the window that has the keyboard focus (0 for none)
    xquery.py close WINDOW        asks the window to close (WM_DELETE_WINDOW), as its title
                                  bar's button does
"""

import ctypes
import ctypes.util
import os
import sys


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


def close_window(lib, dpy, window):
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    event = _ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    lib.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
    lib.XFlush(dpy)


def main(argv):
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = lib.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
    if not dpy:
        print("no display")
        return 1
    try:
        if argv[:1] == ["owner"] and len(argv) == 2:
            lib.XInternAtom.restype = ctypes.c_ulong
            lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            lib.XGetSelectionOwner.restype = ctypes.c_ulong
            lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            print(lib.XGetSelectionOwner(dpy, lib.XInternAtom(dpy, argv[1].encode(), 0)))
            return 0
        if argv[:1] == ["close"] and len(argv) == 2:
            close_window(lib, dpy, int(argv[1], 0))
            return 0
        if argv == ["focus"]:
            lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_int)]
            window, revert = ctypes.c_ulong(), ctypes.c_int()
            lib.XGetInputFocus(dpy, ctypes.byref(window), ctypes.byref(revert))
            print(window.value)
            return 0
        if argv in (["modifiers"], ["pointer"]):
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            ulong, c_int, uint = ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
            lib.XQueryPointer.argtypes = [ctypes.c_void_p, ulong, ctypes.POINTER(ulong),
                                          ctypes.POINTER(ulong), ctypes.POINTER(c_int),
                                          ctypes.POINTER(c_int), ctypes.POINTER(c_int),
                                          ctypes.POINTER(c_int), ctypes.POINTER(uint)]
            root, child = ulong(), ulong()
            rx, ry, wx, wy = c_int(), c_int(), c_int(), c_int()
            mask = uint()
            lib.XQueryPointer(dpy, lib.XDefaultRootWindow(dpy), ctypes.byref(root),
                              ctypes.byref(child), ctypes.byref(rx), ctypes.byref(ry),
                              ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
            print(mask.value if argv == ["modifiers"] else "%d %d" % (rx.value, ry.value))
            return 0
        print(__doc__)
        return 2
    finally:
        lib.XCloseDisplay(dpy)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
