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
            # A particle stays with the Latin word before it, and the break moves before the word; a part's name
            # joined to its section's by 「の」 stays with both.
            ("あいう EQ の IN", 7, ["あいう", "EQ の IN"]),
            ("あいう EQ の IN を押す", 9, ["あいう", "EQ の IN を", "押す"]),
            # A key and its other name in full-width brackets stay together.
            ("あいうえおEnter（Return）を", 15, ["あいうえお", "Enter（Return）を"]),
            ("ab EQ の", 6, ["ab", "EQ の"]),
            # Spaces that a break leaves at the start of a line are dropped.
            ("ab  cd", 3, ["ab", "cd"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(lines(text, width), expected)

    def test_a_katakana_word_of_any_length_stays_whole(self):
        cases = [
            # Moved down whole, the word leaves the line above at 10 of 17: a short line rather than a broken word.
            ("あいうえおかきくけこファクトリープリセットです", 17, ["あいうえおかきくけこ", "ファクトリープリセットです"]),
            # The word fits and the comma after it does not: the word moves down with its comma.
            ("あいうえおかきくけこさしすせファクトリープリセット、です", 25,
             ["あいうえおかきくけこさしすせ", "ファクトリープリセット、です"]),
            ("あいうえおかきくファクトリープリセットです", 12, ["あいうえおかきく", "ファクトリープリセット", "です"]),
            ("あいうえおかきくけこサチュレーションです", 12, ["あいうえおかきくけこ", "サチュレーションです"]),
            ("あいうえおかきくけこクリックノイズ", 13, ["あいうえおかきくけこ", "クリックノイズ"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(lines(text, width), expected)

    def test_a_value_stays_with_its_unit_its_range_and_its_about(self):
        def bound(text, width, cjk=True):
            return lines(line_breaking.bind(text, cjk), width)

        cases = [
            # A unit or counter after a number, with or without a space.
            ("あいうえ 8192 サンプル", 10, ["あいうえ", "8192\u00a0サンプル"]),
            ("あいうえ8192サンプル", 10, ["あいうえ", "8192サンプル"]),
            ("あいうえお -18 dBFS", 10, ["あいうえお", "-18\u00a0dBFS"]),
            ("あいうえお 2 倍です", 8, ["あいうえお", "2\u00a0倍です"]),
            # A range's two ends, with or without spaces around its mark, and 「約」 with its number.
            ("あいうえお約 5〜9 dB", 10, ["あいうえお", "約\u00a05〜9\u00a0dB"]),
            ("あいうえおか約5〜9 dB", 10, ["あいうえおか", "約5〜9\u00a0dB"]),
            ("あいうえ約 2 〜 2.5 倍", 12, ["あいうえ", "約\u00a02\u00a0〜\u00a02.5\u00a0倍"]),
            ("あいうえおかきく約 4 秒", 10, ["あいうえおかきく", "約\u00a04\u00a0秒"]),
        ]
        for text, width, expected in cases:
            with self.subTest(text=text, width=width):
                self.assertEqual(bound(text, width), expected)

    def test_bind_ties_the_spaces_inside_english_values(self):
        cases = [
            ("at -18 dBFS", "at -18\u00a0dBFS"),
            ("from 10 to 12 dB", "from 10\u00a0to\u00a012\u00a0dB"),
            ("within 60 to 80 milliseconds", "within 60\u00a0to\u00a080\u00a0milliseconds"),
            ("takes 2 to 2.5 times as long", "takes 2\u00a0to\u00a02.5\u00a0times as long"),
            ("from 100ms to 1500ms", "from 100ms\u00a0to\u00a01500ms"),
            ("between -40 and -10 dBFS", "between -40\u00a0and\u00a0-10\u00a0dBFS"),
            # "and" between values that are not one range, and numbers without units, stay free.
            ("27 at 64 and 64 at 192 kHz", "27 at 64 and 64 at 192\u00a0kHz"),
            ("the 3 of them", "the 3 of them"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(line_breaking.bind(text, False), expected)

    def test_bind_holds_names_whole(self):
        nb = "\u00a0"
        cases = [
            # A model and its number.
            ("with model 32 keeps", False, "with model" + nb + "32 keeps"),
            ("models 84, 31 and Mod", False, "models" + nb + "84, 31 and Mod"),
            ("\u30e2\u30c7\u30eb 32 \u306f", True, "\u30e2\u30c7\u30eb" + nb + "32" + nb + "\u306f"),
            # Legends in capitals, alone or joined by a slash; a lone capital word or mixed case stays free.
            ("reads USER PRESETS.", False, "reads USER" + nb + "PRESETS."),
            ("LINE / MIC cuts", False, "LINE" + nb + "/" + nb + "MIC cuts"),
            ("press CHECK NOW at once", False, "press CHECK" + nb + "NOW at once"),
            ("MID Q and", False, "MID" + nb + "Q and"),
            ("at MIX Wet model", False, "at MIX Wet model"),
            # Texts quoted from the screen, in either language's marks, while short enough to fit a column.
            ('"No New Update" means', False, '"No' + nb + "New" + nb + 'Update" means'),
            ('"Hide Analog Flavor Section" in', False, '"Hide' + nb + "Analog" + nb + "Flavor" + nb + 'Section" in'),
            ("\u300cAnalog Noise\u300d\u3092", True, "\u300cAnalog" + nb + "Noise\u300d\u3092"),
            ('"Load parameters values from file" opens', False, '"Load parameters values from file" opens'),
            # A key with its other name, and a typeface with its number; a number with its unit is a value.
            ("press Enter (Return) or", False, "press Enter" + nb + "(Return) or"),
            ("faces Baloo 2, Roboto", False, "faces Baloo" + nb + "2, Roboto"),
            ("Step 2 dB", False, "Step 2" + nb + "dB"),
        ]
        for text, cjk, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(line_breaking.bind(text, cjk), expected)

    def test_a_held_name_moves_down_whole(self):
        # With each character one unit wide, a line of 16 would otherwise end inside the name.
        text = line_breaking.bind("\u3042\u3044\u3046\u3048\u304a\u304b \u300cAnalog Noise\u300d\u3092", True)
        self.assertEqual(lines(text, 16), ["\u3042\u3044\u3046\u3048\u304a\u304b",
                                           "\u300cAnalog\u00a0Noise\u300d\u3092"])
        text = line_breaking.bind("\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u30e2\u30c7\u30eb 32", True)
        self.assertEqual(lines(text, 9), ["\u3042\u3044\u3046\u3048\u304a\u304b\u304d",
                                          "\u30e2\u30c7\u30eb\u00a032"])

    def test_a_list_of_names_holds_each_name(self):
        nb = "\u00a0"
        self.assertEqual(line_breaking.bind_list("Drum7 Bus Acoustic Kits, Drum7 Bus Vintage Kits, -Default-"),
                         "Drum7" + nb + "Bus" + nb + "Acoustic" + nb + "Kits, Drum7" + nb + "Bus" + nb + "Vintage" +
                         nb + "Kits, -Default-")
        # A sentence with commas is not a list of names.
        self.assertEqual(line_breaking.bind_list("Warm, with softened highs, and more"),
                         "Warm, with softened highs, and more")

    def test_a_paragraph_never_ends_on_a_lone_character(self):
        cases = [
            # The last line takes a character from the line above rather than print a kana and its stop alone.
            ("あいうえ。", 4, ["あい", "うえ。"]),
            ("あいうえおかきくけこさ。", 5, ["あいうえお", "かきくけ", "こさ。"]),
            ("あいう、え", 3, ["あい", "う、え"]),
            # A verb's ending alone on the last line takes company from the line above.
            ("あ" * 22 + "です。", 22, ["あ" * 21, "あです。"]),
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
