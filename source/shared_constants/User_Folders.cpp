#include "shared_constants/User_Folders.h"

#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Utf8_String.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace corvane
{
namespace
{
// xdg-user-dirs writes a few hundred bytes; anything far larger is not that file.
constexpr juce::int64 userDirsMaxBytes = 64 * 1024;

std::string homeBytes()
{
    if (const auto* home = std::getenv("HOME"))
        return home;

    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

// Whether an existing folder is the file-system root, however it is spelt ("/", "//", "/.", "/tmp/..",
// "/proc/self/root", a link to "/"): judged by device and inode, not by the path's text.
bool isRootFolder(const struct stat& info)
{
    struct stat root
    {
    };
    return ::stat("/", &root) == 0 && info.st_dev == root.st_dev && info.st_ino == root.st_ino;
}

// A folder other than the file-system root: a service or a container that runs with HOME="/" has no home, and as
// root the look-up would otherwise make "/Documents".
bool isHomeFolderPath(const char* path)
{
    struct stat info
    {
    };
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return !isRootFolder(info);
}

// A folder named for us to write in (or below) must not be the root, whichever way a user-dirs.dirs line or a link
// spells it: the options would land in "/Kelmora", made there when the host runs as root. A folder that does not
// exist yet is not the root.
bool isRootFolderPath(const juce::File& folder)
{
    struct stat info
    {
    };
    return ::stat(folder.getFullPathName().toRawUTF8(), &info) == 0 && isRootFolder(info);
}

// The value of one assignment line, or nothing when the line is not `name = value` for this name.
std::optional<juce::String> assignedValue(const juce::String& line, const juce::String& name)
{
    const auto text = line.trim();
    if (!text.startsWith(name))
        return std::nullopt;
    const auto rest = text.substring(name.length()).trimStart();
    if (!rest.startsWithChar('='))
        return std::nullopt;

    auto value = rest.substring(1).trim();
    for (const auto quote : {'"', '\''})
        if (value.length() >= 2 && value.startsWithChar(quote) && value.endsWithChar(quote))
        {
            value = value.substring(1, value.length() - 1);
            break;
        }
    return value;
}

// A path from a value, or none: only "$HOME", "$HOME/..." and "/..." are taken. Quotes, escapes, other variables and
// control characters mean a line this reader does not understand, and it is passed over rather than guessed at.
juce::File pathFromValue(const juce::String& value, const juce::File& home)
{
    juce::String path;
    if (value == "$HOME" || value.startsWith("$HOME/"))
    {
        const auto homePath = home.getFullPathName();
        path = (homePath == "/" ? juce::String() : homePath) + value.substring(5);
        if (path.isEmpty())
            path = "/";
    }
    else if (value.startsWithChar('/'))
        path = value;
    else
        return {};

    const auto checked = value.substring(value.startsWithChar('$') ? 5 : 0);
    for (auto p = checked.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '`')
            return {};
    }
    return juce::File(path);
}

juce::File resolved(const juce::File& home, const char* name, const char* fallback)
{
    const auto userDirs = readRegularFile(home.getChildFile(".config/user-dirs.dirs"), userDirsMaxBytes);
    if (userDirs)
    {
        const auto named = folderFromUserDirs(*userDirs, name, home);
        if (named != juce::File())
            return named;
    }
    return home.getChildFile(fallback);
}

juce::File userFolder(const char* name, const char* fallback)
{
    const auto home = userHomeFolder();
    if (home == juce::File())
        return {};

    // The fallback below the home may still be a link to the root.
    const auto folder = resolved(home, name, fallback);
    if (folder.getFullPathName().isEmpty() || folder == folder.getParentDirectory() || isRootFolderPath(folder) ||
        !folder.getParentDirectory().isDirectory())
        return {};
    return folder;
}
} // namespace

juce::File userHomeFolder()
{
    const auto home = homeBytes();
    if (home.empty() || home.front() != '/' || !isValidUtf8(home.data(), home.size()) ||
        !isHomeFolderPath(home.c_str()))
        return {};
    return juce::File(juce::String::fromUTF8(home.data(), static_cast<int>(home.size())));
}

juce::File folderFromUserDirs(const juce::MemoryBlock& content, const juce::String& name, const juce::File& home)
{
    if (home == juce::File())
        return {};

    const auto* bytes = static_cast<const char*>(content.getData());
    const auto size = content.getSize();
    size_t start = 0;
    while (start < size)
    {
        const auto* newline = static_cast<const char*>(std::memchr(bytes + start, '\n', size - start));
        const auto end = newline == nullptr ? size : static_cast<size_t>(newline - bytes);
        const auto length = end - start;
        // A line that is not UTF-8 is left out on its own; the other lines may still be good.
        if (isValidUtf8(bytes + start, length))
        {
            const auto line = juce::String::fromUTF8(bytes + start, static_cast<int>(length));
            if (const auto value = assignedValue(line, name))
            {
                const auto folder = pathFromValue(*value, home);
                if (folder != juce::File() && folder.isDirectory() && !isRootFolderPath(folder))
                    return folder;
            }
        }
        start = end + 1;
    }
    return {};
}

juce::File userApplicationDataFolder()
{
    return userFolder("XDG_CONFIG_HOME", ".config");
}

juce::File userDocumentsFolder()
{
    return userFolder("XDG_DOCUMENTS_DIR", "Documents");
}

juce::File userDesktopFolder()
{
    const auto home = userHomeFolder();
    if (home == juce::File())
        return {};
    // A chooser that starts at the root writes nothing there, but the home is where the user's things are.
    const auto desktop = resolved(home, "XDG_DESKTOP_DIR", "Desktop");
    return isRootFolderPath(desktop) ? home : desktop;
}

juce::String fontFolderPath(const juce::String& configured, bool xdgPrefixed)
{
    juce::File base;
    juce::String relative = configured;
    if (xdgPrefixed)
    {
        const auto* dataHome = std::getenv("XDG_DATA_HOME");
        const auto length = dataHome == nullptr ? size_t{0} : std::strlen(dataHome);
        if (length > 0 && dataHome[0] == '/' && isValidUtf8(dataHome, length))
            base = juce::File(juce::String::fromUTF8(dataHome, static_cast<int>(length)));
        else if (const auto home = userHomeFolder(); home != juce::File())
            base = home.getChildFile(".local/share");
    }
    else if (configured == "~" || configured.startsWith("~/"))
    {
        base = userHomeFolder();
        relative = configured.substring(juce::jmin(2, configured.length()));
    }
    else if (configured.startsWithChar('/'))
    {
        return configured;
    }

    // A "~" left in the relative part would send getChildFile back to JUCE's own expansion.
    if (base == juce::File() || relative.startsWithChar('~'))
        return {};
    return (relative.isEmpty() ? base : base.getChildFile(relative)).getFullPathName();
}

juce::File childOf(const juce::File& base, const juce::String& relativePath)
{
    if (base.getFullPathName().isEmpty())
        return {};
    return base.getChildFile(relativePath);
}

juce::String fontPathVariable()
{
    return pathFromOutsideBytes(std::getenv("JUCE_FONT_PATH")).value_or(juce::String());
}
} // namespace corvane
