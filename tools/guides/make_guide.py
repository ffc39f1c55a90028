#!/usr/bin/python3
"""Writes one user guide PDF, deterministically (reportlab's invariant mode: a fixed document ID, and the release's
time as the creation date).

    make_guide.py --lang en|ja --source guide_xx.txt --controls controls.json --pictures <folder or -> \
                  --fonts <resources/fonts> --version 1.0.7 --release-time <seconds since 1970> \
                  [--cjk Regular.ttc Bold.ttc] --out guide.pdf

The pictures folder is what corvane_guide_pictures writes (pictures.json and the JPEGs); "-" draws an empty frame in
place of each picture. Ranges, steps, choices and defaults come from controls.json, never from the text.

Source markup, one item per line:
    @key text          a text of the cover or the page furniture (title, subtitle, guide, maker, tagline)
    ## Title           a chapter: a new page and an entry in the contents ("##+ Title" continues on the same page)
    ### Title         a section within a chapter (also in the contents)
    - text            a bullet
    ! name | caption  a picture of the editor; numbered callouts when "= " lines follow
    !row a b | caption   pictures side by side, at one height
    = key | label | text   the control a callout of the picture above names (a parameter ID or a "group:name" key);
                      every callout must have one and every one must have a callout
    !flow             the signal-flow diagram
    > text            a tip, set apart
    %page             a page break, where both languages need the same page to begin
    | a | b | c       a row of a table (the first row is its heading)
    blank line        ends a paragraph; anything else is paragraph text (lines joined; for Japanese without a space)
"""
import argparse
import json
import os
import re
import sys
import tempfile
from xml.sax.saxutils import escape

from reportlab import rl_config

rl_config.invariant = 1

from reportlab.lib import colors  # noqa: E402
from reportlab.lib.pagesizes import A4  # noqa: E402
from reportlab.lib.styles import ParagraphStyle  # noqa: E402
from reportlab.lib.units import mm  # noqa: E402
from reportlab.pdfbase import pdfmetrics  # noqa: E402
from reportlab.pdfbase.ttfonts import TTFont  # noqa: E402
from reportlab.platypus import (ActionFlowable, BaseDocTemplate, CondPageBreak, Flowable, Frame,  # noqa: E402
                                NextPageTemplate, PageBreak, PageTemplate, Paragraph, Spacer, Table, TableStyle)
from reportlab.platypus.tableofcontents import TableOfContents  # noqa: E402
from reportlab.platypus import paragraph as paragraph_module  # noqa: E402

PAGE_W, PAGE_H = A4
MARGIN_X, MARGIN_TOP, MARGIN_BOTTOM = 20 * mm, 24 * mm, 22 * mm
FRAME_W = PAGE_W - 2 * MARGIN_X
FRAME_H = PAGE_H - MARGIN_TOP - MARGIN_BOTTOM

INK = colors.HexColor("#1f1d1b")
MUTED = colors.HexColor("#6b645c")
AMBER = colors.HexColor("#e39a2d")
PANEL = colors.HexColor("#1c1b1a")
CREAM = colors.HexColor("#f1e6d2")
RULE = colors.HexColor("#d9cfc0")
TINT = colors.HexColor("#f7f1e7")

WORDS = {
    "en": {
        "contents": "Contents",
        "range": "{lo} to {hi}",
        "end": "{value} ({name})",
        "step": "steps of {step}",
        "default": "default {value}",
        "choices": "{items}",
        "sep": " \u00b7 ",
        "list_sep": " / ",
        "flow": ["Input", "Analog Noise", "Preamp", "EQ", "Compressor", "OUTPUT", "Analog Flavor", "Output stage",
                 "Output", "2x when OVERSAMPLING is IN", "COMP ROUTING: PRE EQ (shown) or POST EQ swaps these two",
                 "POWER off: the input passes, delayed to match"],
    },
    "ja": {
        "contents": "目次",
        "range": "{lo}〜{hi}",
        "end": "{value}（{name}）",
        "step": "{step} 刻み",
        "default": "初期値 {value}",
        "choices": "{items}",
        "sep": "、",
        "list_sep": "／",
        "flow": ["入力", "Analog Noise", "プリアンプ", "EQ", "コンプレッサー", "OUTPUT", "Analog Flavor", "出力段", "出力",
                 "OVERSAMPLING が IN のとき 2 倍で処理",
                 "COMP ROUTING：PRE EQ（図）と POST EQ でこの 2 つの順序が入れ替わります",
                 "POWER オフ：入力はレイテンシー分だけ遅れてそのまま出力されます"],
    },
}


def cjk_frag_split(frags, max_widths, calc_bounds, encoding="utf8"):
    """reportlab's splitter for CJK paragraphs, with our line breaking: its own hangs a closing mark in the margin
    and cuts Latin words at arbitrary points."""
    import line_breaking

    units = []
    for frag in frags:
        text = frag.text.decode(encoding) if isinstance(frag.text, bytes) else frag.text
        units.extend([paragraph_module.cjkU(t, frag, encoding) for t in text] if text else
                     [paragraph_module.cjkU(text, frag, encoding)])
    widths = []
    for u in units:
        w = u.width
        if hasattr(w, "normalizedValue"):
            w._normalizer = max_widths[0]
            w = w.normalizedValue(max_widths[0])
        widths.append(w)
    forced = [i for i, u in enumerate(units) if hasattr(u.frag, "lineBreak")]
    lines = []
    for start, end, width in line_breaking.break_lines([str(u) for u in units], widths, max_widths, forced):
        max_width = max_widths[min(len(lines), len(max_widths) - 1)]
        line = units[start:end]
        while len(line) > 1 and line_breaking.is_space(str(line[-1])):
            line = line[:-1]
        ends_forced = end - 1 in forced
        lines.append(paragraph_module.makeCJKParaLine(line, max_width, width, max_width - width, ends_forced,
                                                      calc_bounds))
    return paragraph_module.ParaLines(kind=1, lines=lines)


def cjk_word_split(text, max_widths, font_name, font_size, encoding="utf8"):
    """The same for a paragraph of one font and size, which reportlab sends down another path."""
    import line_breaking

    if isinstance(text, bytes):
        text = text.decode(encoding)
    if not isinstance(max_widths, (list, tuple)):
        max_widths = [max_widths]
    widths = [pdfmetrics.stringWidth(ch, font_name, font_size) for ch in text]
    lines = []
    for start, end, width in line_breaking.break_lines(list(text), widths, max_widths):
        max_width = max_widths[min(len(lines), len(max_widths) - 1)]
        lines.append((max_width - width, text[start:end].rstrip()))
    return lines


paragraph_module.cjkFragSplit = cjk_frag_split
paragraph_module.wordSplit = cjk_word_split


NBSP = "\u00a0"
# Readers lose the thread on a paragraph whose last line is one short word: the last word this short keeps the one
# before it company.
SHORT_LAST_WORD = 7


def typeset(text, cjk):
    """`text` with the no-break spaces the page needs: inside a value (line_breaking.bind), and in English before a
    short last word. (Japanese paragraphs keep their last lines long enough in line_breaking.)"""
    import line_breaking

    text = line_breaking.bind(text, cjk)
    if not cjk:
        head, space, last = text.rstrip().rpartition(" ")
        if space and head and len(last) < SHORT_LAST_WORD:
            text = head + NBSP + last
    return text


def set_text(text, cjk):
    """Paragraph markup for plain `text`."""
    return escape(typeset(text, cjk))


def gap(height):
    """Space before a block, kept with the block so that a heading above it never ends a page alone."""
    spacer = Spacer(1, height)
    spacer.keepWithNext = 1
    return spacer


class TrailingSpace(Spacer):
    """Space after a block that shrinks to what is left of the page: at a page's foot it would otherwise open a page
    of its own, left empty when a chapter begins after it."""

    def wrap(self, availWidth, availHeight):
        return (self.width, max(0, min(self.height, availHeight)))


def number(value):
    text = ("%.2f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def signed(value, lo):
    return ("+" + number(value)) if lo < 0 < value else number(value)


class RecordingTTFont(TTFont):
    """A TrueType font that remembers every character drawn with it, so that the Japanese subset can be cut from what
    the pages print (bullets, ranges, running heads, diagram labels) rather than from the text sources."""

    def __init__(self, name, path):
        super().__init__(name, path)
        self.drawn = set()

    def splitString(self, text, doc, encoding="utf-8"):
        if isinstance(text, bytes):
            text = text.decode("utf-8")
        self.drawn.update(text)
        return super().splitString(text, doc, encoding)


def register(font):
    """Registers `font` under its name, in place of a font of that name or face from an earlier pass (reportlab keeps
    the first otherwise)."""
    pdfmetrics._fonts.pop(font.fontName, None)
    pdfmetrics._dynFaceNames.pop(font.face.name, None)
    pdfmetrics.registerFont(font)


class Fonts:
    def __init__(self, font_dir, cjk, work_dir, characters):
        register(RecordingTTFont("Mono", os.path.join(font_dir, "RobotoMono_700Bold.ttf")))
        register(RecordingTTFont("Display", os.path.join(font_dir, "Baloo2_700Bold.ttf")))
        register(RecordingTTFont("LatinBody", os.path.join(font_dir, "Baloo2_600SemiBold.ttf")))
        self.display, self.mono = "Display", "Mono"
        self.characters = set(characters)
        if cjk:
            import cjk_font

            regular = os.path.join(work_dir, "ja-regular.ttf")
            bold = os.path.join(work_dir, "ja-bold.ttf")
            cjk_font.japanese_font(cjk[0], characters, regular)
            cjk_font.japanese_font(cjk[1], characters, bold)
            register(RecordingTTFont("Body", regular))
            register(RecordingTTFont("BodyBold", bold))
            self.body, self.bold, self.heading = "Body", "BodyBold", "BodyBold"
        else:
            self.body, self.bold, self.heading = "LatinBody", "Display", "Display"

    def drawn(self):
        """Every character the document drew, in any of the fonts."""
        found = set()
        for name in {self.body, self.bold, self.heading, self.display, self.mono}:
            found |= pdfmetrics.getFont(name).drawn
        return found


def make_styles(f, cjk):
    wrap = "CJK" if cjk else None
    body_size, leading = (9.2, 15.2) if cjk else (10.2, 14.6)

    def style(name, **kw):
        # A paragraph's last line never opens a page alone (a widow): the page before gives it a line's company.
        base = dict(fontName=f.body, bulletFontName=f.body, fontSize=body_size, leading=leading, textColor=INK,
                    wordWrap=wrap, allowWidows=0)
        base.update(kw)
        return ParagraphStyle(name, **base)

    return {
        "h1": style("h1", fontName=f.heading, fontSize=24, leading=30, spaceAfter=10, textColor=INK, keepWithNext=1),
        "h2": style("h2", fontName=f.heading, fontSize=14, leading=19, spaceBefore=10, spaceAfter=4, textColor=INK,
                    keepWithNext=1),
        "body": style("body", spaceAfter=6),
        "bullet": style("bullet", leftIndent=12, bulletIndent=2, spaceAfter=3),
        # The tint reaches out by the padding on every side; the indents keep it within the frame.
        "tip": style("tip", textColor=INK, backColor=TINT, borderColor=AMBER, borderWidth=0, borderPadding=(6, 8, 6, 10),
                     leftIndent=10, rightIndent=8, spaceBefore=6, spaceAfter=10),
        "caption": style("caption", fontSize=body_size - 1.2, leading=leading - 3, textColor=MUTED, spaceBefore=3,
                         spaceAfter=8),
        "entry": style("entry", fontSize=body_size - 0.4, leading=leading - 1.6, spaceAfter=0),
        # For a section whose list would not fit beside its picture otherwise.
        "entry_compact": style("entry_compact", fontSize=body_size - 0.8, leading=leading - 2.4, spaceAfter=0),
        "cell": style("cell", fontSize=body_size - 0.6, leading=leading - 2),
        "cellhead": style("cellhead", fontName=f.bold, fontSize=body_size - 0.6, leading=leading - 2, textColor=CREAM),
        "toc1": style("toc1", fontName=f.heading, fontSize=11, leading=14, spaceBefore=3, textColor=INK),
        "toc2": style("toc2", fontSize=8.2, leading=10.8, leftIndent=16, textColor=MUTED),
    }


# ---------------------------------------------------------------------------------------------------------------------
# The source


def parse(path, cjk):
    meta, chapters = {}, []
    joiner = "" if cjk else " "
    para, bullets = [], []
    blocks = None

    def flush():
        if para:
            blocks.append(("p", joiner.join(para)))
            para.clear()
        if bullets:
            blocks.append(("bullets", list(bullets)))
            bullets.clear()

    with open(path, encoding="utf-8") as text:
        for number_, raw in enumerate(text, 1):
            line = raw.rstrip("\n")
            stripped = line.strip()
            if line.startswith("@"):
                key, _, value = line[1:].partition(" ")
                meta[key] = value.strip()
                continue
            if line.startswith("## ") or line.startswith("##+ "):
                if blocks is not None:
                    flush()
                blocks = []
                chapters.append({"title": line.split(" ", 1)[1].strip(), "break": line.startswith("## "),
                                 "blocks": blocks})
                continue
            if blocks is None:
                if stripped:
                    sys.exit("%s:%d: text before the first chapter" % (path, number_))
                continue
            if line.startswith("### "):
                flush()
                blocks.append(("h2", line[4:].strip()))
            elif line.startswith("- "):
                if para:
                    flush()
                bullets.append(line[2:].strip())
            elif line.startswith("!flow"):
                flush()
                blocks.append(("flow",))
            elif line.startswith("!row "):
                flush()
                names, _, caption = line[5:].partition("|")
                blocks.append(("row", names.split(), caption.strip()))
            elif line.startswith("! "):
                flush()
                name, _, caption = line[2:].partition("|")
                blocks.append(("picture", name.strip(), caption.strip(), []))
            elif line.startswith("= "):
                flush()
                if not blocks or blocks[-1][0] != "picture":
                    sys.exit("%s:%d: a control entry must follow a picture" % (path, number_))
                parts = [p.strip() for p in line[2:].split("|", 2)]
                if len(parts) != 3:
                    sys.exit("%s:%d: a control entry needs key | label | text" % (path, number_))
                blocks[-1][3].append(parts)
            elif line.startswith("> "):
                flush()
                blocks.append(("tip", line[2:].strip()))
            elif stripped == "%page":
                flush()
                blocks.append(("page",))
            elif line.startswith("| "):
                flush()
                row = [c.strip() for c in line.strip().strip("|").split("|")]
                if blocks and blocks[-1][0] == "table":
                    blocks[-1][1].append(row)
                else:
                    blocks.append(("table", [row]))
            elif not stripped:
                flush()
            else:
                if bullets:
                    flush()
                para.append(stripped)
    if blocks is not None:
        flush()
    return meta, chapters


def facts(parameter, words, f):
    """The range, steps and default of a parameter, or its choices and default, as one line."""
    if "choices" in parameter:
        text = words["choices"].format(items=words["list_sep"].join(parameter["choices"]))
        return text + words["sep"] + words["default"].format(value=parameter["default"])
    lo, hi, unit = parameter["min"], parameter["max"], parameter.get("unit", "")
    space = "" if unit == "%" else " "
    ends = parameter.get("ends")
    lo_text = words["end"].format(value=number(lo) + space + unit, name=ends[0]) if ends else signed(lo, lo) + space + unit
    hi_text = words["end"].format(value=number(hi) + space + unit, name=ends[1]) if ends else signed(hi, lo) + space + unit
    text = words["range"].format(lo=lo_text, hi=hi_text)
    text += words["sep"] + words["step"].format(step=number(parameter["step"]) + space + unit)
    return text + words["sep"] + words["default"].format(value=signed(parameter["default"], lo) + space + unit)


# ---------------------------------------------------------------------------------------------------------------------
# Drawing


def badge(canvas, x, y, n, font, radius=7.2):
    canvas.saveState()
    canvas.setFillColor(colors.Color(0, 0, 0, alpha=0.45))
    canvas.circle(x + 0.6, y - 0.8, radius + 0.6, stroke=0, fill=1)
    canvas.setFillColor(AMBER)
    canvas.setStrokeColor(colors.white)
    canvas.setLineWidth(1.3)
    canvas.circle(x, y, radius, stroke=1, fill=1)
    canvas.setFillColor(INK)
    size = 8.4 if n < 10 else 7.4
    canvas.setFont(font, size)
    canvas.drawCentredString(x, y - size * 0.36, str(n))
    canvas.restoreState()


class Badge(Flowable):
    def __init__(self, n, font):
        super().__init__()
        self.n, self.font = n, font

    def wrap(self, aw, ah):
        return 18, 16

    def draw(self):
        badge(self.canv, 8, 8.5, self.n, self.font)


BADGE_R = 7.2
# A badge's reach with its shadow, and the room between two badges side by side: a badge's radius, or the two read as
# one crowded mark.
BADGE_REACH = BADGE_R + 1.4
BADGE_PITCH = 2 * BADGE_REACH + BADGE_R + 0.5
# The band beside a picture that holds its numbers, clear of the picture itself.
GUTTER = 2 * BADGE_R + 6
# The dot at a line's end and how far it and the line (with its shadow) reach from their middles.
DOT_R = 2.0
DOT_REACH = DOT_R + 0.6
# Room kept between a dot or a line and a word, beyond their own reach.
CLEARANCE = 1.0
# Points of nearness to its control's middle that make a line's end worth a less favoured side.
SIDE_PENALTY = 4.0
# The dot in a control too small to hold the full one clear of its words.
SMALL_DOT_R = 1.2
LINE_REACH = 1.3
LEADERS = {}


def box_reaches(box, x, y, reach):
    """Whether a point `reach` or nearer to `box` (x0, y0, x1, y1) touches it."""
    dx = max(box[0] - x, 0, x - box[2])
    dy = max(box[1] - y, 0, y - box[3])
    return dx * dx + dy * dy < reach * reach


def segment_meets_box(a, b, box, reach):
    """Whether the segment a-b, `reach` thick on either side, touches `box`: the box grown by `reach` is clipped
    against the segment (Liang-Barsky)."""
    x0, y0, x1, y1 = box[0] - reach, box[1] - reach, box[2] + reach, box[3] + reach
    dx, dy = b[0] - a[0], b[1] - a[1]
    lo, hi = 0.0, 1.0
    for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dy, a[1] - y0), (dy, y1 - a[1])):
        if p == 0:
            if q < 0:
                return False
        else:
            t = q / p
            if p < 0:
                lo = max(lo, t)
            else:
                hi = min(hi, t)
            if lo > hi:
                return False
    return True


def segments_cross(a, b, c, d):
    """Whether the segments a-b and c-d cross each other: each one's ends lie strictly on either side of the other.
    Two lines that only meet at an end (a shared badge) do not cross."""
    def turn(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    return (turn(a, b, c) * turn(a, b, d) < 0) and (turn(c, d, a) * turn(c, d, b) < 0)


def spread(wanted, lo, hi):
    """Places badges along a line as near to their `wanted` places as they may go without touching one another."""
    order = sorted(range(len(wanted)), key=lambda i: wanted[i])
    placed = [0.0] * len(wanted)
    at = lo - BADGE_PITCH
    for i in order:
        at = max(wanted[i], at + BADGE_PITCH, lo)
        placed[i] = at
    at = hi + BADGE_PITCH
    for i in reversed(order):
        at = min(placed[i], at - BADGE_PITCH)
        placed[i] = at
    return placed


def choose_side(mark, others, w, h):
    """The side of the picture a control's number goes to: the one whose straight way out of the control crosses the
    fewest other controls, and of those the nearest (pixels of the picture)."""
    x0, y0, x1, y1 = mark["x"], mark["y"], mark["x"] + mark["w"], mark["y"] + mark["h"]
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    ways = {"left": ((0, cy - 2, x0, cy + 2), cx), "right": ((x1, cy - 2, w, cy + 2), w - cx),
            "top": ((cx - 2, 0, cx + 2, y0), cy), "bottom": ((cx - 2, y1, cx + 2, h), h - cy)}

    def crossings(way):
        count = 0
        for o in others:
            ox0, oy0, ox1, oy1 = o["x"], o["y"], o["x"] + o["w"], o["y"] + o["h"]
            # A control around this one (a whole section) is crossed whichever way the line goes.
            if ox0 <= x0 and oy0 <= y0 and ox1 >= x1 and oy1 >= y1:
                continue
            if way[0] < ox1 and ox0 < way[2] and way[1] < oy1 and oy0 < way[3]:
                count += 1
        return count

    # A wide picture fills the frame's width: a band at its side would take that width from the picture itself.
    sides = ("top", "bottom") if w > 1.5 * h else tuple(ways)
    return min(sides, key=lambda side: (crossings(ways[side][0]), ways[side][1]))


def face(box):
    """The middle half of a control's box each way, where its face is: a control's box reaches well past what it
    draws (a knob's box holds its scale), and the boxes of neighbours overlap."""
    x0, y0, x1, y1 = box
    dx, dy = (x1 - x0) / 4, (y1 - y0) / 4
    return (x0 + dx, y0 + dy, x1 - dx, y1 - dy)


def between_words(words, x, y, margin, control):
    """Whether a dot at x, y sits in a gap of a row of the control's legends, one word close on its left and another
    on its right, both level with it."""
    reach = 5 * margin
    level = [w for w in words if w[1] - margin <= y <= w[3] + margin and
             w[0] < control[2] and control[0] < w[2] and w[1] < control[3] and control[1] < w[3]]
    return (any(0 <= x - w[2] <= reach for w in level) and any(0 <= w[0] - x <= reach for w in level))


# Points beyond its own reach that a dot beside a row of words may keep from them.
LABEL_ROOM = 2.0


def word_row(control, words):
    """The box of the words a control prints when they are all it shows: one row of them (a menu's entry, a link, an
    icon key) as tall as half the control or more; else None. Such a control's box reaches past its words (a link is
    as wide as its column), and a dot in the empty part points at nothing the reader sees."""
    inside = [w for w in words if control[0] <= (w[0] + w[2]) / 2 <= control[2] and
              control[1] <= (w[1] + w[3]) / 2 <= control[3]]
    if not inside:
        return None
    row = (min(w[0] for w in inside), min(w[1] for w in inside), max(w[2] for w in inside), max(w[3] for w in inside))
    level = all(w[1] < min(v[3] for v in inside) for w in inside)
    return row if level and row[3] - row[1] >= (control[3] - control[1]) / 2 else None


def end_area(row, reach, room, control, edge):
    """Where the dot of a line to a row of words may lie: level with the row and beside it, no further from it than
    `room` beyond its own `reach`, within the control's box but where the words reach its edge (a key's face holds
    the dot beside its icon; a link ends where its last word does): words `edge` or nearer to it reach it."""
    grow = 2 * reach + room
    x0 = row[0] - grow if row[0] - control[0] <= edge else max(row[0] - grow, control[0])
    x1 = row[2] + grow if control[2] - row[2] <= edge else min(row[2] + grow, control[2])
    return (x0, row[1], x1, row[3])


def unnumbered_controls(entry):
    """The boxes of what the picture shows that a mark must leave in sight besides its words, and that no line may
    cross: the meters that the guide does not number here (pixels, x0, y0, x1, y1)."""
    numbered = {m["key"] for m in entry.get("callouts", [])}
    # The level meters stand on a base down to the foot of the strip, which reads as part of them.
    return [m["box"][:3] + [entry["height"]] if m["key"] in LEVEL_METERS else m["box"]
            for m in entry.get("meters", []) if m["key"] not in numbered]


LEVEL_METERS = ("meter:input", "meter:output")


def control_parts(entry):
    """The controls and meters the picture shows, numbered or not, each key of a group (a model's button) on its own,
    as (box, drawn) pairs in pixels: a knob is drawn in the middle of its box, which holds its scale too."""
    return ([(tuple(c["box"]), face(c["box"]) if c.get("knob") else tuple(c["box"])) for c in entry.get("controls", [])] +
            [(tuple(m["box"]), tuple(m["box"])) for m in entry.get("meters", [])])


def _encloses(outer, inner, slack=1.5):
    return (outer[0] <= inner[0] + slack and outer[1] <= inner[1] + slack and outer[2] >= inner[2] - slack and
            outer[3] >= inner[3] - slack)


def parts_in_the_way(parts, own, point):
    """What a line to `point` in the control `own` and its dot must keep clear of, of `parts` (control_parts, in the
    same coordinates as `own`): every control but `own` itself, one around it, and the key of a group (own) on whose
    face the point lies (at its rim the line would run over the key to a dot beside it). The keys of a section or a
    group that the line passes on its way are in the way."""
    return [drawn for box, drawn in parts
            if not _encloses(box, own) and not (_encloses(own, box) and box_reaches(face(box), point[0], point[1], 1e-6))]


def group_keys(parts, own, key):
    """The faces of the keys of a group (the model buttons, LINE / MIC), where the line to the group ends: its box
    reaches well past them, and a dot in the space between or beside them points at nothing. A section is no group,
    nor is a knob with the marks of its scale."""
    if key.startswith("section:") or any(_encloses(box, own) for box, _ in parts):
        return []
    keys = [face(box) for box, drawn in parts if _encloses(own, box) and drawn == box]
    return keys if len(keys) >= 2 else []


def grid(box, reach):
    """Places about three pixels apart in `box`, `reach` in from its edges."""
    x0, y0, x1, y1 = box
    steps_x, steps_y = min(60, max(2, int((x1 - x0) / 3))), min(60, max(2, int((y1 - y0) / 3)))
    return [(x0 + reach + (x1 - x0 - 2 * reach) * i / steps_x, y0 + reach + (y1 - y0 - 2 * reach) * j / steps_y)
            for i in range(steps_x + 1) for j in range(steps_y + 1)]


def plan_leaders(marks, words, w, h, scale, meters=(), bands=("left", "right", "top", "bottom"), parts=()):
    """For each control, the side of the picture its number goes to, where along that side, and where its line ends
    (pixels of the picture, y down): an end inside the control (or beside its words, word_row), off every other
    control, every meter and every word,
    that a line straight out to the side reaches without crossing a word, a meter or another control; of those the
    nearest the control's middle, on the side that crosses the fewest other controls, of the sides in `bands`.
    `scale` is about the points a pixel will print at."""
    dot, line = (DOT_REACH + CLEARANCE) / scale, (LINE_REACH + CLEARANCE) / scale
    plans = []
    for mark in marks:
        x0, y0, x1, y1 = mark["x"], mark["y"], mark["x"] + mark["w"], mark["y"] + mark["h"]
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, w), min(y1, h)
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        others = [(o["x"], o["y"], o["x"] + o["w"], o["y"] + o["h"]) for o in marks if o is not mark]
        others = [o for o in others if not (o[0] <= x0 and o[1] <= y0 and o[2] >= x1 and o[3] >= y1)]
        crossed = [face(o) for o in others] + [tuple(m) for m in meters]
        others += [tuple(m) for m in meters]
        row = word_row((x0, y0, x1, y1), words)
        area = row and end_area(row, dot, LABEL_ROOM / scale, (x0, y0, x1, y1), CLEARANCE / scale)
        # Beside the words, after them rather than before: read on from the words, as a dot after "User Guide". A
        # key too small to hold a dot beside its icon takes it anywhere on its face.
        if row and any(not any(box_reaches(b, tx, ty, dot) for b in words + others) for tx, ty in grid(area, dot)):
            x0, y0, x1, y1 = max(area[0], 0), area[1], min(area[2], w), area[3]
            cx, cy = row[2], (row[1] + row[3]) / 2
        near = [b for b in words if b[0] < x1 + dot and x0 - dot < b[2] and b[1] < y1 + dot and y0 - dot < b[3]]
        own = (x0, y0, x1, y1)
        keys = group_keys(parts, own, mark["key"])
        if not any(not any(box_reaches(b, tx, ty, dot) for b in words) for k in keys for tx, ty in grid(k, dot)):
            keys = []
        ends = [(tx, ty) for tx, ty in grid((x0, y0, x1, y1), dot)
                if not any(box_reaches(o, tx, ty, dot) for o in others + near + parts_in_the_way(parts, own, (tx, ty)))
                and (not keys or any(box_reaches(k, tx, ty, 1e-6) for k in keys))]
        middle = face((x0, y0, x1, y1))
        ends.sort(key=lambda e: (not box_reaches(middle, e[0], e[1], 1e-6), (e[0] - cx) ** 2 + (e[1] - cy) ** 2))
        first = choose_side(mark, [o for o in marks if o is not mark], w, h)
        # A wide picture's numbers go to a band at its side only when neither above nor below will do.
        order = ("top", "bottom", "left", "right") if w > 1.5 * h else ("left", "right", "top", "bottom")
        sides = [sd for sd in [first] + [sd for sd in order if sd != first] if sd in bands]
        first = sides[0]
        # Each side's nearest clean end; a side further down the order must bring its end a good deal nearer.
        plan, best = None, None
        # A section holds controls of its own: its line ends just inside its edge, beside its foot's legends, where it
        # points at the section and at none of them; the sections' lines are then all short and alike.
        section = sum(1 for box, _ in parts if _encloses(own, box)) >= 2 and not keys
        if section and "bottom" in sides:
            # The strip's sections carry their names and IN keys at their feet.
            sides = ["bottom"] + [sd for sd in sides if sd != "bottom"]
        for rank, side in enumerate(sides):
            if section:
                edge = {"left": lambda e: e[0] - x0, "right": lambda e: x1 - e[0], "top": lambda e: e[1] - y0,
                        "bottom": lambda e: y1 - e[1]}[side]
                along = (lambda e: abs(e[1] - cy)) if side in ("left", "right") else (lambda e: abs(e[0] - cx))
                ends = sorted(ends, key=lambda e: (round(edge(e) * scale / 3), along(e)))
            for tx, ty in ends:
                out = {"left": (0, ty), "right": (w, ty), "top": (tx, 0), "bottom": (tx, h)}[side]
                if not any(segment_meets_box(out, (tx, ty), b, line) for b in
                           words + crossed + parts_in_the_way(parts, own, (tx, ty))):
                    score = (not box_reaches(middle, tx, ty, 1e-6),
                             ((tx - cx) ** 2 + (ty - cy) ** 2) ** 0.5 + rank * SIDE_PENALTY / scale)
                    if section:
                        score = (rank, edge((tx, ty)), along((tx, ty)))
                    if best is None or score < best:
                        plan, best = (side, ty if side in ("left", "right") else tx, (tx, ty)), score
                    break
        if plan is None:
            end = ends[0] if ends else (cx, cy)
            plan = (first, end[1] if first in ("left", "right") else end[0], end)
        plans.append(plan)
    return plans


class Picture(Flowable):
    """A picture of the editor, scaled to fit. Numbered pictures carry their numbers in bands beside the picture, each
    on the side nearest to its control and led to it by a line: on the picture a number would hide a control or the
    legends printed around it."""

    def __init__(self, entry, folder, max_w, max_h, badge_font, numbered, first=1):
        super().__init__()
        self.entry, self.folder, self.badge_font, self.first = entry, folder, badge_font, first
        w, h = entry["width"], entry["height"]
        self.marks = entry["callouts"] if numbered else []
        plans = plan_leaders(self.marks, entry.get("words", []), w, h, min(max_w / w, max_h / h, 0.5),
                             unnumbered_controls(entry), BANDS.get(entry["name"], ("left", "right", "top", "bottom")),
                             control_parts(entry))
        self.sides = [p[0] for p in plans]
        self.rows = [word_row((m["x"], m["y"], m["x"] + m["w"], m["y"] + m["h"]), entry.get("words", []))
                     for m in self.marks]
        # Where along its band each number would lead straight to its planned end, in pixels; and that end.
        self.wanted = [p[1] for p in plans]
        self.planned = [p[2] for p in plans]
        g = {side: (GUTTER if side in self.sides else 0) for side in ("left", "right", "top", "bottom")}
        # Never more than half a point per pixel (144 pixels an inch): small panels stay sharp rather than large.
        self.scale = min((max_w - g["left"] - g["right"]) / w, (max_h - g["top"] - g["bottom"]) / h, 0.5)
        self.image_x, self.image_y = g["left"], g["bottom"]
        self.image_w, self.image_h = w * self.scale, h * self.scale
        self.width = self.image_w + g["left"] + g["right"]
        self.height = self.image_h + g["top"] + g["bottom"]

    def wrap(self, aw, ah):
        return self.width, self.height

    def control_rect(self, mark):
        """The part of a control that the picture shows, in the flowable's coordinates: x0, y0, x1, y1, y upwards."""
        s = self.scale
        x0 = self.image_x + mark["x"] * s
        top = self.image_y + self.image_h - mark["y"] * s
        x1, y0 = x0 + mark["w"] * s, top - mark["h"] * s
        return (max(x0, self.image_x), max(y0, self.image_y), min(x1, self.image_x + self.image_w),
                min(top, self.image_y + self.image_h))

    def badge_places(self):
        places = [None] * len(self.marks)
        for side in ("left", "right", "top", "bottom"):
            on_side = [i for i, sd in enumerate(self.sides) if sd == side]
            if not on_side:
                continue
            if side in ("left", "right"):
                wanted = [self.image_y + self.image_h - self.wanted[i] * self.scale for i in on_side]
                along = spread(wanted, BADGE_REACH, self.height - BADGE_REACH)
                across = GUTTER / 2 if side == "left" else self.width - GUTTER / 2
                for i, y in zip(on_side, along):
                    places[i] = (across, y)
            else:
                wanted = [self.image_x + self.wanted[i] * self.scale for i in on_side]
                along = spread(wanted, BADGE_REACH, self.width - BADGE_REACH)
                across = self.height - GUTTER / 2 if side == "top" else GUTTER / 2
                for i, x in zip(on_side, along):
                    places[i] = (x, across)
        return places

    def draw(self):
        c = self.canv
        x, y, w, h = self.image_x, self.image_y, self.image_w, self.image_h
        c.saveState()
        path = c.beginPath()
        path.roundRect(x, y, w, h, 5)
        c.clipPath(path, stroke=0, fill=0)
        if self.folder:
            c.drawImage(os.path.join(self.folder, self.entry["file"]), x, y, w, h)
        else:
            c.setFillColor(PANEL)
            c.rect(x, y, w, h, stroke=0, fill=1)
        c.restoreState()
        c.setStrokeColor(RULE)
        c.setLineWidth(0.6)
        c.roundRect(x, y, w, h, 5, stroke=1, fill=0)
        record = getattr(getattr(c, "_doctemplate", None), "callouts", None)
        if not self.marks:
            if record is not None:
                self.record_page(record, [], [])
            return
        places, leaders = self.leaders()
        for start, end, dot in leaders:
            self.leader(start, end, dot)
        for n, (bx, by) in zip(self.numbers(), places):
            badge(c, bx, by, n, self.badge_font, BADGE_R)
        if record is not None:
            self.record_page(record, places, leaders)

    def leaders(self):
        """The numbers' places and their lines, as place_leaders finds them."""
        # The search is the same in every pass of the layout: done once.
        key = (self.entry["name"], round(self.scale, 6), round(self.width, 3), round(self.height, 3))
        if key not in LEADERS:
            LEADERS[key] = self.place_leaders()
        return LEADERS[key]

    def reading_order(self):
        """The controls in the order a reader meets their numbers: along a band above or below the picture from the
        left, down a band at its side; the bands in the order the text lists their first controls. Numbered in the
        order the text lists them, the numbers of a band read "1 3 2" wherever the lines would cross otherwise."""
        places, _ = self.leaders()
        top, right = self.image_y + self.image_h, self.image_x + self.image_w

        def place(i):
            bx, by = places[i]
            if by > top:
                return ("top", bx)
            if bx < self.image_x:
                return ("left", -by)
            if bx > right:
                return ("right", -by)
            return ("bottom", bx)

        bands = {}
        for i in range(len(self.marks)):
            bands.setdefault(place(i)[0], i)
        return sorted(range(len(self.marks)), key=lambda i: (bands[place(i)[0]], place(i)[1]))

    def numbers(self):
        """Each control's number, in the order of the marks."""
        numbers = [0] * len(self.marks)
        for n, i in enumerate(self.reading_order(), self.first):
            numbers[i] = n
        return numbers

    def flowable_rects(self, boxes):
        """Boxes in the picture's pixels (x0, y0, x1, y1, y down) in the flowable's coordinates, y upwards."""
        s = self.scale
        top = self.image_y + self.image_h
        return [(self.image_x + x0 * s, top - y1 * s, self.image_x + x1 * s, top - y0 * s) for x0, y0, x1, y1 in boxes]

    def word_rects(self):
        """The words the picture shows, in the flowable's coordinates: x0, y0, x1, y1, y upwards."""
        return self.flowable_rects(self.entry.get("words", []))

    def leader_end(self, index, start, margin=DOT_REACH, clearance=CLEARANCE, beside_words=True):
        """Where the line from a number at `start` ends: inside its own control and outside every other numbered
        one and every meter, with neither the dot nor the line on a printed word and the line crossing no other
        control; of such places the one nearest the control's middle, where its face is, or for a control that shows
        only a row of words (word_row) the one beside them. Falls back to the place
        that covers the fewest words and controls."""
        x0, y0, x1, y1 = self.control_rect(self.marks[index])
        # A control that holds this one whole (the list under the lock's toggle) cannot be kept clear of.
        others = [o for o in (self.control_rect(m) for i, m in enumerate(self.marks) if i != index)
                  if not (o[0] <= x0 and o[1] <= y0 and o[2] >= x1 and o[3] >= y1)]
        meters = self.flowable_rects(unnumbered_controls(self.entry))
        # A line may pass the rim of another control's box, never its face nor a meter.
        crossed = [face(o) for o in others] + meters
        others += meters
        own = (x0, y0, x1, y1)
        parts = [(box, drawn) for box, drawn in zip(*[self.flowable_rects([p[k] for p in control_parts(self.entry)])
                                                      for k in (0, 1)])]

        def in_the_way(point):
            return parts_in_the_way(parts, own, point)

        keys = group_keys(parts, own, self.marks[index]["key"])
        # Keys too small to hold a dot clear of their legends (LINE, MIC): the dot beside them, as for any control.
        if not any(not any(box_reaches(w, x, y, margin + clearance) for w in self.word_rects())
                   for k in keys for x, y in grid(k, margin)):
            keys = []

        def off_the_keys(point):
            return bool(keys) and not any(box_reaches(k, point[0], point[1], 1e-6) for k in keys)

        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        if beside_words and self.rows[index] is not None:
            row = self.flowable_rects([self.rows[index]])[0]
            x0, y0, x1, y1 = end_area(row, margin, LABEL_ROOM, (x0, y0, x1, y1), CLEARANCE)
            x0, x1 = max(x0, self.image_x), min(x1, self.image_x + self.image_w)
            cx, cy = row[2], (row[1] + row[3]) / 2
        # Only words in the reach of the control and the way to it can be met.
        near = (min(x0, start[0]) - 4, min(y0, start[1]) - 4, max(x1, start[0]) + 4, max(y1, start[1]) + 4)
        # The dots of the lines already drawn are kept clear of as words are: a line that grazes another's dot
        # seems to end there.
        placed = [p for k, p in enumerate(getattr(self, "placed", [])) if p is not None and k != index]
        # The lines already drawn: one crossing another leads the eye to the wrong number (once the lines are known).
        drawn = [(a, b) for a, b, _ in placed] if getattr(self, "uncrossing", False) else []
        words = [w for w in self.word_rects() + [(ex - d - 0.6, ey - d - 0.6, ex + d + 0.6, ey + d + 0.6)
                                                 for _, (ex, ey), d in placed]
                 if w[0] < near[2] and near[0] < w[2] and w[1] < near[3] and near[1] < w[3]]

        def crossings(point):
            return sum(1 for a, b in drawn if segments_cross(start, point, a, b))

        px, py = self.planned[index]
        planned = (self.image_x + px * self.scale, self.image_y + self.image_h - py * self.scale)
        if (x0 + margin <= planned[0] <= x1 - margin and y0 + margin <= planned[1] <= y1 - margin and
                not crossings(planned) and not off_the_keys(planned) and
                not any(box_reaches(o, *planned, margin) for o in others + in_the_way(planned)) and
                not any(segment_meets_box(start, planned, o, LINE_REACH) for o in crossed) and
                not any(segment_meets_box(start, planned, o, LINE_REACH + CLEARANCE) for o in in_the_way(planned)) and
                not any(box_reaches(w, *planned, margin) or
                        segment_meets_box(start, planned, w, LINE_REACH + clearance) for w in words) and
                not between_words(words, *planned, margin, (x0, y0, x1, y1))):
            return planned, 0
        middle = face((x0, y0, x1, y1))
        best, best_key = (cx, cy), (len(words) + len(crossed) + 1, False, 0)
        # Places a point or so apart: finer than any gap between two words a dot could sit in.
        steps_x = min(60, max(2, int((x1 - x0) / 1.2)))
        steps_y = min(60, max(2, int((y1 - y0) / 1.2)))
        # A key too small to hold a dot clear of its icon holds it at its rim, the dot reaching past its edge.
        inset = min(margin, 0.5)
        for i in range(steps_x + 1):
            tx = x0 + inset + (x1 - x0 - 2 * inset) * i / steps_x
            for j in range(steps_y + 1):
                ty = y0 + inset + (y1 - y0 - 2 * inset) * j / steps_y
                if off_the_keys((tx, ty)):
                    continue
                way = in_the_way((tx, ty))
                if any(box_reaches(o, tx, ty, margin) for o in others + way):
                    continue
                hits = crossings((tx, ty))
                hits += sum(1 for o in crossed if segment_meets_box(start, (tx, ty), o, LINE_REACH))
                hits += sum(1 for o in way if segment_meets_box(start, (tx, ty), o, LINE_REACH + CLEARANCE))
                for w in words:
                    if box_reaches(w, tx, ty, margin) or segment_meets_box(start, (tx, ty), w, LINE_REACH + clearance):
                        hits += 1
                        # Already worse than the best: the count no longer matters.
                        if hits > best_key[0]:
                            break
                # A dot in the narrow gap between two legends of a row (AUTO | MANUAL) points at both: a fault too.
                hits += between_words(words, tx, ty, margin, (x0, y0, x1, y1))
                # The face of the control first: at the rim of a large box a dot reads as pointing past it.
                key = (hits, not box_reaches(middle, tx, ty, 1e-6), (tx - cx) ** 2 + (ty - cy) ** 2)
                if key < best_key:
                    best, best_key = (tx, ty), key
        if best_key[0] and beside_words and self.rows[index] is not None:
            # A key too small to hold a dot beside its icon: anywhere on its face.
            anywhere = self.leader_end(index, start, margin, clearance, False)
            if anywhere[1] < best_key[0]:
                return anywhere
        return best, best_key[0]

    def place_leaders(self):
        """The numbers' places and their lines' ends. A number whose line cannot reach its control without crossing
        a word moves along its band, clear of the other numbers, to where one can. Then, of two lines that cross, one
        is placed again clear of all the other lines, on its own band or another beside the picture."""
        places = self.badge_places()
        count = len(self.sides)
        ends, dots = [None] * count, [None] * count
        self.placed = [None] * count
        self.uncrossing = False

        def place(i, face_first=False):
            planned = places[i]
            # Room to spare where there is some; where there is none, a smaller dot. A dot or a line nearer to a word
            # than that room seems to lie on it.
            for dot, clearance in ((DOT_R, CLEARANCE), (SMALL_DOT_R, CLEARANCE)):
                places[i] = planned
                end, hits, side = self.move_badge(i, self.sides[i], places, dot, clearance, face_first)
                if not hits:
                    break
            self.sides[i], ends[i], dots[i] = side, end, dot
            self.placed[i] = (self.leader_start(*places[i], side), end, dot)
            return hits

        for i in range(count):
            place(i)

        def crossing_pairs():
            return [(i, j) for i in range(count) for j in range(i + 1, count)
                    if segments_cross(*self.placed[i][:2], *self.placed[j][:2])]

        self.uncrossing = True
        for _ in range(2 * count):
            pairs = crossing_pairs()
            if not pairs:
                break
            state = (list(places), list(self.sides), list(ends), list(dots), list(self.placed))
            tries = []
            for k in (pairs[0][1], pairs[0][0]):
                places[:], self.sides[:], ends[:], dots[:], self.placed[:] = (list(v) for v in state)
                hits = place(k, True)
                tries.append(((len(crossing_pairs()), hits, not self.on_face(k, ends[k])),
                              (list(places), list(self.sides), list(ends), list(dots), list(self.placed))))
            best = min(tries, key=lambda t: t[0])
            if best[0][0] >= len(pairs):
                places[:], self.sides[:], ends[:], dots[:], self.placed[:] = (list(v) for v in state)
                break
            places[:], self.sides[:], ends[:], dots[:], self.placed[:] = best[1]
        self.uncrossing = False
        return places, [(self.leader_start(bx, by, side), end, dot)
                        for side, (bx, by), end, dot in zip(self.sides, places, ends, dots)]

    def on_face(self, i, end):
        """Whether a line's end lies on the face of its control (or beside its row of words)."""
        if self.rows[i] is not None:
            return True
        return box_reaches(face(self.control_rect(self.marks[i])), end[0], end[1], 1e-6)

    def band_places(self, side):
        """The places along a band a number may take, three points apart."""
        vertical = side in ("left", "right")
        span = self.height if vertical else self.width
        across = {"left": GUTTER / 2, "right": self.width - GUTTER / 2, "top": self.height - GUTTER / 2,
                  "bottom": GUTTER / 2}[side]
        return [(across, along) if vertical else (along, across)
                for along in (BADGE_REACH + 3 * step for step in range(int((span - 2 * BADGE_REACH) / 3) + 1))]

    def move_badge(self, i, side, places, dot, clearance, face_first=False):
        """The end of number i's line with a dot of radius `dot`, and the words (and lines) it meets, the number moved
        along its band (in `places`) if that helps; with `face_first` also to another band beside the picture, and
        until the line ends on its control's face; returns the end, the count and the side."""

        def crowded(place):
            # Numbers of two bands meet at the picture's corners.
            return any(j != i and max(abs(p[0] - place[0]), abs(p[1] - place[1])) < BADGE_PITCH
                       for j, p in enumerate(places))

        def quality(place, band):
            end, hits = self.leader_end(i, self.leader_start(*place, band), dot + 0.6 + clearance, clearance)
            hits += crowded(place)
            return (hits, face_first and not self.on_face(i, end)), end

        bx, by = places[i]
        key, end = quality((bx, by), side)
        best = (key, 0, 0.0, (bx, by), end, side)
        if face_first:
            # Placed again clear of the other lines: the places on every band the picture has, nearest to the control
            # first, nine points apart; a few dozen of them, as the search of each costs a good part of a second.
            x0, y0, x1, y1 = self.control_rect(self.marks[i])
            cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
            candidates = sorted(((abs(p[0] - cx) + abs(p[1] - cy), p, band) for band in
                                 ("left", "right", "top", "bottom") if band in self.sides
                                 for p in self.band_places(band)[::3]), key=lambda c: c[:2])
            tried = 0
            for distance, place, band in candidates:
                if best[0] == (0, False) or tried >= 12:
                    break
                if crowded(place):
                    continue
                tried += 1
                key, moved_end = quality(place, band)
                candidate = (key, 0, distance, place, moved_end, band)
                if candidate[:3] < best[:3]:
                    best = candidate
        else:
            # Nearest places first: the first whose line is clear is the one wanted.
            for place in sorted(self.band_places(side), key=lambda p: (abs(p[0] - bx) + abs(p[1] - by), p)):
                if best[0][0] == 0:
                    break
                if crowded(place):
                    continue
                key, moved_end = quality(place, side)
                candidate = (key, 0, abs(place[0] - bx) + abs(place[1] - by), place, moved_end, side)
                if candidate[:3] < best[:3]:
                    best = candidate
        places[i], end, hits, side = best[3], best[4], best[0][0], best[5]
        return end, hits, side

    def leader(self, start, end, dot):
        """A line from a badge's edge at `start` to a dot of radius `dot` at `end`."""
        (sx, sy), (tx, ty) = start, end
        c = self.canv
        c.saveState()
        c.setLineCap(1)
        c.setStrokeColor(colors.Color(0, 0, 0, alpha=0.55))
        c.setLineWidth(2.6)
        c.line(sx, sy, tx, ty)
        c.setStrokeColor(AMBER)
        c.setLineWidth(1.1)
        c.line(sx, sy, tx, ty)
        c.setFillColor(AMBER)
        c.setStrokeColor(colors.white)
        c.setLineWidth(0.6)
        c.circle(tx, ty, dot, stroke=1, fill=1)
        c.restoreState()

    @staticmethod
    def leader_start(bx, by, side):
        """The point of a badge's rim that faces the picture."""
        return {"left": (bx + BADGE_R, by), "right": (bx - BADGE_R, by), "top": (bx, by - BADGE_R),
                "bottom": (bx, by + BADGE_R)}[side]

    def record_page(self, record, places, leaders):
        """Writes where the picture, its controls and its numbers landed on the page (points from the top left)."""
        a, b, cc, d, e, f = self.canv._currentMatrix

        def page_rect(x0, y0, x1, y1):
            xs = [a * x + cc * y + e for x, y in ((x0, y0), (x1, y1))]
            ys = [PAGE_H - (b * x + d * y + f) for x, y in ((x0, y0), (x1, y1))]
            return [round(min(xs), 2), round(min(ys), 2), round(max(xs), 2), round(max(ys), 2)]

        record.append({
            "name": self.entry["name"], "page": self.canv.getPageNumber(),
            "image": page_rect(self.image_x, self.image_y, self.image_x + self.image_w, self.image_y + self.image_h),
            "callouts": [{"key": m["key"], "number": n, "control": page_rect(*self.control_rect(m)),
                          "badge": page_rect(bx - BADGE_REACH, by - BADGE_REACH, bx + BADGE_REACH, by + BADGE_REACH),
                          # The line's two ends and the dot's reach, on the page.
                          "leader": page_rect(*start, *start)[:2] + page_rect(*end, *end)[:2],
                          "dot": dot + 0.6, "line": LINE_REACH}
                         for n, m, (bx, by), (start, end, dot) in zip(self.numbers(), self.marks, places, leaders)]})


class Flow(Flowable):
    """The signal flow: the stages in the order the audio passes them. The top row runs left to right into the
    oversampled region; the chain turns down at MasterGain and runs back right to left along the bottom row, under
    which the Power Off path goes straight from the input to the output."""

    def __init__(self, words, fonts):
        super().__init__()
        self.words, self.fonts = words, fonts
        self.width, self.height = FRAME_W, 62 * mm

    def wrap(self, aw, ah):
        return self.width, self.height

    def fitted_size(self, text, font, size, room):
        """The size of `font`, at most `size`, at which `text` fits `room` points."""
        width = pdfmetrics.stringWidth(text, font, size)
        return size if width <= room else size * room / width

    def box(self, x, y, w, h, label, fill, text, size=9.5):
        c = self.canv
        c.setFillColor(fill)
        c.roundRect(x, y, w, h, 5, stroke=0, fill=1)
        c.setFillColor(text)
        font = self.fonts.heading
        size = self.fitted_size(label, font, size, w - 6)
        c.setFont(font, size)
        c.drawCentredString(x + w / 2, y + h / 2 - size * 0.34, label)

    def head(self, x, y, dx, dy, colour=INK):
        """An arrowhead with its tip at (x, y), pointing along (dx, dy)."""
        length = (dx * dx + dy * dy) ** 0.5
        ux, uy = dx / length, dy / length
        c = self.canv
        p = c.beginPath()
        p.moveTo(x, y)
        p.lineTo(x - 5 * ux - 2.6 * uy, y - 5 * uy + 2.6 * ux)
        p.lineTo(x - 5 * ux + 2.6 * uy, y - 5 * uy - 2.6 * ux)
        p.close()
        c.setFillColor(colour)
        c.drawPath(p, stroke=0, fill=1)

    def arrow(self, points, colour=INK, dash=None):
        """A line through `points` with an arrowhead at the last."""
        c = self.canv
        c.saveState()
        c.setStrokeColor(colour)
        c.setLineWidth(1.1)
        if dash:
            c.setDash(*dash)
        (x0, y0), (x1, y1) = points[-2], points[-1]
        length = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
        # The line stops where the head begins, so that its end does not show past the tip.
        end = (x1 - (x1 - x0) * 4 / length, y1 - (y1 - y0) * 4 / length)
        p = c.beginPath()
        p.moveTo(*points[0])
        for point in points[1:-1] + [end]:
            p.lineTo(*point)
        c.drawPath(p, stroke=1, fill=0)
        c.restoreState()
        self.head(x1, y1, x1 - x0, y1 - y0, colour)

    def note(self, x, y, text, room, centred=False):
        c = self.canv
        c.setFillColor(MUTED)
        size = self.fitted_size(text, self.fonts.body, 7.6, room)
        c.setFont(self.fonts.body, size)
        (c.drawCentredString if centred else c.drawString)(x, y, text)

    def draw(self):
        w = self.words["flow"]
        c = self.canv
        bh = 11 * mm
        row_y, by = 38 * mm, 10 * mm
        mid = bh / 2
        # Top row: input, noise, then the oversampled region (preamp, EQ, compressor, master gain).
        xs = [0, 21 * mm, 54 * mm, 79 * mm, 101 * mm, 131 * mm]
        widths = [17 * mm, 26 * mm, 21 * mm, 18 * mm, 26 * mm, 26 * mm]
        region = (50 * mm, row_y - 7 * mm, 111 * mm, bh + 13 * mm)
        c.setFillColor(TINT)
        c.setStrokeColor(AMBER)
        c.setLineWidth(1)
        c.setDash(3, 2)
        c.roundRect(*region, 7, stroke=1, fill=1)
        c.setDash()
        self.note(region[0] + 6, region[1] + 3.2, w[9], region[2] - 12)
        for i, (x, bw) in enumerate(zip(xs, widths)):
            self.box(x, row_y, bw, bh, w[i], INK if i == 0 else PANEL, AMBER if i in (3, 4) else CREAM)
            if i:
                self.arrow([(xs[i - 1] + widths[i - 1], row_y + mid), (x, row_y + mid)])
        # The routing swap between EQ and compressor: an arc with a head at each end, its note above the region.
        mid_l, mid_r = xs[3] + widths[3] / 2, xs[4] + widths[4] / 2
        top = row_y + bh
        c.setStrokeColor(AMBER)
        c.setLineWidth(0.9)
        lift = 3.6 * mm
        c.bezier(mid_l, top + 1.5, mid_l, top + lift, mid_r, top + lift, mid_r, top + 1.5)
        self.head(mid_l, top + 0.5, 0, -1, AMBER)
        self.head(mid_r, top + 0.5, 0, -1, AMBER)
        self.note((mid_l + mid_r) / 2, region[1] + region[3] + 2.2 * mm, w[10], FRAME_W - 2 * mm, centred=True)
        # Bottom row, right to left: Analog Flavor under MasterGain, the output stage, out.
        bx = [131 * mm, 101 * mm, 80 * mm]
        bws = [26 * mm, 26 * mm, 17 * mm]
        for i, (x, bw) in enumerate(zip(bx, bws)):
            self.box(x, by, bw, bh, w[6 + i], PANEL if i < 2 else INK, CREAM)
            if i:
                self.arrow([(bx[i - 1], by + mid), (x + bw, by + mid)])
        down_x = xs[5] + widths[5] / 2
        self.arrow([(down_x, row_y), (down_x, by + bh)])
        # Power off: the input goes straight to the output, delayed to match.
        in_x = xs[0] + widths[0] / 2
        self.arrow([(in_x, row_y), (in_x, by + mid), (bx[2], by + mid)], MUTED, dash=(3, 2))
        self.note(in_x + 2 * mm, by + mid + 2.2 * mm, w[11], bx[2] - in_x - 5 * mm)


# ---------------------------------------------------------------------------------------------------------------------
# The document


class Guide(BaseDocTemplate):
    def __init__(self, out, meta, fonts, pictures, version, **kw):
        super().__init__(out, pagesize=A4, leftMargin=MARGIN_X, rightMargin=MARGIN_X, topMargin=MARGIN_TOP,
                         bottomMargin=MARGIN_BOTTOM, **kw)
        self.meta, self.fonts, self.pictures, self.version = meta, fonts, pictures, version
        self.chapter = ""
        # The running head names the chapter the page begins in: the one in force when the page starts, unless a
        # chapter's heading is the first thing on the page. A chapter that starts further down waits for its own page.
        self.page_chapter = None
        self.page_start_chapter = ""
        self.page_has_content = False
        frame = Frame(MARGIN_X, MARGIN_BOTTOM, FRAME_W, FRAME_H, id="body", leftPadding=0, rightPadding=0,
                      topPadding=0, bottomPadding=0)
        cover = Frame(0, 0, PAGE_W, PAGE_H, id="cover")
        self.addPageTemplates([PageTemplate("cover", [cover], onPage=self.draw_cover),
                               PageTemplate("body", [frame], onPage=self.begin_page,
                                                            onPageEnd=self.draw_furniture)])
        self.keys = 0

    def afterFlowable(self, flowable):
        if isinstance(flowable, LeadIn) and flowable.heading is not None:
            # Set whole with what it leads into: its place in the contents is the heading's.
            self.afterFlowable(flowable.heading)
        level = getattr(flowable, "toc_level", None)
        if level == 0 and not self.page_has_content:
            self.page_chapter = flowable.getPlainText()
        if not isinstance(flowable, (Spacer, ActionFlowable)):
            self.page_has_content = True
        if level is None:
            return
        text = flowable.getPlainText()
        if level == 0:
            self.chapter = text
        self.keys += 1
        key = "h%d" % self.keys
        self.canv.bookmarkPage(key)
        self.canv.addOutlineEntry(text, key, level=level, closed=level == 0)
        self.notify("TOCEntry", (level, text, self.page, key))

    def handle_documentBegin(self):
        # Each pass of multiBuild lays the pages out again; the last one's record is the PDF's.
        self.callouts = []
        self.chapter = ""
        self.page_chapter = None
        self.keys = 0
        super().handle_documentBegin()

    def begin_page(self, c, doc):
        self.page_chapter = None
        self.page_start_chapter = self.chapter
        self.page_has_content = False

    def draw_cover(self, c, doc):
        f, m = self.fonts, self.meta
        # Readers open the guide with its outline, the contents, beside the pages.
        c.showOutline()
        c.saveState()
        c.setFillColor(PANEL)
        c.rect(0, 0, PAGE_W, PAGE_H, stroke=0, fill=1)
        c.setFillColor(AMBER)
        c.rect(0, PAGE_H - 9 * mm, PAGE_W, 2.2 * mm, stroke=0, fill=1)
        c.setFillColor(CREAM)
        c.setFont(f.display, 64)
        c.drawString(MARGIN_X, PAGE_H - 70 * mm, m.get("title", "Corvane"))
        c.setFont(f.display, 15)
        c.setFillColor(AMBER)
        c.drawString(MARGIN_X + 1.5 * mm, PAGE_H - 82 * mm, m.get("subtitle", ""))
        c.setFillColor(CREAM)
        c.setFont(f.heading, 26)
        c.drawString(MARGIN_X, PAGE_H - 104 * mm, m.get("guide", ""))
        c.setFont(f.body, 11)
        c.setFillColor(colors.HexColor("#bdb1a0"))
        c.drawString(MARGIN_X, PAGE_H - 113 * mm, m.get("tagline", ""))
        strip = self.pictures.get("strip")
        if strip is not None:
            w = PAGE_W - 2 * MARGIN_X
            h = w * strip["height"] / strip["width"]
            y = 52 * mm
            c.setFillColor(colors.Color(0, 0, 0, alpha=0.5))
            c.roundRect(MARGIN_X + 1.5, y - 2.5, w, h, 6, stroke=0, fill=1)
            if self.pictures.folder:
                p = c.beginPath()
                p.roundRect(MARGIN_X, y, w, h, 6)
                c.saveState()
                c.clipPath(p, stroke=0, fill=0)
                c.drawImage(os.path.join(self.pictures.folder, strip["file"]), MARGIN_X, y, w, h)
                c.restoreState()
        c.setFillColor(CREAM)
        c.setFont(f.display, 13)
        c.drawString(MARGIN_X, 24 * mm, m.get("maker", "Kelmora"))
        c.setFont(f.mono, 9)
        c.setFillColor(colors.HexColor("#bdb1a0"))
        c.drawRightString(PAGE_W - MARGIN_X, 24 * mm, "v " + self.version)
        c.restoreState()

    def draw_furniture(self, c, doc):
        f = self.fonts
        c.saveState()
        top = PAGE_H - 13 * mm
        c.setStrokeColor(RULE)
        c.setLineWidth(0.6)
        c.line(MARGIN_X, top - 2.6 * mm, PAGE_W - MARGIN_X, top - 2.6 * mm)
        c.setFillColor(INK)
        c.setFont(f.display, 9)
        c.drawString(MARGIN_X, top, "Corvane")
        c.setFillColor(MUTED)
        c.setFont(f.body, 8.4)
        c.drawString(MARGIN_X + 15 * mm, top, self.meta.get("guide", ""))
        c.drawRightString(PAGE_W - MARGIN_X, top, self.page_chapter or self.page_start_chapter)
        c.setFillColor(AMBER)
        c.rect(PAGE_W / 2 - 7 * mm, 10.5 * mm, 14 * mm, 5.6 * mm, stroke=0, fill=1)
        c.setFillColor(INK)
        c.setFont(f.mono, 8.4)
        c.drawCentredString(PAGE_W / 2, 12.4 * mm, str(doc.page))
        c.setFillColor(MUTED)
        c.setFont(f.body, 7.6)
        c.drawString(MARGIN_X, 12.4 * mm, "v " + self.version)
        c.drawRightString(PAGE_W - MARGIN_X, 12.4 * mm, self.meta.get("maker", ""))
        c.restoreState()


class Pictures(dict):
    def __init__(self, folder):
        super().__init__()
        self.folder = None if folder == "-" else folder
        if self.folder:
            with open(os.path.join(self.folder, "pictures.json"), encoding="utf-8") as f:
                for entry in json.load(f)["pictures"]:
                    self[entry["name"]] = entry


def heading(text, style, level):
    p = Paragraph(escape(text), style)
    p.toc_level = level
    return p


def entry_flowables(entries, picture, parameters, words, fonts, st, source, width, compact=False, rows=slice(None),
                    first=1):
    """The numbered list of a picture's controls (or the part `rows` of it), numbered from `first`."""
    cjk = fonts.body != "LatinBody"
    keys = [m["key"] for m in picture["callouts"]] if picture else [e[0] for e in entries]
    by_key = {e[0]: e for e in entries}
    if picture is not None and set(keys) != set(by_key):
        sys.exit("%s: picture %s numbers %s but the text describes %s" % (source, picture["name"], sorted(keys),
                                                                            sorted(by_key)))
    listed = []
    for n, key in enumerate(keys, first):
        _, label, text = by_key[key]
        markup = '<font name="%s">%s</font>' % (fonts.bold, set_text(label, cjk))
        if key in parameters:
            markup += '<br/><font name="%s" size="7.6" color="#8a6a35">%s</font>' % (
                fonts.mono if fonts.body == "LatinBody" else fonts.body,
                set_text(facts(parameters[key], words, fonts), cjk))
        markup += "<br/>" + set_text(text, cjk)
        listed.append([Badge(n, fonts.display), Paragraph(markup, st["entry_compact" if compact else "entry"])])
    table = Table(listed[rows], colWidths=[20, width - 20], hAlign="LEFT")
    table.setStyle(TableStyle([("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0),
                               ("RIGHTPADDING", (0, 0), (-1, -1), 2), ("TOPPADDING", (0, 0), (-1, -1), 1),
                               ("BOTTOMPADDING", (0, 0), (-1, -1), 4 if compact else 6)]))
    return table


# Pictures printed lower than the usual half frame: the two halves of the options are cut from the menu so that its
# small legends print larger, the width of the frame, and low enough that each keeps its whole list on its page (the
# right half shares its page with the defaults, so it prints a little lower, its legends still at 7 points or more).
PICTURE_HEIGHTS = {"options_left": 0.42, "options_right": 0.385}
# Pictures whose list may run on to the next page, kept with its first entry only: a whole list kept with them would
# leave much of a page empty. None does now: a list parted from its picture is read without the numbers it names.
LISTS_THAT_RUN_ON = set()
# Pictures that fill the frame's width, whose numbers go above and below them only: a band at their side would take
# its width from the picture and the size of its legends.
BANDS = {"options_left": ("top", "bottom"), "options_right": ("top", "bottom")}
# Pictures set one under the other, their lists after both and numbered on from the first picture's. None is now:
# a list set after both parts from the picture it explains.
SET_TOGETHER = {}
# Pictures numbered on from the picture before them, each with its own list: the halves of the options read as one
# menu.
NUMBERED_ON = {"options_right": "options_left"}


def in_reading_order(entry, picture):
    """A picture's record with its controls in the order its numbers read, which its list follows."""
    if entry is None or not picture.marks:
        return entry
    return dict(entry, callouts=[entry["callouts"][i] for i in picture.reading_order()])


def picture_block(name, caption, entries, pictures, parameters, words, fonts, st, source, first=1, list_later=False):
    """The flowables of a picture and its list, numbered from `first`; with `list_later`, those of the picture and
    those of the list apart (a picture whose list runs on only)."""
    entry = pictures.get(name)
    if pictures.folder and entry is None:
        sys.exit("%s: no picture named %s" % (source, name))
    if entry is None:
        entry = {"name": name, "file": "", "width": 1456, "height": 832, "callouts": []}
        numbered_entry = None
    else:
        numbered_entry = entry if entries else None
    if entries and entry["callouts"] == [] and pictures.folder:
        sys.exit("%s: picture %s has no callouts for its entries" % (source, name))
    cap = Paragraph(set_text(caption, fonts.body != "LatinBody"), st["caption"]) if caption else None
    tall = entry["height"] > entry["width"] * 1.1
    if entries and tall:
        # Side by side: the section's picture on the left, its numbered controls on the right.
        pic = Picture(entry, pictures.folder, 66 * mm + 2 * GUTTER, FRAME_H - 30 * mm, fonts.display, True)
        listed_entry = in_reading_order(numbered_entry, pic)
        list_w = FRAME_W - pic.width - 7 * mm
        # A long list is set a little smaller rather than pushed under the picture: every section reads the same way.
        for compact in (False, True):
            table = entry_flowables(entries, listed_entry, parameters, words, fonts, st, source, list_w, compact)
            _, list_h = table.wrap(list_w, FRAME_H)
            if list_h < FRAME_H - 20 * mm:
                break
        if list_h < FRAME_H - 20 * mm:
            left = [pic] + ([cap] if cap else [])
            layout = Table([[left, table]], colWidths=[pic.width + 7 * mm, FRAME_W - pic.width - 7 * mm])
            layout.setStyle(TableStyle([("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0),
                                        ("RIGHTPADDING", (0, 0), (-1, -1), 0), ("TOPPADDING", (0, 0), (-1, -1), 0),
                                        ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
            return [gap(4), layout, Spacer(1, 8)]
    max_h = FRAME_H * PICTURE_HEIGHTS.get(name, 0.5 if entries else 0.62)
    pic = Picture(entry, pictures.folder, FRAME_W, max_h, fonts.display, bool(entries), first)
    listed_entry = in_reading_order(numbered_entry, pic)
    # Kept with its caption (and a heading above with both): KeepTogether cannot join such a chain.
    pic.keepWithNext = 1
    flow = [gap(4), pic, cap if cap else Spacer(1, 8)]
    if entries:
        table = entry_flowables(entries, listed_entry, parameters, words, fonts, st, source, FRAME_W, first=first)
        if cap and name in LISTS_THAT_RUN_ON and len(entries) > 1:
            # The first entry stays with the picture; the others are a table of their own, laid out alike.
            cap.keepWithNext = 1
            listed = [entry_flowables(entries, listed_entry, parameters, words, fonts, st, source, FRAME_W,
                                      rows=part, first=first) for part in (slice(0, 1), slice(1, None))]
            return (flow, listed) if list_later else flow + listed
        # A short list stays on the page of the picture its numbers point into.
        if cap and table.wrap(FRAME_W, FRAME_H)[1] < FRAME_H * 0.3:
            cap.keepWithNext = 1
        flow.append(table)
    return flow


# Pictures without numbers that are set beside their text though not upright, at this share of the frame's width: the
# flavor pop-up shows the strip's controls around it whole, which leaves it about as wide as high.
BESIDE_TEXT = {"flavor_popup": 0.42}


def upright(pictures, name):
    entry = pictures.get(name)
    return entry is not None and (entry["height"] > entry["width"] * 1.1 or name in BESIDE_TEXT)


def picture_beside(name, caption, text, pictures, fonts, st, source):
    """An upright picture without numbers, its caption under it and `text` set beside it."""
    entry = pictures[name]
    pic = Picture(entry, pictures.folder, FRAME_W * BESIDE_TEXT.get(name, 0.36), FRAME_H * 0.62, fonts.display, False)
    column = [pic] + ([Paragraph(set_text(caption, fonts.body != "LatinBody"), st["caption"])] if caption else [])
    left = Table([[c] for c in column], colWidths=[pic.width], hAlign="LEFT")
    left.setStyle(TableStyle([("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0),
                              ("TOPPADDING", (0, 0), (-1, -1), 0), ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
    text_w = FRAME_W - pic.width - 7 * mm
    text_h = sum(f.wrap(text_w, FRAME_H)[1] + f.getSpaceBefore() + f.getSpaceAfter() for f in text)
    if not text or text_h > FRAME_H * 0.8:
        return [gap(4), left, Spacer(1, 8)] + text
    layout = Table([[left, text]], colWidths=[pic.width + 7 * mm, text_w])
    layout.setStyle(TableStyle([("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0),
                                ("RIGHTPADDING", (0, 0), (-1, -1), 0), ("TOPPADDING", (0, 0), (-1, -1), 0),
                                ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
    return [gap(4), layout, Spacer(1, 8)]


def picture_row(names, caption, pictures, fonts, st, source):
    entries = []
    for name in names:
        entry = pictures.get(name)
        if pictures.folder and entry is None:
            sys.exit("%s: no picture named %s" % (source, name))
        entries.append(entry or {"name": name, "file": "", "width": 360, "height": 700, "callouts": []})
    spacing = 5 * mm
    # One height for all, as large as the width allows.
    height = min(FRAME_H * 0.4, (FRAME_W - spacing * (len(entries) - 1)) / sum(e["width"] / e["height"] for e in entries))
    cells = [Picture(e, pictures.folder, height * e["width"] / e["height"], height, fonts.display, False)
             for e in entries]
    widths = [c.width + (spacing if i + 1 < len(cells) else 0) for i, c in enumerate(cells)]
    row = Table([cells], colWidths=widths, hAlign="CENTER")
    row.setStyle(TableStyle([("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0),
                             ("TOPPADDING", (0, 0), (-1, -1), 0), ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
    row.keepWithNext = 1
    return [gap(4), row, Paragraph(set_text(caption, fonts.body != "LatinBody"), st["caption"])]


# How a paragraph that leads into what follows it ends.
LEAD = (":", "\uff1a")


class LeadIn(Flowable):
    """A paragraph and the table it leads into, with the heading above them if any: at a page's foot the table's
    heading and first row stay with the paragraph's last lines, the rest of the table runs on, and a paragraph too
    long for the room left gives its last lines to the next page with them (the heading keeps its first lines). Kept
    together as a whole, the table left the lead-in ending a page over a third of a page of white, or took the lead-in
    and its heading along and left as much white above them."""

    def __init__(self, heading, paragraph, table, space):
        super().__init__()
        self.heading, self.paragraph, self.table, self.space = heading, paragraph, table, space

    def getSpaceBefore(self):
        return (self.heading or self.paragraph).getSpaceBefore()

    def wrap(self, aw, ah):
        self.width = aw
        self.head_h = self.heading.wrap(aw, ah)[1] + self.heading.getSpaceAfter() if self.heading else 0
        self.para_h = self.paragraph.wrap(aw, ah)[1]
        self.table_h = self.table.wrap(aw, ah)[1]
        self.height = self.head_h + self.para_h + self.space + self.table_h
        return aw, self.height

    def draw(self):
        if self.heading:
            self.heading.drawOn(self.canv, 0, self.height - self.heading.height)
        self.paragraph.drawOn(self.canv, 0, self.table_h + self.space)
        self.table.drawOn(self.canv, 0, 0)

    def split(self, aw, ah):
        self.wrap(aw, ah)
        head = [self.heading] if self.heading else []
        # The table's heading and first row: the least of it that may stand under the paragraph.
        start = sum(self.table._rowHeights[:2])
        room = ah - self.head_h - self.para_h - self.space
        if room >= start:
            rest = self.table.split(aw, room)
            if rest:
                return head + [self.paragraph, Spacer(1, self.space)] + rest
        # As many lines as the page holds, but the last two at least go on with the table.
        leading = self.paragraph.style.leading
        parts = self.paragraph.split(aw, min(ah - self.head_h, self.para_h - 2 * leading + 0.5))
        if len(parts) == 2:
            return head + [parts[0], LeadIn(None, parts[1], self.table, self.space)]
        return []


def data_table(rows, st, fonts):
    cjk = fonts.body != "LatinBody"
    head = [Paragraph(set_text(c, cjk), st["cellhead"]) for c in rows[0]]
    import line_breaking

    # A cell that lists names (the factory presets) keeps each name on one line.
    body = [[Paragraph(set_text(line_breaking.bind_list(c), cjk), st["cell"]) for c in r] for r in rows[1:]]
    widths = None
    if len(rows[0]) == 2:
        # A column of names is widened to hold its longest name on one line, where that name is short enough (an
        # option's name; a column of sentences keeps its quarter and wraps).
        style = st["cell"]
        pad = 12
        widest = max(pdfmetrics.stringWidth(r[0], font, style.fontSize)
                     for r in rows[1:] for font in (style.fontName, fonts.bold)) + pad + 1
        first = widest if FRAME_W * 0.24 < widest <= FRAME_W * 0.34 else FRAME_W * 0.24
        widths = [first, FRAME_W - first]
    table = Table([head] + body, colWidths=widths, hAlign="LEFT", repeatRows=1)
    table.setStyle(TableStyle([("BACKGROUND", (0, 0), (-1, 0), PANEL), ("VALIGN", (0, 0), (-1, -1), "TOP"),
                               ("ROWBACKGROUNDS", (0, 1), (-1, -1), [colors.white, TINT]),
                               ("LINEBELOW", (0, 0), (-1, -1), 0.4, RULE), ("TOPPADDING", (0, 0), (-1, -1), 3.5),
                               ("BOTTOMPADDING", (0, 0), (-1, -1), 4.5)]))
    return [gap(2), table, TrailingSpace(1, 10)]


# The room a contents line keeps between its title and the first leader dot, and between the last dot and the page
# number; and the dots' pitch, as a share of the line's font size.
LEADER_ROOM = 5.0
LEADER_PITCH = 0.5


class Contents(TableOfContents):
    """The contents, whose leader dots keep the same room from the title before them and the page number after them
    on every line: reportlab's own sets them flush with the number, so that one title meets its dots and the next
    stands a dot's width off."""

    def wrap(self, availWidth, availHeight):
        result = super().wrap(availWidth, availHeight)
        self.canv.drawTOCEntryEnd = lambda canvas, kind, label: self.entry_end(canvas, label, availWidth)
        return result

    def entry_end(self, canvas, label, width):
        page, level = (int(v) for v in label.split(",")[:2])
        style = self.getLevelStyle(level)
        x, y = canvas._curr_tx_info["cur_x"], canvas._curr_tx_info["cur_y"]
        number = str(page)
        number_x = width - pdfmetrics.stringWidth(number, style.fontName, style.fontSize)
        dot_w = pdfmetrics.stringWidth(".", style.fontName, style.fontSize)
        first, last = x + LEADER_ROOM, number_x - LEADER_ROOM - dot_w
        pitch = LEADER_PITCH * style.fontSize
        count = int((last - first) / pitch) + 1
        canvas.saveState()
        canvas.setFont(style.fontName, style.fontSize)
        canvas.setFillColor(style.textColor)
        if count > 1:
            # Spread evenly between the two rooms: the last dot ends where the room before the number begins.
            step = (last - first) / (count - 1)
            for i in range(count):
                canvas.drawString(first + i * step, y, ".")
        canvas.drawString(number_x, y, number)
        canvas.restoreState()


def write(args, characters, work):
    """Lays the guide out and writes it with fonts holding `characters`; returns the fonts (which know what they drew)."""
    cjk = args.lang == "ja"
    words = WORDS[args.lang]
    meta, chapters = parse(args.source, cjk)
    with open(args.controls, encoding="utf-8") as f:
        parameters = {p["id"]: p for p in json.load(f)["parameters"]}
    pictures = Pictures(args.pictures)
    fonts = Fonts(args.fonts, args.cjk, work, "".join(sorted(characters)))
    st = make_styles(fonts, cjk)

    story = [NextPageTemplate("body"), PageBreak()]
    toc = Contents(levelStyles=[st["toc1"], st["toc2"]], dotsMinLevel=0)
    story += [heading(words["contents"], st["h1"], None), gap(6), toc]
    for chapter in chapters:
        story.append(PageBreak() if chapter["break"] else CondPageBreak(FRAME_H * 0.35))
        story.append(heading(chapter["title"], st["h1"], 0))
        def text_flowables(block):
            kind = block[0]
            if kind == "p":
                return [Paragraph(set_text(block[1], cjk), st["body"])]
            if kind == "bullets":
                return [Paragraph(set_text(b, cjk), st["bullet"], bulletText="\u2022") for b in block[1]] + [
                    Spacer(1, 4)]
            return [Paragraph(set_text(block[1], cjk), st["tip"])]

        blocks = chapter["blocks"]
        at = 0
        while at < len(blocks):
            block = blocks[at]
            kind = block[0]
            at += 1
            if kind == "p" and at < len(blocks) and blocks[at][0] == "table" and block[1].rstrip().endswith(LEAD):
                table = data_table(blocks[at][1], st, fonts)
                at += 1
                # A heading just above goes with them: kept with the next flowable, it would take them all along.
                head = story.pop() if story and getattr(story[-1], "toc_level", None) is not None else None
                story += [LeadIn(head, text_flowables(block)[0], table[1], table[0].height)] + table[2:]
            elif kind in ("p", "bullets", "tip"):
                story += text_flowables(block)
            elif kind == "h2":
                story.append(CondPageBreak(70 * mm))
                story.append(heading(block[1], st["h2"], 1))
            elif kind == "page":
                story.append(PageBreak())
            elif kind == "table":
                story += data_table(block[1], st, fonts)
            elif kind == "row":
                story += picture_row(block[1], block[2], pictures, fonts, st, args.source)
            elif kind == "flow":
                story += [gap(4), Flow(words, fonts), Spacer(1, 8)]
            elif kind == "picture" and not block[3] and upright(pictures, block[1]):
                # The text that follows an upright picture runs beside it rather than under a narrow column.
                text = []
                while at < len(blocks) and blocks[at][0] in ("p", "bullets", "tip"):
                    text += text_flowables(blocks[at])
                    at += 1
                story += picture_beside(block[1], block[2], text, pictures, fonts, st, args.source)
            elif (kind == "picture" and block[1] in SET_TOGETHER and at < len(blocks) and
                  blocks[at][0] == "picture" and blocks[at][1] == SET_TOGETHER[block[1]]):
                second = blocks[at]
                at += 1
                parts = [picture_block(b[1], b[2], b[3], pictures, parameters, words, fonts, st, args.source,
                                       first, list_later=True)
                         for b, first in ((block, 1), (second, 1 + len(block[3])))]
                # A picture whose list does not run on (a list of one) comes whole.
                parts = [p if isinstance(p, tuple) else (p, []) for p in parts]
                story += parts[0][0] + parts[1][0] + parts[0][1] + parts[1][1]
            elif kind == "picture":
                before = [b for b in blocks[:at - 1] if b[0] == "picture"]
                first = 1
                if before and NUMBERED_ON.get(block[1]) == before[-1][1]:
                    first = 1 + len(before[-1][3])
                story += picture_block(block[1], block[2], block[3], pictures, parameters, words, fonts, st,
                                       args.source, first)

    doc = Guide(args.out, meta, fonts, pictures, args.version, title="Corvane " + meta.get("guide", ""),
                author="Kelmora", creator="Kelmora", producer="Kelmora", subject="Corvane " + args.version,
                lang="ja-JP" if cjk else "en-GB",
                # Every font in the guide is embedded; the PDF's default face would be the one that is not.
                initialFontName=fonts.body)
    doc.multiBuild(story)
    # Where each picture and its numbers landed, for the tests that check them against what they point at.
    with open(args.out + ".callouts.json", "w", encoding="utf-8") as f:
        json.dump({"pictures": doc.callouts}, f, indent=1, sort_keys=True)
        f.write("\n")
    return fonts


def build(args):
    with open(args.source, encoding="utf-8") as f:
        characters = set(f.read()) | set("".join("".join(v) for v in WORDS[args.lang].values()))
    characters |= set("0123456789 v." + args.version)
    with tempfile.TemporaryDirectory() as work:
        # The pages draw more than the sources say (bullets, the brackets of ranges, page numbers): the guide is
        # written again with those characters until its fonts hold everything it draws.
        for _ in range(4):
            drawn = write(args, characters, work).drawn()
            if drawn <= characters:
                return
            characters |= drawn
        sys.exit("%s: the characters drawn never settled" % args.source)


def main():
    parser = argparse.ArgumentParser(description="Writes a Corvane user guide.")
    parser.add_argument("--lang", choices=sorted(WORDS), required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--controls", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--fonts", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--release-time", type=int, required=True,
                        help="the release's time (seconds since 1970, UTC), which the PDF gives as its date")
    parser.add_argument("--cjk", nargs=2)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.lang == "ja" and not args.cjk:
        parser.error("the Japanese guide needs --cjk")
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    # reportlab dates the document by SOURCE_DATE_EPOCH where it is set, still reproducibly.
    os.environ["SOURCE_DATE_EPOCH"] = str(args.release_time)
    build(args)


if __name__ == "__main__":
    main()
