#!/usr/bin/python3
"""A notification service for tests: owns org.freedesktop.Notifications on the session bus it is
started on, writes one JSON line per call to the file named by its argument, and prints "ready"
once it owns the name. Test-only method Click(id) emits ActionInvoked(id, "default") and then
NotificationClosed(id, 2), as a user's click on the notification would; Hang(true) makes it keep
every later Notify unanswered, as a stuck service does, until Hang(false)."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.next_id = 0
        self.hanging = False

    def record(self, entry):
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u", async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout, reply, error):
        if replaces_id:
            nid = int(replaces_id)
        else:
            self.next_id += 1
            nid = self.next_id
        self.record({"call": "Notify", "id": nid, "app": str(app_name), "replaces": int(replaces_id),
                     "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions]})
        if not self.hanging:
            reply(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.record({"call": "CloseNotification", "id": int(nid)})
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["recorder", "scrollwick-tests", "1.0", "1.2"]

    @dbus.service.method("org.scrollwick.Test", in_signature="u", out_signature="")
    def Click(self, nid):
        self.ActionInvoked(nid, "default")
        self.NotificationClosed(nid, 2)

    @dbus.service.method("org.scrollwick.Test", in_signature="b", out_signature="")
    def Hang(self, hanging):
        self.hanging = bool(hanging)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    Recorder(bus, sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
