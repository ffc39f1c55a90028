// A preset bank whose entry names come from the input, and ~/.config/user-dirs.dirs content after it: the folder
// listing, the preset lists, bank export and the user's folders run over them. Input: names separated by NUL bytes
// ("/" inside a name makes folders, a name ending in "/" is a folder), then two NUL bytes and the user-dirs.dirs
// content. Every listed name must be valid UTF-8 and really be in the folder.
#include "Fuzz_Support.h"

#include "presets/Preset_Banks.h"
#include "presets/Preset_Lists.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Folder_Listing.h"
#include "shared_constants/User_Folders.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
constexpr size_t maxNames = 64;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Removed with nftw: JUCE's own recursive delete would read the names through its unchecked conversion.
void removeTree(const std::string& folder)
{
    ::nftw(
        folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void makeEntry(const std::string& bank, const std::string& name)
{
    std::string path = bank;
    size_t start = 0;
    while (start <= name.size())
    {
        const auto slash = name.find('/', start);
        const auto end = slash == std::string::npos ? name.size() : slash;
        const auto part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == "..")
            continue;
        path += "/" + part;
        if (slash != std::string::npos)
            ::mkdir(path.c_str(), 0700);
        else
        {
            const auto fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
            if (fd >= 0)
            {
                static const char preset[] = "{\"settings\":{\"Trim\":0.5}}";
                (void)!::write(fd, preset, sizeof preset - 1);
                ::close(fd);
            }
        }
    }
}

// A listed path is valid UTF-8, lies in `within` and names something that is there.
void checkListed(const juce::String& path, const juce::String& within)
{
    const auto* bytes = path.toRawUTF8();
    check(corvane::isValidUtf8(bytes, std::strlen(bytes)));
    check(path.startsWith(within + "/"));
    struct stat info
    {
    };
    check(::lstat(bytes, &info) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    fuzz::initialise();

    const auto home = fuzz::home();
    const auto root = home.getChildFile("listing-root");
    const auto bank = root.getChildFile("Bank");
    removeTree(root.getFullPathName().toStdString());
    bank.createDirectory();
    const auto bankPath = bank.getFullPathName().toStdString();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find(std::string("\0\0", 2));
    const auto names = input.substr(0, split);
    const auto userDirs = split == std::string::npos ? std::string() : input.substr(split + 2);

    size_t made = 0;
    for (size_t start = 0; start <= names.size() && made < maxNames; ++made)
    {
        const auto end = std::min(names.find('\0', start), names.size());
        makeEntry(bankPath, names.substr(start, end - start));
        start = end + 1;
    }

    const auto within = bank.getFullPathName();
    for (const auto kind : {Entry_Kind::files, Entry_Kind::folders})
        for (const auto& found : listFolder(bank, kind, "*.Corvane_Preset;*"))
            checkListed(found.getFullPathName(), within);
    for (const auto& found : listFilesBelow(bank, "*"))
        checkListed(found.getFullPathName(), within);

    FileListBoxModel model;
    model.scanFolders({within}, "*.Corvane_Preset", true);
    for (const auto& path : model.paths)
        checkListed(path, within);
    model.scanFolders({within}, "*", false);
    for (const auto& path : model.paths)
        checkListed(path, within);

    // Every exported entry is a preset listed below the bank.
    const auto archive = home.getChildFile("export.zel");
    if (exportBank("Bank", archive, root))
    {
        juce::ZipFile zip(archive);
        for (int i = 0; i < zip.getNumEntries(); ++i)
            checkListed(root.getChildFile(zip.getEntry(i)->filename).getFullPathName(), within);
    }

    fuzz::writeBytes(home.getChildFile(".config/user-dirs.dirs"), reinterpret_cast<const uint8_t*>(userDirs.data()),
                     userDirs.size());
    // A named folder is one that exists; the defaults may not.
    for (const auto& folder : {userDocumentsFolder(), userApplicationDataFolder(), userDesktopFolder()})
    {
        const auto* bytes = folder.getFullPathName().toRawUTF8();
        check(isValidUtf8(bytes, std::strlen(bytes)));
        check(folder == juce::File() || folder.isDirectory() || folder.getParentDirectory() == home);
    }
    juce::MemoryBlock content(userDirs.data(), userDirs.size());
    const auto named = folderFromUserDirs(content, "XDG_DOCUMENTS_DIR", home);
    check(named == juce::File() || named.isDirectory());
    return 0;
}
