#include "platform/screen/MissedPress.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <vector>

namespace {

// An XInput 2 leave event as xcb hands it on (the wire's 72 bytes, xcb's full sequence number
// after the first 32, one word of buttons).
struct Leave {
    uint16_t eventType = 8;
    uint16_t device = 2;
    uint16_t source = 7;
    uint32_t time = 24832375;
    uint8_t mode = 0;   // normal
    uint8_t detail = 0; // ancestor
    QPointF root = QPointF(475, 340);
    QPointF local = QPointF(75, 40);
    uint32_t buttons = 1 << 1;
    uint32_t modifiers = 0;
    uint16_t buttonWords = 1;
};

std::vector<uint8_t> bytesOf(const Leave &leave)
{
    std::vector<uint8_t> bytes(80, 0);
    auto put = [&bytes](size_t offset, auto value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    };
    bytes[0] = 35; // GenericEvent
    put(4, uint32_t((72 + 4 - 32) / 4));
    put(8, leave.eventType);
    put(10, leave.device);
    put(12, leave.time);
    put(16, leave.source);
    bytes[18] = leave.mode;
    bytes[19] = leave.detail;
    put(36, int32_t(leave.root.x() * 65536));
    put(40, int32_t(leave.root.y() * 65536));
    put(44, int32_t(leave.local.x() * 65536));
    put(48, int32_t(leave.local.y() * 65536));
    put(54, leave.buttonWords);
    put(68, leave.modifiers);
    put(76, leave.buttons);
    return bytes;
}

// An XInput 2 raw button event as xcb hands it on (the wire's 32 bytes with no valuators, xcb's
// full sequence number after them).
struct Raw {
    uint16_t eventType = 15;
    uint16_t device = 2;
    uint32_t time = 24832376;
    uint32_t detail = 1;
    uint16_t source = 7;
};

QByteArray bytesOf(const Raw &raw)
{
    QByteArray bytes(36, 0);
    auto put = [&bytes](int offset, auto value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    };
    bytes[0] = 35;
    put(8, raw.eventType);
    put(10, raw.device);
    put(12, raw.time);
    put(16, raw.detail);
    put(20, raw.source);
    return bytes;
}

QByteArray asBytes(const Leave &leave)
{
    const std::vector<uint8_t> bytes = bytesOf(leave);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

struct Seen {
    QEvent::Type type;
    QPointF place;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    quint64 time;
};

class Recorder : public QObject
{
public:
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            seen.push_back({event->type(), mouse->position(), mouse->button(), mouse->buttons(),
                            mouse->modifiers(), mouse->timestamp()});
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Xwayland takes a compositor's "pointer left" before the press, motions and release that came
// with it: the press reaches the window's master pointer only as a leave from a place inside
// the window, with the button held. The leave is read as that press; no other leave is.
class tst_missed_press : public QObject
{
    Q_OBJECT
private slots:
    void fromLeave_data();
    void fromLeave();
    void flick_data();
    void flick();
    void pressAndReleaseReachTheChildUnderThePress();
};

void tst_missed_press::fromLeave_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");

    auto row = [](const char *name, const Leave &leave, bool missed, Qt::MouseButton button,
                  Qt::KeyboardModifiers modifiers = {}) {
        const std::vector<uint8_t> bytes = bytesOf(leave);
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                          int(bytes.size()))
                            << missed << int(button) << int(modifiers.toInt());
    };
    // As Xwayland sent it when a flick's press, motion, release and leave came together.
    row("the press of a flick", Leave(), true, Qt::LeftButton);
    Leave right;
    right.buttons = 1 << 3;
    right.modifiers = 0x01 | 0x08; // Shift, Mod1
    row("a right press with Shift and Alt", right, true, Qt::RightButton,
        Qt::ShiftModifier | Qt::AltModifier);
    Leave middle;
    middle.buttons = 1 << 2;
    middle.modifiers = 0x04;
    row("a middle press with Ctrl", middle, true, Qt::MiddleButton, Qt::ControlModifier);
    Leave edge;
    edge.local = QPointF(149, 91);
    row("on the last pixel", edge, true, Qt::LeftButton);

    Leave up;
    up.buttons = 0;
    row("no button held", up, false, Qt::NoButton);
    Leave off;
    off.local = QPointF(-146, -60);
    row("a drag's motion carried the pointer off", off, false, Qt::NoButton);
    Leave past;
    past.local = QPointF(150, 40);
    row("just past the right edge", past, false, Qt::NoButton);
    // Xwayland's own leave when the compositor takes the pointer (a move it runs) names the
    // master as its source.
    Leave taken;
    taken.source = taken.device;
    row("the compositor took the pointer", taken, false, Qt::NoButton);
    Leave grab;
    grab.mode = 1;
    row("a grab began", grab, false, Qt::NoButton);
    Leave ungrab;
    ungrab.mode = 2;
    row("a grab ended", ungrab, false, Qt::NoButton);
    Leave inferior;
    inferior.detail = 2;
    row("into a child window", inferior, false, Qt::NoButton);
    Leave enter;
    enter.eventType = 7;
    row("an enter", enter, false, Qt::NoButton);
    Leave noWords;
    noWords.buttonWords = 0;
    row("no button words", noWords, false, Qt::NoButton);
    Leave tooMany;
    tooMany.buttonWords = 200;
    row("more button words than the event holds", tooMany, false, Qt::NoButton);
}

void tst_missed_press::fromLeave()
{
    QFETCH(QByteArray, event);
    QFETCH(bool, missed);
    QFETCH(int, button);
    QFETCH(int, modifiers);

    const std::optional<MissedPress::Press> press =
        MissedPress::fromLeave(event.constData(), QSize(150, 92));
    QCOMPARE(press.has_value(), missed);
    if (!missed)
        return;
    QCOMPARE(int(press->button), button);
    QCOMPARE(int(press->modifiers.toInt()), modifiers);
    QCOMPARE(press->time, quint32(24832375));
    QCOMPARE(press->root, QPointF(475, 340));
}

// A busy Xwayland under weston or kwin can take the leave before the whole flick: the window
// gets a leave the server made of itself, with no button held, and only a raw press on the
// root window tells that the button went down there.
void tst_missed_press::flick_data()
{
    QTest::addColumn<QByteArray>("leave");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("flick");
    QTest::addColumn<int>("button");
    QTest::addColumn<quint32>("time");

    Leave bare;
    bare.source = bare.device;
    bare.buttons = 0;
    bare.modifiers = 0x01; // Shift
    const Raw raw;
    auto row = [](const char *name, const Leave &leave, const Raw &press, bool flick,
                  Qt::MouseButton button = Qt::NoButton) {
        QTest::newRow(name) << asBytes(leave) << bytesOf(press) << flick << int(button)
                            << press.time;
    };
    // As Xwayland sent them under weston: the leave, then the press a millisecond on.
    row("the press of a flick", bare, raw, true, Qt::LeftButton);
    Raw same = raw;
    same.time = bare.time;
    row("in the leave's millisecond", bare, same, true, Qt::LeftButton);
    Raw before = raw;
    before.time = bare.time - 3;
    row("stamped just before the leave", bare, before, true, Qt::LeftButton);
    Raw right = raw;
    right.detail = 3;
    row("a right press", bare, right, true, Qt::RightButton);
    Raw middle = raw;
    middle.detail = 2;
    row("a middle press", bare, middle, true, Qt::MiddleButton);
    Leave late = bare;
    late.time = 0xfffffffe;
    Raw wrapped = raw;
    wrapped.time = 2;
    row("across the wrap of the server's time", late, wrapped, true, Qt::LeftButton);

    // The pointer went off the widget and a button went down elsewhere later.
    Raw later = raw;
    later.time = bare.time + 400;
    row("a press well after", bare, later, false);
    Raw longBefore = raw;
    longBefore.time = bare.time - 400;
    row("a press well before", bare, longBefore, false);
    Raw wheel = raw;
    wheel.detail = 4;
    row("a wheel step", bare, wheel, false);
    Raw release = raw;
    release.eventType = 16;
    row("a release", bare, release, false);
    Leave held = bare;
    held.buttons = 1 << 1;
    row("a leave with the button held", held, raw, false);
    Leave own = bare;
    own.source = 7;
    row("a leave of the pointer's own motion", own, raw, false);
    Leave off = bare;
    off.local = QPointF(-3, 40);
    row("a leave from off the widget", off, raw, false);
    Leave grab = bare;
    grab.mode = 1;
    row("a grab began", grab, raw, false);
    Leave inferior = bare;
    inferior.detail = 2;
    row("into a child window", inferior, raw, false);
}

void tst_missed_press::flick()
{
    QFETCH(QByteArray, leave);
    QFETCH(QByteArray, raw);
    QFETCH(bool, flick);
    QFETCH(int, button);
    QFETCH(quint32, time);

    const std::optional<MissedPress::Press> left =
        MissedPress::fromBareLeave(leave.constData(), QSize(150, 92));
    std::optional<MissedPress::Press> press;
    if (left)
        press = MissedPress::fromRawPress(*left, raw.constData());
    QCOMPARE(press.has_value(), flick);
    if (!flick)
        return;
    QCOMPARE(int(press->button), button);
    QCOMPARE(press->time, time);
    QCOMPARE(press->root, QPointF(475, 340));
    QCOMPARE(press->local, QPointF(75, 40));
    QCOMPARE(press->modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    // The leave is not read as a press of its own.
    QVERIFY(!MissedPress::fromLeave(leave.constData(), QSize(150, 92)));
}

void tst_missed_press::pressAndReleaseReachTheChildUnderThePress()
{
    QWidget window;
    window.resize(150, 92);
    QWidget child(&window);
    child.setGeometry(10, 5, 130, 80);
    Recorder recorder;
    child.installEventFilter(&recorder);
    window.installEventFilter(&recorder);

    MissedPress::Press press;
    press.time = 1000;
    press.button = Qt::LeftButton;
    press.modifiers = Qt::ShiftModifier;
    press.root = QPointF(475, 340);
    press.local = QPointF(75, 40);
    QWidget *receiver = MissedPress::deliverPress(&window, press);
    QCOMPARE(receiver, &child);
    // The release where the pointer went, off the window.
    MissedPress::deliverRelease(receiver, press, QPointF(625, 430), 1002);

    QCOMPARE(recorder.seen.size(), size_t(2));
    const Seen &down = recorder.seen[0];
    QCOMPARE(down.type, QEvent::MouseButtonPress);
    QCOMPARE(down.place, QPointF(65, 35));
    QCOMPARE(down.button, Qt::LeftButton);
    QCOMPARE(down.buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(down.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(down.time, quint64(1000));
    const Seen &up = recorder.seen[1];
    QCOMPARE(up.type, QEvent::MouseButtonRelease);
    QCOMPARE(up.place, QPointF(215, 125));
    QCOMPARE(up.button, Qt::LeftButton);
    QCOMPARE(up.buttons, Qt::MouseButtons());
    QCOMPARE(up.time, quint64(1002));

    // Off the child, the window itself takes it.
    press.local = QPointF(3, 2);
    QCOMPARE(MissedPress::deliverPress(&window, press), &window);
    QCOMPARE(recorder.seen.back().place, QPointF(3, 2));
}

QTEST_MAIN(tst_missed_press)
#include "tst_missed_press.moc"
