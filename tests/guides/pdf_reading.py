"""Just enough of a PDF reader for the guides' tests: the objects, the streams, the text each page draws per font, and
the fonts a page uses. It reads what reportlab writes (indirect objects, ASCII85 and Flate streams) and nothing more.
"""
import base64
import io
import re
import subprocess
import zlib
from html.parser import HTMLParser

from fontTools.ttLib import TTFont

_OBJECT = re.compile(rb"(\d+) 0 obj\b(.*?)endobj", re.S)
_REF = rb"(\d+) 0 R"


class Pdf:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.path = path
        self.objects = {}
        for match in _OBJECT.finditer(data):
            self.objects[int(match.group(1))] = match.group(2)

    def dictionary(self, number):
        body = self.objects[number]
        at = body.find(b"stream")
        return body if at < 0 else body[:at]

    def stream(self, number):
        body = self.objects[number]
        head, _, rest = body.partition(b"stream")
        rest = rest[1:] if rest.startswith(b"\n") else rest[2:] if rest.startswith(b"\r\n") else rest
        # Flate data may itself end in a CR or LF byte: a direct /Length says where it ends; without one, the line
        # break before "endstream" is taken off.
        length = re.search(rb"/Length\s+(\d+)\b(?!\s+\d+\s+R)", head)
        data = rest[: int(length.group(1))] if length else rest[: rest.rfind(b"endstream")].rstrip(b"\r\n")
        filters = re.search(rb"/Filter\s*(\[[^\]]*\]|/\w+)", head)
        for name in re.findall(rb"/(\w+)", filters.group(1)) if filters else []:
            if name == b"ASCII85Decode":
                text = re.sub(rb"\s", b"", data)
                data = base64.a85decode(text[:-2] if text.endswith(b"~>") else text)
            elif name == b"FlateDecode":
                data = zlib.decompress(data)
            else:
                # Pictures (DCTDecode) are never read here.
                return None
        return data

    def pages(self):
        """Page dictionaries in reading order (the page tree's Kids, depth first)."""
        root = int(re.search(rb"/Root " + _REF, self._trailer()).group(1))
        tree = int(re.search(rb"/Pages " + _REF, self.dictionary(root)).group(1))
        found = []

        def walk(number):
            d = self.dictionary(number)
            if re.search(rb"/Type\s*/Pages\b", d):
                kids = re.search(rb"/Kids\s*\[([^\]]*)\]", d).group(1)
                for kid in re.findall(_REF, kids):
                    walk(int(kid))
            else:
                found.append(number)

        walk(tree)
        return found

    def _trailer(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return data[data.rfind(b"trailer"):]

    def resolve(self, value):
        """The dictionary text of `value`, following one reference."""
        ref = re.fullmatch(rb"\s*" + _REF + rb"\s*", value)
        return self.dictionary(int(ref.group(1))) if ref else value

    def page_fonts(self, page):
        """Resource name -> font object number, for the fonts page `page` may use."""
        d = self.dictionary(page)
        resources = re.search(rb"/Resources\s*(" + _REF + rb"|<<.*>>)", d, re.S)
        text = self.resolve(resources.group(1)) if resources else b""
        fonts = re.search(rb"/Font\s*(" + _REF + rb"|<<.*?>>)", text, re.S)
        if not fonts:
            return {}
        body = self.resolve(fonts.group(1))
        return {name.decode(): int(ref) for name, ref in re.findall(rb"/([^\s/<>\[\]]+)\s+" + _REF, body)}

    def page_contents(self, page):
        d = self.dictionary(page)
        refs = re.search(rb"/Contents\s*(\[[^\]]*\]|" + _REF + rb")", d)
        return b"\n".join(self.stream(int(r)) for r in re.findall(_REF, refs.group(1)))


def _string_end(data, i):
    """Index after the literal string that starts at data[i] == '('."""
    depth, i = 0, i
    while i < len(data):
        c = data[i]
        if c == 0x5C:  # backslash: skip the escaped byte
            i += 2
            continue
        if c == 0x28:
            depth += 1
        elif c == 0x29:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unterminated string")


_ESCAPES = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}


def _literal(raw):
    out, i = bytearray(), 0
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        nxt = raw[i + 1]
        if 0x30 <= nxt <= 0x37:
            j = i + 1
            while j < len(raw) and j < i + 4 and 0x30 <= raw[j] <= 0x37:
                j += 1
            out.append(int(raw[i + 1:j], 8) & 0xFF)
            i = j
        elif nxt in (10, 13):
            i += 2
        else:
            out.append(_ESCAPES.get(nxt, nxt))
            i += 2
    return bytes(out)


def shown_text(content):
    """(font resource name, the bytes shown) for every text-showing operator of a content stream."""
    tokens = []
    i, n = 0, len(content)
    font = None
    shown = []
    while i < n:
        c = content[i]
        if c in b" \t\r\n\f\x00":
            i += 1
        elif c == 0x25:  # comment
            while i < n and content[i] not in b"\r\n":
                i += 1
        elif c == 0x28:
            end = _string_end(content, i)
            tokens.append(("s", _literal(content[i + 1:end - 1])))
            i = end
        elif c == 0x3C and content[i:i + 2] != b"<<":
            end = content.index(b">", i)
            tokens.append(("s", bytes.fromhex(re.sub(rb"\s", b"", content[i + 1:end]).decode())))
            i = end + 1
        elif c == 0x2F:
            j = i + 1
            while j < n and content[j] not in b" \t\r\n\f/[]()<>{}%":
                j += 1
            tokens.append(("n", content[i + 1:j].decode()))
            i = j
        elif c in b"[]":
            tokens.append(("[", None) if c == 0x5B else ("]", None))
            i += 1
        elif content[i:i + 2] in (b"<<", b">>"):
            i += 2
        else:
            j = i
            while j < n and content[j] not in b" \t\r\n\f/[]()<>{}%":
                j += 1
            word = content[i:j].decode("latin-1")
            i = j
            if re.fullmatch(r"[-+]?[\d.]+", word):
                tokens.append(("x", word))
                continue
            if word == "BI":
                # Inline images carry binary data up to EI.
                i = content.index(b"EI", i) + 2
            elif word == "Tf":
                font = next(v for k, v in reversed(tokens) if k == "n")
            elif word in ("Tj", "'", '"'):
                shown.append((font, next(v for k, v in reversed(tokens) if k == "s")))
            elif word == "TJ":
                start = max(k for k, t in enumerate(tokens) if t[0] == "[")
                shown.append((font, b"".join(v for k, v in tokens[start:] if k == "s")))
            tokens = []
    return shown


class EmbeddedFont:
    """A font object of the PDF: its name, what each code means (ToUnicode) and, when embedded, its glyphs."""

    def __init__(self, pdf, number):
        d = pdf.dictionary(number)
        self.name = re.search(rb"/BaseFont\s*/([^\s/<>\[\]]+)", d).group(1).decode()
        self.to_unicode = {}
        ref = re.search(rb"/ToUnicode\s+" + _REF, d)
        if ref:
            cmap = pdf.stream(int(ref.group(1)))
            for block in re.findall(rb"beginbfchar(.*?)endbfchar", cmap, re.S):
                for code, uni in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
                    self.to_unicode[int(code, 16)] = bytes.fromhex(uni.decode()).decode("utf-16-be")
            for block in re.findall(rb"beginbfrange(.*?)endbfrange", cmap, re.S):
                for lo, hi, uni in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
                    for k, code in enumerate(range(int(lo, 16), int(hi, 16) + 1)):
                        self.to_unicode[code] = chr(int(uni, 16) + k)
        self.glyph_of_code = None
        descriptor = re.search(rb"/FontDescriptor\s+" + _REF, d)
        if descriptor:
            file_ref = re.search(rb"/FontFile2\s+" + _REF, pdf.dictionary(int(descriptor.group(1))))
            if file_ref:
                font = TTFont(io.BytesIO(pdf.stream(int(file_ref.group(1)))))
                order = font.getGlyphOrder()
                self.glyph_of_code = {}
                for table in font["cmap"].tables:
                    for code, glyph in table.cmap.items():
                        self.glyph_of_code.setdefault(code & 0xFF, order.index(glyph))

    def missing(self, codes):
        """The codes among `codes` that the embedded font draws as its empty box (or cannot draw at all)."""
        if self.glyph_of_code is None:
            return sorted(set(codes))
        return sorted({c for c in codes if self.glyph_of_code.get(c, 0) == 0})


class _Words(HTMLParser):
    def __init__(self):
        super().__init__()
        self.pages, self._word = [], None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "page":
            self.pages.append({"width": float(a["width"]), "height": float(a["height"]), "words": []})
        elif tag == "word":
            self._word = [float(a["xmin"]), float(a["ymin"]), float(a["xmax"]), float(a["ymax"]), ""]

    def handle_data(self, data):
        if self._word is not None:
            self._word[4] += data

    def handle_endtag(self, tag):
        if tag == "word" and self._word is not None:
            self.pages[-1]["words"].append(tuple(self._word))
            self._word = None


def words(path):
    """Every word poppler finds, per page: (x0, top, x1, bottom, text) in points from the page's top left."""
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True, capture_output=True).stdout
    parser = _Words()
    parser.feed(html.decode("utf-8"))
    return parser.pages


def lines(path):
    """The text of every line poppler finds, per page, its words joined as the PDF sets them."""
    html = subprocess.run(["pdftotext", "-bbox-layout", path, "-"], check=True, capture_output=True).stdout
    found = []
    for page in re.findall(rb"<page .*?</page>", html, re.S):
        found.append([b" ".join(re.findall(rb"<word [^>]*>(.*?)</word>", line)) for line in
                      re.findall(rb"<line[^>]*>(.*?)</line>", page, re.S)])
    return [[_unescape(line.decode("utf-8")) for line in page] for page in found]


def positioned_lines(path):
    """Every line poppler finds, per page, as (x0, y0, x1, y1, text) in points from the page's top left."""
    html = subprocess.run(["pdftotext", "-bbox-layout", path, "-"], check=True, capture_output=True).stdout
    found = []
    for page in re.findall(rb"<page .*?</page>", html, re.S):
        lines = []
        for attrs, body in re.findall(rb"<line ([^>]*)>(.*?)</line>", page, re.S):
            box = dict((k.decode(), float(v)) for k, v in re.findall(rb'(\w+)="([-\d.]+)"', attrs))
            text = _unescape(b" ".join(re.findall(rb"<word [^>]*>(.*?)</word>", body)).decode("utf-8"))
            lines.append((box["xMin"], box["yMin"], box["xMax"], box["yMax"], text))
        found.append(lines)
    return found


def _unescape(text):
    import html

    return html.unescape(text)
