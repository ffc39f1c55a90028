"""Japanese line breaking on its own: where lines may and may not break, with widths chosen to force a decision.

    line_breaking_test.py <tools/guides folder>
"""
import os
import sys
import unittest

sys.path.insert(0, sys.argv[1] if __name__ == "__main__" else os.environ.get("CORVANE_GUIDE_TOOLS", ""))
import line_breaking  # noqa: E402


def lines(text, width, char_width=1.0):
    """The lines of `text` with every character `char_width` wide and lines `width` wide."""
    found = line_breaking.break_lines(list(text), [char_width] * len(text), [width])
    return [text[s:e].rstrip() for s, e, _ in found]


class BreakLines(unittest.TestCase):
    def test_cases(self):
        cases = [
            # A closing mark that would begin the next line takes the character before it down with it.
            ("あいう、えおか", 3, ["あい", "う、え", "おか"]),
            ("あいうえ。かき", 4, ["あいう", "え。かき"]),
            ("あいう）え", 3, ["あい", "う）え"]),
            ("あいうっか", 3, ["あい", "うっか"]),
            ("あいーう", 2, ["あ", "いー", "う"]),
            # An opening bracket never ends a line: it moves down to what it opens.
            ("あい（う）", 3, ["あい", "（う）"]),
            ("あ「いう」", 2, ["あ", "「い", "う」"]),
            # Latin words and numbers stay whole; they break at spaces or beside Japanese.
            ("あVST3です", 4, ["あ", "VST3", "です"]),
            ("Pre EQ の", 5, ["Pre", "EQ の"]),
            ("12kHz", 3, ["12k", "Hz"]),
            # A no-break space holds a value to its unit.
            ("値は 0\u00a0dB です", 6, ["値は", "0\u00a0dB", "です"]),
            ("あ 0\u00a0dB", 4, ["あ", "0\u00a0dB"]),
            ("値は 16\u00a0ポイント", 7, ["値は", "16\u00a0ポイント"]),
            # A number word stays whole, with its unit.
            ("あいは数十\u00a0ms", 5, ["あいは", "数十\u00a0ms"]),
            # A katakana word stays whole; two of them may part where one ends in a mark that may not begin a line.
            ("あ ポイントです", 4, ["あ", "ポイント", "です"]),
            ("あいプリセット", 5, ["あい", "プリセット"]),
            # A particle stays with the Latin word before it, and the break moves before the word.
            ("あいう EQ の IN", 6, ["あいう", "EQ の", "IN"]),
            ("ab EQ の", 6, ["ab", "EQ の"]),
            # Spaces that a break leaves at the start of a line are dropped.
            ("ab  cd", 3, ["ab", "cd"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(lines(text, width), expected)

    def test_a_long_katakana_word_breaks_rather_than_leave_a_short_line(self):
        cases = [
            # Moved down whole, the word would leave the line above at 10 of 17: it breaks where one of the words it
            # is made of ends.
            ("あいうえおかきくけこファクトリープリセットです", 17, ["あいうえおかきくけこファクトリー", "プリセットです"]),
            # The word fits and the comma after it does not.
            ("あいうえおかきくけこさしすせファクトリープリセット、です", 25,
             ["あいうえおかきくけこさしすせファクトリー", "プリセット、です"]),
            # With no such place that fills the line, at the last place that fits.
            ("あいうえおかきくファクトリープリセットです", 12, ["あいうえおかきくファクト", "リープリセットです"]),
            # A short word moves down whole, as does a long one when the line above is full enough without it.
            ("あいうえおかきくけこプリセットです", 13, ["あいうえおかきくけこ", "プリセットです"]),
            ("あいうえおかきくけこさしファクトリープリセット", 15, ["あいうえおかきくけこさし", "ファクトリープリセット"]),
            # Each part keeps three characters: no place here leaves three on the line.
            ("あいうえおかきくけこファクトリープリセット", 12, ["あいうえおかきくけこ", "ファクトリープリセット"]),
            # Never before a mark that may not begin a line.
            ("あいうえおかきくけこファクトリープリセット", 15, ["あいうえおかきくけこファクト", "リープリセット"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(lines(text, width), expected)

    def test_a_paragraph_never_ends_on_a_lone_character(self):
        cases = [
            # The last line takes a character from the line above rather than print a kana and its stop alone.
            ("あいうえ。", 4, ["あい", "うえ。"]),
            ("あいうえおかきくけこさ。", 5, ["あいうえお", "かきくけ", "こさ。"]),
            ("あいう、え", 3, ["あい", "う、え"]),
            # Only where the line above may break earlier and the longer last line still fits.
            ("あいVST3。", 6, ["あい", "VST3。"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(lines(text, width), expected)

    def test_no_line_is_wider_than_its_measure(self):
        text = "Analog Flavor を使い、OverSampling（2 倍）を IN にすると「Routing」が入れ替わります。" * 3
        for width in (4, 7, 11, 17, 23):
            with self.subTest(width=width):
                for s, e, used in line_breaking.break_lines(list(text), [1.0] * len(text), [width]):
                    self.assertLessEqual(used, width)
                    self.assertNotIn(text[s], line_breaking.CANNOT_START)

    def test_forced_breaks_and_first_line_width(self):
        text = "あいうえお\nかきくけこ"
        chars = [c if c != "\n" else "" for c in text]
        found = line_breaking.break_lines(chars, [1.0] * len(chars), [2, 5], forced=[5])
        self.assertEqual(["".join(chars[s:e]) for s, e, _ in found], ["あい", "うえお", "かきくけこ"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
