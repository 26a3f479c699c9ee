#!/usr/bin/env python3
"""Watches the X screen and prints when its picture changes.

Usage: screen_watch.py SECONDS [WIDTH HEIGHT]
Every 10 ms it reads the root window's top-left WIDTH x HEIGHT (default 1024 x 768, a whole
bare Xvfb screen) through Xlib and prints "<monotonic time> <hash>" each time the picture
differs from the previous one, until SECONDS have passed.
"""
import ctypes
import ctypes.util
import hashlib
import sys
import time

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def main():
    seconds = float(sys.argv[1])
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    height = int(sys.argv[3]) if len(sys.argv) > 3 else 768
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    root = xlib.XDefaultRootWindow(display)
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        p = xlib.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if p:
            img = ctypes.cast(p, ctypes.POINTER(XImage)).contents
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            xlib.XFree(img.data)
            xlib.XFree(ctypes.c_void_p(p))
            h = hashlib.md5(data).hexdigest()[:12]
            if h != last:
                print(f"{time.monotonic():.3f} {h}", flush=True)
                last = h
        time.sleep(0.01)


main()
