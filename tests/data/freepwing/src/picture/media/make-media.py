#!/usr/bin/env python3
"""Writes the picture book's media files into this folder, the same bytes
on every run: kingyo.bmp (a 4x4 24-bit BMP), sakura.ppm (an 8x8 picture
that make-media.sh turns into sakura.jpg with cjpeg) and suzu.wav (0.05 s
of 8-bit mono sound at 8000 Hz)."""
import os
import struct
import wave

here = os.path.dirname(os.path.abspath(__file__))


def write_bmp(path, width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(((x * 60) & 0xFF, (y * 60) & 0xFF, 0xC0))  # blue, green, red
        pixels += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


def write_ppm(path, width, height):
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes((0xF0, (x * 30) & 0xFF, (y * 30) & 0xFF))
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height) + pixels)


def write_wav(path, rate, samples):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(0xA0 if (i // 10) % 2 else 0x60 for i in range(samples)))


write_bmp(os.path.join(here, 'kingyo.bmp'), 4, 4)
write_ppm(os.path.join(here, 'sakura.ppm'), 8, 8)
write_wav(os.path.join(here, 'suzu.wav'), 8000, 400)
