"""The skin's images, drawn in code: returns {archive path: PNG bytes}.

State strips are laid out left to right (normal, hot, pushed[, disabled]) so that layouts pick a
state with source='x0,0,x1,h'; borders meant for nine-grid stretching use the corner of the layouts.
Every image is drawn at each scale of SCALES, "x.png" at 1x and "x@1.5x.png", "x@2x.png" beside it:
the layouts name the 1x file and its 1x pixels, the framework picks the copy for the window's DPI.
"""
from skin_png import Canvas, rgba

ACCENT = '#FFC83D'        # primary buttons (dark text)
ACCENT_HOT = '#FFD666'
ACCENT_PUSHED = '#E6B02E'
BLUE = '#268FD6'
GREY_TEXT = '#17171A'


SCALES = (1, 1.5, 2)


def strip(count, w, h, draw):
    def make(scale):
        c = Canvas(w * count, h, scale)
        for i in range(count):
            draw(c, i * w, i)
        return c
    return make


def button_strip(w, h, radius, fills, border=None):
    def draw(c, x, i):
        if border:
            c.round_frame(x + 0.5, 0.5, x + w - 0.5, h - 0.5, radius, 1, rgba(border[i]), rgba(fills[i]))
        else:
            c.round_rect(x + 0.5, 0.5, x + w - 0.5, h - 0.5, radius, rgba(fills[i]))
    return strip(len(fills), w, h, draw)


def icon_strip(size, glyph, colors, backs):
    def draw(c, x, i):
        if backs[i]:
            c.round_rect(x + 2, 2, x + size - 2, size - 2, 4, rgba(backs[i][0], backs[i][1]))
        glyph(c, x, rgba(colors[i]))
    return strip(len(colors), size, size, draw)


def close_glyph(c, x, color):
    c.line(x + 11, 11, x + 21, 21, 1.6, color)
    c.line(x + 21, 11, x + 11, 21, 1.6, color)


def min_glyph(c, x, color):
    c.line(x + 10, 16.5, x + 22, 16.5, 1.6, color)


def chat_glyph(c, x, color):
    c.round_rect(x + 8, 9, x + 24, 21, 4, color)
    c.polygon([(x + 12, 20), (x + 12, 25), (x + 17, 20)], color)
    c.circle(x + 12.5, 15, 1.3, rgba('#FFFFFF'))
    c.circle(x + 16, 15, 1.3, rgba('#FFFFFF'))
    c.circle(x + 19.5, 15, 1.3, rgba('#FFFFFF'))


def checkbox():
    def draw(c, x, i):
        checked = i >= 2
        hot = i % 2 == 1
        if checked:
            c.round_rect(x + 1, 1, x + 15, 15, 3, rgba(BLUE if not hot else '#3AA0E6'))
            c.line(x + 4.5, 8.5, x + 7, 11, 1.8, rgba('#FFFFFF'))
            c.line(x + 7, 11, x + 11.5, 5, 1.8, rgba('#FFFFFF'))
        else:
            c.round_frame(x + 1, 1, x + 15, 15, 3, 1.2, rgba('#8A8F99' if not hot else BLUE), rgba('#FFFFFF'))
    return strip(4, 16, 16, draw)


def picture(w, h, draw):
    def make(scale):
        c = Canvas(w, h, scale)
        draw(c)
        return c
    return make


def notice_icon():
    def draw(c):
        c.circle(24, 24, 21, rgba(BLUE))
        c.circle(24, 14.5, 2.6, rgba('#FFFFFF'))
        c.round_rect(21.8, 20, 26.2, 35, 2, rgba('#FFFFFF'))
    return picture(48, 48, draw)


def logo(accent, badge):
    k = 56 / 48.0  # drawn on a 48-unit grid, at the 56 x 56 of the logo controls
    def draw(c):
        c.round_rect(2 * k, 2 * k, 46 * k, 46 * k, 12 * k, rgba(accent))
        c.polygon([(18 * k, 13 * k), (18 * k, 35 * k), (36 * k, 24 * k)], rgba('#FFFFFF'))
        if badge:
            c.circle(38 * k, 38 * k, 8 * k, rgba('#E8453C'))
            c.circle(38 * k, 38 * k, 3 * k, rgba('#FFFFFF'))  # the newest edition's badge
    return picture(56, 56, draw)


def shadow():
    return picture(64, 64, lambda c: c.soft_shadow(12, 6, 12, rgba('#000000', 70)))


def progress(color):
    return picture(16, 8, lambda c: c.round_rect(0, 0, 16, 8, 4, rgba(color)))


def edit_frames():
    def draw(c, x, i):
        border = ['#C8CCD4', '#8FB8E0', BLUE][i]
        c.round_frame(x + 0.5, 0.5, x + 27.5, 27.5, 4, 1, rgba(border), rgba('#FFFFFF'))
    return strip(3, 28, 28, draw)


def error_frame():
    return picture(10, 10, lambda c: c.round_frame(0.5, 0.5, 9.5, 9.5, 4, 1, rgba('#E8453C'), rgba('#FFF5F5')))


def scrollbar():
    def draw(c, x, i):
        c.round_rect(x + 2, 2, x + 8, 30, 3, rgba(['#C8CCD4', '#A8AEB8', '#8A8F99'][i]))
    return strip(3, 10, 32, draw)


def variant_name(path, scale):
    """'common/close.png' at 1.5 -> 'common/close@1.5x.png' (the framework's naming)."""
    if scale == 1:
        return path
    stem, ext = path.rsplit('.', 1)
    return '%s@%sx.%s' % (stem, ('%g' % scale), ext)


# Named by the layouts' layered-window shadow, which the framework validates but never draws: its
# other scales would only take room in the executable.
ONE_SCALE = {'shadow.png'}


def build():
    """{archive path: PNG bytes} for every image at every scale."""
    images = {}
    for path, make in drawings().items():
        for scale in (SCALES[:1] if path in ONE_SCALE else SCALES):
            images[variant_name(path, scale)] = make(scale).png()
    return images


def drawings():
    return {
        'shadow.png': shadow(),
        'common/btn_bg.png': button_strip(20, 28, 6, ['#F3F4F6', '#E8EAEE', '#DCDFE4'],
                                          ['#C8CCD4', '#B8BDC6', '#A8AEB8']),
        'common/btn_bg_default.png': button_strip(20, 28, 6, [ACCENT, ACCENT_HOT, ACCENT_PUSHED]),
        'common/msg_noice48.png': notice_icon(),
        'common/close.png': icon_strip(32, close_glyph, ['#5C616B', '#FFFFFF', '#FFFFFF'],
                                       [None, ('#E8453C', 255), ('#C8372F', 255)]),
        'common/min.png': icon_strip(32, min_glyph, ['#5C616B', '#17171A', '#17171A'],
                                     [None, ('#000000', 20), ('#000000', 40)]),
        'common/checkbox.png': checkbox(),
        'common/scrollbar.png': scrollbar(),
        'button_box_cancel.png': button_strip(100, 32, 6, ['#F3F4F6', '#E8EAEE', '#DCDFE4'],
                                              ['#C8CCD4', '#B8BDC6', '#A8AEB8']),
        'button_box_hot.png': button_strip(100, 32, 6, [ACCENT, ACCENT_HOT, ACCENT_PUSHED]),
        'install_btn.png': button_strip(40, 48, 10, [ACCENT, ACCENT_HOT, ACCENT_PUSHED, '#D5D8DE']),
        'browse_button.png': edit_frames(),
        'error_edit_bg.png': error_frame(),
        'progress_bg.png': progress('#E3E6EB'),
        'progress_fg.png': progress(BLUE),
        'discord.png': icon_strip(32, chat_glyph, ['#5865F2', '#4752C4', '#3C45A5'],
                                  [None, ('#000000', 15), ('#000000', 30)]),
        'logo.png': logo(BLUE, False),
        'logo9.png': logo('#6C4DF0', True),
    }
