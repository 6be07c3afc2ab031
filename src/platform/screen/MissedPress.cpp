#include "platform/screen/MissedPress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstring>

namespace {

// XInput 2's leave event as xcb hands it on: the wire's bytes with xcb's full sequence number
// after the first 32.
constexpr size_t kEventType = 8;
constexpr size_t kDevice = 10;
constexpr size_t kTime = 12;
constexpr size_t kSource = 16;
constexpr size_t kMode = 18;
constexpr size_t kDetail = 19;
constexpr size_t kRootX = 36;
constexpr size_t kEventX = 44;
constexpr size_t kButtonsLength = 54;
constexpr size_t kEffectiveModifiers = 68;
constexpr size_t kButtons = 76;
constexpr uint8_t kNotifyNormal = 0;
constexpr uint8_t kNotifyInferior = 2;
// XInput 2's raw button event.
constexpr size_t kRawDetail = 16;
constexpr size_t kRawSource = 20;
// How many of the server's milliseconds a flick's press lies from the leave Xwayland took
// first.
constexpr qint32 kFlickMs = 20;
// X's buttons as Qt's, in the order a leave's held buttons are read.
constexpr struct {
    int bit;
    Qt::MouseButton button;
} kButtonBits[] = {{1, Qt::LeftButton}, {3, Qt::RightButton}, {2, Qt::MiddleButton}};

template <typename T> T read(const uint8_t *bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

QPointF readPlace(const uint8_t *bytes, size_t offset)
{
    return QPointF(read<int32_t>(bytes, offset) / 65536.0,
                   read<int32_t>(bytes, offset + 4) / 65536.0);
}

// Where the receiver has the press, in its own logical pixels.
QPointF receiverPlace(const QWidget *window, const QWidget *receiver,
                      const MissedPress::Press &press)
{
    const QPointF local = press.local / window->devicePixelRatioF();
    return receiver == window ? local : local - QPointF(receiver->mapTo(window, QPoint()));
}

// A leave of the pointer's own crossing (not into a child, no grab beginning or ending) from a
// place on the window, with the first button held (or none) and its modifiers. (A leave of the
// pointer's own motion is also normal, but from a place off the window.)
std::optional<MissedPress::Press> readLeave(const uint8_t *bytes, const QSize &deviceSize,
                                            bool *fromMaster)
{
    // (length: the 4-byte units past the first 32 on the wire.)
    const size_t size = 36 + size_t(read<uint32_t>(bytes, 4)) * 4;
    if (size < kButtons || read<uint16_t>(bytes, kEventType) != MissedPress::kXiLeave)
        return std::nullopt;
    if (bytes[kMode] != kNotifyNormal || bytes[kDetail] == kNotifyInferior)
        return std::nullopt;
    // A leave the server makes of itself (Xwayland's, as the compositor takes the pointer
    // away) names the master as its source; one a device's own event made names the device.
    *fromMaster = read<uint16_t>(bytes, kSource) == read<uint16_t>(bytes, kDevice);
    MissedPress::Press press;
    press.local = readPlace(bytes, kEventX);
    if (press.local.x() < 0 || press.local.y() < 0 || press.local.x() >= deviceSize.width() ||
        press.local.y() >= deviceSize.height())
        return std::nullopt;
    const size_t words = read<uint16_t>(bytes, kButtonsLength);
    if (words == 0 || kButtons + words * 4 > size)
        return std::nullopt;
    const uint8_t held = bytes[kButtons];
    for (const auto &b : kButtonBits) {
        if (held & (1 << b.bit)) {
            press.button = b.button;
            break;
        }
    }
    press.time = read<uint32_t>(bytes, kTime);
    press.root = readPlace(bytes, kRootX);
    const uint32_t modifiers = read<uint32_t>(bytes, kEffectiveModifiers);
    // X's Shift, Control, Mod1 (Alt) and Mod4 (Super).
    if (modifiers & 0x01)
        press.modifiers |= Qt::ShiftModifier;
    if (modifiers & 0x04)
        press.modifiers |= Qt::ControlModifier;
    if (modifiers & 0x08)
        press.modifiers |= Qt::AltModifier;
    if (modifiers & 0x40)
        press.modifiers |= Qt::MetaModifier;
    return press;
}

} // namespace

std::optional<MissedPress::Press> MissedPress::fromLeave(const void *event, const QSize &deviceSize)
{
    bool fromMaster = false;
    std::optional<Press> press =
        readLeave(static_cast<const uint8_t *>(event), deviceSize, &fromMaster);
    if (!press || fromMaster || press->button == Qt::NoButton)
        return std::nullopt;
    return press;
}

std::optional<MissedPress::Press> MissedPress::fromBareLeave(const void *event,
                                                             const QSize &deviceSize)
{
    bool fromMaster = false;
    std::optional<Press> press =
        readLeave(static_cast<const uint8_t *>(event), deviceSize, &fromMaster);
    if (!press || !fromMaster || press->button != Qt::NoButton)
        return std::nullopt;
    return press;
}

std::optional<MissedPress::Press> MissedPress::fromRawPress(const Press &leave, const void *event)
{
    const auto *bytes = static_cast<const uint8_t *>(event);
    const size_t size = 36 + size_t(read<uint32_t>(bytes, 4)) * 4;
    if (size < kRawSource + 2 ||
        read<uint16_t>(bytes, kEventType) != MissedPress::kXiRawButtonPress)
        return std::nullopt;
    // The server's milliseconds wrap around; the press comes with the leave, in the same read.
    const quint32 time = read<uint32_t>(bytes, kTime);
    const qint32 after = qint32(time - leave.time);
    if (after < -kFlickMs || after > kFlickMs)
        return std::nullopt;
    const uint32_t detail = read<uint32_t>(bytes, kRawDetail);
    Press press = leave;
    press.button = Qt::NoButton;
    for (const auto &b : kButtonBits) {
        if (detail == uint32_t(b.bit))
            press.button = b.button;
    }
    if (press.button == Qt::NoButton)
        return std::nullopt;
    press.time = time;
    return press;
}

QWidget *MissedPress::deliverPress(QWidget *window, const Press &press)
{
    const QPointF local = press.local / window->devicePixelRatioF();
    QWidget *receiver = window->childAt(local.toPoint());
    if (!receiver)
        receiver = window;
    QMouseEvent event(QEvent::MouseButtonPress, receiverPlace(window, receiver, press), local,
                      window->mapToGlobal(local), press.button, press.button, press.modifiers);
    event.setTimestamp(press.time);
    QCoreApplication::sendEvent(receiver, &event);
    return receiver;
}

void MissedPress::deliverRelease(QWidget *receiver, const Press &press, const QPointF &releaseRoot,
                                 quint32 releaseTime)
{
    QWidget *window = receiver->window();
    const QPointF moved = (releaseRoot - press.root) / window->devicePixelRatioF();
    const QPointF local = press.local / window->devicePixelRatioF() + moved;
    QMouseEvent event(QEvent::MouseButtonRelease, receiverPlace(window, receiver, press) + moved,
                      local, window->mapToGlobal(local), press.button, Qt::NoButton,
                      press.modifiers);
    event.setTimestamp(releaseTime);
    QCoreApplication::sendEvent(receiver, &event);
}
