"""The built user guides as a reader sees them: every character has a glyph in the font that draws it, every word
lies in the page's text frame (or its head and foot lines, within the margins), no value is parted from its unit and
no paragraph ends on a lone scrap, no callout number covers the picture it explains, each numbered line ends on its
own control and off every printed word, and the pictures print their words large enough to read.

    guide_layout_test.py <guides folder> <tools/guides folder> [unittest arguments]
"""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_reading  # noqa: E402

GUIDES = sys.argv[1] if __name__ == "__main__" else os.environ.get("CORVANE_GUIDE_DIR", "")
TOOLS = sys.argv[2] if __name__ == "__main__" else os.environ.get("CORVANE_GUIDE_TOOLS", "")
PDFS = ["Corvane_User_Guide.pdf", "Corvane_User_Guide_Japanese.pdf"]


def geometry():
    sys.path.insert(0, TOOLS)
    import make_guide

    return make_guide


class EveryDrawnCharacterHasAGlyph(unittest.TestCase):
    def test_every_character_drawn_has_a_glyph_in_its_font(self):
        for name in PDFS:
            pdf = pdf_reading.Pdf(os.path.join(GUIDES, name))
            fonts, faults = {}, {}
            for number, page in enumerate(pdf.pages(), 1):
                page_fonts = pdf.page_fonts(page)
                for resource, shown in pdf_reading.shown_text(pdf.page_contents(page)):
                    self.assertIn(resource, page_fonts, "%s p. %d draws with a font it does not name" % (name, number))
                    ref = page_fonts[resource]
                    font = fonts.setdefault(ref, pdf_reading.EmbeddedFont(pdf, ref))
                    for code in font.missing(shown):
                        key = "%s %r" % (font.name, font.to_unicode.get(code, "code %d" % code))
                        faults.setdefault(key, set()).add(number)
            with self.subTest(pdf=name):
                self.assertEqual({k: sorted(v) for k, v in faults.items()}, {},
                                 "characters drawn as empty boxes (font, character: pages)")

    def test_a_stream_whose_data_ends_in_a_line_break_is_read_whole(self):
        import tempfile
        import zlib

        # Some font subsets compress to data whose last byte is a CR or LF.
        for size in range(1, 1000):
            text = bytes(i % 251 for i in range(size))
            packed = zlib.compress(text)
            if packed[-1:] in (b"\r", b"\n"):
                break
        self.assertIn(packed[-1:], (b"\r", b"\n"))
        body = b"1 0 obj\n<< /Filter [ /FlateDecode ] /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (
            len(packed),
            packed,
        )
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(body)
            f.flush()
            self.assertEqual(pdf_reading.Pdf(f.name).stream(1), text)

    def test_the_checker_sees_a_missing_glyph(self):
        # A font that lacks a character the page draws is what the test above must catch: the reader's own check on
        # a document written with a one-character subset.
        import tempfile

        from reportlab.pdfbase import pdfmetrics
        from reportlab.pdfbase.ttfonts import TTFont
        from reportlab.pdfgen import canvas

        sys.path.insert(0, TOOLS)
        import cjk_font

        with tempfile.TemporaryDirectory() as work:
            font_path = os.path.join(work, "one.ttf")
            cjk_font.japanese_font("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "あ", font_path)
            pdfmetrics.registerFont(TTFont("OneGlyph", font_path))
            out = os.path.join(work, "probe.pdf")
            c = canvas.Canvas(out)
            c.setFont("OneGlyph", 12)
            c.drawString(72, 720, "あ\u2022")
            c.save()
            pdf = pdf_reading.Pdf(out)
            page = pdf.pages()[0]
            fonts = pdf.page_fonts(page)
            missing = []
            for resource, shown in pdf_reading.shown_text(pdf.page_contents(page)):
                font = pdf_reading.EmbeddedFont(pdf, fonts[resource])
                missing += [font.to_unicode[c] for c in font.missing(shown)]
            self.assertEqual(missing, ["\u2022"])


class EveryWordLiesInItsFrame(unittest.TestCase):
    # poppler's word boxes reach the font's full bounding box in height (a heading's reaches well above its line), so
    # a word is placed vertically by its middle; sideways its box must lie within the frame.
    SLACK = 0.5

    def test_no_word_lies_outside_the_text_frame(self):
        g = geometry()
        left, right = g.MARGIN_X, g.PAGE_W - g.MARGIN_X
        top, bottom = g.MARGIN_TOP, g.PAGE_H - g.MARGIN_BOTTOM
        s = self.SLACK
        for name in PDFS:
            outside = []
            pages = pdf_reading.words(os.path.join(GUIDES, name))
            # The cover is a picture of its own, drawn to the page's edges.
            for number, page in enumerate(pages[1:], 2):
                for x0, y0, x1, y1, text in page["words"]:
                    middle = (y0 + y1) / 2
                    furniture = y1 <= top or y0 >= bottom
                    inside = x0 >= left - s and x1 <= right + s and (furniture or top <= middle <= bottom)
                    if not inside:
                        outside.append("p. %d %r at x %.1f-%.1f, y %.1f-%.1f" % (number, text, x0, x1, y0, y1))
            with self.subTest(pdf=name):
                self.assertEqual(outside, [], "frame x %.1f-%.1f, y %.1f-%.1f" % (left, right, top, bottom))


    def test_no_line_begins_or_ends_against_the_japanese_rules(self):
        sys.path.insert(0, TOOLS)
        import line_breaking

        for name in PDFS:
            faults = []
            for number, page in enumerate(pdf_reading.lines(os.path.join(GUIDES, name))[1:], 2):
                for line in page:
                    if line[:1] in line_breaking.CANNOT_START and line_breaking.is_wide(line[0]):
                        faults.append("p. %d begins with %s: %s" % (number, line[0], line))
                    if line[-1:] in line_breaking.CANNOT_END and line_breaking.is_wide(line[-1]):
                        faults.append("p. %d ends with %s: %s" % (number, line[-1], line))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


class LinesKeepWhatBelongsTogether(unittest.TestCase):
    # A value parted from its unit ("0" / "dB", "400" / "ms", "16" / "ポイント", "数十" / "ms"), a katakana word broken
    # across two lines, a Latin word parted from the particle after it ("EQ" / "の IN"), and a paragraph whose last
    # line is one short word or a single kana with its full stop.
    NUMBER_AT_END = re.compile(r"(?:[-+\u2212]?\d+(?:[.,]\d+)?|\u6570[\u5341\u767e\u5343]?)$")
    UNIT_AT_START = re.compile(r"^(?:dB|ms|kHz|Hz|%|samples?|points?|\u30dd\u30a4\u30f3\u30c8)(?![A-Za-z])")
    KATAKANA = re.compile(r"[\u30a1-\u30fa\u30fc]")
    LATIN_AT_END = re.compile(r"[A-Za-z0-9]$")
    PARTICLE_AT_START = re.compile(r"^[\u306e\u3092\u304c\u306f\u306b\u3067\u3068\u3082\u3078\u3084](?![\u3041-\u309f])")
    LONE_WORD = re.compile(r"^\S{1,5}[.!?:;)]$")

    def faults(self, pages):
        found = []
        for number, page in enumerate(pages[1:], 2):
            for line, after in zip(page, page[1:] + [""]):
                if self.NUMBER_AT_END.search(line) and self.UNIT_AT_START.match(after):
                    found.append("p. %d: %r / %r" % (number, line, after))
                squeezed = "".join(line.split())
                if self.LONE_WORD.match(line.strip()) or (len(squeezed) <= 2 and squeezed.endswith("\u3002")):
                    found.append("p. %d: a line of its own: %r" % (number, line))
        return found

    KATAKANA_RUN = re.compile(r"[\u30a1-\u30fa\u30fc]+")
    KATAKANA_AT_END = re.compile(r"[\u30a1-\u30fa\u30fc]+$")

    def word_faults(self, pages, texts):
        """Katakana words broken across two lines, and Latin words parted from their particles: pages of positioned
        lines (x0, y0, x1, y1, text). Every line is checked, however full: a line and the one right under it that
        starts where it starts belong to one paragraph when the katakana at the end of the one and at the start of the
        other, run together, are one word of `texts` (a label over its entry's text is not)."""
        texts = [squeeze(t) for t in texts]
        found = []
        for number, page in enumerate(pages[1:], 2):
            for line, after in lines_and_next(page):
                if self.KATAKANA.match(line[-1:]) and self.KATAKANA.match(after[:1]):
                    head = self.KATAKANA_AT_END.search(line).group()
                    tail = self.KATAKANA_RUN.match(after).group()
                    if any(head + tail in t for t in texts):
                        found.append("p. %d: a katakana word broken: %r / %r" % (number, line, after))
            for line, after in continued_lines(page):
                if self.LATIN_AT_END.search(line) and self.PARTICLE_AT_START.match(after):
                    found.append("p. %d: a particle parted from its word: %r / %r" % (number, line, after))
        return found

    # Names read as one: a model and its number, legends and texts quoted from the screen, a key with its other name,
    # typefaces, and every factory preset's name (taken from the presets' table).
    NAMES = ["model 32", "model 25", "model 84", "model 31", "\u30e2\u30c7\u30eb 32", "\u30e2\u30c7\u30eb 25",
             "USER PRESETS", "FACTORY PRESETS", "LINE / MIC", "CHECK NOW", "COMP ROUTING", "GAIN REDUCTION",
             "RESTORE FACTORY", "LOAD LOCKS", "DOUBLE CLICK", "SINGLE CLICK", "Enter (Return)", "Analog Noise",
             "Hide Analog Flavor Section", "No New Update", "No Internet Connect", "Baloo 2", "Roboto Mono",
             "Enter\uff08Return\uff09", "EQ \u306e IN", "COMP \u306e IN", "PREAMP \u306e IN"]

    def preset_names(self, name):
        source = "guide_ja.txt" if "Japanese" in name else "guide_en.txt"
        _, chapters = geometry().parse(os.path.join(TOOLS, source), "Japanese" in name)
        tables = [b[1] for c in chapters for b in c["blocks"] if b[0] == "table"]
        presets = next(rows for rows in tables if any(r[-1] == "-Default-" for r in rows))
        return [p for row in presets[1:] for p in row[-1].split(", ")]

    def name_faults(self, pages, names):
        """Names of `names` that a line ends in the middle of, its rest beginning the line under it."""
        names = [squeeze(n) for n in names if " " in n or "\u00a0" in n or "\uff08" in n]
        found = []
        for number, page in enumerate(pages, 1):
            for line, after in lines_and_next(page) + continued_lines(page):
                head, tail = squeeze(line), squeeze(after)
                for name in names:
                    if any(head.endswith(name[:k]) and tail.startswith(name[k:]) for k in range(1, len(name))):
                        found.append("p. %d: %r / %r parts %r" % (number, line, after, name))
        return sorted(set(found))

    def test_no_name_is_broken_across_lines(self):
        for name in PDFS:
            with self.subTest(pdf=name):
                self.assertEqual(self.name_faults(pdf_reading.positioned_lines(os.path.join(GUIDES, name)),
                                                  self.NAMES + self.preset_names(name)), [])

    def test_the_name_check_sees_a_name_parted_at_any_space(self):
        line = lambda y, text: (60.0, y, 300.0, y + 10, text)  # noqa: E731
        page = [line(100, "the list reads USER"), line(111, "PRESETS: click it"), line(122, "a preset Drum7 Bus"),
                line(133, "Acoustic Kits, and model"), line(144, "32 keeps"), line(200, "model 25 is whole")]
        self.assertEqual(len(self.name_faults([page], ["USER PRESETS", "Drum7 Bus Acoustic Kits", "model 32",
                                                       "model 25"])), 3)

    def test_no_value_leaves_its_unit_and_no_paragraph_ends_on_a_scrap(self):
        for name in PDFS:
            with self.subTest(pdf=name):
                self.assertEqual(self.faults(pdf_reading.lines(os.path.join(GUIDES, name))), [])

    def test_no_word_is_broken_across_lines(self):
        for name in PDFS:
            with self.subTest(pdf=name):
                self.assertEqual(self.word_faults(pdf_reading.positioned_lines(os.path.join(GUIDES, name)),
                                                  source_texts(name)), [])

    def test_the_check_sees_each_fault(self):
        pages = [[], ["steps of 0.1 dB \u00b7 default 0", "dB", "the band out.", "compress more", "it.",
                      "\u3059\u3002", "100ms / 400", "ms / AUTO", "\u3042\u3044\u3046\u3002",
                      "shift it by 4", "points or less.", "Console1 \u306f 16", "\u30dd\u30a4\u30f3\u30c8\u3001",
                      "\u305a\u308c\u306f 4 \u30dd\u30a4\u30f3", "\u30c8\u4ee5\u4e0b\u3067\u3059\u3002",
                      "Flavor \u3068\u3001EQ", "\u306e IN \u304c", "0 dB", "\u3067\u3059\u3002"]]
        self.assertEqual(len(self.faults(pages)), 6, self.faults(pages))

    def test_the_word_check_sees_a_katakana_word_broken_anywhere(self):
        def para(*texts, right=450):
            return [(50, 100 + 15 * i, right if i + 1 < len(texts) else 100, 110 + 15 * i, t)
                    for i, t in enumerate(texts)]

        text = "あいうファクトリープリセットです。"
        # A compound written as one ("ファクトリープリセット") is one word too.
        cases = [(para("あいうファクトリー", "プリセットです。"), 1), (para("あいうファク", "トリープリセットです。"), 1),
                 (para("あいうファ", "クトリープリセットです。"), 1), (para("あいう", "ファクトリープリセットです。"), 0),
                 # However short the line it ends: a short line is no excuse.
                 (para("あいうファク", "トリープリセットです。", right=90), 1)]
        # A cell of a table, with the cell beside it listed between its lines.
        cases.append(([(50, 100, 150, 110, "あいうファク"), (200, 100, 400, 110, "かきく"), (50, 115, 150, 125, "トリープリセットです。")], 1))
        for page, faults in cases:
            with self.subTest(page=page):
                self.assertEqual(len(self.word_faults([[], page], [text])), faults)

    def test_the_word_check_sees_each_fault_within_a_paragraph_only(self):
        def para(x, y, *texts, width=400.0):
            return [(x, y + 15 * i, x + (width if i + 1 < len(texts) else 100.0), y + 15 * i + 10, t)
                    for i, t in enumerate(texts)]

        texts = ["\u305a\u308c\u306f 4 \u30dd\u30a4\u30f3\u30c8\u4ee5\u4e0b\u3002",
                 "Flavor \u3068\u3001EQ \u306e IN \u304c\u30aa\u30f3\u3002", "\u30d7\u30ea\u30bb\u30c3\u30c8",
                 "\u30d7\u30ea\u30bb\u30c3\u30c8\u30d0\u30fc\u3067\u3059\u3002",
                 "\u30ed\u30c3\u30af", "\u30ed\u30c3\u30af\u30d1\u30cd\u30eb"]
        page = (para(50, 100, "\u305a\u308c\u306f 4 \u30dd\u30a4\u30f3", "\u30c8\u4ee5\u4e0b\u3002") +
                para(50, 200, "Flavor \u3068\u3001EQ", "\u306e IN \u304c\u30aa\u30f3\u3002") +
                # A heading and the line under it, a label over its text, side-by-side cells: no paragraph.
                para(50, 300, "\u30d7\u30ea\u30bb\u30c3\u30c8", width=60.0) +
                [(50, 330, 150, 340, "\u30d7\u30ea\u30bb\u30c3\u30c8\u30d0\u30fc")] +
                para(50, 400, "\u30ed\u30c3\u30af", "\u30ed\u30c3\u30af\u30d1\u30cd\u30eb", width=30.0) +
                [(50, 500, 90, 510, "\u30e2\u30c7\u30eb"), (150, 500, 230, 510, "\u30ad\u30e3\u30e9")])
        self.assertEqual(len(self.word_faults([[], page], texts)), 2, self.word_faults([[], page], texts))

    # A value parted from what it belongs to: a number at a line's end and its unit or counter at the next line's
    # start ("-18" / "dBFS", "8192" / "サンプル"), a range's start and its end ("10 to" / "12 dB", "5〜" / "9 dB", "10" /
    # "to 12 dB"), and 「約」 at the end of a line, whatever follows.
    VALUE_AT_END = re.compile(r"(?:[-+\u2212]?\d+(?:[.,]\d+)?%?|\u6570[\u5341\u767e\u5343]?)$")
    VALUE_UNIT_AT_START = re.compile(
        r"^(?:dBFS|dB|ms|milliseconds?|seconds?|s|kHz|Hz|%|samples?|points?|times|x|decibels?|percent|bits?|"
        r"octaves?)(?![A-Za-z])|^(?:\u30b5\u30f3\u30d7\u30eb|\u30dd\u30a4\u30f3\u30c8|\u30df\u30ea\u79d2|"
        r"\u30d3\u30c3\u30c8|[\u79d2\u500d\u5272\u56de\u500b\u3064\u7d44\u7a2e])")
    RANGE_START_AT_END = re.compile(r"\d\s*(?:to|[\u301c\uff5e])$")
    NUMBER_AT_START = re.compile(r"^[-+\u2212]?\d")
    RANGE_END_AT_START = re.compile(r"^(?:to\s+[-+\u2212]?\d|[\u301c\uff5e])")

    def value_faults(self, pages):
        """Values parted across two lines: pages of positioned lines (x0, y0, x1, y1, text)."""
        found = []
        for number, page in enumerate(pages[1:], 2):
            found += ["p. %d: \u7d04 ends a line: %r" % (number, ln[4]) for ln in page if ln[4].rstrip().endswith("\u7d04")]
            for line, after in lines_and_next(page):
                line, after = line.strip(), after.strip()
                if self.VALUE_AT_END.search(line) and (self.VALUE_UNIT_AT_START.match(after) or
                                                         self.RANGE_END_AT_START.match(after)):
                    found.append("p. %d: a value parted: %r / %r" % (number, line, after))
                elif self.RANGE_START_AT_END.search(line) and self.NUMBER_AT_START.match(after):
                    found.append("p. %d: a range parted: %r / %r" % (number, line, after))
        return found

    def test_no_value_range_or_about_parts_from_what_it_belongs_to(self):
        for name in PDFS:
            with self.subTest(pdf=name):
                self.assertEqual(self.value_faults(pdf_reading.positioned_lines(os.path.join(GUIDES, name))), [])

    def test_the_value_check_sees_each_fault(self):
        cases = [
            (["peaks at -18", "dBFS and below"], 1), (["from 10 to", "12 dB"], 1), (["from 10", "to 12 dB"], 1),
            (["lets go in 60 to 80", "milliseconds"], 1), (["\u7d04 5\u301c", "9 dB"], 1), (["\u3067\u7d04", "4 dB"], 1),
            (["\u7d04", "\u534a\u5206"], 1), (["8192", "\u30b5\u30f3\u30d7\u30eb\u306e"], 1),
            (["\u30e2\u30c7\u30eb 32 \u306f 2", "\u500d"], 1), (["takes 2", "times as long"], 1),
            # Whole values, and a number that ends a sentence of its own.
            (["peaks at -18 dBFS", "and below"], 0), (["the model 32", "takes twice as long"], 0),
            (["\u7d04 5\u301c9 dB", "\u4e0b\u304c\u308a"], 0), (["at 44.1 kHz, 20 at 48", "and 27 at 64"], 0),
        ]
        for lines, faults in cases:
            page = [(50, 100 + 15 * i, 400, 110 + 15 * i, t) for i, t in enumerate(lines)]
            with self.subTest(lines=lines):
                self.assertEqual(len(self.value_faults([[], page])), faults, self.value_faults([[], page]))
        # A table's cell goes on under its line, whatever poppler lists between (the cell beside it).
        page = [(50, 100, 150, 110, "\u3067\u30af\u30ea\u30c3\u30af 8192"), (200, 100, 400, 110, "\u3042\u3044"),
                (50, 115, 150, 125, "\u30b5\u30f3\u30d7\u30eb")]
        self.assertEqual(len(self.value_faults([[], page])), 1)

    def widows(self, pages, texts, frame):
        """Pages that open with the last line of a paragraph begun on the page before: pages of positioned lines,
        `texts` the paragraphs' texts, `frame` the text frame's top and bottom. The page's first line ends a paragraph
        that the last line of the page before goes on with when the two, run together, end one of `texts`."""
        texts = [squeeze(t) for t in texts]
        top, bottom = frame
        body = [[ln for ln in page if top <= (ln[1] + ln[3]) / 2 <= bottom] for page in pages]
        found = []
        for number in range(2, len(body)):
            before, page = body[number - 1], body[number]
            if not before or not page or abs(page[0][0] - before[-1][0]) >= 3:
                continue
            last, first = before[-1][4], page[0][4]
            if any(t.endswith(squeeze(last + first)) for t in texts):
                found.append("p. %d opens with the end of a paragraph: %r / %r" % (number + 1, last, first))
        return found

    def test_no_page_opens_with_a_paragraphs_last_line(self):
        g = geometry()
        for name in PDFS:
            with self.subTest(pdf=name):
                pages = pdf_reading.positioned_lines(os.path.join(GUIDES, name))
                self.assertEqual(self.widows(pages, source_texts(name), (g.MARGIN_TOP, g.PAGE_H - g.MARGIN_BOTTOM)),
                                 [])

    def test_the_widow_check_sees_a_paragraphs_tail_only(self):
        text, other = "\u3042" * 20 + "\u307e\u307e\u3067\u3059\u3002", "\u5225\u306e\u6bb5\u843d\u3002"

        def page(*lines, x=50):
            return [(x, 80 + 15 * i, 300, 90 + 15 * i, t) for i, t in enumerate(lines)]

        def foot(line, x=50):
            return [(x, 700, 450, 710, line)]

        cases = [
            ([page("\u3042" * 10), foot("\u3042" * 10), page("\u307e\u307e\u3067\u3059\u3002", other)], 1),
            # Two lines carried over, a page that opens with a paragraph of its own, and a line in another column.
            ([page("\u3042" * 10), foot("\u3042" * 5), page("\u3042" * 5, "\u307e\u307e\u3067\u3059\u3002")], 0),
            ([page("\u3042" * 10), foot("\u3042" * 10), page(other)], 0),
            ([page("\u3042" * 10), foot("\u3042" * 10, x=300), page("\u307e\u307e\u3067\u3059\u3002")], 0),
        ]
        for pages, faults in cases:
            with self.subTest(pages=pages):
                self.assertEqual(len(self.widows([[]] + pages, [text, other], (50, 750))), faults)


def source_texts(pdf_name):
    """The texts a guide sets as paragraphs, table cells and entries, from its source."""
    source = {"Corvane_User_Guide.pdf": "guide_en.txt", "Corvane_User_Guide_Japanese.pdf": "guide_ja.txt"}[pdf_name]
    _, chapters = geometry().parse(os.path.join(TOOLS, source), source.endswith("_ja.txt"))
    texts = []
    for chapter in chapters:
        for block in chapter["blocks"]:
            if block[0] in ("p", "tip", "h2"):
                texts.append(block[1])
            elif block[0] == "bullets":
                texts += block[1]
            elif block[0] in ("picture", "row"):
                texts += [block[2]] + ([e[2] for e in block[3]] if block[0] == "picture" else [])
            elif block[0] == "table":
                texts += [cell for row in block[1] for cell in row]
    return texts


def lines_and_next(page):
    """(line, next) text pairs of every line and the line its text goes on in: the one right under it that starts
    where it starts, whatever poppler lists between (a table's cell goes on under its line, with the cell beside it
    listed between; a callout's number stands beside its entry, not over it)."""
    pairs = []
    for x0, y0, x1, y1, text in page:
        # Latin boxes reach the font's whole height: a line's box may overlap the next one's.
        under = [ln for ln in page if abs(ln[0] - x0) < 3 and ln[1] > y0 + 0.5 * (y1 - y0) and
                 ln[1] - y1 < 0.8 * (y1 - y0)]
        if under:
            pairs.append((text, min(under, key=lambda ln: ln[1])[4]))
    return pairs


def continued_lines(page):
    """(line, next) text pairs where `next` goes on with the paragraph of a full `line`: it starts at the same left
    edge, right under it, at about its size, and `line` reaches (within two of its heights) as far right as any line
    that starts where it does."""
    reach = {}
    for x0, y0, x1, y1, _ in page:
        key = round(x0)
        reach[key] = max(reach.get(key, 0.0), x1)
    pairs = []
    for (x0, y0, x1, y1, text), (nx0, ny0, nx1, ny1, after) in zip(page, page[1:]):
        height = y1 - y0
        below = 0 <= ny0 - y1 < 0.8 * height
        if abs(nx0 - x0) < 3 and below and abs((ny1 - ny0) - height) < 1.5 and x1 >= reach[round(x0)] - 2 * height:
            pairs.append((text, after))
    return pairs


class RunningHeadsNameTheirPage(unittest.TestCase):
    # Points of a word box's height: a chapter heading's words are about twice a body line's.
    HEADING_HEIGHT = 20

    def test_the_head_names_the_chapter_the_page_begins_in(self):
        g = geometry()
        sources = {"Corvane_User_Guide.pdf": "guide_en.txt", "Corvane_User_Guide_Japanese.pdf": "guide_ja.txt"}
        for name in PDFS:
            with open(os.path.join(TOOLS, sources[name]), encoding="utf-8") as f:
                titles = {squeeze(line.split(" ", 1)[1]) for line in f if line.startswith(("## ", "##+ "))}
            chapter, faults = None, []
            for number, page in enumerate(pdf_reading.words(os.path.join(GUIDES, name))[1:], 2):
                head = squeeze(" ".join(w[4] for w in page["words"] if w[3] <= g.MARGIN_TOP and w[0] > g.PAGE_W / 2))
                # The body's lines, top down, each with the height of its largest word: a chapter's heading is
                # set far larger than anything else that could read the same.
                body = {}
                for x0, y0, x1, y1, text in sorted(page["words"]):
                    if g.MARGIN_TOP <= (y0 + y1) / 2 <= g.PAGE_H - g.MARGIN_BOTTOM:
                        line = body.setdefault(round(y1), [[], 0.0])
                        line[0].append(text)
                        line[1] = max(line[1], y1 - y0)
                lines = [(squeeze("".join(body[y][0])), body[y][1]) for y in sorted(body)]
                headings = [text for text, height in lines if text in titles and height >= self.HEADING_HEIGHT]
                if lines and headings and lines[0][0] == headings[0]:
                    chapter = headings[0]
                if chapter is not None and head != chapter:
                    faults.append("p. %d: the head says %r over %r" % (number, head, chapter))
                chapter = (headings or [chapter])[-1]
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


def squeeze(text):
    return "".join(text.split())


class TheGuidesAreDatedByTheirRelease(unittest.TestCase):
    def test_the_creation_date_is_the_release_time_the_build_gave(self):
        import re
        import time

        with open(os.path.join(GUIDES, "guide_commands.json"), encoding="utf-8") as f:
            commands = json.load(f)
        for name in PDFS:
            command = commands[name]
            release = int(command[command.index("--release-time") + 1])
            with open(os.path.join(GUIDES, name), "rb") as f:
                found = re.search(rb"/CreationDate \(D:(\d{14})", f.read())
            with self.subTest(pdf=name):
                self.assertIsNotNone(found)
                self.assertEqual(found.group(1).decode(), time.strftime("%Y%m%d%H%M%S", time.gmtime(release)))


class NoCalloutCoversWhatItPointsAt(unittest.TestCase):
    # A number clear of the whole picture is clear of every control and every legend printed in it; the controls
    # are checked on their own as well, since a control may reach past the picture's edge.
    def test_callouts_lie_clear_of_controls_labels_and_each_other(self):
        if not os.path.exists(os.path.join(GUIDES, "pictures", "pictures.json")):
            self.skipTest("this build draws no pictures of the editor (the sanitizer builds)")
        for name in PDFS:
            with open(os.path.join(GUIDES, name + ".callouts.json"), encoding="utf-8") as f:
                record = json.load(f)
            pages = pdf_reading.words(os.path.join(GUIDES, name))
            faults = []
            self.assertTrue(record["pictures"], name)
            for picture in record["pictures"]:
                where = "%s p. %d" % (picture["name"], picture["page"])
                badges = [c["badge"] for c in picture["callouts"]]
                covered = [("picture", picture["image"])] + [("control " + c["key"], c["control"])
                                                             for c in picture["callouts"]]
                for n, (callout, badge) in enumerate(zip(picture["callouts"], badges), 1):
                    for what, rect in covered:
                        if overlap(badge, rect):
                            faults.append("%s: %d covers %s" % (where, n, what))
                    for m, other in enumerate(badges[n:], n + 1):
                        if overlap(badge, other):
                            faults.append("%s: %d and %d overlap" % (where, n, m))
                    # The record is the page's: the number printed in the PDF lies in the badge it names.
                    words = pages[picture["page"] - 1]["words"]
                    # Pictures set together number on from one to the next.
                    number = callout.get("number", n)
                    if not any(w[4] == str(number) and contains(badge, w) for w in words):
                        faults.append("%s: no %d printed in its badge" % (where, number))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


def numbered_pictures(test):
    """(pdf name, its callout record, the pictures' own record by name), for both guides."""
    manifest = os.path.join(GUIDES, "pictures", "pictures.json")
    if not os.path.exists(manifest):
        test.skipTest("this build draws no pictures of the editor (the sanitizer builds)")
    with open(manifest, encoding="utf-8") as f:
        drawn = {p["name"]: p for p in json.load(f)["pictures"]}
    for name in PDFS:
        with open(os.path.join(GUIDES, name + ".callouts.json"), encoding="utf-8") as f:
            yield name, json.load(f), drawn


def on_page(picture, drawn, box):
    """A box in a picture's pixels (x0, y0, x1, y1), where the page prints it (points from the top left)."""
    x0, y0, x1, y1 = picture["image"]
    sx, sy = (x1 - x0) / drawn["width"], (y1 - y0) / drawn["height"]
    return [x0 + box[0] * sx, y0 + box[1] * sy, x0 + box[2] * sx, y0 + box[3] * sy]


def inside(point, rect):
    return rect[0] <= point[0] <= rect[2] and rect[1] <= point[1] <= rect[3]


def near_box(point, rect, reach):
    dx = max(rect[0] - point[0], 0, point[0] - rect[2])
    dy = max(rect[1] - point[1], 0, point[1] - rect[3])
    return dx * dx + dy * dy < reach * reach


def segment_near_box(a, b, rect, reach):
    """Whether the segment a-b comes nearer than `reach` to `rect` (sampled a tenth of a point apart)."""
    length = ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5
    steps = max(1, int(length * 10))
    return any(near_box((a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps), rect, reach)
               for i in range(steps + 1))


def word_row(control, words):
    """The box of the words a control prints when they are all it shows, one row of them as tall as half the control
    or more (a menu's entry, a link, an icon key); else None."""
    inside_it = [w for w in words if inside(((w[0] + w[2]) / 2, (w[1] + w[3]) / 2), control)]
    if not inside_it:
        return None
    row = [min(w[0] for w in inside_it), min(w[1] for w in inside_it), max(w[2] for w in inside_it),
           max(w[3] for w in inside_it)]
    level = all(w[1] < min(v[3] for v in inside_it) for w in inside_it)
    return row if level and row[3] - row[1] >= (control[3] - control[1]) / 2 else None


def beside_row(end, row, callout):
    """Whether a dot at `end` lies level with a row of words and touches it but for the room kept clear of words
    (a point) and a little more."""
    return row[1] <= end[1] <= row[3] and near_box(end, row, callout["dot"] + EveryLineEndsOnItsControl.BESIDE)


class EveryLineEndsOnItsControl(unittest.TestCase):
    # A line that ends where two controls overlap, or beside its control, points the reader at the wrong thing.
    # Points between a dot's reach and a row of words, at most, for the dot to read as pointing at them.
    BESIDE = 4.0

    def test_each_line_ends_inside_its_own_control_and_no_other(self):
        # A control that is only a row of words (a link as wide as its column, its last word at its edge) may hold
        # its dot just past that edge, beside the words.
        for name, record, drawn in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                where = "%s p. %d" % (picture["name"], picture["page"])
                words = [on_page(picture, drawn[picture["name"]], w) for w in drawn[picture["name"]]["words"]]
                for n, callout in enumerate(picture["callouts"], 1):
                    end = callout["leader"][2:]
                    row = word_row(callout["control"], words)
                    if not inside(end, callout["control"]) and not (row and beside_row(end, row, callout)):
                        faults.append("%s: %d (%s) ends outside its control" % (where, n, callout["key"]))
                    for other in picture["callouts"]:
                        # A control drawn over a larger one (the lock's toggle on the list) lies in it everywhere.
                        encloses = all(inside(corner, other["control"]) for corner in
                                       (callout["control"][:2], callout["control"][2:]))
                        if other is not callout and not encloses and inside(end, other["control"]):
                            faults.append("%s: %d (%s) ends on %s" % (where, n, callout["key"], other["key"]))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_a_line_to_a_row_of_words_ends_beside_them(self):
        # The web link's box runs far left of its globe and "Web Site": a dot in that empty part points at nothing.
        for name, record, drawn in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                words = [on_page(picture, drawn[picture["name"]], w) for w in drawn[picture["name"]]["words"]]
                for n, callout in enumerate(picture["callouts"], 1):
                    row = word_row(callout["control"], words)
                    end = callout["leader"][2:]
                    if row and not near_box(end, row, callout["dot"] + self.BESIDE):
                        faults.append("%s p. %d: %d (%s) ends %.1f points from its words" % (
                            picture["name"], picture["page"], n, callout["key"], distance(end, row)))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_the_row_check_tells_a_row_of_words_from_a_control_with_a_face(self):
        link = [0.0, 0.0, 60.0, 10.0]
        cases = [
            # A link: the globe and "Web Site" fill its height, its box runs on to their left.
            ([[20.0, 0.5, 40.0, 9.5], [42.0, 1.0, 60.0, 9.0]], [20.0, 0.5, 60.0, 9.5]),
            # A knob: the words of its scale lie in rows around its face.
            ([[0.0, 0.0, 10.0, 3.0], [50.0, 0.0, 60.0, 3.0], [25.0, 7.0, 35.0, 10.0]], None),
            # A word too low to be all the control shows.
            ([[20.0, 3.0, 40.0, 6.0]], None),
        ]
        for words, row in cases:
            with self.subTest(words=words):
                self.assertEqual(word_row(link, words), row)
        self.assertTrue(beside_row((63.0, 5.0), [20.0, 0.5, 60.0, 9.5], {"dot": 2.6}))
        self.assertFalse(beside_row((5.0, 5.0), [20.0, 0.5, 60.0, 9.5], {"dot": 2.6}))
        self.assertFalse(beside_row((63.0, 12.0), [20.0, 0.5, 60.0, 9.5], {"dot": 2.6}))


def distance(point, rect):
    dx = max(rect[0] - point[0], 0, point[0] - rect[2])
    dy = max(rect[1] - point[1], 0, point[1] - rect[3])
    return (dx * dx + dy * dy) ** 0.5


def face(rect):
    """The middle half of a control's box each way: the boxes reach past what the controls draw, and overlap."""
    dx, dy = (rect[2] - rect[0]) / 4, (rect[3] - rect[1]) / 4
    return [rect[0] + dx, rect[1] + dy, rect[2] - dx, rect[3] - dy]


# Points of room a dot or a line keeps from what it must not touch, beyond its own reach: nearer, it seems to touch
# it (a pixel or so of a page seen at 110 dpi).
ROOM = 0.8


def encloses(outer, inner, slack=1.0):
    return (outer[0] <= inner[0] + slack and outer[1] <= inner[1] + slack and outer[2] >= inner[2] - slack and
            outer[3] >= inner[3] - slack)


def controls_in_the_way(picture, drawn, callout):
    """(box, drawn part) on the page of every control the picture shows that the callout's line and dot must keep
    clear of: all but its own control, one around it, and the key of a group on whose face its dot lies. A knob is
    drawn in the middle of its box, which holds its scale. The meters count as well, numbered or not (the line to the
    model buttons that runs along the gain-reduction meter's frame), and so do the level meters' bases, down to the
    strip's foot."""
    own, end = callout["control"], callout["leader"][2:]
    found = []
    for control in drawn.get("controls", []):
        box = on_page(picture, drawn, control["box"])
        if encloses(box, own) or (encloses(own, box) and inside(end, face(box))):
            continue
        found.append((box, face(box) if control.get("knob") else box))
    for meter in drawn.get("meters", []):
        box = on_page(picture, drawn, meter["box"])
        if not encloses(box, own) and not (encloses(own, box) and inside(end, face(box))):
            found.append((box, box))
        if meter["key"] in ("meter:input", "meter:output"):
            base = on_page(picture, drawn, [meter["box"][0], meter["box"][3], meter["box"][2], drawn["height"]])
            found.append((base, base))
    return found


class NoLineCrossesAnotherControl(unittest.TestCase):
    # A line that runs over another control's face (the MID gain knob on the way to the Q switch beside it) or
    # reaches a meter the guide does not number (the INPUT meter beside the preamp) points at two things at once and
    # hides one.
    def test_no_line_crosses_another_control_or_a_meter(self):
        for name, record, drawn in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                where = "%s p. %d" % (picture["name"], picture["page"])
                numbered = {c["key"] for c in picture["callouts"]}
                meters = [(m["key"], on_page(picture, drawn[picture["name"]], m["box"]))
                          for m in drawn[picture["name"]].get("meters", []) if m["key"] not in numbered]
                for n, callout in enumerate(picture["callouts"], 1):
                    start, end = callout["leader"][:2], callout["leader"][2:]
                    own = callout["control"]
                    for other in picture["callouts"]:
                        encloses = all(inside(corner, other["control"]) for corner in (own[:2], own[2:]))
                        if other is not callout and not encloses and \
                                segment_near_box(start, end, face(other["control"]), callout["line"]):
                            faults.append("%s: %d's line crosses %s" % (where, n, other["key"]))
                    for key, box in meters:
                        if segment_near_box(start, end, box, callout["line"]) or near_box(end, box, callout["dot"]):
                            faults.append("%s: %d's line reaches the meter %s" % (where, n, key))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_no_line_or_dot_comes_near_a_control_it_does_not_point_at(self):
        # Every control the strip shows counts, numbered or not, each key of a group on its own: a line to a section
        # that runs over its IN key, or one to the model buttons that crosses Mod on its way to 84, points at both.
        for name, record, drawn in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                where = "%s p. %d" % (picture["name"], picture["page"])
                for n, callout in enumerate(picture["callouts"], 1):
                    start, end = callout["leader"][:2], callout["leader"][2:]
                    for box, shown in controls_in_the_way(picture, drawn[picture["name"]], callout):
                        what = "the control at %.1f, %.1f - %.1f, %.1f" % tuple(box)
                        if near_box(end, shown, callout["dot"] + ROOM):
                            faults.append("%s: %d's dot touches %s" % (where, n, what))
                        elif segment_near_box(start, end, shown, callout["line"] + ROOM):
                            faults.append("%s: %d's line crosses or grazes %s" % (where, n, what))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_the_check_tells_the_key_pointed_at_from_the_keys_passed(self):
        picture = {"image": [0.0, 0.0, 100.0, 100.0]}
        drawn = {"width": 100, "height": 100, "controls": [
            {"box": [10, 10, 20, 20]}, {"box": [30, 10, 40, 20]}, {"box": [50, 10, 60, 20]},  # a group of three keys
            {"box": [10, 40, 40, 70], "knob": True}]}
        group = {"control": [10.0, 10.0, 60.0, 20.0], "leader": [100.0, 15.0, 35.0, 15.0], "dot": 2.6, "line": 1.3}
        self.assertEqual([b for b, _ in controls_in_the_way(picture, drawn, group)],
                         [[10.0, 10.0, 20.0, 20.0], [50.0, 10.0, 60.0, 20.0], [10.0, 40.0, 40.0, 70.0]])
        # The line from the right crosses the third key on its way to the second.
        crossed = [b for b, shown in controls_in_the_way(picture, drawn, group)
                   if segment_near_box(group["leader"][:2], group["leader"][2:], shown, group["line"] + ROOM)]
        self.assertEqual(crossed, [[50.0, 10.0, 60.0, 20.0]])
        # A knob's box holds its scale: only its face counts, and a line may pass the rim of its box.
        knob = [shown for b, shown in controls_in_the_way(picture, drawn, group) if b[1] == 40.0][0]
        self.assertEqual(knob, [17.5, 47.5, 32.5, 62.5])

    def test_the_strip_knows_its_controls(self):
        # Without them the test above passes on anything: the strip shows dozens of keys and knobs.
        for name, record, drawn in numbered_pictures(self):
            with self.subTest(pdf=name):
                self.assertGreaterEqual(len(drawn["strip"].get("controls", [])), 30)

    def test_the_strip_knows_its_meters(self):
        # Without them the test above cannot see a line on a meter: the strip shows the level meters either side.
        for name, record, drawn in numbered_pictures(self):
            with self.subTest(pdf=name):
                self.assertGreaterEqual(len(drawn["strip"].get("meters", [])), 2)


def segments_cross(a, b, c, d):
    """Whether the segments a-b and c-d cross properly: each one's ends lie strictly on either side of the other."""
    def turn(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    return turn(a, b, c) * turn(a, b, d) < 0 and turn(c, d, a) * turn(c, d, b) < 0


def crossing_leaders(picture):
    """The pairs of numbers of a picture whose leader lines cross."""
    callouts = picture["callouts"]
    found = []
    for i, one in enumerate(callouts):
        for other in callouts[i + 1:]:
            if segments_cross(one["leader"][:2], one["leader"][2:], other["leader"][:2], other["leader"][2:]):
                found.append((one.get("number", i + 1), other.get("number", callouts.index(other) + 1)))
    return found


class NoLeaderCrossesAnother(unittest.TestCase):
    # Two lines that cross lead the eye from one number to the other's control.
    def test_no_two_leader_lines_cross(self):
        for name, record, _ in numbered_pictures(self):
            faults = ["%s p. %d: %d and %d cross" % (picture["name"], picture["page"], a, b)
                      for picture in record["pictures"] for a, b in crossing_leaders(picture)]
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_the_check_tells_crossing_lines_from_lines_that_meet_or_run_apart(self):
        line = lambda n, x0, y0, x1, y1: {"number": n, "leader": [x0, y0, x1, y1]}  # noqa: E731
        picture = {"callouts": [line(1, 0, 0, 10, 10), line(2, 0, 10, 10, 0), line(3, 20, 0, 20, 10),
                                line(4, 10, 10, 20, 10), line(5, 30, 0, 40, 0)]}
        # 1 and 2 cross; 4 meets 1 and 3 at their ends only; 5 runs beside nothing.
        self.assertEqual(crossing_leaders(picture), [(1, 2)])


def drawn_pictures(test):
    manifest = os.path.join(GUIDES, "pictures", "pictures.json")
    if not os.path.exists(manifest):
        test.skipTest("this build draws no pictures of the editor (the sanitizer builds)")
    with open(manifest, encoding="utf-8") as f:
        return {p["name"]: p for p in json.load(f)["pictures"]}


def words_inside(picture, box):
    return [w for w in picture["words"] if box[0] <= (w[0] + w[2]) / 2 <= box[2] and box[1] <= (w[1] + w[3]) / 2 <= box[3]]


def control_box(picture, key):
    c = next(c for c in picture["callouts"] if c["key"] == key)
    return [c["x"], c["y"], c["x"] + c["w"], c["y"] + c["h"]]


class ThePicturesShowWhatTheTextNames(unittest.TestCase):
    # The marks keep off only what the pictures program reports: the icons a key shows instead of a legend, and the
    # print on a meter's face, must be among the words.
    def test_icon_keys_and_meter_faces_know_their_print(self):
        drawn = drawn_pictures(self)
        cases = [("preset_bar", "bar:previous"), ("preset_bar", "bar:next"), ("preset_bar", "bar:undo"),
                 ("preset_bar", "bar:redo"), ("options_menu", "menu:web"), ("options_menu", "menu:guide"),
                 ("comp_25", "meter:reduction"), ("comp_32", "meter:reduction")]
        for name, key in cases:
            box = control_box(drawn[name], key)
            if key.startswith("meter:"):
                # The face above the GAIN REDUCTION plate: its scale and "dB".
                box[3] = box[1] + 0.75 * (box[3] - box[1])
            with self.subTest(picture=name, control=key):
                self.assertTrue(words_inside(drawn[name], box))

    def test_the_gain_reduction_meter_shows_its_needle(self):
        drawn = drawn_pictures(self)
        for name in ("strip", "comp_25", "comp_32"):
            with self.subTest(picture=name):
                meter = [m for m in drawn[name].get("meters", []) if m["key"] == "meter:reduction"]
                self.assertEqual([m.get("needle") for m in meter], [True])

    def test_the_flavor_popup_shows_the_flavor_in_use_and_its_level_meter(self):
        drawn = drawn_pictures(self)
        with open(os.path.join(TOOLS, "controls.json"), encoding="utf-8") as f:
            default = next(p["default"] for p in json.load(f)["parameters"] if p["id"] == "Analog Flavor")
        popup = drawn["flavor_popup"]
        self.assertEqual(popup.get("chosen"), default)
        meter = [m for m in popup.get("meters", []) if m["key"] == "meter:flavor"]
        self.assertEqual(len(meter), 1)
        x0, y0, x1, y1 = meter[0]["box"]
        self.assertTrue(-1 <= x0 < x1 <= popup["width"] + 1 and -1 <= y0 < y1 <= popup["height"] + 1, meter[0])
        self.assertTrue(meter[0].get("lit"), meter[0])

    def test_only_the_browser_shows_the_preset_list(self):
        drawn = drawn_pictures(self)
        open_list = sorted(name for name, p in drawn.items() if p.get("presetListOpen", True))
        self.assertEqual(open_list, ["browser", "lock_panel"])


def parts_cut_by_the_edges(picture):
    """The controls and screw heads that an edge of the picture cuts through. The pictures program reports each as
    much of it as shows, so a part the crop cuts ends on the picture's edge; one the picture shows whole keeps a
    little of the panel around it."""
    w, h = picture["width"], picture["height"]
    parts = [("control", c["box"]) for c in picture.get("controls", [])] + [("head", b) for b in picture.get("heads", [])]
    return ["%s at %.1f, %.1f - %.1f, %.1f" % ((what,) + tuple(box)) for what, box in parts
            if box[0] <= 0.5 or box[1] <= 0.5 or box[2] >= w - 0.5 or box[3] >= h - 0.5]


class TheCropsKeepControlsWhole(unittest.TestCase):
    # The pictures cropped from the editor around a panel over the strip: the flavor pop-up showed half of the POWER
    # key and of the equaliser's knobs below it, and the lock panel's column cut a screw head at its corner.
    CROPPED = ("flavor_popup", "lock_panel")

    def test_no_edge_of_a_cropped_picture_cuts_a_control_or_a_screw(self):
        drawn = drawn_pictures(self)
        for name in self.CROPPED:
            with self.subTest(picture=name):
                self.assertEqual(parts_cut_by_the_edges(drawn[name]), [])

    def test_the_cropped_pictures_know_their_controls_and_screws(self):
        # Without them the test above passes on anything: the pop-up shows strip controls beside it, the lock panel
        # its seven toggles, RESTORE FACTORY and the screws of its plate.
        drawn = drawn_pictures(self)
        self.assertGreaterEqual(len(drawn["flavor_popup"].get("controls", [])), 3)
        self.assertGreaterEqual(len(drawn["lock_panel"].get("controls", [])), 8)
        self.assertGreaterEqual(len(drawn["lock_panel"].get("heads", [])), 1)

    def test_the_check_sees_a_part_cut_by_any_edge(self):
        picture = {"width": 100, "height": 80, "controls": [{"box": [0, 10, 20, 30]}, {"box": [10, 10, 20, 20]}],
                   "heads": [[90, 70, 100, 80], [40, 0, 50, 6], [40, 40, 50, 50]]}
        self.assertEqual(len(parts_cut_by_the_edges(picture)), 3)


class TheOptionsPrintReadably(unittest.TestCase):
    # The options' legends are the smallest print of the editor (a lamp key's "MUTE" or "FINE"): at 3 to 4 points they
    # could not be read, and a dot beside them looked as if it lay on them. They print about as large as the panels'
    # legends (the preset bar's and the delete panel's smallest, 5.2 and 5.5). The two halves of the options follow
    # one another, each on its own page with its own list, in both languages.
    SMALLEST_WORD = 4.8  # points, the height of a word's box (about 7 point type)

    def test_every_word_of_the_options_prints_large_enough(self):
        for name, record, drawn in numbered_pictures(self):
            small = []
            for picture in record["pictures"]:
                if picture["name"] not in ("options_left", "options_right"):
                    continue
                for word in drawn[picture["name"]]["words"]:
                    box = on_page(picture, drawn[picture["name"]], word)
                    if box[3] - box[1] < self.SMALLEST_WORD:
                        small.append("%s: a word %.1f points high" % (picture["name"], box[3] - box[1]))
            with self.subTest(pdf=name):
                self.assertEqual(small, [])

    def test_the_two_halves_of_the_options_follow_one_another(self):
        for name, record, _ in numbered_pictures(self):
            pages = {p["name"]: p["page"] for p in record["pictures"]}
            with self.subTest(pdf=name):
                self.assertEqual(pages["options_right"] - pages["options_left"], 1)


def marks_near_words(test, room, dot_fault, line_fault):
    """For each guide, the dots and leader lines that come within `room` of a word the picture program saw drawn."""
    for name, record, drawn in numbered_pictures(test):
        faults = []
        for picture in record["pictures"]:
            where = "%s p. %d" % (picture["name"], picture["page"])
            words = [on_page(picture, drawn[picture["name"]], w) for w in drawn[picture["name"]]["words"]]
            for n, callout in enumerate(picture["callouts"], 1):
                start, end = callout["leader"][:2], callout["leader"][2:]
                for word in words:
                    box = "word at %.1f, %.1f - %.1f, %.1f" % tuple(word)
                    if near_box(end, word, callout["dot"] + room):
                        faults.append("%s: %d's dot %s the %s" % (where, n, dot_fault, box))
                    elif segment_near_box(start, end, word, callout["line"] + room):
                        faults.append("%s: %d's line %s the %s" % (where, n, line_fault, box))
        yield name, faults


class NoMarkCoversAPrintedWord(unittest.TestCase):
    maxDiff = None

    # The words are those the picture program saw drawn: the legends printed in the art and the text the components
    # draw (preset names, the list's entries, the version).
    def test_no_dot_or_line_lies_on_a_word_of_the_picture(self):
        for name, faults in marks_near_words(self, 0, "covers", "crosses"):
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_no_dot_or_line_comes_near_a_word(self):
        # A dot that keeps off a word by less than a pixel reads as lying on it (on the options key's three bars, on
        # the end of EXPORT, on the padlock), and a line that runs between two rows of the preset list by as little
        # reads as underlining them.
        for name, faults in marks_near_words(self, ROOM, "touches", "grazes"):
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_no_dot_sits_in_the_gap_between_two_legends_of_a_row(self):
        # A dot between AUTO and MANUAL points at both: it belongs beside one of them, or clear of the row.
        for name, record, drawn in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                words = [on_page(picture, drawn[picture["name"]], w) for w in drawn[picture["name"]]["words"]]
                for n, callout in enumerate(picture["callouts"], 1):
                    x, y = callout["leader"][2:]
                    reach = 5 * callout["dot"]
                    level = [w for w in words if w[1] - callout["dot"] <= y <= w[3] + callout["dot"] and
                             overlap(w, callout["control"])]
                    if any(0 <= x - w[2] <= reach for w in level) and any(0 <= w[0] - x <= reach for w in level):
                        faults.append("%s p. %d: %d's dot between two words" % (picture["name"], picture["page"], n))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_every_picture_knows_its_words(self):
        # Without the words the test above passes on anything: every picture prints some.
        for name, record, drawn in numbered_pictures(self):
            with self.subTest(pdf=name):
                self.assertEqual([p["name"] for p in record["pictures"] if not drawn[p["name"]]["words"]], [])

    def test_the_checks_see_a_covered_word(self):
        word = [10.0, 10.0, 30.0, 16.0]
        self.assertTrue(near_box((31.0, 13.0), word, 2.6))
        self.assertFalse(near_box((33.0, 13.0), word, 2.6))
        self.assertTrue(segment_near_box((0.0, 0.0), (40.0, 26.0), word, 1.3))
        self.assertFalse(segment_near_box((0.0, 20.0), (40.0, 20.0), word, 1.3))
        self.assertTrue(segment_near_box((0.0, 17.0), (40.0, 17.0), word, 1.3))


class TheNumbersStandApart(unittest.TestCase):
    # Two numbers side by side with a hair between them read as one crowded mark ("7 5" under the options): each keeps
    # at least a badge's radius of room from the next.
    GAP = 7.0

    def test_no_two_numbers_of_a_picture_crowd_each_other(self):
        for name, record, _ in numbered_pictures(self):
            faults = []
            for picture in record["pictures"]:
                badges = [(c.get("number", n), c["badge"]) for n, c in enumerate(picture["callouts"], 1)]
                for i, (n, a) in enumerate(badges):
                    for m, b in badges[i + 1:]:
                        gap = max(b[0] - a[2], a[0] - b[2], b[1] - a[3], a[1] - b[3])
                        if gap < self.GAP:
                            faults.append("%s p. %d: %d and %d %.1f points apart" % (
                                picture["name"], picture["page"], n, m, gap))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


def numbers_out_of_order(picture):
    """The numbers of a picture's bands that do not read in order: along the band above or below it from the left,
    down a band at its side."""
    x0, y0, x1, y1 = picture["image"]
    bands = {}
    for n, callout in enumerate(picture["callouts"], 1):
        bx0, by0, bx1, by1 = callout["badge"]
        band = "top" if by1 <= y0 else "bottom" if by0 >= y1 else "left" if bx1 <= x0 else "right"
        along = (bx0 + bx1) / 2 if band in ("top", "bottom") else (by0 + by1) / 2
        bands.setdefault(band, []).append((along, callout.get("number", n)))
    faults = []
    for band, badges in sorted(bands.items()):
        numbers = [n for _, n in sorted(badges)]
        if numbers != sorted(numbers):
            faults.append("%s p. %d %s: %s" % (picture["name"], picture["page"], band, " ".join(map(str, numbers))))
    return faults


def entry_labels(pdf_name):
    """For each picture of a guide's source, its controls' labels by key."""
    source = {"Corvane_User_Guide.pdf": "guide_en.txt", "Corvane_User_Guide_Japanese.pdf": "guide_ja.txt"}[pdf_name]
    _, chapters = geometry().parse(os.path.join(TOOLS, source), source.endswith("_ja.txt"))
    return {block[1]: {e[0]: e[1] for e in block[3]} for chapter in chapters for block in chapter["blocks"]
            if block[0] == "picture"}


def entries_not_numbered_as_drawn(picture, pages, labels):
    """The numbers of a picture whose list entry is not the one of the control the number points at: the entry
    that a list's number `n` stands beside must begin with the label of the control whose badge reads `n`."""
    faults = []
    for n, callout in enumerate(picture["callouts"], 1):
        number = str(callout.get("number", n))
        label = squeeze(labels[callout["key"]])[:4]
        found = False
        for page in pages[picture["page"] - 1:picture["page"] + 1]:
            for w in page["words"]:
                if w[4] != number or contains(picture["image"], w) or any(
                        contains(c["badge"], w) for c in picture["callouts"]):
                    continue
                middle = (w[1] + w[3]) / 2
                beside = sorted(v for v in page["words"]
                                if w[2] < v[0] < w[2] + 120 and v[1] < middle < v[3])
                if squeeze("".join(v[4] for v in beside)).startswith(label):
                    found = True
        if not found:
            faults.append("%s p. %d: %s is not listed as %s" % (picture["name"], picture["page"], callout["key"],
                                                                 number))
    return faults


class TheNumbersReadInOrder(unittest.TestCase):
    # Numbers set in the order the text lists them read "1 3 2" under the preset bar and "7 5 6" under the options:
    # the numbers follow the bands, and the list follows the numbers.
    def test_the_numbers_of_each_band_read_in_order_and_the_list_follows_them(self):
        for name, record, _ in numbered_pictures(self):
            pages = pdf_reading.words(os.path.join(GUIDES, name))
            labels = entry_labels(name)
            faults = [f for picture in record["pictures"]
                      for f in numbers_out_of_order(picture) +
                      entries_not_numbered_as_drawn(picture, pages, labels.get(picture["name"], {}))]
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])

    def test_the_check_reads_each_band_on_its_own(self):
        def badge(n, x, y):
            return {"number": n, "badge": [x - 8, y - 8, x + 8, y + 8]}

        picture = {"name": "bar", "page": 1, "image": [100, 100, 300, 200],
                   "callouts": [badge(1, 120, 220), badge(3, 200, 220), badge(2, 280, 220),
                                badge(4, 150, 80), badge(5, 250, 80), badge(7, 80, 120), badge(6, 80, 180)]}
        self.assertEqual(numbers_out_of_order(picture), ["bar p. 1 bottom: 1 3 2", "bar p. 1 left: 7 6"])


class SectionsSetPictureAndListSideBySide(unittest.TestCase):
    # A section's picture stands upright; its numbered list belongs beside it on the same page, as in every other
    # section, not squeezed under a half-width picture and spilling onto the next page.
    def test_every_upright_picture_has_its_whole_list_beside_it(self):
        for name, record, _ in numbered_pictures(self):
            pages = pdf_reading.words(os.path.join(GUIDES, name))
            faults = []
            for picture in record["pictures"]:
                x0, top, x1, bottom = picture["image"]
                if bottom - top <= 1.1 * (x1 - x0):
                    continue
                right = max([x1] + [c["badge"][2] for c in picture["callouts"]])
                words = pages[picture["page"] - 1]["words"]
                for n in range(1, len(picture["callouts"]) + 1):
                    if not any(w[4] == str(n) and w[0] > right and w[1] >= top - 40 for w in words):
                        faults.append("%s p. %d: %d is not beside the picture" % (picture["name"], picture["page"], n))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


def overlap(a, b):
    """Rectangles as [x0, top, x1, bottom] in points from the page's top left, touching edges not counted."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def contains(rect, word):
    cx, cy = (word[0] + word[2]) / 2, (word[1] + word[3]) / 2
    return rect[0] <= cx <= rect[2] and rect[1] <= cy <= rect[3]


def headings(pdf_name):
    """The squeezed titles of a guide's chapters and of its sections, from its source."""
    source = {"Corvane_User_Guide.pdf": "guide_en.txt", "Corvane_User_Guide_Japanese.pdf": "guide_ja.txt"}[pdf_name]
    chapters, sections = set(), set()
    with open(os.path.join(TOOLS, source), encoding="utf-8") as f:
        for line in f:
            if line.startswith(("## ", "##+ ")):
                chapters.add(squeeze(line.split(" ", 1)[1]))
            elif line.startswith("### "):
                sections.add(squeeze(line.split(" ", 1)[1]))
    return chapters, sections


def page_fill(lines, pictures, page_number, frame):
    """How far down the body `lines` (positioned_lines of one page) and the pictures printed on it reach, as a share
    of the body's height."""
    top, bottom = frame
    lows = [y1 for _, y0, _, y1, _ in lines if top <= (y0 + y1) / 2 <= bottom]
    lows += [p["image"][3] for p in pictures if p["page"] == page_number]
    return (max(lows, default=top) - top) / (bottom - top)


def half_empty_pages(pages, pictures, chapters, sections, frame):
    """Pages of the body (from the first chapter's on) that fill less than half of it. A chapter's last page may end
    short when it opens with a heading of its own; one that holds only the tail of the page before it (a tip, a
    paragraph's end) looks unfinished."""
    top, bottom = frame

    def first_line(lines):
        body = sorted((y0, squeeze(text)) for _, y0, _, y1, text in lines if top <= (y0 + y1) / 2 <= bottom)
        return body[0][1] if body else ""

    firsts = [first_line(lines) for lines in pages]
    start = next(n for n, text in enumerate(firsts) if text in chapters)
    faults = []
    for n in range(start, len(pages)):
        last_of_chapter = n + 1 == len(pages) or firsts[n + 1] in chapters
        if last_of_chapter and firsts[n] in chapters | sections:
            continue
        fill = page_fill(pages[n], pictures, n + 1, frame)
        if fill < 0.5:
            faults.append("p. %d fills %d%% of its body, from %r" % (n + 1, round(100 * fill), firsts[n][:30]))
    return faults


def unquoted(text):
    return re.sub("[\"“”「」]", "", squeeze(text))


def lists_parted_from_their_pictures(pages, pictures, labels):
    """The numbered entries whose label is not printed on the page of the picture that numbers them."""
    faults = []
    for picture in pictures:
        if not picture["callouts"] or picture["name"] not in labels:
            continue
        page = unquoted("".join(text for *_, text in pages[picture["page"] - 1]))
        for number, label in zip(range(picture["callouts"][0]["number"], 1000), labels[picture["name"]]):
            if unquoted(label) not in page:
                faults.append("%s p. %d: entry %d (%s) is not on its page" % (picture["name"], picture["page"],
                                                                            number, label))
    return faults


def lead_ins(pdf_name):
    """(the end of a paragraph that leads into a table with a colon, the texts of the table's heading and first row)
    for every such paragraph of a guide's source."""
    source = {"Corvane_User_Guide.pdf": "guide_en.txt", "Corvane_User_Guide_Japanese.pdf": "guide_ja.txt"}[pdf_name]
    _, chapters = geometry().parse(os.path.join(TOOLS, source), source.endswith("_ja.txt"))
    found = []
    for chapter in chapters:
        blocks = chapter["blocks"]
        for block, after in zip(blocks, blocks[1:]):
            if block[0] == "p" and after[0] == "table" and block[1].rstrip()[-1:] in (":", "\uff1a"):
                found.append((squeeze(block[1])[-16:], [squeeze(after[1][0][0]), squeeze(after[1][1][0])]))
    return found


def lead_ins_parted(pages, leads):
    """The lead-ins whose page does not also hold the heading and first row of the table they lead into."""
    texts = [squeeze("".join(page)) for page in pages]
    faults = []
    for tail, starts in leads:
        at = [n for n, text in enumerate(texts) if tail in text]
        if not at or not all(start in texts[at[0]] for start in starts):
            faults.append("p. %s: ...%s" % (at[0] + 1 if at else "?", tail))
    return faults


class PagesAreFullAndListsStayWithTheirPictures(unittest.TestCase):
    # A page of the body left more than half empty looks unfinished, unless it ends a chapter with a section of its
    # own; a numbered list read on another page than its picture loses the numbers it names.

    def guide(self, name):
        path = os.path.join(GUIDES, name)
        with open(path + ".callouts.json", encoding="utf-8") as f:
            return pdf_reading.positioned_lines(path), json.load(f)["pictures"]

    def test_no_page_is_more_than_half_empty_but_a_chapters_last(self):
        g = geometry()
        for name in PDFS:
            pages, pictures = self.guide(name)
            with self.subTest(pdf=name):
                self.assertEqual(half_empty_pages(pages, pictures, *headings(name),
                                                  (g.MARGIN_TOP, g.PAGE_H - g.MARGIN_BOTTOM)), [])

    def test_a_table_starts_on_the_page_of_the_paragraph_leading_into_it(self):
        # A page that ends with "... decides how much of this analogue behaviour plays:" leaves the reader to turn
        # over for what plays.
        for name in PDFS:
            leads = lead_ins(name)
            with self.subTest(pdf=name):
                self.assertEqual(lead_ins_parted(pdf_reading.lines(os.path.join(GUIDES, name)), leads), [])

    def test_the_lead_in_check_sees_a_table_on_the_next_page(self):
        pages = [["Noise decides what", "plays:"], ["Setting", "Disable", "Enable"]]
        self.assertEqual(lead_ins_parted(pages, [("whatplays:", ["Setting", "Disable"])]), ["p. 1: ...whatplays:"])
        pages = [["Noise decides what", "plays:", "Setting", "Disable"], ["Enable"]]
        self.assertEqual(lead_ins_parted(pages, [("whatplays:", ["Setting", "Disable"])]), [])

    def test_every_numbered_list_is_on_the_page_of_its_picture(self):
        for name in PDFS:
            pages, pictures = self.guide(name)
            source = "guide_ja.txt" if "Japanese" in name else "guide_en.txt"
            _, chapters = geometry().parse(os.path.join(TOOLS, source), "Japanese" in name)
            labels = {b[1]: [e[1] for e in b[3]] for c in chapters for b in c["blocks"] if b[0] == "picture" and b[3]}
            with self.subTest(pdf=name):
                self.assertEqual(lists_parted_from_their_pictures(pages, pictures, labels), [])

    def test_the_checks_see_a_tail_page_and_a_parted_list(self):
        frame = (100.0, 700.0)
        line = lambda y, text: (60.0, y, 300.0, y + 10, text)  # noqa: E731
        full = [line(100, "Compressor"), line(650, "end of a page")]
        tail = [line(100, "the last lines of a paragraph")]
        short_section = [line(100, "Where files live"), line(200, "a table")]
        going_on = [line(100, "the text goes on"), line(650, "end of a page")]
        pages = [full, tail, [line(100, "Equaliser"), line(200, "a short page")], going_on, short_section]
        faults = half_empty_pages(pages, [], {"Compressor", "Equaliser"}, {"Wherefileslive"}, frame)
        # The tail ends a chapter and is still found, and so is a short page within a chapter; the chapter's last
        # page that opens with its own section is not, nor is a short page whose picture reaches down.
        self.assertEqual([f.split(" fills")[0] for f in faults], ["p. 2", "p. 3"])
        picture = {"page": 3, "image": [60, 100, 500, 600]}
        self.assertEqual(len(half_empty_pages(pages, [picture], {"Compressor", "Equaliser"}, {"Wherefileslive"},
                                              frame)), 1)
        numbered = {"name": "menu", "page": 1, "callouts": [{"number": 5}, {"number": 6}]}
        pages = [[line(100, "5 Hide \u201cAnalog\u201d"), line(110, "Flavor Section")], [line(100, "6 Reset")]]
        self.assertEqual(lists_parted_from_their_pictures(pages, [numbered], {"menu": ['Hide "Analog" Flavor Section',
                                                                                       "Reset"]}),
                         ["menu p. 1: entry 6 (Reset) is not on its page"])


def leader_gaps(words):
    """For each line of a contents page with leader dots: the room between its title and its first dot, and between
    its last dot and its page number (points)."""
    rows = {}
    for w in words:
        rows.setdefault(round((w[1] + w[3]) / 2), []).append(w)
    gaps = []
    for _, row in sorted(rows.items()):
        row.sort()
        dots = [w for w in row if set(w[4]) <= set(".")]
        before = [w for w in row if dots and w[2] <= dots[0][0]]
        after = [w for w in row if dots and w[0] >= dots[-1][2]]
        if before and after:
            gaps.append((dots[0][0] - before[-1][2], after[0][0] - dots[-1][2], before[-1][4]))
    return gaps


def uneven_leaders(gaps, least=3.0, spread=1.0):
    """The contents lines whose dots come nearer than `least` to the title or the page number, or whose room differs
    from the other lines' by more than `spread`."""
    if not gaps:
        return ["no leader dots"]
    faults = []
    for side in (0, 1):
        rooms = [g[side] for g in gaps]
        for g in gaps:
            if g[side] < least or g[side] - min(rooms) > spread:
                faults.append("%s: %.1f points %s" % (g[2], g[side], ("after the title", "before the number")[side]))
    return faults


class TheContentsLeadEvenly(unittest.TestCase):
    # Dots set flush with the page number meet one title ("Presets") and stand a dot's width off the next.
    def test_leader_dots_keep_the_same_room_on_every_line(self):
        for name in PDFS:
            contents = pdf_reading.words(os.path.join(GUIDES, name))[1]["words"]
            with self.subTest(pdf=name):
                self.assertEqual(uneven_leaders(leader_gaps(contents)), [])

    def test_the_check_sees_a_crowded_and_a_wide_leader(self):
        word = lambda x0, x1, y, text: (x0, y, x1, y + 10, text)  # noqa: E731
        words = [word(60, 100, 100, "Presets"), word(101, 103, 100, "."), word(110, 112, 100, "."),
                 word(116, 122, 100, "15"),
                 word(60, 120, 120, "Equaliser"), word(125, 127, 120, "."), word(131, 133, 120, "."),
                 word(137, 143, 120, "11"),
                 word(60, 110, 140, "Master"), word(118, 120, 140, "."), word(124, 126, 140, "."),
                 word(130, 136, 140, "13")]
        self.assertEqual(uneven_leaders(leader_gaps(words)),
                         ["Presets: 1.0 points after the title", "Equaliser: 5.0 points after the title",
                          "Master: 8.0 points after the title"])


def inconsistent_values(pages, cjk):
    """Lines that write a value otherwise than the rest of the guide does: a space before a per cent sign ("0 %"); in
    Japanese, spaces around a range's mark ("1.9 〜 2.5"), a range's mark with a word at one end only ("小さい〜 6 dB"),
    and half-width brackets after a value ("0% (Dry)")."""
    rules = [("a space before %", re.compile(r"\d %"))]
    if cjk:
        rules += [("spaces around \u301c", re.compile(r"[\w%] \u301c|\u301c [-+\d]")),
                  ("\u301c after a word", re.compile(r"[\u3041-\u309f]\u301c")),
                  ("a half-width bracket after a value", re.compile(r"[\d%] ?\([A-Za-z]"))]
    faults = []
    for number, page in enumerate(pages, 1):
        for *_, text in page:
            for what, rule in rules:
                if rule.search(text):
                    faults.append("p. %d: %s: %r" % (number, what, text))
    return faults


class TheGuidesWriteValuesOneWay(unittest.TestCase):
    def test_percentages_ranges_and_brackets_are_written_alike(self):
        for name in PDFS:
            with self.subTest(pdf=name):
                pages = pdf_reading.positioned_lines(os.path.join(GUIDES, name))
                self.assertEqual(inconsistent_values(pages, "Japanese" in name), [])

    def test_the_check_sees_each_way_of_writing_apart(self):
        line = lambda text: (60.0, 100.0, 300.0, 110.0, text)  # noqa: E731
        pages = [[line("at CONDITION 0 %, 35 dB"), line("\u305d\u306e 1.9 \u301c 2.5 \u500d"),
                  line("\u5c0f\u3055\u3044\u301c 6 dB"), line("0% (Dry) \u301c"),
                  line("\u305d\u306e 1.9\u301c2.5 \u500d\u3001\u7d04 60\u301c80 ms\u3001 0%\uff08Dry\uff09")]]
        self.assertEqual(len(inconsistent_values(pages, True)), 5, inconsistent_values(pages, True))
        self.assertEqual(len(inconsistent_values(pages, False)), 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
