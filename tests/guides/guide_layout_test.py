"""The built user guides as a reader sees them: every character has a glyph in the font that draws it, every word
lies in the page's text frame (or its head and foot lines, within the margins), and no callout number covers the
picture it explains.

    guide_layout_test.py <guides folder> <tools/guides folder> [unittest arguments]
"""
import json
import os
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
                    if not any(w[4] == str(n) and contains(badge, w) for w in words):
                        faults.append("%s: no %d printed in its badge" % (where, n))
            with self.subTest(pdf=name):
                self.assertEqual(faults, [])


def overlap(a, b):
    """Rectangles as [x0, top, x1, bottom] in points from the page's top left, touching edges not counted."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def contains(rect, word):
    cx, cy = (word[0] + word[2]) / 2, (word[1] + word[3]) / 2
    return rect[0] <= cx <= rect[2] and rect[1] <= cy <= rect[3]


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
