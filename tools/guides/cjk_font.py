"""Noto Sans CJK JP, cut down to the characters a guide uses and redrawn with TrueType outlines.

Debian ships Noto CJK only as collections of PostScript-outline fonts, which reportlab cannot embed; a subset of a few
hundred glyphs converts in a moment, and reportlab then embeds (and subsets again) the result like any TrueType font.
"""
import io

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable

JAPANESE_FACE = 0  # "Noto Sans CJK JP" in the Debian collections
MAX_ERROR = 1.0  # font units (of 1000 per em): far below a printed pixel


def _to_truetype(font):
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, MAX_ERROR, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].indexToLocFormat = 0
    font["head"].glyphDataFormat = 0
    font["post"].formatType = 2.0
    font["post"].extraNames = []
    font["post"].mapping = {}
    font["post"].glyphOrder = glyph_order
    for tag in ("CFF ", "VORG"):
        if tag in font:
            del font[tag]
    font.sfntVersion = "\x00\x01\x00\x00"


def japanese_font(collection_path, text, out_path):
    """Writes the Japanese face of `collection_path`, holding the glyphs of `text`, as a TrueType file."""
    font = TTCollection(collection_path, recalcTimestamp=False).fonts[JAPANESE_FACE]
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(set(text))))
    subsetter.subset(font)
    _to_truetype(font)
    buffer = io.BytesIO()
    font.save(buffer)
    # A second pass through the reader recomputes the tables that depend on the new outlines (loca, maxp, bounds).
    buffer.seek(0)
    TTFont(buffer, recalcTimestamp=False).save(out_path)
