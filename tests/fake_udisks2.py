#!/usr/bin/python3
# A stand-in for udisks2 on a private bus, for the recovery's tests: it owns
# org.freedesktop.UDisks2, knows one block device (the node given), and answers
# ResolveDevice, GetManagedObjects and Block.OpenDevice as the mode says. Each call is
# printed on standard output, one line, for the test to read; "ready" once it is on the bus.
#
#   fake_udisks2.py ADDRESS MODE NODE OTHER-FILE
#
# Modes: opens (hands NODE open read-only), old (no ResolveDevice: found through
# GetManagedObjects), unknown (knows no device of NODE's number), refuses (as polkit
# refusing: NotAuthorized), fails (udisks2's own error), hands-other (hands OTHER-FILE instead), hands-rw (hands NODE
# open for writing), holds (never answers OpenDevice, as a prompt nobody answers).
# Any mode other than "r" asked of OpenDevice is refused and printed as "WRONG MODE".

import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

address, mode, node, other = sys.argv[1:5]
number = os.stat(node).st_rdev

ROOT = "/org/freedesktop/UDisks2"
BLOCK = ROOT + "/block_devices/card"
DRIVE_BLOCK = ROOT + "/block_devices/sda"
UDISKS = "org.freedesktop.UDisks2"


def say(line):
    print(line, flush=True)


def error(name, text):
    return dbus.exceptions.DBusException(text, name=name)


def block_properties(device, device_number):
    return {
        "Device": dbus.ByteArray(device.encode() + b"\0"),
        "PreferredDevice": dbus.ByteArray(device.encode() + b"\0"),
        "DeviceNumber": dbus.UInt64(device_number),
        "Size": dbus.UInt64(0),
        "ReadOnly": dbus.Boolean(False),
    }


class Manager(dbus.service.Object):
    @dbus.service.method(UDISKS + ".Manager", in_signature="a{sv}a{sv}", out_signature="ao")
    def ResolveDevice(self, spec, options):
        say("ResolveDevice %s" % spec.get("path", ""))
        if mode == "old":
            raise error("org.freedesktop.DBus.Error.UnknownMethod", "No such method ResolveDevice")
        if mode == "unknown" or spec.get("path") != node:
            return dbus.Array([], signature="o")
        return dbus.Array([dbus.ObjectPath(BLOCK)], signature="o")


class Objects(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        say("GetManagedObjects")
        objects = {
            dbus.ObjectPath(DRIVE_BLOCK): {
                UDISKS + ".Block": block_properties("/dev/sda", os.makedev(8, 0)),
                UDISKS + ".PartitionTable": {"Type": "gpt"},
            },
            dbus.ObjectPath(ROOT + "/drives/card_reader"): {UDISKS + ".Drive": {"Model": "Card reader"}},
        }
        if mode != "unknown":
            objects[dbus.ObjectPath(BLOCK)] = {
                UDISKS + ".Block": block_properties(node, number),
                UDISKS + ".Filesystem": {"MountPoints": dbus.Array([], signature="ay")},
            }
        return dbus.Dictionary(objects, signature="oa{sa{sv}}")


class Block(dbus.service.Object):
    @dbus.service.method(UDISKS + ".Block", in_signature="sa{sv}", out_signature="h",
                         async_callbacks=("reply", "fail"), message_keyword="message")
    def OpenDevice(self, asked, options, reply, fail, message):
        # A prompt is allowed only when both the option and the message's own flag say so.
        interactive = (not options.get("auth.no_user_interaction", True)
                       and message.get_allow_interactive_authorization())
        say("OpenDevice %s interactive=%s" % (asked, interactive))
        if asked != "r":
            say("WRONG MODE")
            return fail(error(UDISKS + ".Error.Failed", "this test only opens devices read-only"))
        if mode == "holds":
            return
        if mode == "refuses":
            return fail(error(UDISKS + ".Error.NotAuthorized", "Not authorized to perform operation"))
        if mode == "fails":
            return fail(error(UDISKS + ".Error.Failed", "Error opening device: No medium found"))
        path, flags = (other, os.O_RDONLY) if mode == "hands-other" else (node, os.O_RDONLY)
        if mode == "hands-rw":
            flags = os.O_RDWR
        fd = os.open(path, flags)
        handed = dbus.types.UnixFd(fd)  # a copy of its own
        os.close(fd)
        reply(handed)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)
Manager(bus, ROOT + "/Manager")
Objects(bus, ROOT)
Block(bus, BLOCK)
name = dbus.service.BusName(UDISKS, bus, do_not_queue=True)
say("ready")
GLib.MainLoop().run()
