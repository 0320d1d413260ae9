"""Drops files onto a window of the X display the way a file manager does: the drag-and-drop
protocol of X (XDND, version 5) spoken by a small client of its own, through libX11 itself
(ctypes), with Shift held at the drop when asked (XTEST)."""
import ctypes
import ctypes.util
import os
import select
import time
import urllib.parse

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

CLIENT_MESSAGE = 33
SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
PROP_MODE_REPLACE = 0
XA_ATOM = 4
XK_SHIFT_L = 0xFFE1
XDND_VERSION = 5


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XSelectionRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom),
                ("time", ctypes.c_ulong)]


class XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xselectionrequest", XSelectionRequestEvent),
                ("xselection", XSelectionEvent), ("pad", ctypes.c_long * 24)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XCreateSimpleWindow.restype = Window
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                     ctypes.c_ulong]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, ctypes.c_ulong]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(XEvent)]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
                                 ctypes.c_char_p, ctypes.c_int]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int,
                                       ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, Atom, ctypes.POINTER(Atom),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def uri_of(path):
    """The file: address of a local path, as a file manager writes it."""
    return "file://" + urllib.parse.quote(os.path.abspath(path))


class XdndSource:
    """One drop: the files, the point on the screen (root coordinates), Shift held or not."""

    def __init__(self, display=None):
        name = (display or os.environ.get("DISPLAY", "")).encode()
        self.dpy = _x11.XOpenDisplay(name)
        if not self.dpy:
            raise RuntimeError("cannot open the display %r" % name)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        self.window = _x11.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 1, 1, 0, 0, 0)
        atom = lambda n: _x11.XInternAtom(self.dpy, n.encode(), 0)  # noqa: E731
        self.atoms = {n: atom(n) for n in (
            "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndLeave",
            "XdndFinished", "XdndSelection", "XdndActionCopy", "text/uri-list")}
        self.data = b""
        self.log = []

    def close(self):
        _x11.XDestroyWindow(self.dpy, self.window)
        _x11.XCloseDisplay(self.dpy)

    def _aware(self, window):
        kind, fmt = Atom(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        value = ctypes.c_void_p()
        _x11.XGetWindowProperty(self.dpy, window, self.atoms["XdndAware"], 0, 1, 0, XA_ATOM,
                                ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                ctypes.byref(after), ctypes.byref(value))
        found = count.value > 0
        if value:
            _x11.XFree(value)
        return found

    def target_at(self, x, y):
        """The window that takes drops at the point: the deepest one holding XdndAware."""
        window, found = self.root, None
        while True:
            dx, dy, child = ctypes.c_int(), ctypes.c_int(), Window()
            _x11.XTranslateCoordinates(self.dpy, self.root, window, x, y, ctypes.byref(dx),
                                       ctypes.byref(dy), ctypes.byref(child))
            if window != self.root and self._aware(window):
                found = window
            if not child.value:
                return found
            window = child.value

    def _send(self, target, name, *longs):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = target
        event.xclient.message_type = self.atoms[name]
        event.xclient.format = 32
        for i, value in enumerate(longs):
            event.xclient.data[i] = value
        _x11.XSendEvent(self.dpy, target, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.dpy)

    def _answer(self, request):
        """A SelectionRequest for the dropped files: the list of addresses."""
        reply = XEvent()
        reply.xselection.type = SELECTION_NOTIFY
        reply.xselection.requestor = request.requestor
        reply.xselection.selection = request.selection
        reply.xselection.target = request.target
        reply.xselection.time = request.time
        reply.xselection.property = 0
        if request.target == self.atoms["text/uri-list"] and request.property:
            _x11.XChangeProperty(self.dpy, request.requestor, request.property, request.target, 8,
                                 PROP_MODE_REPLACE, self.data, len(self.data))
            reply.xselection.property = request.property
        _x11.XSendEvent(self.dpy, request.requestor, 0, 0, ctypes.byref(reply))
        _x11.XFlush(self.dpy)

    def _wait(self, name, timeout):
        """Serves selection requests until the client message `name` comes; its event."""
        fd = _x11.XConnectionNumber(self.dpy)
        end = time.time() + timeout
        event = XEvent()
        while True:
            while _x11.XPending(self.dpy):
                _x11.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    self.log.append("request")
                    self._answer(event.xselectionrequest)
                elif event.type == CLIENT_MESSAGE:
                    self.log.append("message %d" % event.xclient.message_type)
                    if event.xclient.message_type == self.atoms[name]:
                        return event.xclient
            left = end - time.time()
            if left <= 0:
                raise AssertionError("no %s from the drop target (%r)" % (name, self.log))
            select.select([fd], [], [], left)

    def drop(self, paths, x, y, timeout=30):
        """Drags the files to the point and drops them there; True when the target took them."""
        target = self.target_at(x, y)
        if not target:
            raise AssertionError("no window takes drops at %d,%d" % (x, y))
        self.data = "".join(uri_of(p) + "\r\n" for p in paths).encode()
        _x11.XSetSelectionOwner(self.dpy, self.atoms["XdndSelection"], self.window, 0)
        self._send(target, "XdndEnter", self.window, XDND_VERSION << 24,
                   self.atoms["text/uri-list"], 0, 0)
        self._send(target, "XdndPosition", self.window, 0, (x << 16) | y, 0,
                   self.atoms["XdndActionCopy"])
        status = self._wait("XdndStatus", timeout)
        if not status.data[1] & 1:
            self._send(target, "XdndLeave", self.window, 0)
            return False
        self._send(target, "XdndDrop", self.window, 0, 0)
        self._wait("XdndFinished", timeout)
        return True

    def shift(self, down, timeout=30):
        """Presses or lets go of the Shift key (at the window that has the keyboard) and waits
        until the server has it so."""
        key = _x11.XKeysymToKeycode(self.dpy, XK_SHIFT_L)
        _xtst.XTestFakeKeyEvent(self.dpy, key, 1 if down else 0, 0)
        self._key_state(key, down, timeout)

    def _key_state(self, keycode, down, timeout):
        """Waits until the server has the key down (or up)."""
        end = time.time() + timeout
        keys = (ctypes.c_char * 32)()
        while True:
            _x11.XSync(self.dpy, 0)
            _x11.XQueryKeymap(self.dpy, keys)
            if bool(keys[keycode // 8][0] & (1 << (keycode % 8))) == down:
                return
            if time.time() >= end:
                raise AssertionError("the key %d never went %s" % (keycode, "down" if down else "up"))
