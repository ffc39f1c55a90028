#!/usr/bin/python3
"""Writes one user guide PDF from its text source, deterministically (reportlab's invariant mode: fixed creation
date and document ID).

    make_guide.py <source.txt> <out.pdf> <font.ttf or "-">

Source markup, one item per line: "# " title, "## " section, "### " subsection, "- " bullet, "! path" picture
(relative to the source's folder or absolute; skipped with a note while it does not exist), blank line ends a
paragraph, anything else is paragraph text (lines of one paragraph are joined; for Japanese without a blank).
"""
import os
import sys

from reportlab import rl_config

rl_config.invariant = 1

from reportlab.lib.pagesizes import A4  # noqa: E402
from reportlab.lib.styles import ParagraphStyle  # noqa: E402
from reportlab.lib.units import mm  # noqa: E402
from reportlab.pdfbase import pdfmetrics  # noqa: E402
from reportlab.pdfbase.ttfonts import TTFont  # noqa: E402
from reportlab.platypus import Image, ListFlowable, ListItem, PageBreak, Paragraph, SimpleDocTemplate, Spacer  # noqa: E402
from xml.sax.saxutils import escape  # noqa: E402


def styles(font, bold, cjk):
    wrap = "CJK" if cjk else None
    base = dict(fontName=font, wordWrap=wrap)
    return {
        "title": ParagraphStyle("title", fontSize=24, leading=30, spaceAfter=16, **dict(base, fontName=bold)),
        "h2": ParagraphStyle("h2", fontSize=15, leading=20, spaceBefore=12, spaceAfter=6, **dict(base, fontName=bold)),
        "h3": ParagraphStyle("h3", fontSize=12, leading=16, spaceBefore=8, spaceAfter=4, **dict(base, fontName=bold)),
        "body": ParagraphStyle("body", fontSize=10, leading=15, spaceAfter=6, **base),
    }


def build(source, out, font_path):
    cjk = font_path != "-"
    if cjk:
        pdfmetrics.registerFont(TTFont("GuideFont", font_path))
        font, bold = "GuideFont", "GuideFont"
    else:
        font, bold = "Helvetica", "Helvetica-Bold"
    st = styles(font, bold, cjk)
    here = os.path.dirname(os.path.abspath(source))

    story, paragraph, bullets = [], [], []
    joiner = "" if cjk else " "

    def flush():
        if paragraph:
            story.append(Paragraph(escape(joiner.join(paragraph)), st["body"]))
            paragraph.clear()
        if bullets:
            items = [ListItem(Paragraph(escape(b), st["body"]), leftIndent=12) for b in bullets]
            story.append(ListFlowable(items, bulletType="bullet", start="\u2022", leftIndent=12, bulletFontName=font))
            bullets.clear()

    with open(source, encoding="utf-8") as text:
        for raw in text:
            line = raw.rstrip("\n")
            if line.startswith("# "):
                flush()
                story.append(Paragraph(escape(line[2:]), st["title"]))
            elif line.startswith("## "):
                flush()
                if len(story) > 2:
                    story.append(PageBreak())
                story.append(Paragraph(escape(line[3:]), st["h2"]))
            elif line.startswith("### "):
                flush()
                story.append(Paragraph(escape(line[4:]), st["h3"]))
            elif line.startswith("- "):
                if paragraph:
                    flush()
                bullets.append(line[2:])
            elif line.startswith("! "):
                flush()
                path = os.path.join(here, line[2:].strip())
                if os.path.exists(path):
                    picture = Image(path)
                    scale = min(1.0, (A4[0] - 40 * mm) / picture.imageWidth)
                    picture.drawWidth = picture.imageWidth * scale
                    picture.drawHeight = picture.imageHeight * scale
                    story.append(picture)
                    story.append(Spacer(1, 6))
            elif not line.strip():
                flush()
            else:
                if bullets:
                    flush()
                paragraph.append(line.strip())
    flush()

    def footer(canvas, doc):
        canvas.saveState()
        canvas.setFont(font, 8)
        canvas.drawCentredString(A4[0] / 2, 12 * mm, "Corvane  -  %d" % doc.page)
        canvas.restoreState()

    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm, topMargin=20 * mm,
                            bottomMargin=20 * mm, title="Corvane User Guide", author="Kelmora", creator="Kelmora",
                            producer="Kelmora", subject="Corvane")
    doc.build(story, onFirstPage=footer, onLaterPages=footer)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build(sys.argv[1], sys.argv[2], sys.argv[3])
