// The user guides against the product: the facts they print for every control (controls.json) against the parameter
// layout, both languages describing the same controls and pictures in the same order, no unfinished text, and the
// built PDFs carrying their outline and the pictures of the editor.
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const juce::File guideSources(CORVANE_GUIDE_SOURCES);

juce::var readJson(const juce::File& file)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(file.loadFileAsString(), parsed);
    if (result.failed())
        throw std::runtime_error((file.getFullPathName() + ": " + result.getErrorMessage()).toStdString());
    return parsed;
}

// The parameters as the guides print them, by ID, in the file's order.
std::vector<juce::var> guideParameters()
{
    const auto controls = readJson(guideSources.getChildFile("controls.json"));
    std::vector<juce::var> list;
    if (const auto* parameters = controls["parameters"].getArray())
        for (const auto& p : *parameters)
            list.push_back(p);
    return list;
}

juce::StringArray choicesOf(const juce::var& entry)
{
    juce::StringArray choices;
    if (const auto* array = entry["choices"].getArray())
        for (const auto& c : *array)
            choices.add(c.toString());
    return choices;
}

// The lines of a guide source that start with `prefix`, up to the first " |" (the keys of control entries, the names
// of pictures, the chapters).
juce::StringArray linesStartingWith(const juce::String& source, const juce::String& prefix)
{
    juce::StringArray keys;
    for (const auto& line : juce::StringArray::fromLines(guideSources.getChildFile(source).loadFileAsString()))
        if (line.startsWith(prefix))
            keys.add(line.substring(prefix.length()).upToFirstOccurrenceOf(" |", false, false).trim());
    return keys;
}
} // namespace

TEST(UserGuideContent, EveryParameterIsPrintedWithTheRangeStepChoicesAndDefaultOfTheLayout)
{
    auto processor = corvane_test::makeProcessor();
    const auto printed = guideParameters();

    std::vector<juce::RangedAudioParameter*> layout;
    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
            ranged != nullptr && ranged->getParameterID() != ParamId::Gain_Reduction)
            layout.push_back(ranged);
    ASSERT_EQ(printed.size(), layout.size()) << "one printed entry per automatable parameter";

    for (size_t i = 0; i < layout.size(); ++i)
    {
        auto& p = *layout[i];
        const auto& entry = printed[i];
        const auto id = p.getParameterID();
        ASSERT_EQ(entry["id"].toString(), id) << "entry " << i << " is out of host order";

        if (auto* f = dynamic_cast<juce::AudioParameterFloat*>(&p))
        {
            const auto& range = f->range;
            EXPECT_FLOAT_EQ(range.start, (float)entry["min"]) << id;
            EXPECT_FLOAT_EQ(range.end, (float)entry["max"]) << id;
            EXPECT_FLOAT_EQ(range.interval, (float)entry["step"]) << id;
            EXPECT_FLOAT_EQ(range.convertFrom0to1(p.getDefaultValue()), (float)entry["default"]) << id;
            // The unit printed is the unit the value text shows, away from the ends (which may be words).
            const auto middle = (range.start + range.end) * 0.5f + range.interval;
            EXPECT_TRUE(p.getText(f->convertTo0to1(middle), 0).endsWith(entry["unit"].toString()))
                << id << ": " << p.getText(f->convertTo0to1(middle), 0) << " vs " << entry["unit"].toString();
            if (const auto* ends = entry["ends"].getArray())
            {
                EXPECT_EQ(p.getText(0.0f, 0), (*ends)[0].toString()) << id;
                EXPECT_EQ(p.getText(1.0f, 0), (*ends)[1].toString()) << id;
            }
            else
                EXPECT_FALSE(entry.hasProperty("ends")) << id;
        }
        else if (auto* c = dynamic_cast<juce::AudioParameterChoice*>(&p))
        {
            EXPECT_EQ(choicesOf(entry), c->choices) << id;
            const auto defaultIndex = juce::roundToInt(c->convertFrom0to1(p.getDefaultValue()));
            EXPECT_EQ(entry["default"].toString(), c->choices[defaultIndex]) << id;
        }
        else if (dynamic_cast<juce::AudioParameterBool*>(&p) != nullptr)
        {
            EXPECT_EQ(choicesOf(entry), juce::StringArray(p.getText(0.0f, 0), p.getText(1.0f, 0))) << id;
            EXPECT_EQ(entry["default"].toString(), p.getText(p.getDefaultValue(), 0)) << id;
        }
        else
            ADD_FAILURE() << id << " is of a kind the guides cannot print";
    }
}

TEST(UserGuideContent, BothLanguagesDescribeEveryParameterAndTheSamePicturesInTheSameOrder)
{
    for (const auto* prefix : {"= ", "! ", "!row ", "!flow", "## ", "##+ ", "### ", "%page"})
        EXPECT_EQ(linesStartingWith("guide_en.txt", prefix).size(), linesStartingWith("guide_ja.txt", prefix).size())
            << "lines starting with \"" << prefix << "\"";
    for (const auto* prefix : {"= ", "! ", "!row "})
        EXPECT_EQ(linesStartingWith("guide_en.txt", prefix), linesStartingWith("guide_ja.txt", prefix))
            << "lines starting with \"" << prefix << "\"";

    const auto described = linesStartingWith("guide_en.txt", "= ");
    for (const auto* id : ParamId::All)
        EXPECT_TRUE(described.contains(id)) << id << " has no entry under a picture of its control";
}

TEST(UserGuideContent, NoUnfinishedTextInTheSourcesOrTheBuiltGuides)
{
    const juce::StringArray marks{"draft", "TODO", "TBD", "FIXME", "lorem", "follow later", "初稿", "後で追加", "未定"};
    for (const auto* source : {"guide_en.txt", "guide_ja.txt"})
    {
        const auto text = guideSources.getChildFile(source).loadFileAsString();
        for (const auto& mark : marks)
            EXPECT_FALSE(text.containsIgnoreCase(mark)) << source << " contains \"" << mark << "\"";
    }
}

namespace
{
// Whether `word` occurs in `text` as a whole word, in any letter case: "hum" is not found in "thumb".
bool containsWord(const juce::String& text, const juce::String& word)
{
    const auto lower = text.toLowerCase();
    const auto wanted = word.toLowerCase();
    for (int at = lower.indexOf(wanted); at >= 0; at = lower.indexOf(at + 1, wanted))
    {
        const auto end = at + wanted.length();
        const bool startsWord = at == 0 || !juce::CharacterFunctions::isLetterOrDigit(lower[at - 1]);
        const bool endsWord = end >= lower.length() || !juce::CharacterFunctions::isLetterOrDigit(lower[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

// One glossary for both guides: the Japanese guide uses each preferred term and none of the wordings the glossary
// rejects, and neither guide names a feature that Corvane does not have.
TEST(UserGuideContent, TheGuidesKeepToTheGlossary)
{
    const auto glossary = readJson(guideSources.getChildFile("glossary.json"));
    const auto en = guideSources.getChildFile("guide_en.txt").loadFileAsString();
    const auto ja = guideSources.getChildFile("guide_ja.txt").loadFileAsString();

    const auto* terms = glossary["terms"].getArray();
    ASSERT_NE(terms, nullptr);
    for (const auto& term : *terms)
    {
        const auto preferred = term["ja"].toString();
        ASSERT_TRUE(preferred.isNotEmpty()) << term["en"].toString().toStdString();
        EXPECT_TRUE(ja.contains(preferred)) << "the Japanese guide never says " << preferred.toStdString() << " ("
                                            << term["en"].toString().toStdString() << ")";
        if (const auto* avoid = term["avoid"].getArray())
        {
            for (const auto& form : *avoid)
            {
                EXPECT_FALSE(ja.contains(form.toString()))
                    << "the Japanese guide says " << form.toString().toStdString() << " where the glossary has "
                    << preferred.toStdString();
            }
        }
    }

    const auto absent = glossary["absent"];
    ASSERT_TRUE(absent["en"].isArray() && absent["ja"].isArray());
    for (const auto& word : *absent["en"].getArray())
    {
        EXPECT_FALSE(containsWord(en, word.toString())) << "guide_en.txt names " << word.toString().toStdString();
        EXPECT_FALSE(containsWord(ja, word.toString())) << "guide_ja.txt names " << word.toString().toStdString();
    }
    for (const auto& word : *absent["ja"].getArray())
    {
        EXPECT_FALSE(ja.contains(word.toString())) << "guide_ja.txt names " << word.toString().toStdString();
    }
}

// The PDFs as the build wrote them: a document outline (the reader's contents), the version of the product, and where
// the build has the guides' pictures (a plain build draws them; a sanitizer build without one to take them from has
// none), the pictures of the editor.
TEST(UserGuideContent, TheBuiltGuidesCarryAnOutlineTheVersionAndThePictures)
{
    const juce::File built(CORVANE_GUIDE_DIR);
    std::map<juce::String, int> pageCounts;
    for (const auto* pdf : {"Corvane_User_Guide.pdf", "Corvane_User_Guide_Japanese.pdf"})
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(built.getChildFile(pdf).loadFileAsData(bytes)) << pdf;
        // The file's own bytes: its object dictionaries are plain text between compressed streams.
        const std::string text(static_cast<const char*>(bytes.getData()), bytes.getSize());
        const auto contains = [&text](const juce::String& s)
        { return text.find(s.toStdString()) != std::string::npos; };
        EXPECT_TRUE(contains("/Outlines")) << pdf;
        EXPECT_TRUE(contains("/PageMode /UseOutlines")) << pdf << " opens with its outline shown";
        EXPECT_TRUE(contains("/Subject (Corvane " + corvane::Version_String + ")")) << pdf;
        const auto count = [&text](const std::string& s)
        {
            int n = 0;
            for (auto at = text.find(s); at != std::string::npos; at = text.find(s, at + 1))
                ++n;
            return n;
        };
        const int pageObjects = count("/Type /Page\n") + count("/Type /Page ");
        EXPECT_GE(pageObjects, 16) << pdf;
        pageCounts[pdf] = pageObjects;

        const int images = count("/Subtype /Image");
        if (CORVANE_GUIDES_HAVE_PICTURES)
        {
            EXPECT_GE(images, 17) << pdf
                                  << ": the strip, the sections in every model, the pop-up, the browser, "
                                     "the panels and the menu";
        }
    }
    // Without the editor's pictures the frames that stand in for them lay the pages out
    // differently; the shipped guides have the pictures.
    if (CORVANE_GUIDES_HAVE_PICTURES)
    {
        EXPECT_EQ(pageCounts["Corvane_User_Guide.pdf"], pageCounts["Corvane_User_Guide_Japanese.pdf"])
            << "the Japanese guide follows the English one page for page";
    }
}
