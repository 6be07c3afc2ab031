"""A StatusNotifierItem host's view of the program's tray icon: what it reads and calls over
the session bus (the item's properties, its com.canonical.dbusmenu menu, Activate)."""

import dbus
import dbus.lowlevel

from harness import wait_until

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class StatusNotifierView:
    def __init__(self, session):
        self.bus = dbus.bus.BusConnection(session.env["DBUS_SESSION_BUS_ADDRESS"])

    def close(self):
        self.bus.close()

    def items(self):
        try:
            watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
            return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                                dbus_interface=dbus.PROPERTIES_IFACE, timeout=5)]
        except dbus.DBusException:
            return []

    def item_of(self, pid):
        """The registered item ("bus name/path") whose bus name belongs to process pid."""
        for item in self.items():
            # GNOME's AppIndicator extension lists an item as "name@/path".
            name, _, path = item.replace("@/", "/", 1).partition("/")
            try:
                owner_pid = self.bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus",
                                                   "GetConnectionUnixProcessID", "s", (name,),
                                                   timeout=5)
            except dbus.DBusException:
                continue
            if int(owner_pid) == pid:
                return Item(self.bus, name, "/" + path)
        return None

    def wait_item(self, pid, timeout=10.0):
        return wait_until(lambda: self.item_of(pid), timeout,
                          what="the program's icon registered with the StatusNotifierWatcher")


class Item:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path
        self.object = bus.get_object(name, path)

    def property(self, key):
        return self.object.Get(ITEM, key, dbus_interface=dbus.PROPERTIES_IFACE, timeout=5)

    def tooltip_text(self):
        # ToolTip is (icon name, icon pixmaps, title, description).
        tip = self.property("ToolTip")
        return str(tip[2]), str(tip[3])

    def menu_path(self):
        return str(self.property("Menu"))

    def menu(self):
        return self.bus.get_object(self.name, self.menu_path())

    def menu_entries(self):
        """(id, label) of the menu's top-level entries, as a host lays them out."""
        _, layout = self.menu().GetLayout(0, -1, dbus.Array([], signature="s"),
                                          dbus_interface=MENU, timeout=5)
        entries = []
        for child in layout[2]:
            item_id, props = int(child[0]), child[1]
            if props.get("type") == "separator" or not props.get("visible", True):
                continue
            entries.append((item_id, str(props.get("label", ""))))
        return entries

    def click_entry(self, label):
        """What a host sends when the user picks an entry; the entry may open a modal box, so
        the answer is not waited for."""
        ids = [i for i, l in self.menu_entries() if l.replace("&", "") == label]
        if not ids:
            raise AssertionError("no menu entry %r in %r" % (label, self.menu_entries()))
        self._send(self.menu_path(), MENU, "Event", "isvu",
                   (ids[0], "clicked", dbus.Int32(0), dbus.UInt32(0)))

    def activate(self):
        self._send(self.path, ITEM, "Activate", "ii", (0, 0))

    def _send(self, path, interface, method, signature, args):
        # A call that wants no answer; without a main loop, a proxy would hold it back until
        # its own introspection came back.
        message = dbus.lowlevel.MethodCallMessage(self.name, path, interface, method)
        message.append(*args, signature=signature)
        message.set_no_reply(True)
        self.bus.send_message(message)
        self.bus.flush()
