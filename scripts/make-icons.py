#!/usr/bin/env python3
"""Draws the app's pictures as SVG: the 27 toolbar and popup pictures, one picture per note, the splash
and the program's own picture (appIcon, for the desktop entry and the window).

Run it after changing the drawings; the SVG files it writes are committed:
    python3 scripts/make-icons.py
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets", "images")
ICONS = os.path.join(ROOT, "icons")
NOTES = os.path.join(ICONS, "notes")

CREAM = "#f3ece0"
ORANGE = "#f08a3c"
INK = "#2b2420"
RED = "#e5484d"
IVORY = "#fffdf8"
EDGE = "#d9ccb6"
STEEL = "#aab3ba"
STEEL_LIGHT = "#dde2e6"
BRASS = "#c9a227"
BRASS_LIGHT = "#ead58a"
COPPER = "#b8693d"
RUBBER = "#3b3735"
FELT = "#8c2433"
ACCENT = "#de6b24"
# The pressed badge: dark enough that its cream glyph keeps 3:1 (Style.pressedDisc).
PRESSED = "#b04a1c"


def svg(body, w=96, h=96):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {w} {h}" width="{w}" height="{h}">\n'
            f'{body}\n</svg>\n')


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w") as f:
        f.write(text)


def stroke(color, width=6):
    return f'fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'


# Toolbar glyphs, drawn in one colour on the dark action bar.
def info(c):
    return svg(f'<circle cx="48" cy="48" r="34" {stroke(c)}/>'
               f'<line x1="48" y1="44" x2="48" y2="68" {stroke(c, 7)}/>'
               f'<circle cx="48" cy="30" r="4.5" fill="{c}"/>')


def shuffle(c):
    return svg(f'<path d="M14 30 H30 C46 30 50 66 66 66 H80" {stroke(c)}/>'
               f'<path d="M14 66 H30 C38 66 42 58 45 50 M51 40 C54 34 58 30 66 30 H80" {stroke(c)}/>'
               f'<path d="M71 21 L80 30 L71 39" {stroke(c)}/><path d="M71 57 L80 66 L71 75" {stroke(c)}/>')


def notes(c):
    return svg(f'<path d="M34 66 V22 L72 14 V58" {stroke(c)}/>'
               f'<line x1="34" y1="32" x2="72" y2="24" {stroke(c)}/>'
               f'<ellipse cx="26" cy="68" rx="10" ry="8" fill="{c}" transform="rotate(-18 26 68)"/>'
               f'<ellipse cx="64" cy="60" rx="10" ry="8" fill="{c}" transform="rotate(-18 64 60)"/>'
               f'<text x="48" y="90" text-anchor="middle" font-family="Roboto" font-weight="bold" font-size="17" '
               f'fill="{c}">A B C</text>')


def record():
    return svg(f'<circle cx="48" cy="48" r="34" {stroke(CREAM)}/><circle cx="48" cy="48" r="22" fill="{RED}"/>')


def stop():
    return svg(f'<circle cx="48" cy="48" r="34" {stroke(ORANGE)}/>'
               f'<rect x="33" y="33" width="30" height="30" rx="5" fill="{RED}"/>')


def library(c):
    return svg(f'<rect x="14" y="20" width="14" height="58" rx="3" {stroke(c)}/>'
               f'<rect x="34" y="20" width="14" height="58" rx="3" {stroke(c)}/>'
               f'<rect x="55" y="22" width="14" height="58" rx="3" transform="rotate(-16 62 51)" {stroke(c)}/>'
               f'<line x1="10" y1="84" x2="86" y2="84" {stroke(c)}/>')


# Popup buttons: a round badge that reads on light and dark panels. "Off" is the idle look, "On" the
# pressed (or active) one.
def badge(glyph, on):
    fill = PRESSED if on else INK
    return svg(f'<circle cx="48" cy="48" r="44" fill="{fill}"/>'
               f'<circle cx="48" cy="48" r="44" fill="none" stroke="{CREAM}" stroke-opacity="0.25" stroke-width="2"/>'
               + glyph)


G_OK = f'<path d="M28 50 L42 64 L70 34" {stroke(CREAM, 8)}/>'
G_PLAY = f'<path d="M38 28 L70 48 L38 68 Z" fill="{CREAM}" stroke="{CREAM}" stroke-width="4" stroke-linejoin="round"/>'
G_STOP = f'<rect x="32" y="32" width="32" height="32" rx="4" fill="{CREAM}"/>'
G_DELETE = (f'<path d="M30 34 H66 M42 34 V27 H54 V34 M34 34 L37 70 H59 L62 34" {stroke(CREAM, 6)}/>'
            f'<path d="M44 44 V60 M52 44 V60" {stroke(CREAM, 4)}/>')
G_SAVE = (f'<path d="M48 24 V58 M34 45 L48 59 L62 45" {stroke(CREAM, 7)}/>'
          f'<path d="M28 66 V72 H68 V66" {stroke(CREAM, 7)}/>')
G_SHARE = (f'<circle cx="64" cy="30" r="8" fill="{CREAM}"/><circle cx="32" cy="48" r="8" fill="{CREAM}"/>'
           f'<circle cx="64" cy="66" r="8" fill="{CREAM}"/><path d="M57 34 L39 44 M39 52 L57 62" {stroke(CREAM, 5)}/>')
G_CLOSE = f'<path d="M33 33 L63 63 M63 33 L33 63" {stroke(CREAM, 8)}/>'


def item_play(kind):
    if kind == "unselected":
        return svg(f'<circle cx="48" cy="48" r="40" fill="none" stroke="{INK}" stroke-width="5"/>'
                   f'<path d="M40 31 L66 48 L40 65 Z" fill="{INK}"/>')
    if kind == "off":
        return svg(f'<circle cx="48" cy="48" r="42" fill="{INK}"/><path d="M40 31 L66 48 L40 65 Z" fill="{CREAM}"/>')
    return svg(f'<circle cx="48" cy="48" r="42" fill="{PRESSED}"/><rect x="34" y="34" width="28" height="28" rx="4" fill="{CREAM}"/>')


def tack(x, y, size, head=ACCENT, angle=0):
    """A drawing pin seen from the side: a domed head, a collar and its point."""
    s = size / 40
    return (f'<g transform="translate({x} {y}) rotate({angle}) scale({s})">'
            f'<path d="M-16 0 C-16 -22 16 -22 16 0 Z" fill="{head}" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M-9 -12 C-6 -16 0 -17 3 -16" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="3" stroke-linecap="round"/>'
            f'<rect x="-20" y="0" width="40" height="7" rx="3" fill="{STEEL}" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M-2 7 L0 30 L2 7 Z" fill="{STEEL}" stroke="{INK}" stroke-width="2.5" stroke-linejoin="round"/>'
            f'</g>')


def top_background(with_title):
    keys = "".join(f'<rect x="{8 + i * 13}" y="14" width="11" height="44" rx="2" fill="{CREAM}"/>' for i in range(4))
    blacks = "".join(f'<rect x="{16 + i * 13}" y="14" width="8" height="26" rx="1.5" fill="{INK}"/>' for i in (0, 2))
    mark = (f'<g>{keys}{blacks}<rect x="6" y="12" width="56" height="48" rx="5" fill="none" stroke="{CREAM}" '
            f'stroke-opacity="0.35" stroke-width="2"/>{tack(34, 30, 30)}</g>')
    if not with_title:
        return svg(mark, 72, 72)
    title = (f'<text x="78" y="50" font-family="Carlito" font-weight="bold" font-size="40" fill="{CREAM}" '
             f'letter-spacing="0.5">Tack<tspan fill="{ORANGE}">Piano</tspan></text>')
    return svg(mark + title, 270, 72)


# The note pictures: one preparation (what is wedged between a note's strings) per picture, drawn on a
# small ivory disc crossed by the note's strings.
def screw(fill, light):
    threads = "".join(f'<path d="M-11 {y} L11 {y + 5}" {stroke(INK, 2.5)}/>' for y in range(-2, 30, 7))
    return (f'<path d="M-10 -6 L10 -6 L8 30 L0 44 L-8 30 Z" fill="{light}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'{threads}<path d="M-22 -6 C-22 -26 22 -26 22 -6 Z" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
            f'<line x1="-12" y1="-14" x2="12" y2="-14" {stroke(INK, 4)}/>')


def bolt(fill, light):
    return (f'<rect x="-8" y="-10" width="16" height="52" fill="{light}" stroke="{INK}" stroke-width="3"/>'
            + "".join(f'<line x1="-8" y1="{y}" x2="8" y2="{y + 4}" {stroke(INK, 2)}/>' for y in range(-4, 40, 6))
            + f'<path d="M-20 -30 L20 -30 L24 -18 L20 -8 L-20 -8 L-24 -18 Z" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M-22 14 L22 14 L22 26 L-22 26 Z" fill="{fill}" stroke="{INK}" stroke-width="3"/>')


def washer(fill, light):
    return (f'<circle r="30" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
            f'<circle r="12" fill="{IVORY}" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M-20 -14 A24 24 0 0 1 6 -24" {stroke(light, 4)}/>')


def wedge(fill, light):
    return (f'<path d="M-30 18 L30 18 L18 -18 L-18 -18 Z" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M-14 -10 L12 -10" {stroke(light, 3)}/>')


def paperclip(fill, light):
    return (f'<path d="M-8 30 V-22 A10 10 0 0 1 12 -22 V26 A16 16 0 0 1 -20 26 V-14" {stroke(INK, 9)}/>'
            f'<path d="M-8 30 V-22 A10 10 0 0 1 12 -22 V26 A16 16 0 0 1 -20 26 V-14" {stroke(fill, 5)}/>')


def coin(fill, light):
    return (f'<circle r="30" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
            f'<circle r="22" fill="none" stroke="{INK}" stroke-width="2" stroke-dasharray="3 4"/>'
            f'<text y="10" text-anchor="middle" font-family="Carlito" font-weight="bold" font-size="28" fill="{INK}">1</text>'
            f'<path d="M-18 -16 A24 24 0 0 1 0 -24" {stroke(light, 4)}/>')


def felt(fill, light):
    return (f'<rect x="-32" y="-14" width="64" height="28" rx="6" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="1.6" fill="{light}"/>' for x, y in
                      ((-20, -4), (-8, 5), (4, -6), (16, 4), (24, -3), (-26, 6), (10, 8)))
            )


def spring(fill, light):
    coils = "".join(f'<ellipse cx="0" cy="{y}" rx="18" ry="6" {stroke(INK, 7)}/><ellipse cx="0" cy="{y}" rx="18" ry="6" {stroke(fill, 3)}/>'
                    for y in range(-26, 30, 10))
    return coils


def nut(fill, light):
    hexagon = " ".join(f"{30 * math.cos(math.radians(a)):.1f},{30 * math.sin(math.radians(a)):.1f}" for a in range(0, 360, 60))
    return (f'<polygon points="{hexagon}" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'<circle r="13" fill="{IVORY}" stroke="{INK}" stroke-width="3"/>'
            f'<circle r="13" fill="none" stroke="{INK}" stroke-width="1.5" stroke-dasharray="2 3" transform="scale(0.8)"/>')


def cork(fill, light):
    return (f'<path d="M-16 -28 L16 -28 L22 28 L-22 28 Z" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'<ellipse cx="0" cy="-28" rx="16" ry="5" fill="{light}" stroke="{INK}" stroke-width="3"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="1.8" fill="{INK}" fill-opacity="0.5"/>' for x, y in
                      ((-8, -12), (6, -4), (-4, 8), (10, 14), (-12, 18), (2, 22))))


def beads(fill, light):
    return "".join(f'<circle cx="{x}" cy="{y}" r="8" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
                   f'<circle cx="{x - 3}" cy="{y - 3}" r="2" fill="{light}"/>'
                   for x, y in ((-28, 14), (-14, 4), (0, -2), (14, 4), (28, 14)))


def pin(fill, light):
    return (f'<path d="M0 -30 L3 28 L0 36 L-3 28 Z" fill="{STEEL_LIGHT}" stroke="{INK}" stroke-width="2.5" stroke-linejoin="round"/>'
            f'<circle cx="0" cy="-32" r="9" fill="{fill}" stroke="{INK}" stroke-width="3"/>'
            f'<circle cx="-3" cy="-35" r="2.5" fill="{light}"/>')


def eraser(fill, light):
    return (f'<path d="M-30 -4 L-12 -22 L30 -22 L30 4 L12 22 L-30 22 Z" fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M-30 -4 L12 -4 L30 -22 M12 -4 L12 22" {stroke(INK, 3)}/>'
            f'<path d="M-24 4 L4 4" {stroke(light, 3)}/>')


def thumbtack(fill, light):
    return tack(0, 0, 60, head=fill)


# imageName -> (preparation, fill, highlight, angle)
NOTE_PICTURES = {
    "D2": (bolt, STEEL, STEEL_LIGHT, -20), "D3": (wedge, RUBBER, "#6d6764", 0),
    "G3": (screw, BRASS, BRASS_LIGHT, 15), "Gs3": (washer, STEEL, STEEL_LIGHT, 0),
    "A3": (felt, FELT, "#d9a0a8", -12), "As3": (nut, BRASS, BRASS_LIGHT, 10),
    "C4": (thumbtack, ACCENT, "#ffffff", -8), "D4": (paperclip, STEEL, STEEL_LIGHT, 25),
    "Ds4": (coin, COPPER, "#e3a67f", 0), "E6": (spring, STEEL, STEEL_LIGHT, 20),
    "Gs4": (cork, "#b98a5a", "#dcb98f", -10), "As4": (screw, STEEL, STEEL_LIGHT, -25),
    "C5": (beads, "#3f6fa8", "#b9d0ec", 0), "Cs5": (pin, FELT, "#f0b3bc", 20),
    "D5": (eraser, "#e58fa0", "#fbe0e5", -8), "Ds5": (bolt, BRASS, BRASS_LIGHT, 30),
    "E5": (washer, COPPER, "#e3a67f", 0), "F5": (thumbtack, "#3f6fa8", "#ffffff", 12),
    "Gs5": (nut, STEEL, STEEL_LIGHT, 0), "A5": (wedge, FELT, "#d9a0a8", 8),
    "C6": (coin, BRASS, BRASS_LIGHT, 0), "Cs6": (paperclip, ACCENT, "#f7c7a4", -30),
    "Ds6": (spring, BRASS, BRASS_LIGHT, -15), "F6": (pin, "#3f6fa8", "#b9d0ec", -20),
    "Fs6": (felt, "#4b6b4f", "#a9c4ab", 10), "C7": (thumbtack, BRASS, "#ffffff", -15),
    "Gs6": (beads, ACCENT, "#fbd3b4", 12), "A6": (screw, COPPER, "#e3a67f", 30),
    "Bb7": (eraser, "#7fa3c9", "#dbe7f3", 10), "B6": (cork, "#a87a4c", "#d2ad80", 15),
}


def note_picture(draw, fill, light, angle):
    # The note's strings cross the disc as chords (Qt's SVG renderer has no clip paths).
    cx, cy, r = 48.0, 48.0, 44.0
    slope = -22 / 108
    strings = ""
    for y0 in (44, 60, 76):
        # y = y0 + slope * (x + 6); solve |(x, y) - (cx, cy)| = r
        b = y0 + slope * 6 - cy
        qa, qb, qc = 1 + slope * slope, 2 * (slope * b - cx), cx * cx + b * b - r * r
        disc = qb * qb - 4 * qa * qc
        if disc <= 0:
            continue
        x1, x2 = (-qb - math.sqrt(disc)) / (2 * qa), (-qb + math.sqrt(disc)) / (2 * qa)
        y1, y2 = cy + b + slope * x1, cy + b + slope * x2
        strings += (f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{INK}" '
                    f'stroke-opacity="0.3" stroke-width="1.6"/>')
    body = (f'<circle cx="48" cy="48" r="46" fill="#f4ecdf" stroke="{EDGE}" stroke-width="2"/>{strings}'
            f'<g transform="translate(48 49) rotate({angle}) scale(0.92)">{draw(fill, light)}</g>')
    return svg(body)


def splash():
    w = h = 1200
    strings = "".join(
        f'<line x1="-100" y1="{y}" x2="1300" y2="{y - 420}" stroke="{BRASS}" stroke-opacity="{0.18 + 0.1 * (i % 3)}" stroke-width="{2 + (i % 2)}"/>'
        for i, y in enumerate(range(380, 1500, 46)))
    tacks = "".join(tack(x, y, s, head=c, angle=a) for x, y, s, c, a in (
        (470, 430, 64, ACCENT, -12), (730, 470, 48, BRASS, 14), (650, 790, 44, "#3f6fa8", -4), (520, 760, 34, CREAM, 20)))
    # Zoomed into a portrait phone only the middle 60 % of the width shows: the title stays inside it.
    title = (f'<text x="600" y="640" text-anchor="middle" font-family="Carlito" font-weight="bold" font-size="108" '
             f'fill="{CREAM}">Tack<tspan fill="{ORANGE}">Piano</tspan></text>'
             f'<text x="600" y="688" text-anchor="middle" font-family="Roboto" font-size="22" fill="{CREAM}" '
             f'fill-opacity="0.8" letter-spacing="2">A PREPARED PIANO AT YOUR FINGERTIPS</text>')
    body = (f'<rect width="{w}" height="{h}" fill="#1b1815"/>'
            f'<radialGradient id="glow" cx="50%" cy="50%" r="50%"><stop offset="0" stop-color="#3a2a1c"/>'
            f'<stop offset="1" stop-color="#1b1815"/></radialGradient><rect width="{w}" height="{h}" fill="url(#glow)"/>'
            f'{strings}{tacks}{title}')
    return svg(body, w, h)


# The program's own picture, for the desktop entry and the window: the toolbar's mark (keys and a tack) on
# the chrome's dark brown, in a rounded square as desktops show program pictures.
def app_icon():
    keys = "".join(f'<rect x="{26 + i * 20}" y="40" width="17" height="62" rx="3" fill="{CREAM}"/>' for i in range(4))
    blacks = "".join(f'<rect x="{38 + i * 20}" y="40" width="12" height="36" rx="2" fill="{INK}"/>' for i in (0, 2))
    body = (f'<rect x="4" y="4" width="120" height="120" rx="26" fill="#2a241f"/>'
            f'<rect x="4" y="4" width="120" height="120" rx="26" fill="none" stroke="{ORANGE}" stroke-opacity="0.55" '
            f'stroke-width="3"/>{keys}{blacks}{tack(64, 60, 46)}')
    return svg(body, 128, 128)


def main():
    write(ICONS, "topBackground", top_background(True))
    write(ICONS, "topBackgroundNoTitle", top_background(False))
    write(ICONS, "infoIcon", info(CREAM))
    write(ICONS, "infoIconOrange", info(ORANGE))
    write(ICONS, "shuffleIcon", shuffle(CREAM))
    write(ICONS, "shuffleIconOrange", shuffle(ORANGE))
    write(ICONS, "notesIcon", notes(CREAM))
    write(ICONS, "notesIconOrange", notes(ORANGE))
    write(ICONS, "recordIcon", record())
    write(ICONS, "stopIcon", stop())
    write(ICONS, "libIcon", library(CREAM))
    write(ICONS, "libIconOrange", library(ORANGE))
    for name, glyph in (("ok", G_OK), ("delete", G_DELETE), ("save", G_SAVE), ("share", G_SHARE)):
        write(ICONS, f"{name}OnIcon", badge(glyph, True))
        write(ICONS, f"{name}OffIcon", badge(glyph, False))
    # The play toggle is "On" while the preview plays: it shows stop, as a playing library row does.
    write(ICONS, "playOnIcon", badge(G_STOP, True))
    write(ICONS, "playOffIcon", badge(G_PLAY, False))
    write(ICONS, "closeIconOn", badge(G_CLOSE, True))
    write(ICONS, "closeIconOff", badge(G_CLOSE, False))
    write(ICONS, "itemPlayUnselectedIcon", item_play("unselected"))
    write(ICONS, "itemPlayOffIcon", item_play("off"))
    write(ICONS, "itemPlayOnIcon", item_play("on"))
    for name, (draw, fill, light, angle) in NOTE_PICTURES.items():
        write(NOTES, name, note_picture(draw, fill, light, angle))
    write(ROOT, "splash", splash())
    write(ROOT, "appIcon", app_icon())


if __name__ == "__main__":
    main()
