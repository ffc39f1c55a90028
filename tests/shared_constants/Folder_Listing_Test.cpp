// The folder listing that stands in for JUCE's directory iterator: for good names it lists what JUCE listed, in the
// same order, and it stays bounded where JUCE was not (depth, symlinked folders, the number of names).
#include "shared_constants/Folder_Listing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{
using namespace corvane;

class FolderListing : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // SetUp makes a "listing" folder under the user's home directory, and every entry the
        // tests create is placed beneath it.
        folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("listing");
        ASSERT_TRUE(folder.createDirectory());
    }

    void file(const juce::String& relative) const
    {
        // Parent folders are created first, so a nested name such as "Mix/inner.Corvane_Preset"
        // also creates "Mix".
        ASSERT_TRUE(folder.getChildFile(relative).getParentDirectory().createDirectory());
        ASSERT_TRUE(folder.getChildFile(relative).replaceWithText("x"));
    }

    // The target is passed to symlink verbatim, so a relative target resolves from the link's own
    // folder: "A/up" pointing to ".." leads back to the listing folder itself.
    void link(const juce::String& target, const juce::String& relative) const
    {
        ASSERT_EQ(::symlink(target.toRawUTF8(), folder.getChildFile(relative).getFullPathName().toRawUTF8()), 0);
    }

    // Pass sorted as false to keep the listing's own order, which the walk-order test compares.
    // Sorting with sort(false) is case-sensitive, so "B.CORVANE_PRESET" and "a.Corvane_Preset"
    // keep a fixed order.
    static juce::StringArray pathsOf(const juce::Array<juce::File>& files, bool sorted)
    {
        juce::StringArray paths;
        for (const auto& f : files)
            paths.add(f.getFullPathName());
        if (sorted)
            paths.sort(false);
        return paths;
    }

    juce::File folder;
};

// One row of the comparison table: which kind of entry to list, and with what wildcard.
struct Juce_Case
{
    Entry_Kind kind;
    // May hold several patterns separated by ";" or ", ", or be empty.
    const char* wildcard;
};

// Every kind of entry a preset folder can hold, good names only, so that JUCE's own iterator can list it too.
TEST_F(FolderListing, lists_what_juce_listed_for_good_names)
{
    // Covers an upper-case extension, a hidden file, a hidden folder, a name made of dots, a
    // nested preset, and a folder whose name matches the preset wildcard.
    for (const auto* name : {"a.Corvane_Preset", "B.CORVANE_PRESET", ".hidden.Corvane_Preset", "plain.txt", "...x",
                             "Mix/inner.Corvane_Preset", ".hiddenFolder/x.txt", "Dir.Corvane_Preset/y.txt"})
        file(name);
    // Adds a link to a folder, a link to a file, a dangling link, a FIFO and a folder named "...",
    // so that both listers meet each special entry.
    link(folder.getChildFile("Mix").getFullPathName(), "LinkToMix");
    link(folder.getChildFile("a.Corvane_Preset").getFullPathName(), "link.Corvane_Preset");
    link("/nowhere/at/all", "dangling.Corvane_Preset");
    ASSERT_EQ(::mkfifo(folder.getChildFile("pipe.Corvane_Preset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.getChildFile("...").getFullPathName().toRawUTF8(), 0700), 0);

    // The rows vary case, separators and emptiness of the wildcard, for both files and folders.
    const Juce_Case cases[] = {
        {Entry_Kind::files, "*.Corvane_Preset"},
        {Entry_Kind::files, "*.corvane_preset"},
        {Entry_Kind::files, "*"},
        {Entry_Kind::files, "*.txt;*.Corvane_Preset"},
        {Entry_Kind::files, "*.TXT, *.x"},
        {Entry_Kind::files, ""},
        {Entry_Kind::folders, "*"},
        {Entry_Kind::folders, "*.Corvane_Preset"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.kind == Entry_Kind::files ? "files " : "folders ") + c.wildcard);
        const auto juceKind = c.kind == Entry_Kind::files ? juce::File::findFiles : juce::File::findDirectories;
        // Both sides are sorted, so this test checks only which names appear. Order is checked by
        // the walk test.
        const auto expected = pathsOf(folder.findChildFiles(juceKind, false, c.wildcard), true);
        EXPECT_EQ(pathsOf(listFolder(folder, c.kind, c.wildcard), true), expected);
    }
    // The table does not hold only empty lists.
    EXPECT_EQ(listFolder(folder, Entry_Kind::folders, "*").size(), 4);
}

TEST_F(FolderListing, a_walk_below_a_folder_gives_juce_s_order_without_symlinked_folders)
{
    for (const auto* name : {"one.Corvane_Preset", "A/two.Corvane_Preset", "A/B/three.Corvane_Preset", "A/B/c.txt",
                             "A/C/four.Corvane_Preset", "D/five.Corvane_Preset", "D/E/F/six.txt"})
        file(name);

    for (const auto* wildcard : {"*.Corvane_Preset", "*.txt;*.Corvane_Preset", "*.corvane_preset"})
    {
        SCOPED_TRACE(wildcard);
        // Neither side is sorted here, so the recursive walk must give JUCE's order name for name.
        EXPECT_EQ(pathsOf(listFilesBelow(folder, wildcard), false),
                  pathsOf(folder.findChildFiles(juce::File::findFiles, true, wildcard), false));
    }

    // Links to the folder itself and to a folder outside it: JUCE followed both, round the circle and out.
    const auto outside = folder.getSiblingFile("outside");
    // "outside" is a sibling of the listing folder, so "A/out" leads out of the walked tree.
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.getChildFile("away.Corvane_Preset").replaceWithText("x"));
    link("..", "A/up");
    link(outside.getFullPathName(), "A/out");
    // Neither "away.Corvane_Preset" nor a second copy through "A/up" may appear. Only the five
    // real presets may.
    EXPECT_EQ(pathsOf(listFilesBelow(folder, "*.Corvane_Preset"), true),
              juce::StringArray(folder.getChildFile("A/B/three.Corvane_Preset").getFullPathName(),
                                folder.getChildFile("A/C/four.Corvane_Preset").getFullPathName(),
                                folder.getChildFile("A/two.Corvane_Preset").getFullPathName(),
                                folder.getChildFile("D/five.Corvane_Preset").getFullPathName(),
                                folder.getChildFile("one.Corvane_Preset").getFullPathName()));
}

TEST_F(FolderListing, depth_and_the_number_of_names_read_are_bounded)
{
    juce::String level;
    // Builds p0 at the top, p1 in "d/", p2 in "d/d/", and so on down to p12 twelve folders deep.
    for (int depth = 0; depth <= 12; ++depth)
    {
        file(level + "p" + juce::String(depth) + ".Corvane_Preset");
        level += "d/";
    }
    juce::StringArray reached;
    Walk_Skips skips;
    // With depth 3, the deepest file reached is p3 in "d/d/d/". Only the first folder that was not
    // entered is reported, because nothing below it is ever read.
    for (const auto& found : listFilesBelow(folder, "*.Corvane_Preset", 3, Folder_Max_Names, &skips))
        reached.add(found.getFileNameWithoutExtension());
    reached.sort(false);
    EXPECT_EQ(reached, juce::StringArray("p0", "p1", "p2", "p3"));
    // The walk says where it stopped, so that a caller can tell the user what it did not look at.
    EXPECT_EQ(skips.tooDeep, juce::StringArray("d/d/d/d/"));
    EXPECT_TRUE(skips.notEntered.isEmpty());
    EXPECT_FALSE(skips.namesRanOut);

    const auto flood = folder.getChildFile("flood");
    for (int i = 0; i < 50; ++i)
        file("flood/f" + juce::String(i) + ".Corvane_Preset");
    // A limit of 10 on a folder of 50 presets returns exactly 10 existing files.
    const auto some = listFolder(flood, Entry_Kind::files, "*.Corvane_Preset", 10);
    EXPECT_EQ(some.size(), 10);
    for (const auto& f : some)
        EXPECT_TRUE(f.existsAsFile()) << f.getFullPathName();
    // Reuses skips from the depth walk. Only namesRanOut is checked after this call.
    EXPECT_EQ(listFilesBelow(flood, "*", Folder_Max_Depth, 7, &skips).size(), 7);
    EXPECT_TRUE(skips.namesRanOut);
    Walk_Skips exactBudget;
    // A budget equal to the 50 names does not count as running out, so the flag means at least one
    // name was left unread.
    EXPECT_EQ(listFilesBelow(flood, "*", Folder_Max_Depth, 50, &exactBudget).size(), 50);
    EXPECT_FALSE(exactBudget.namesRanOut) << "every name was read";
    EXPECT_TRUE(exactBudget.tooDeep.isEmpty());
}

TEST_F(FolderListing, what_is_not_a_readable_folder_lists_nothing)
{
    file("file.Corvane_Preset");
    // An empty File, a missing path and a regular file must each give an empty list from both
    // listers.
    for (const auto& target : {juce::File(), folder.getChildFile("gone"), folder.getChildFile("file.Corvane_Preset")})
    {
        SCOPED_TRACE(target.getFullPathName());
        EXPECT_TRUE(listFolder(target, Entry_Kind::files).isEmpty());
        EXPECT_TRUE(listFilesBelow(target, "*").isEmpty());
    }
}
} // namespace
