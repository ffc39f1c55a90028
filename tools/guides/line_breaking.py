"""Line breaking for Japanese text mixed with Latin words and numbers, and the ties that hold a value together in
either language.

Breaks fall between two characters where at least one is Japanese (or after a space), never inside a Latin word or a
number, never inside a katakana word or a number word ("数十"), never between a Latin word and the particle after it,
never before a character that may not begin a line (closing brackets, the comma and full stop, small kana, the
prolonged-sound mark) and never after one that may not end it (opening brackets). Lines are filled greedily with
the widths the PDF draws, so no line is wider than its measure: a character that may not begin a line moves down
with the one before it rather than hanging in the margin.

A katakana word of any length moves down whole: a line left short reads better than a word read as two.

A value stays with what it belongs to: a number with its unit or counter ("-18 dBFS", "8192 サンプル", "2 倍"), a range
with both its ends ("10 to 12 dB", "5〜9 dB") and 「約」 with the number it qualifies. bind() ties the spaces inside
such a value in the text of both languages; the rules below keep the Japanese ones that have no space whole.

A name stays whole too, when it is short enough to fit a line: a model and its number ("model 32"), a text quoted
from the screen ("No New Update", 「Analog Noise」), a legend in capitals ("USER PRESETS", "LINE / MIC"), a key with
its other name ("Enter (Return)"), a typeface with its number ("Baloo 2"), and each name of a list of names (the
factory presets).
"""
import re
import unicodedata

CANNOT_START = set(
    "、。，．・：；？！ー‐゠〜～…‥）」』】〕〉》〙〗｝］｠"
    "ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ々〻ヽヾゝゞ"
    ")]},.:;!?%\u2019\u201d")
CANNOT_END = set("（「『【〔〈《〘〖｛［｟([{\u2018\u201c")
# Spaces that hold their neighbours on one line (a value and its unit).
NO_BREAK = set("\u00a0\u202f\u2060")
# A paragraph's last line holds at least this many characters besides its closing marks: a single kana and its full
# stop alone on a line read as an accident.
SHORTEST_LAST_LINE = 2
# So does a verb's ending (「です。」) alone under a full line: a last line of up to this many characters besides its
# closing marks that fills less than this share of the measure takes company from the line above.
RUNT_CHARACTERS, RUNT_SHARE = 3, 0.15
# The marks that join the two ends of a Japanese range ("5〜9 dB").
RANGE_MARKS = set("〜～")
# The word "about" that a Japanese value may begin with: it never ends a line.
ABOUT = "約"


def is_wide(ch):
    """Japanese script, full-width forms and CJK punctuation: a break may fall beside them."""
    return unicodedata.east_asian_width(ch) in ("W", "F")


def is_space(ch):
    return ch != "" and unicodedata.category(ch) == "Zs"


def is_katakana(ch):
    """Katakana and the marks written inside a katakana word (the prolonged-sound mark, the middle dot)."""
    return ch != "" and ("\u30a0" <= ch <= "\u30ff" or "\u31f0" <= ch <= "\u31ff" or "\uff66" <= ch <= "\uff9f")


def is_hiragana(ch):
    return ch != "" and "\u3041" <= ch <= "\u309f"


def is_latin(ch):
    return ch != "" and ch.isascii() and ch.isalnum()


def is_digit(ch):
    return ch != "" and "0" <= ch <= "9"


# The signs a value may begin with.
SIGNS = set("-+\u2212")


# The characters of the number words a value may be written in ("数十", "数百"), read as one word.
NUMBER_WORD = set("数十百千")


# Particles of one kana that belong to the word before them.
PARTICLES = set("のをがはにでともへや")


def may_break_between(before, after, before_space="", after_next=""):
    """Whether a line may end after `before` and the next begin with `after` (single characters); `before_space` is
    the character before `before` when that is a space, `after_next` the one after `after`."""
    if before == "" or after == "":
        return False
    if is_space(after):
        # The break comes after the last space, which then trails the line.
        return False
    if before in CANNOT_END or after in CANNOT_START:
        return False
    if before in NO_BREAK:
        # A value and its unit stay together, a Japanese unit as much as a Latin one.
        return False
    # A katakana word read across two lines reads as two words; so does a number word.
    if is_katakana(before) and is_katakana(after):
        return False
    if before in NUMBER_WORD and after in NUMBER_WORD:
        return False
    # A number and the Japanese counter or unit written right after it ("8192サンプル", "2倍"); a range's mark and
    # its end; 「約」 and its number.
    if is_digit(before) and is_wide(after):
        return False
    if (before in RANGE_MARKS or before == ABOUT) and (is_digit(after) or after in SIGNS):
        return False
    if is_space(before):
        # A particle belongs to the Latin word before it ("EQ の IN"): it never begins a line of its own.
        particle = after in PARTICLES and not is_hiragana(after_next)
        return not (is_latin(before_space) and particle)
    # A key and its other name in full-width brackets (「Enter（Return）」) read as one name.
    if is_latin(before) and after == "\uff08" and is_latin(after_next):
        return False
    return is_wide(before) or is_wide(after)


def _names_a_part(chars, i):
    """Whether chars[i] begins the Latin name of a part that 「の」 joins to the Latin name of what holds it
    ("EQ の IN", "COMP の IN"): the three read as one name."""
    return (i >= 4 and is_latin(chars[i]) and is_space(chars[i - 1]) and chars[i - 2] == "\u306e" and
            is_space(chars[i - 3]) and is_latin(chars[i - 4]))


def may_break_at(chars, i):
    """Whether a line may end before chars[i]."""
    if _names_a_part(chars, i):
        return False
    return may_break_between(chars[i - 1], chars[i], chars[i - 2] if i >= 2 else "",
                             chars[i + 1] if i + 1 < len(chars) else "")


def break_lines(chars, widths, max_widths, forced=()):
    """Splits `chars` (one string of a character each, "" for a forced break marker) into lines.

    `widths` are the characters' drawn widths; line n may be `max_widths[n]` wide (the last value repeats);
    `forced` holds the indices of markers after which a line must end. Returns (start, end, width) for each line,
    where width leaves out trailing spaces.
    """
    n = len(chars)
    forced = set(forced)
    lines = []
    start = 0
    while start < n:
        # Spaces that a break left at the start of a line are dropped.
        while start < n and is_space(chars[start]) and start not in forced:
            start += 1
        if start >= n:
            break
        limit = max_widths[min(len(lines), len(max_widths) - 1)]
        used = 0.0
        last_break = None  # end index of the line if it breaks at the last opportunity seen
        i = start
        end = None
        while i < n:
            if i in forced:
                end = i + 1
                break
            w = widths[i]
            if used + w > limit + 1e-6 and not (is_space(chars[i]) and chars[i] not in NO_BREAK) and i > start:
                if last_break is not None:
                    end = last_break
                else:
                    # One word wider than the line: broken where the rules allow, else anywhere.
                    end = i
                    for j in range(i, start, -1):
                        if chars[j - 1] not in CANNOT_END and chars[j] not in CANNOT_START:
                            end = j
                            break
                break
            used += w
            i += 1
            if i < n and may_break_at(chars, i):
                last_break = i
        if end is None:
            end = n
        lines.append((start, end))
        start = end
    _lengthen_last_lines(chars, widths, max_widths, forced, lines)
    return [(s, e, _width(chars, widths, s, e)) for s, e in lines]


def _width(chars, widths, start, end):
    """The drawn width of chars[start:end] without its trailing spaces."""
    while end > start and is_space(chars[end - 1]):
        end -= 1
    return sum(widths[start:end])


def _visible(chars, start, end):
    return [c for c in chars[start:end] if c and not is_space(c) and c not in CANNOT_START]


def _lengthen_last_lines(chars, widths, max_widths, forced, lines):
    """Moves characters down from the line before onto a paragraph's (or a forced break's) too short last line, to the
    nearest earlier break that leaves both lines within their measures."""
    for k in range(1, len(lines)):
        start, end = lines[k]
        prev_start, prev_end = lines[k - 1]
        last = k + 1 == len(lines) or end - 1 in forced
        limit = max_widths[min(k, len(max_widths) - 1)]

        def runt(j):
            visible = len(_visible(chars, j, end))
            return visible < SHORTEST_LAST_LINE or (visible <= RUNT_CHARACTERS and
                                                   _width(chars, widths, j, end) < RUNT_SHARE * limit)

        if not last or prev_end - 1 in forced or not runt(start):
            continue
        for j in range(prev_end - 1, prev_start, -1):
            if not may_break_at(chars, j):
                continue
            if _width(chars, widths, j, end) > limit + 1e-6:
                break
            if not runt(j):
                lines[k - 1], lines[k] = (prev_start, j), (j, end)
                break


NBSP = "\u00a0"
# The units a number is written with in the guides' Latin text (both languages), as whole words.
LATIN_UNITS = (r"(?:dBFS|dB|ms|milliseconds?|seconds?|s|kHz|Hz|%|samples?|points?|x|times|decibels?|percent|bits?|"
               r"octaves?|semitones?)(?![A-Za-z0-9])")
NUMBER = r"[-+\u2212]?\d+(?:\.\d+)?"
# Where a value ends: its last digit, a number word's last character ("数十") or a unit written against it ("800ms").
_VALUE_END = r"(?:(?<=\d)|(?<=[\u6570\u5341\u767e\u5343])|(?<=ms)|(?<=dB)|(?<=Hz)|(?<=%))"
_UNIT_AFTER_VALUE = re.compile(r"(?<=[\d\u6570\u5341\u767e\u5343]) (?=" + LATIN_UNITS + ")")
_WIDE_AFTER_NUMBER = re.compile(r"(?<=\d) (?=(.))")
_RANGE = re.compile(_VALUE_END + r" (to|and) (?=" + NUMBER + ")")
_RANGE_MARK = re.compile(r"(?<=[\d\u6570\u5341\u767e\u5343])([ \u00a0]?[\u301c\uff5e]) (?=" + NUMBER + ")")
_ABOUT = re.compile("\u7d04 (?=" + NUMBER + ")")


# The longest name held on one line, in characters: about a third of a body line, and less than the narrowest column
# a name is set in (a numbered list beside its picture), so that a held name always fits.
LONGEST_NAME = 26
# A model's name and its number ("model 32", 「モデル 32」).
_MODEL_NUMBER = re.compile(r"(?<![A-Za-z])([Mm]odels?|\u30e2\u30c7\u30eb) (?=\d)")
# A text quoted from the screen, in quotation marks or Japanese corner brackets ("No New Update", 「Analog Noise」).
_QUOTED = re.compile("(\"|\u201c|\u300c)([^\"\u201c\u201d\u300c\u300d]*? [^\"\u201c\u201d\u300c\u300d]*?)"
                     "(\"|\u201d|\u300d)")
# A legend printed in capitals, its words joined by spaces or a slash ("USER PRESETS", "LINE / MIC", "MID Q").
_CAPITALS = re.compile(r"(?<![\w/])[A-Z][A-Z0-9]+(?:(?: | / )[A-Z][A-Z0-9]*)+(?![\w/])")
# A key and its other name in brackets ("Enter (Return)"), and a typeface with its number ("Baloo 2").
_KEY_ALIAS = re.compile(r"(?<![\w(])[A-Z][a-z]+ \([A-Z][a-z]+\)")
_FACE_NUMBER = re.compile(r"(?<![\w.])[A-Z][a-z]+ \d(?![\d.:]|\u00a0| ?" + LATIN_UNITS + ")")


def hold(name):
    """`name` with no-break spaces in place of its spaces, where it is short enough to be held on one line."""
    return name.replace(" ", NBSP) if len(name) <= LONGEST_NAME else name


def bind_names(text):
    """`text` with the names it quotes held whole: a model and its number, a text quoted from the screen, a legend in
    capitals, a key with its other name and a typeface with its number, where each is short enough to fit a line."""
    text = _MODEL_NUMBER.sub(lambda m: m.group(1) + NBSP, text)
    text = _QUOTED.sub(lambda m: m.group(1) + hold(m.group(2)) + m.group(3), text)
    for pattern in (_CAPITALS, _KEY_ALIAS, _FACE_NUMBER):
        text = pattern.sub(lambda m: hold(m.group(0)), text)
    return text


def bind_list(text):
    """A list of names set as one text ("Bass Amp, Bass DI, Bass Modern"): each name held whole, where every item
    reads as a name (three or more, each beginning with a capital or a sign and short enough to fit)."""
    items = text.split(", ")
    if len(items) >= 3 and all(i and (i[0].isupper() or i[0] in "-+") and len(i) <= LONGEST_NAME for i in items):
        return ", ".join(hold(i) for i in items)
    return text


def bind(text, cjk):
    """`text` with no-break spaces wherever a space sits inside a value: between a number and its unit, between the
    ends of a range and what joins them ("10 to 12 dB", "2 〜 2.5 倍"), and after 「約」 before its number. In Japanese a
    number also keeps the counter or word after it ("8192 サンプル", "2 倍", "3 つ")."""
    text = bind_names(text)
    text = _UNIT_AFTER_VALUE.sub(NBSP, text)
    if cjk:
        text = _WIDE_AFTER_NUMBER.sub(lambda m: NBSP if is_wide(m.group(1)) and m.group(1) not in CANNOT_END else " ",
                                      text)
        text = _ABOUT.sub("\u7d04" + NBSP, text)
        text = _RANGE_MARK.sub(lambda m: m.group(1) + NBSP, text)
    # "and" joins two values only where the second has its unit: "between -40 and -10 dBFS", not "60 at 176.4 and 64
    # at 192 kHz".
    return _RANGE.sub(lambda m: NBSP + m.group(1) + NBSP
                      if m.group(1) == "to" or re.match(NUMBER + NBSP + "?" + LATIN_UNITS, text[m.end():]) else m.group(0),
                      text)
