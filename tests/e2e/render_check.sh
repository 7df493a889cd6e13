#!/usr/bin/env bash
# The windowed game drawn offscreen and read back through the driver's `screenshot`: on the main
# menu the PLAY label's dark text sits in the middle of its rectangle on the button's face colour;
# in a level in play the progress bar shows its fill colour up to the value's share of the bar and
# a darker track past it, and the vehicle's paint covers a good part of a box at the screen's
# centre. Where to look comes from the scene (`get`: rectangles, colours, the slider's value, the
# vehicle's paint), not from fixed pixels. Without a display or GL it prints a skip line.
# Usage: render_check.sh /path/to/siteworks
set -euo pipefail
bin="${1:?usage: render_check.sh /path/to/siteworks}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

E2E_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$bin" "$work" <<'PY'
import colorsys, os, re, struct, subprocess, sys, zlib
sys.path.insert(0, os.environ["E2E_DIR"])
import driverlib
from driverlib import check, finish

bin_path, work = sys.argv[1], sys.argv[2]
REF_H = 1080.0  # the UI's reference height; the width follows the screen's aspect


class WindowedDriver(driverlib.Driver):
    """The driver on the windowed game (every frame drawn), offscreen and muted."""

    def __init__(self, data):
        os.makedirs(data, exist_ok=True)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        self.start([bin_path, "--drive", "--data-dir", data, "--clock", "2024-05-10T12:00:00", "--tz", "UTC",
                    *driverlib.strict_args()], env=env)


def read_png(path):
    """8-bit RGB or RGBA, non-interlaced, any of the five row filters: (width, height, rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, hdr = 8, [], None
    while pos + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            hdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    w, h, depth, ctype, _, _, interlace = hdr
    if depth != 8 or ctype not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: depth {depth}, colour type {ctype}, interlace {interlace} not read here")
    bpp = 3 if ctype == 2 else 4
    stride = w * bpp
    raw = zlib.decompress(b"".join(idat))
    prev, rows = bytearray(stride), []
    for y in range(h):
        i = y * (stride + 1)
        ft, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        if ft == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif ft == 2:
            for x in range(stride):
                line[x] = (line[x] + prev[x]) & 255
        elif ft == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif ft == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b, c = prev[x], (prev[x - bpp] if x >= bpp else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif ft != 0:
            raise ValueError(f"{path}: filter type {ft} in row {y}")
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        prev = line
    return w, h, rows


class Shot:
    def __init__(self, path):
        self.w, self.h, self.rows = read_png(path)
        self.k = self.h / REF_H  # screen pixels per reference pixel

    def box(self, ref_rect, inset=0.0):
        """Screen pixels inside a reference rectangle [x, y, w, h] (bottom-left origin), shrunk by inset ref px."""
        x, y, w, h = ref_rect
        x0, x1 = round((x + inset) * self.k), round((x + w - inset) * self.k)
        top, bottom = round(self.h - (y + h - inset) * self.k), round(self.h - (y + inset) * self.k)
        return [(sx, sy, self.rows[sy][sx]) for sy in range(max(top, 0), min(bottom, self.h))
                for sx in range(max(x0, 0), min(x1, self.w))]


def to255(c):
    return tuple(round(v * 255) for v in c[:3])


def hsv(p):
    return colorsys.rgb_to_hsv(*(v / 255 for v in p))


def hue_like(p, want, hue_tol=15, sat_share=0.5):
    """Same hue as `want` (within hue_tol degrees) and at least sat_share of its saturation: flat UI art
    shaded lighter or darker still passes, other colours do not."""
    h, s, v = hsv(p)
    wh, ws, _ = hsv(want)
    dh = abs(h - wh) * 360
    return min(dh, 360 - dh) <= hue_tol and s >= ws * sat_share and v > 0.15


def lit_like(p, paint, tol=30):
    """`p` is the paint under some light: the paint scaled by one factor, clipped at white (a bright top
    face saturates its largest channel), within tol per channel."""
    free = [i for i in range(3) if p[i] < 250]
    if not free or sum(paint[i] ** 2 for i in free) < 900:
        return False
    k = sum(p[i] * paint[i] for i in free) / sum(paint[i] ** 2 for i in free)
    if not 0.35 <= k <= 2.5:
        return False
    return all(abs(min(255, k * paint[i]) - p[i]) <= tol for i in range(3))


def near(p, want, tol):
    return all(abs(a - b) <= tol for a, b in zip(p, want))


def lum(p):
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]


def screenshot(d, name):
    path = os.path.join(work, name)
    a = d.cmd("screenshot " + path, want_ok=False)
    if a.get("ok") is not True:
        return None, a.get("error")
    return Shot(path), None


def skip(d, why):
    print(f"render_check: skipped ({why})")
    d.p.kill()
    d.p.wait(timeout=30)
    sys.exit(0)


def rect_of(d, path):
    return d.get(path)["components"]["RectTransform"]["worldRect"]


# --- the main menu: the PLAY label -------------------------------------------------------------
d = WindowedDriver(os.path.join(work, "data"))
d.cmd("pref set-int ConsentAccepted 1")
d.cmd("pref set-int Avatar 1")  # a profile already chosen: no avatar panel over the menu
d.cmd("pref set-string name Dana")
d.cmd("load Main_Menu")
d.cmd("seconds 3")
if d.active("dailyBonusUIObject"):
    d.cmd("click CloseBonus")
d.cmd("seconds 1")
shot, why = screenshot(d, "menu.png")
if shot is None:
    skip(d, f"screenshot refused: {why}")
check((shot.w, shot.h) == (1280, 720), f"menu shot is 1280x720, got {shot.w}x{shot.h}")

button = d.get("PlayButton")
label = d.get("PlayButton/Label")
face = to255(button["components"]["Image"]["color"])
ink = to255(label["color"])
lrect = label["components"]["RectTransform"]["worldRect"]
px = shot.box(lrect, inset=8)  # clear of the button's rounded rim
text_px = [(x, y) for x, y, p in px if near(p, ink, 30)]
face_px = sum(1 for _, _, p in px if hue_like(p, face))
print(f"menu: PLAY label rect {lrect}, text {ink}: {len(text_px)} of {len(px)} pixels, "
      f"face {face}: {face_px}")
check(len(text_px) >= 0.01 * len(px), f"PLAY: text-coloured pixels in the label ({len(text_px)} of {len(px)})")
check(face_px >= 0.5 * len(px), f"PLAY: button face around the text ({face_px} of {len(px)})")
if text_px:
    # Centred text: the ink's box sits around the rectangle's centre and leaves its ends bare.
    xs, ys = [x for x, _ in text_px], [y for _, y in text_px]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    rcx, rcy = (lrect[0] + lrect[2] / 2) * shot.k, shot.h - (lrect[1] + lrect[3] / 2) * shot.k
    print(f"menu: ink box x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}; rect centre {rcx:.0f}, {rcy:.0f}")
    check(abs(cx - rcx) <= 0.05 * lrect[2] * shot.k and abs(cy - rcy) <= 0.15 * lrect[3] * shot.k,
          f"PLAY: text centred in its label (ink centre {cx:.0f}, {cy:.0f}; rect centre {rcx:.0f}, {rcy:.0f})")
    check(max(xs) - min(xs) < 0.8 * lrect[2] * shot.k, "PLAY: text narrower than its label")
# Just outside the button, beside it: no PLAY ink (the text is not drawn all over the screen).
beside = shot.box([lrect[0] + lrect[2] + 20, lrect[1] + 40, 120, lrect[3] - 80])
stray = sum(1 for _, _, p in beside if near(p, ink, 30))
check(stray < 0.04 * max(len(beside), 1), f"PLAY: no label ink beside the button ({stray} of {len(beside)})")
d.close()

# --- a level in play: the progress bar and the vehicle ---------------------------------------------
d = WindowedDriver(os.path.join(work, "data2"))
d.cmd("pref set-int ConsentAccepted 1")
d.cmd("pref set-int modeId 2")  # house level 0: the fork lifter's bricks fill the bar in thirds
d.cmd("pref set-int levelNo2 0")
d.cmd("load Game_Play")
d.cmd("frames 1")
d.cmd("until ok_dialogue_btn active 30")
d.cmd("click ok_dialogue_btn")
d.cmd("frames 3")
gpc = d.gpc()
bar_path = gpc["progress_bar"]
value = 0
for _ in range(20):  # until the first piece counts (the forks lift the stack, carry it and set it down)
    d.cmd("autoplay 6", want_ok=False)
    value = d.get(bar_path).get("value", 0)
    if value > 0:
        break
bar = d.get(bar_path)
check(bar["activeInHierarchy"] is True, "progress bar shown in play")
check(value > 0 and value < bar.get("max", 0), f"progress bar part filled ({value} of {bar.get('max')})")
d.cmd("frames 2")
shot, why = screenshot(d, "level.png")
check(shot is not None, f"level screenshot: {why}")
if shot is None:
    d.close()
    finish("render_check")

# The bar: its fill's colour up to the value's share of the bar, a darker track past it.
brect = bar["components"]["RectTransform"]["worldRect"]
fill_path = bar["components"]["Slider"]["fillRect"]
fill_img = d.get(fill_path)["components"]["Image"]
frect = rect_of(d, fill_path)
share = (value - bar["min"]) / (bar["max"] - bar["min"])
fill_end = brect[0] + brect[2] * share  # reference x where the value puts the fill's end
# The fill is a picture painted in one colour (its name carries it), tinted by the image colour.
m = re.search(r"_([0-9a-f]{8})_\d+$", fill_img["sprite"])
check(m is not None, f"fill picture names its colour: {fill_img['sprite']!r}")
paint_hex = m.group(1) if m else "ffffffff"
tint = fill_img["color"]
fill_col = tuple(round(int(paint_hex[2 * i:2 * i + 2], 16) * tint[i]) for i in range(3))
band = [frect[1] + 12, frect[3] - 24]  # rows clear of the rounded ends
fill_px = shot.box([brect[0] + 24, band[0], fill_end - brect[0] - 36, band[1]])
track_px = shot.box([fill_end + 16, band[0], brect[0] + brect[2] - fill_end - 40, band[1]])
fill_ok = sum(1 for _, _, p in fill_px if hue_like(p, fill_col))
track_fill = sum(1 for _, _, p in track_px if hue_like(p, fill_col))
above = shot.box([brect[0] + 40, brect[1] + brect[3] + 4, brect[2] - 80, 14])  # what the bar lies on
bg_l = sorted(lum(p) for _, _, p in above)[len(above) // 2]
track_l = sorted(lum(p) for _, _, p in track_px)[len(track_px) // 2]
print(f"level: bar {brect}, value {value} of {bar['max']}, fill to x {fill_end:.0f} (fill rect {frect}), "
      f"fill {fill_col}: {fill_ok} of {len(fill_px)}; track: {track_fill} fill-coloured of {len(track_px)}, "
      f"median luminance {track_l:.0f} under background {bg_l:.0f}")
check(abs(frect[0] + frect[2] - fill_end) <= 2, f"fill rect ends at the value's share ({frect} vs x {fill_end:.0f})")
check(fill_ok >= 0.85 * len(fill_px), f"bar: fill colour where the fill is ({fill_ok} of {len(fill_px)})")
check(track_fill <= 0.02 * len(track_px), f"bar: no fill colour past the fill ({track_fill} of {len(track_px)})")
check(track_l <= 0.8 * bg_l, f"bar: the track darkens what it lies on (luminance {track_l:.0f} vs {bg_l:.0f})")
# The fill's end on the bar's middle row, to within a few screen pixels of the value's share.
row = round(shot.h - (frect[1] + frect[3] / 2) * shot.k)
xs = [x for x in range(round(brect[0] * shot.k), round((brect[0] + brect[2]) * shot.k))
      if hue_like(shot.rows[row][x], fill_col)]
seen_end = max(xs) + 1 if xs else 0
print(f"level: fill seen to screen x {seen_end} on row {row}, expected {fill_end * shot.k:.0f}")
check(abs(seen_end - fill_end * shot.k) <= 4, f"bar: fill ends at x {seen_end}, expected {fill_end * shot.k:.0f}")

# The vehicle, followed by the camera: its paint over a good share of a box at the screen's centre.
vehicle = gpc["current_vehicle"]
paints = set()
for part in [vehicle] + [vehicle + "/" + c for c in d.get(vehicle)["children"]]:
    for name, comp in d.get(part)["components"].items():
        if name.startswith("MeshRenderer"):
            m = re.fullmatch(r"art/paint/(\d+),(\d+),(\d+),\d+", comp.get("material", ""))
            if m and part.endswith("/Body"):
                paints.add(tuple(int(v) for v in m.groups()))
check(len(paints) == 1, f"the vehicle's body paint read from its material: {paints}")
paint = paints.pop() if len(paints) == 1 else (255, 255, 255)
ref_w = shot.w / shot.k
# The middle third across: standing at its pallets the work view frames the machine, its forks
# and the pile together, which puts the machine a little off the picture's centre.
centre = shot.box([ref_w * 0.33, REF_H * 0.35, ref_w * 0.34, REF_H * 0.3])
painted = sum(1 for _, _, p in centre if lit_like(p, paint))
print(f"level: {d.get(vehicle)['name']} paint {paint}: {painted} of {len(centre)} central pixels")
check(painted >= 0.03 * len(centre), f"vehicle paint near the centre ({painted} of {len(centre)})")
d.close()
finish("render_check")
PY
