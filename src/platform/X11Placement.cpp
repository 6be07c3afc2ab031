/*
 * Gives a created but hidden window its position directly on the X server, and only when the
 * window manager names itself "Weston WM". That name takes two property reads: the root window
 * names a check window, which carries it. The call must come before the window is shown, since a
 * visible one is left alone.
 */
#include "platform/X11Placement.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// The length 256 counts 32-bit units, so at most 1024 bytes are read. A missing property and a
// failed request both come back empty.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 256), nullptr);
    if (!reply)
        return QByteArray();
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// The name the running window manager gives itself (EWMH), empty without one.
QByteArray managerName(xcb_connection_t *c, xcb_window_t root)
{
    const QByteArray check =
        property(c, root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != sizeof(xcb_window_t))
        return QByteArray();
    xcb_window_t manager;
    std::memcpy(&manager, check.constData(), sizeof manager);
    return property(c, manager, internAtom(c, "_NET_WM_NAME"), internAtom(c, "UTF8_STRING"));
}

} // namespace

void X11Placement::placeUnmapped(QWidget *window, const QPoint &topLeft)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    // Without WA_WState_Created, winId() below would create the native window as a side effect.
    if (!c || !window || window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (managerName(c, root) != "Weston WM")
        return;
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;

    // Qt hands a pending move to the server when it shows the window; it is made here instead,
    // past the manager, so that showing asks for no configure the manager would answer.
    const xcb_window_t id = xcb_window_t(window->winId());
    const uint32_t on = 1, off = 0;
    // Negative coordinates survive the cast: -5 becomes 0xFFFFFFFB, whose low 16 bits the server
    // reads as -5 again.
    const uint32_t place[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_change_window_attributes(c, id, XCB_CW_OVERRIDE_REDIRECT, &on);
    handle->setGeometry(QRect(topLeft, window->size()));
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    // The server runs one connection's requests in order, so the move falls between on and off.
    // The flag must be cleared before mapping, or the manager would not manage the window.
    xcb_change_window_attributes(c, id, XCB_CW_OVERRIDE_REDIRECT, &off);
    xcb_flush(c);
}
