#!/usr/bin/python3
# A small GTK window for the IBus test: a text entry and a password entry, typed into through
# the IBus input module. Commands come one a line on standard input; answers go to standard
# output, one a line:
#   focus NAME      focus the entry ("text" or "password"); answers "focused NAME"
#   get NAME        answers "NAME=<its text>"
#   preedit         answers "preedit=<the text entry's preedit>"
#   arm             remembers how often the preedit has changed; answers "armed"
#   shot PATH       once the preedit changed since "arm" and the window was drawn again, saves
#                   the whole screen as a PNG (panels of IBus included); answers "shot"
#   quit
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="Norvanta IBus test")
window.set_default_size(420, 120)
window.move(40, 40)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
box.set_border_width(12)
entries = {"text": Gtk.Entry(), "password": Gtk.Entry()}
entries["password"].set_input_purpose(Gtk.InputPurpose.PASSWORD)
for entry in entries.values():
    box.pack_start(entry, False, False, 0)
window.add(box)
preedit_changes = [0, 0]  # changes seen, changes when armed
preedit = [""]


def on_preedit(entry, text):
    preedit_changes[0] += 1
    preedit[0] = text


entries["text"].connect("preedit-changed", on_preedit)


def shoot(path):
    root = Gdk.get_default_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    picture.savev(path, "png", [], [])
    answer("shot")


def shoot_when_changed(path):
    if preedit_changes[0] <= preedit_changes[1]:
        return True  # looked at again shortly
    clock = window.get_frame_clock()
    handler = []

    def after_paint(clock):
        clock.disconnect(handler[0])
        shoot(path)

    handler.append(clock.connect("after-paint", after_paint))
    window.queue_draw()
    return False

window.connect("destroy", Gtk.main_quit)
window.show_all()


def answer(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def on_command(source, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    verb, _, argument = line.strip().partition(" ")
    if verb == "focus":
        window.present()
        gdk_window = window.get_window()
        if gdk_window is not None:
            gdk_window.focus(Gdk.CURRENT_TIME)
        entries[argument].grab_focus()
        answer("focused " + argument)
    elif verb == "get":
        answer(argument + "=" + entries[argument].get_text())
    elif verb == "preedit":
        answer("preedit=" + preedit[0])
    elif verb == "arm":
        preedit_changes[1] = preedit_changes[0]
        answer("armed")
    elif verb == "shot":
        if shoot_when_changed(argument):
            GLib.timeout_add(20, shoot_when_changed, argument)
    elif verb == "quit":
        Gtk.main_quit()
        return False
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_command)
answer("ready")
Gtk.main()
