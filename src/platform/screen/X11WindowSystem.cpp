#include "platform/screen/X11WindowSystem.h"

#include "platform/screen/SwayPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcbext.h>

namespace {

constexpr uint32_t kRemove = 0;
constexpr uint32_t kAdd = 1;
// _NET_WM_MOVERESIZE's directions.
constexpr uint32_t kMoveResizeMove = 8;
constexpr uint32_t kMoveResizeCancel = 11;

xcb_extension_t xinputExtension = {"XInputExtension", 0};

// XISelectEvents: the master pointers' raw button events on the root window, which come
// whichever window has the pointer or a grab.
void selectRawButtons(xcb_connection_t *connection, xcb_window_t root)
{
    struct {
        uint8_t major = 0;
        uint8_t minor = 46;
        uint16_t length = 0;
        uint32_t window;
        uint16_t masks = 1;
        uint16_t pad = 0;
        uint16_t device = 1; // all master devices
        uint16_t maskWords = 1;
        uint32_t mask =
            (1u << MissedPress::kXiRawButtonPress) | (1u << MissedPress::kXiRawButtonRelease);
    } request;
    static_assert(sizeof request == 20);
    request.window = root;
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t protocol = {1, &xinputExtension, 46, 1};
    xcb_send_request(connection, 0, parts + 2, &protocol);
}

// The pointer polled while the button of a missed press is held.
constexpr int kMissedPollMs = 10;

} // namespace

X11WindowSystem::X11WindowSystem(xcb_connection_t *connection, QObject *parent)
    : WindowSystem(parent), m_connection(connection)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    m_root = screens.data->root;

    // Qt's xcb platform speaks to the first screen of the display.
    const QByteArray tray = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");
    const QByteArray names[] = {"_NET_WM_STATE",
                                "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_STATE_SKIP_PAGER",
                                "_NET_WM_STATE_ABOVE",
                                "MANAGER",
                                tray,
                                "_NET_SUPPORTING_WM_CHECK",
                                "_NET_WM_NAME",
                                "UTF8_STRING",
                                "WM_PROTOCOLS",
                                "WM_TAKE_FOCUS",
                                "_NET_WM_MOVERESIZE"};
    xcb_atom_t *atoms[] = {&m_netWmState, &m_skipTaskbar,   &m_skipPager,         &m_above,
                           &m_manager,    &m_traySelection, &m_supportingWmCheck, &m_netWmName,
                           &m_utf8String, &m_wmProtocols,   &m_wmTakeFocus,       &m_moveResize};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, uint16_t(names[i].size()), names[i].data());
    const char xwayland[] = "XWAYLAND";
    xcb_query_extension_cookie_t extension =
        xcb_query_extension(m_connection, uint16_t(std::strlen(xwayland)), xwayland);
    const char xinput[] = "XInputExtension";
    xcb_query_extension_cookie_t input =
        xcb_query_extension(m_connection, uint16_t(std::strlen(xinput)), xinput);
    for (size_t i = 0; i < std::size(names); ++i) {
        if (xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(m_connection, cookies[i], nullptr)) {
            *atoms[i] = reply->atom;
            free(reply);
        }
    }
    // Under a Wayland compositor the compositor places the windows of Xwayland clients: it
    // centres or ignores a client's own move, but follows a move it runs itself. Xwayland
    // names its outputs XWAYLAND<n>; newer versions also have an extension of that name.
    if (xcb_query_extension_reply_t *reply =
            xcb_query_extension_reply(m_connection, extension, nullptr)) {
        m_xwayland = reply->present;
        free(reply);
    }
    if (xcb_query_extension_reply_t *reply =
            xcb_query_extension_reply(m_connection, input, nullptr)) {
        m_xinputOpcode = reply->present ? reply->major_opcode : 0;
        free(reply);
    }
    for (const QScreen *screen : QGuiApplication::screens())
        m_xwayland = m_xwayland || screen->name().startsWith(QLatin1String("XWAYLAND"));

    // A notification area that starts later announces itself with a MANAGER message to the
    // root window's structure listeners; add that to what Qt already listens to there.
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
    if (attributes) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        free(attributes);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    if (m_xwayland && m_xinputOpcode) {
        selectRawButtons(m_connection, m_root);
        xcb_flush(m_connection);
    }
    m_missedPoll.setSingleShot(true);
    connect(&m_missedPoll, &QTimer::timeout, this, &X11WindowSystem::followMissedPress);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowSystem::~X11WindowSystem()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool X11WindowSystem::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t kind = event->response_type & 0x7f;
    // The pointer's place in device pixels at each button and motion event, for the widget's
    // drags: Qt hands them on in whole logical pixels. XInput 2 (which Qt selects where the
    // server has it) sends 16.16 fixed-point places, after xcb's full sequence number.
    if (kind == XCB_GE_GENERIC && m_xinputOpcode) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(event);
        uint16_t type;
        uint32_t time;
        int32_t place[4];
        std::memcpy(&type, bytes + 8, sizeof type);
        std::memcpy(&time, bytes + 12, sizeof time);
        std::memcpy(place, bytes + 36, sizeof place);
        const int types[] = {
            0, 0, 0, 0, QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove};
        if (bytes[1] != m_xinputOpcode)
            return false;
        // Any event of the pointer's own on a window: no flick went by.
        if (type >= 4 && type <= 7)
            m_bareLeaveWindow = nullptr;
        if (type >= 4 && type <= 6) {
            recordPointer(types[type], time, QPointF(place[0] / 65536.0, place[1] / 65536.0),
                          QPointF(place[2] / 65536.0, place[3] / 65536.0));
            // Qt selects the slave devices' events too (for tablets) and takes the master's.
            uint16_t device, source;
            std::memcpy(&device, bytes + 10, sizeof device);
            std::memcpy(&source, bytes + 56, sizeof source);
            if (device != source && type != 6)
                m_pressHeld = type == 4;
        }
        if (type == MissedPress::kXiLeave)
            pointerLeft(bytes);
        if (type == MissedPress::kXiRawButtonPress)
            rawPress(bytes);
        if (type == MissedPress::kXiRawButtonRelease && m_missedWindow)
            QMetaObject::invokeMethod(this, &X11WindowSystem::followMissedPress,
                                      Qt::QueuedConnection);
        return false;
    }
    if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
        auto *button = reinterpret_cast<xcb_button_press_event_t *>(event);
        m_pressHeld = kind == XCB_BUTTON_PRESS;
        recordPointer(kind == XCB_BUTTON_PRESS ? QEvent::MouseButtonPress
                                               : QEvent::MouseButtonRelease,
                      button->time, QPointF(button->root_x, button->root_y),
                      QPointF(button->event_x, button->event_y));
        return false;
    }
    if (kind == XCB_MOTION_NOTIFY) {
        auto *motion = reinterpret_cast<xcb_motion_notify_event_t *>(event);
        recordPointer(QEvent::MouseMove, motion->time, QPointF(motion->root_x, motion->root_y),
                      QPointF(motion->event_x, motion->event_y));
        return false;
    }
    if (kind == XCB_DESTROY_NOTIFY) {
        auto *destroyed = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
        if (m_trayOwner != XCB_WINDOW_NONE && destroyed->window == m_trayOwner) {
            m_trayOwner = XCB_WINDOW_NONE;
            emit xembedTrayGone();
        }
        return false;
    }
    if (kind != XCB_CLIENT_MESSAGE)
        return false;
    auto *client = reinterpret_cast<xcb_client_message_event_t *>(event);
    if (client->window == m_root && client->type == m_manager && client->format == 32 &&
        client->data.data32[1] == m_traySelection) {
        watchTrayOwner(client->data.data32[2]);
        emit xembedTrayAppeared();
    }
    return false;
}

void X11WindowSystem::recordPointer(int type, quint32 time, const QPointF &root,
                                    const QPointF &local)
{
    m_pointerEvents[m_nextPointerEvent] = {type, time, root, local};
    m_nextPointerEvent = (m_nextPointerEvent + 1) % int(std::size(m_pointerEvents));
}

void X11WindowSystem::pointerLeft(const uint8_t *event)
{
    // (With a press of the program's own held, a motion Xwayland takes after the compositor
    // grabbed the pointer leaves the window from a place inside it.)
    m_bareLeaveWindow = nullptr;
    if (m_missedWindow || m_pressHeld)
        return;
    xcb_window_t native;
    std::memcpy(&native, event + 24, sizeof native);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId() == native)
            window = w;
    }
    if (!window)
        return;
    const qreal ratio = window->devicePixelRatioF();
    const QSize device(int(std::lround(window->width() * ratio)),
                       int(std::lround(window->height() * ratio)));
    const std::optional<MissedPress::Press> press = MissedPress::fromLeave(event, device);
    if (!press) {
        if (m_xwayland) {
            if (const std::optional<MissedPress::Press> bare =
                    MissedPress::fromBareLeave(event, device)) {
                m_bareLeave = *bare;
                m_bareLeaveWindow = window;
            }
        }
        return;
    }
    // After Qt has handled the leave.
    startMissedPress(*press, window);
}

void X11WindowSystem::rawPress(const uint8_t *event)
{
    QPointer<QWidget> window = m_bareLeaveWindow;
    m_bareLeaveWindow = nullptr;
    if (!window || m_missedWindow || m_pressHeld || !window->isVisible())
        return;
    const std::optional<MissedPress::Press> press = MissedPress::fromRawPress(m_bareLeave, event);
    if (!press)
        return;
    // Once the compositor has taken the pointer off Xwayland's windows the server has it over
    // none; a press that another X window took is not the flick's.
    xcb_query_pointer_reply_t *pointer =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!pointer)
        return;
    const xcb_window_t under = pointer->child;
    free(pointer);
    if (under != XCB_WINDOW_NONE)
        return;
    startMissedPress(*press, window);
}

void X11WindowSystem::startMissedPress(const MissedPress::Press &press, QWidget *window)
{
    recordPointer(QEvent::MouseButtonPress, press.time, press.root, press.local);
    m_missedPress = press;
    m_missedWindow = window;
    m_missedReceiver = nullptr;
    QMetaObject::invokeMethod(this, &X11WindowSystem::followMissedPress, Qt::QueuedConnection);
}

void X11WindowSystem::followMissedPress()
{
    if (!m_missedWindow) {
        m_missedPoll.stop();
        return;
    }
    if (!m_missedReceiver) {
        m_missedReceiver = MissedPress::deliverPress(m_missedWindow, m_missedPress);
        if (!m_missedReceiver) {
            m_missedWindow = nullptr;
            return;
        }
    }
    // The release reaches the window as the slave device's event (the press gave that one an
    // implicit grab there), in the same batch or later.
    const PointerEvent *release = latestRelease(m_missedPress.time);
    PointerEvent polled;
    if (!release) {
        xcb_query_pointer_reply_t *pointer =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        if (!pointer) {
            m_missedWindow = nullptr;
            return;
        }
        const int bit = m_missedPress.button == Qt::LeftButton     ? 8
                        : m_missedPress.button == Qt::MiddleButton ? 9
                                                                   : 10;
        const bool held = pointer->mask & (1 << bit);
        polled.type = QEvent::MouseButtonRelease;
        polled.time = m_missedPress.time;
        polled.root = QPointF(pointer->root_x, pointer->root_y);
        free(pointer);
        if (held) {
            m_missedPoll.start(kMissedPollMs);
            return;
        }
        // Up with no event: the pointer is where the release was (under Xwayland it stays
        // there once the compositor has said it left Xwayland's windows).
        polled.local = m_missedPress.local + (polled.root - m_missedPress.root);
        recordPointer(polled.type, polled.time, polled.root, polled.local);
        release = &polled;
    }
    m_missedPoll.stop();
    const PointerEvent up = *release;
    QPointer<QWidget> receiver = m_missedReceiver;
    m_missedWindow = nullptr;
    m_missedReceiver = nullptr;
    if (receiver)
        MissedPress::deliverRelease(receiver, m_missedPress, up.root, up.time);
}

const X11WindowSystem::PointerEvent *X11WindowSystem::latestRelease(quint32 since) const
{
    const int count = int(std::size(m_pointerEvents));
    for (int i = 1; i <= count; ++i) {
        const PointerEvent &e = m_pointerEvents[(m_nextPointerEvent - i + count) % count];
        // The server's milliseconds wrap around: what lies less than half their range after
        // the time is after it.
        if (e.type == 0 || qint32(e.time - since) < 0)
            return nullptr;
        if (e.type == QEvent::MouseButtonRelease)
            return &e;
    }
    return nullptr;
}

bool X11WindowSystem::pointerOfEvent(int type, quint64 timestamp, QPointF *screen, QPointF *window)
{
    // The latest of that type and time: Qt may have read later events before it delivers
    // this one.
    const int count = int(std::size(m_pointerEvents));
    for (int i = 1; i <= count; ++i) {
        const PointerEvent &e = m_pointerEvents[(m_nextPointerEvent - i + count) % count];
        if (e.type == type && e.time == quint32(timestamp)) {
            *screen = e.root;
            *window = e.local;
            return true;
        }
    }
    return false;
}

bool X11WindowSystem::releaseSince(quint64 timestamp, QPointF *screen)
{
    const PointerEvent *release = latestRelease(quint32(timestamp));
    if (release)
        *screen = release->root;
    return release;
}

void X11WindowSystem::sendState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_netWmState;
    event.data.data32[0] = add ? kAdd : kRemove;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1; // a normal application
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

void X11WindowSystem::writeStates(xcb_window_t id)
{
    // An unmapped window carries its states as a property, which the window manager reads
    // when it maps the window; keep whatever other states are already there.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, id, m_netWmState, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::vector<xcb_atom_t> states;
    if (reply) {
        auto *atoms = static_cast<xcb_atom_t *>(xcb_get_property_value(reply));
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        free(reply);
    }
    const bool onTop = m_topMost.contains(id);
    states.erase(std::remove(states.begin(), states.end(), m_above), states.end());
    std::vector<xcb_atom_t> wanted{m_skipTaskbar, m_skipPager};
    if (onTop)
        wanted.push_back(m_above);
    for (xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmState, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
}

void X11WindowSystem::setSkipTaskbar(QWidget *window)
{
    if (!window || m_netWmState == XCB_ATOM_NONE || m_skipTaskbar == XCB_ATOM_NONE)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    writeStates(id);
    // A mapped window is changed by asking the window manager.
    if (window->isVisible())
        sendState(id, true, m_skipTaskbar, m_skipPager);
    xcb_flush(m_connection);
}

void X11WindowSystem::setTopMost(QWidget *window, bool onTop)
{
    if (!window || m_netWmState == XCB_ATOM_NONE)
        return;
    // Not through Qt's stay-on-top flag: before it maps a window with that flag, Qt replaces
    // the state property with the states it knows of, and the skip-taskbar state is lost
    // (openbox then ignores a later request to add it). The state goes into the property of
    // an unmapped window and, for a mapped one, to the window manager as one change.
    const xcb_window_t id = xcb_window_t(window->winId());
    if (onTop)
        m_topMost.insert(id);
    else
        m_topMost.remove(id);
    writeStates(id);
    if (window->isVisible())
        sendState(id, onTop, m_above, XCB_ATOM_NONE);
    xcb_flush(m_connection);
}

QPoint X11WindowSystem::nativePosition(const QWidget *window)
{
    if (!window)
        return QPoint();
    if (!window->testAttribute(Qt::WA_WState_Created))
        return WindowSystem::nativePosition(window);
    const xcb_window_t id = xcb_window_t(window->internalWinId());
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, id, m_root, 0, 0), nullptr);
    if (!reply)
        return WindowSystem::nativePosition(window);
    const QPoint client(reply->dst_x, reply->dst_y);
    free(reply);
    // The window's own area; pos() is its frame's corner, which lies that far above and left.
    const QPoint frame = window->geometry().topLeft() - window->pos();
    const ScreenPlace::Monitors all = deviceMonitors();
    const int at = ScreenPlace::monitorOfDevice(all, QRect(client, window->size()));
    const double scale = at < 0 ? 1.0 : all[at].scale;
    return client -
           QPoint(int(std::lround(frame.x() * scale)), int(std::lround(frame.y() * scale)));
}

QPoint X11WindowSystem::position(const QWidget *window)
{
    if (!window)
        return QPoint();
    if (!window->testAttribute(Qt::WA_WState_Created))
        return window->pos();
    // The X server counts device pixels; the place is kept in logical ones.
    return ScreenPlace::toLogical(deviceMonitors(), nativePosition(window), window->size());
}

void X11WindowSystem::moveShown(QWidget *window, const QPointF &place)
{
    if (!window)
        return;
    const QPoint device = ScreenPlace::placeToDevice(deviceMonitors(), place, window->size());
    // sway centres a shown floating X window that moves itself: only its IPC socket places it.
    if (SwayPlacement::available() && window->isVisible()) {
        SwayPlacement::place(window, device);
        return;
    }
    // Qt's record first, so that it asks for nothing else later; then the device pixel.
    window->move(place.toPoint());
    configureAt(window, device);
}

void X11WindowSystem::configureAt(QWidget *window, const QPoint &device)
{
    // Always: Qt's record (whole logical pixels) says nothing of the device pixel the window
    // is on.
    if (!window->testAttribute(Qt::WA_WState_Created))
        return;
    // (The widget has no frame: its own corner is its frame's.)
    const uint32_t place[] = {uint32_t(device.x()), uint32_t(device.y())};
    xcb_configure_window(m_connection, xcb_window_t(window->internalWinId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(m_connection);
}

QRect X11WindowSystem::nativeMonitor(const QRect &logical)
{
    // RandR's monitors are what Qt maps its screens from; Qt keeps their origins and scales
    // (and rounds) their sizes.
    xcb_randr_get_monitors_reply_t *reply = xcb_randr_get_monitors_reply(
        m_connection, xcb_randr_get_monitors(m_connection, m_root, 1), nullptr);
    QRect found;
    if (reply) {
        for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply);
             it.rem; xcb_randr_monitor_info_next(&it)) {
            if (QPoint(it.data->x, it.data->y) == logical.topLeft())
                found = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        }
        free(reply);
    }
    if (found.isEmpty() && QGuiApplication::screens().size() == 1) {
        // One screen: the root window's size.
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (logical.topLeft().isNull())
            found = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    return found;
}

bool X11WindowSystem::managerMovesWindows()
{
    return m_xwayland && !SwayPlacement::available();
}

bool X11WindowSystem::pointerFromPressPlace()
{
    // sway measures a held pointer from where the window was at the press.
    return m_xwayland && SwayPlacement::available();
}

bool X11WindowSystem::askFocus(QWidget *window)
{
    // A window weston does not manage gets no focus from a click there: set on it, the focus
    // would take the keys from the window weston gave them to.
    if (!window || unmanaged(window) || !window->isVisible())
        return false;
    // (_NET_ACTIVE_WINDOW with the press's time: the user's own request.)
    window->activateWindow();
    return true;
}

bool X11WindowSystem::startMove(QWidget *window, const QPoint &press)
{
    // A window no manager manages moves itself.
    if (!window || !window->testAttribute(Qt::WA_WState_Created) || m_moveResize == XCB_ATOM_NONE ||
        unmanaged(window))
        return false;
    // Qt's own request names the pointer's place at the first motion it saw; the drag began
    // at the press. Held buttons: the first one down is the one that moves.
    xcb_query_pointer_reply_t *pointer =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    uint32_t button = 1;
    if (pointer) {
        for (uint32_t b = 1; b <= 5; ++b) {
            if (pointer->mask & (XCB_BUTTON_MASK_1 << (b - 1))) {
                button = b;
                break;
            }
        }
        free(pointer);
    }
    // The manager grabs the pointer itself.
    xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    sendMoveResize(xcb_window_t(window->internalWinId()), press, kMoveResizeMove, button);
    return true;
}

bool X11WindowSystem::moveTakesPointerToPress()
{
    return m_xwayland && managerName() == "KWin";
}

void X11WindowSystem::endMove(QWidget *window)
{
    // The release of a move handed over reaches no window of the program's.
    m_pressHeld = false;
    if (!window || !window->testAttribute(Qt::WA_WState_Created) || m_moveResize == XCB_ATOM_NONE ||
        unmanaged(window))
        return;
    // kwin_wayland 5.27 starts a move it is asked for after the release all the same, and
    // runs it until the next button event: the window would stick to the pointer. A manager
    // whose move ended with the button ignores the cancel.
    sendMoveResize(xcb_window_t(window->internalWinId()), QPoint(), kMoveResizeCancel, 0);
}

void X11WindowSystem::sendMoveResize(xcb_window_t window, const QPoint &root, uint32_t direction,
                                     uint32_t button)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_moveResize;
    event.data.data32[0] = uint32_t(root.x());
    event.data.data32[1] = uint32_t(root.y());
    event.data.data32[2] = direction;
    event.data.data32[3] = button;
    event.data.data32[4] = 1; // a normal application
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

bool X11WindowSystem::pointerHeld()
{
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return false;
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                             XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool held = reply->mask & buttons;
    free(reply);
    return held;
}

QPoint X11WindowSystem::pointerOnScreen()
{
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return WindowSystem::pointerOnScreen();
    const QPoint at(reply->root_x, reply->root_y);
    free(reply);
    return at;
}

bool X11WindowSystem::hasXEmbedTray()
{
    if (m_traySelection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_traySelection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    if (owner != XCB_WINDOW_NONE)
        watchTrayOwner(owner);
    return owner != XCB_WINDOW_NONE;
}

bool X11WindowSystem::isEmbedded(const QWidget *window)
{
    if (!window || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    // Embedded, a window's parent is the tray's, no longer the root.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
        m_connection, xcb_query_tree(m_connection, xcb_window_t(window->winId())), nullptr);
    const bool embedded = tree && tree->parent != XCB_WINDOW_NONE && tree->parent != tree->root;
    free(tree);
    return embedded;
}

QString X11WindowSystem::xembedTrayProgram()
{
    if (m_traySelection == XCB_ATOM_NONE)
        return QString();
    xcb_get_selection_owner_reply_t *owned = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_traySelection), nullptr);
    const xcb_window_t owner = owned ? owned->owner : xcb_window_t(XCB_WINDOW_NONE);
    free(owned);
    const xcb_query_extension_reply_t *res = xcb_get_extension_data(m_connection, &xcb_res_id);
    if (owner == XCB_WINDOW_NONE || !res || !res->present)
        return QString();
    // The X server knows which local process each client is (X-Resource); the owner window
    // itself carries nothing that names its program.
    xcb_res_client_id_spec_t spec{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_generic_error_t *error = nullptr;
    xcb_res_query_client_ids_reply_t *reply = xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), &error);
    free(error);
    if (!reply)
        return QString();
    uint32_t pid = 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply);
         it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1)
            pid = *xcb_res_client_id_value_value(it.data);
    }
    free(reply);
    if (!pid)
        return QString();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

void X11WindowSystem::watchTrayOwner(xcb_window_t owner)
{
    if (owner == m_trayOwner || owner == XCB_WINDOW_NONE)
        return;
    // A tray gives its selection up by ending, and its window with it: the destroy notice of
    // that window is the tray's end. The window is another client's; only its structure
    // events are asked for, which adds nothing to what its owner gets.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Checked: a tray that ended in between leaves no window, and no error for Qt to print.
    if (xcb_generic_error_t *error = xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, owner, XCB_CW_EVENT_MASK, &mask))) {
        free(error);
        return;
    }
    m_trayOwner = owner;
}

void X11WindowSystem::flush()
{
    xcb_flush(m_connection);
}

QByteArray X11WindowSystem::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr);
    if (!reply)
        return QByteArray();
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

QByteArray X11WindowSystem::managerName()
{
    // Asked at every show: a window manager can start, or be replaced, after the program.
    const QByteArray check = property(m_root, m_supportingWmCheck, XCB_ATOM_WINDOW);
    if (check.size() != sizeof(xcb_window_t))
        return QByteArray();
    xcb_window_t manager;
    std::memcpy(&manager, check.constData(), sizeof manager);
    return property(manager, m_netWmName, m_utf8String);
}

void X11WindowSystem::placeBeforeShow(QWidget *window, const QPoint &device)
{
    if (!window || window->isVisible())
        return;
    // weston leaves a window it does not manage where the window is (see prepareWindow).
    if (!unmanaged(window) && managerName() == "Weston WM") {
        moveUnmapped(window, device);
        return;
    }
    // Other managers take the place from the configure requests before the map; the last one
    // is to the device pixel.
    if (!SwayPlacement::available()) {
        configureAt(window, device);
        return;
    }
    // sway centres a floating X window whenever it maps it; only its IPC socket places it.
    // It also focuses every window it maps that takes input, whatever _NET_WM_USER_TIME says:
    // the widget takes none until sway has it on the screen.
    std::function<void()> done;
    if (window->testAttribute(Qt::WA_ShowWithoutActivating))
        done = withholdFocus(xcb_window_t(window->winId()));
    SwayPlacement::place(window, device, QSize(), std::move(done));
}

void X11WindowSystem::prepareWindow(QWidget *window)
{
    if (!window || window->testAttribute(Qt::WA_WState_Created))
        return;
    // weston's X window manager gives every window it maps the focus (it reads neither
    // _NET_WM_USER_TIME nor the input hint), takes the place only from where the window is at
    // its map request, and answers a move request by putting the window into the corner of
    // its frame. A window that is override-redirect from its creation is left to itself:
    // weston shows it where it is, follows its own moves, never focuses it and keeps it above
    // the windows it manages (it has no stacking among them to offer instead).
    if (managerName() == "Weston WM")
        window->setWindowFlag(Qt::BypassWindowManagerHint);
}

bool X11WindowSystem::unmanaged(const QWidget *window)
{
    return window && (window->windowFlags() & Qt::BypassWindowManagerHint);
}

void X11WindowSystem::moveUnmapped(QWidget *window, const QPoint &device)
{
    // A window weston manages (one created before its manager was there) lands at 32,32:
    // weston answers a configure request by moving the window into the corner of its frame
    // and places the window where it is at its map request. There the window is moved as an
    // override-redirect window, which the manager hears of but does not redirect. Other
    // managers honour the request, and some read the override-redirect state from the same
    // notification (wlroots would unmanage the window): nothing is done under them.
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    // Qt hands a pending move to the server when it shows the window; it is made here instead,
    // past the manager, so that showing asks for no configure the manager would answer.
    const xcb_window_t id = xcb_window_t(window->winId());
    const uint32_t on = 1, off = 0;
    // The server's own pixels; Qt's record takes the logical place.
    const uint32_t place[] = {uint32_t(device.x()), uint32_t(device.y())};
    xcb_change_window_attributes(m_connection, id, XCB_CW_OVERRIDE_REDIRECT, &on);
    handle->setGeometry(QRect(window->pos(), window->size()));
    xcb_configure_window(m_connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_change_window_attributes(m_connection, id, XCB_CW_OVERRIDE_REDIRECT, &off);
    xcb_flush(m_connection);
}

void X11WindowSystem::restoreSize(QWidget *window, const QPoint &place)
{
    if (!window)
        return;
    // sway answers a window's own resize request by centring it: there the size and the place
    // are asked of sway together.
    if (SwayPlacement::available()) {
        const QSize size = window->minimumSize();
        const qreal ratio = window->devicePixelRatioF();
        SwayPlacement::place(window, ScreenPlace::toDevice(deviceMonitors(), place, size),
                             QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
        return;
    }
    WindowSystem::restoreSize(window, place);
}

std::function<void()> X11WindowSystem::withholdFocus(xcb_window_t id)
{
    if (m_wmProtocols == XCB_ATOM_NONE || m_wmTakeFocus == XCB_ATOM_NONE)
        return nullptr;
    // WM_HINTS: flags, input, initial state and six more 32-bit fields; bit 0 of the flags
    // says the input field is set.
    QByteArray hints = property(id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    const QByteArray protocols = property(id, m_wmProtocols, XCB_ATOM_ATOM);
    hints.resize(9 * 4, '\0');
    QByteArray withheld = hints;
    auto *fields = reinterpret_cast<uint32_t *>(withheld.data());
    fields[0] |= 1;
    fields[1] = 0;
    std::vector<xcb_atom_t> kept;
    for (int i = 0; i + 4 <= protocols.size(); i += 4) {
        xcb_atom_t atom;
        std::memcpy(&atom, protocols.constData() + i, sizeof atom);
        if (atom != m_wmTakeFocus)
            kept.push_back(atom);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, 9, withheld.constData());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_wmProtocols, XCB_ATOM_ATOM, 32,
                        uint32_t(kept.size()), kept.data());
    xcb_flush(m_connection);
    return [this, id, hints, protocols] {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints.constData());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_wmProtocols, XCB_ATOM_ATOM,
                            32, uint32_t(protocols.size() / 4), protocols.constData());
        xcb_flush(m_connection);
    };
}
