"""The motifs of buttons and icons, each drawn in its own design space."""

import math

from .constants import FONT_SANS_BOLD

INK = (45, 55, 75, 255)
DARK_RED = (200, 30, 30, 255)


def draw_alarm_clock(c, small=False):
    """Alarm clock in a 68 x 67 design space."""
    outline = (105, 48, 14, 255)
    ow = 3.2 if small else 2.0
    # legs
    c.line([(22, 55), (13, 64)], outline, 6 if small else 4.5)
    c.line([(46, 55), (55, 64)], outline, 6 if small else 4.5)
    # bells and hammer
    for cx in (15, 53):
        c.circle(cx, 15, 11.5, fill=outline)
        c.gradient_shape(lambda m, cx=cx: m.circle(cx, 15, 11.5 - ow, fill=255),
                         (255, 222, 110), (214, 140, 26), (cx - 11, 4, cx + 11, 26))
    c.line([(34, 11), (34, 4)], outline, 4 if small else 3)
    c.circle(34, 4, 4 if small else 3.2, fill=outline)
    # body
    c.circle(34, 38, 27, fill=outline)
    c.gradient_shape(lambda m: m.circle(34, 38, 27 - ow, fill=255),
                     (252, 186, 64), (206, 104, 18), (8, 12, 60, 64))
    # face
    face_r = 19 if small else 20.5
    c.circle(34, 38, face_r + (1.6 if small else 1.2), fill=(150, 74, 20, 255))
    c.gradient_shape(lambda m: m.circle(34, 38, face_r, fill=255),
                     (253, 250, 240), (236, 228, 208), (14, 18, 54, 58))
    # hour ticks
    for i in range(12):
        if small and i % 3:
            continue
        a = math.radians(i * 30)
        r0 = face_r - (5 if (i % 3 == 0) else 3)
        r1 = face_r - 1.5
        w = (3.6 if small else 2.2) if i % 3 == 0 else 1.2
        c.line([(34 + r0 * math.sin(a), 38 - r0 * math.cos(a)),
                (34 + r1 * math.sin(a), 38 - r1 * math.cos(a))], INK, w)
    # hands at ten past ten
    def hand(deg, length, w, col):
        a = math.radians(deg)
        c.line([(34, 38), (34 + length * math.sin(a), 38 - length * math.cos(a))], col, w)
    hand(-55, 10.5, 4.4 if small else 3.0, INK)
    hand(60, 15.5, 3.6 if small else 2.2, INK)
    if not small:
        hand(190, 16, 1.0, DARK_RED)
    c.circle(34, 38, 3.4 if small else 2.4, fill=DARK_RED)
    # gloss on the body's upper left
    if not small:
        c.arc(34, 38, 24.3, 200, 250, (255, 240, 200, 200), 1.8)


def draw_page(c):
    """Document page with text lines, 24-unit space."""
    c.rect(6.2, 3.0, 20.2, 23.0, fill=(0, 0, 0, 40), radius=1)  # soft shadow
    page = [(5, 2), (15, 2), (19, 6), (19, 22), (5, 22)]
    c.gradient_shape(lambda m: m.polygon(page, fill=255), (255, 255, 255), (226, 234, 246),
                     (5, 2, 19, 22))
    c.polygon(page, outline=(64, 84, 124, 255), width=1)
    c.polygon([(15, 2), (15, 6), (19, 6)], fill=(196, 210, 232, 255),
              outline=(64, 84, 124, 255), width=0.9)
    c.line([(7.8, 7.2), (12.6, 7.2)], (40, 90, 170, 255), 1.7)
    for y, x1 in ((10.6, 16.4), (13.4, 16.4), (16.2, 16.4), (19.0, 13.2)):
        c.line([(7.8, y), (x1, y)], (110, 140, 190, 255), 1.2)


def draw_photo(c):
    """Framed landscape photo, 24-unit space."""
    c.rect(2.8, 4.8, 22.8, 20.8, fill=(0, 0, 0, 45), radius=1.6)
    c.gradient_shape(lambda m: m.rect(2, 4, 22, 20, fill=255, radius=1.6),
                     (214, 160, 90), (150, 96, 44), (2, 4, 22, 20))
    c.rect(2, 4, 22, 20, outline=(96, 60, 24, 255), width=0.8, radius=1.6)
    c.gradient_shape(lambda m: m.rect(4.5, 6.5, 19.5, 17.5, fill=255),
                     (80, 150, 232), (196, 228, 252), (4.5, 6.5, 19.5, 17.5))
    c.circle(15.8, 9.6, 1.9, fill=(255, 214, 70, 255))
    hills = [(4.5, 17.5), (4.5, 14.6), (8.6, 10.8), (11.8, 14.0), (14.2, 12.0), (19.5, 16.4),
             (19.5, 17.5)]
    c.gradient_shape(lambda m: m.polygon(hills, fill=255), (100, 182, 78), (38, 118, 50),
                     (4.5, 10.8, 19.5, 17.5))
    c.rect(4.5, 6.5, 19.5, 17.5, outline=(90, 56, 22, 255), width=0.7)


def draw_pen(c, tip, end, width, body0, body1):
    """A marker pen from tip to end (design units)."""
    tx, ty = tip
    ex, ey = end
    L = math.hypot(ex - tx, ey - ty)
    ux, uy = (ex - tx) / L, (ey - ty) / L  # along the pen
    nx, ny = -uy, ux  # across

    def at(t, s):
        return (tx + ux * t + nx * s, ty + uy * t + ny * s)

    hw = width / 2
    cone = width * 1.1
    # nib and cone
    c.polygon([at(0, 0), at(cone, -hw * 0.9), at(cone, hw * 0.9)], fill=(236, 204, 156, 255),
              outline=(110, 70, 40, 255), width=width * 0.16)
    c.polygon([at(0, 0), at(cone * 0.42, -hw * 0.38), at(cone * 0.42, hw * 0.38)],
              fill=DARK_RED)
    # ferrule
    c.polygon([at(cone, -hw), at(cone + width * 0.45, -hw), at(cone + width * 0.45, hw),
               at(cone, hw)], fill=(186, 190, 204, 255))
    # body
    body = [at(cone + width * 0.45, -hw), at(L, -hw), at(L, hw), at(cone + width * 0.45, hw)]
    c.polygon(body, fill=body0, outline=(100, 16, 20, 255), width=width * 0.16)
    c.line([at(cone + width * 0.7, -hw * 0.38), at(L - width * 0.3, -hw * 0.38)], body1,
           width * 0.24)
    # cap end
    c.polygon([at(L - width * 0.5, -hw), at(L, -hw), at(L, hw), at(L - width * 0.5, hw)],
              fill=(120, 20, 24, 255))


def draw_annotate(c):
    """Red pen drawing a rectangle, 24-unit space."""
    c.rect(1.8, 10.0, 14.2, 21.4, outline=DARK_RED, width=2)
    draw_pen(c, (14.2, 10.0), (23.0, 1.0), 3.7, (214, 44, 44, 255), (248, 140, 130, 255))


def draw_person_badge(c):
    """Person with a question badge, 24-unit space."""
    blue0, blue1 = (110, 170, 240), (36, 86, 176)
    c.gradient_shape(lambda m: m.circle(10, 7.2, 4.4, fill=255), blue0, blue1, (5.6, 2.8, 14.4, 11.6))
    c.gradient_shape(lambda m: m.rect(2.4, 13.0, 17.6, 27.0, fill=255, radius=6.5), blue0, blue1,
                     (2.4, 13, 17.6, 22))
    # cut the bust off at the bottom edge of the picture
    c.clear_rect(0, 22.2, 24, 24.5)
    c.circle(17.4, 16.6, 6.3, fill=(255, 255, 255, 255))
    c.gradient_shape(lambda m: m.circle(17.4, 16.6, 5.3, fill=255), (255, 186, 70), (232, 118, 20),
                     (12, 11.3, 22.7, 21.9))
    c.text(17.5, 16.9, "?", FONT_SANS_BOLD, 8.6, (255, 255, 255, 255))


def draw_help(c):
    c.circle(12.4, 12.6, 10.2, fill=(0, 0, 0, 40))
    c.circle(12, 12, 10.2, fill=(26, 68, 150, 255))
    c.gradient_shape(lambda m: m.circle(12, 12, 9.3, fill=255), (110, 176, 246), (34, 92, 190),
                     (2, 2, 22, 22))
    c.text(12, 12.6, "?", FONT_SANS_BOLD, 15, (255, 255, 255, 255))


def draw_power(c):
    c.circle(12.4, 12.6, 10.2, fill=(0, 0, 0, 40))
    c.circle(12, 12, 10.2, fill=(140, 30, 24, 255))
    c.gradient_shape(lambda m: m.circle(12, 12, 9.3, fill=255), (246, 120, 96), (196, 44, 36),
                     (2, 2, 22, 22))
    c.arc(12, 12.6, 5.4, -55, 235, (255, 255, 255, 255), 2.3)
    c.line([(12, 5.0), (12, 11.4)], (255, 255, 255, 255), 2.3)


def draw_blackboard_icon(c):
    """The suite's own icon: a chalkboard on an easel, 20-unit space."""
    wood = (120, 74, 34, 255)
    c.line([(5.2, 15), (3.0, 19.3)], wood, 1.5)
    c.line([(14.8, 15), (17.0, 19.3)], wood, 1.5)
    c.gradient_shape(lambda m: m.rect(0.8, 2.0, 19.2, 16.6, fill=255, radius=1.2),
                     (206, 146, 80), (136, 84, 38), (0.8, 2, 19.2, 16.6))
    c.gradient_shape(lambda m: m.rect(2.4, 3.6, 17.6, 14.6, fill=255, radius=0.4),
                     (58, 122, 88), (28, 78, 56), (2.4, 3.6, 17.6, 14.6))
    chalk = (246, 246, 236, 255)
    c.line([(5.2, 9.2), (8.0, 12.0), (14.6, 5.6)], chalk, 1.7)
    c.rect(12.4, 14.9, 15.6, 15.9, fill=(250, 250, 244, 255), radius=0.4)
