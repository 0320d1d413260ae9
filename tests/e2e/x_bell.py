"""Counts the bells rung on the test's X display: the program's beeps reach the display as
X bells, which the keyboard extension reports to every client that asks for them."""
import ctypes
import os

XKB_USE_CORE_KBD = 0x0100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << XKB_BELL_NOTIFY


class _Event(ctypes.Structure):
    # The start of XkbAnyEvent; the whole event union is 24 longs.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int),
                ("pad", ctypes.c_long * 24)]


class BellCounter:
    def __init__(self, display=None):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        self.x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                           ctypes.c_ulong]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        name = (display or os.environ["DISPLAY"]).encode()
        self.display = self.x.XOpenDisplay(name)
        if not self.display:
            raise RuntimeError("cannot open display %s" % name)
        opcode, event, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        if not self.x.XkbQueryExtension(self.display, ctypes.byref(opcode), ctypes.byref(event),
                                        ctypes.byref(error), ctypes.byref(major),
                                        ctypes.byref(minor)):
            raise RuntimeError("the display has no keyboard extension")
        self.event_base = event.value
        self.x.XkbSelectEvents(self.display, XKB_USE_CORE_KBD, XKB_BELL_NOTIFY_MASK,
                               XKB_BELL_NOTIFY_MASK)
        self.x.XSync(self.display, 0)
        self.rung = 0

    def count(self):
        """The bells rung since the counter was made."""
        self.x.XSync(self.display, 0)
        event = _Event()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == self.event_base and event.xkb_type == XKB_BELL_NOTIFY:
                self.rung += 1
        return self.rung

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None
