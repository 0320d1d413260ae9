"""The pointer's cursor as the display shows it (the XFixes extension through ctypes), so that a
test can tell the program's hand from the arrow: cursor() gives the width, height, hot spot and
a digest of the pixels of the cursor shown now."""
import ctypes
import ctypes.util
import hashlib
import os


class _Image(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XFree.argtypes = [ctypes.c_void_p]
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_Image)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]


def cursor():
    display = _x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        raise AssertionError("cannot open the display %r" % os.environ.get("DISPLAY"))
    try:
        image = _xfixes.XFixesGetCursorImage(display)
        if not image:
            raise AssertionError("no cursor image")
        i = image.contents
        pixels = b"".join((i.pixels[k] & 0xFFFFFFFF).to_bytes(4, "little")
                          for k in range(i.width * i.height))
        shape = (i.width, i.height, i.xhot, i.yhot, hashlib.sha1(pixels).hexdigest())
        _x11.XFree(image)
        return shape
    finally:
        _x11.XCloseDisplay(display)
