#include "shared_constants/Folder_Listing.h"

#include "shared_constants/Bounded_Read.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace corvane
{
namespace
{
// Owns an open folder stream.
class Folder_Stream
{
  public:
    // Takes ownership of a descriptor opened on a folder; a descriptor that cannot become a stream is closed.
    explicit Folder_Stream(int fd)
    {
        if (fd < 0)
            return;
        stream = ::fdopendir(fd);
        if (stream == nullptr)
            ::close(fd);
    }
    ~Folder_Stream()
    {
        if (stream != nullptr)
            ::closedir(stream);
    }
    Folder_Stream(const Folder_Stream&) = delete;
    Folder_Stream& operator=(const Folder_Stream&) = delete;

    DIR* get() const noexcept { return stream; }

  private:
    DIR* stream = nullptr;
};

int openFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (!juce::File::isAbsolutePath(path))
        return -1;
    return ::open(path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

bool onlyDots(const char* name)
{
    return name[std::strspn(name, ".")] == '\0';
}

// stat's view, as JUCE's iterator takes it: a symlink counts as what it points to, and anything that cannot be
// examined (a dangling link) as a file.
bool namesFolder(int parent, const char* name)
{
    struct stat info
    {
    };
    return ::fstatat(parent, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

juce::StringArray splitPatterns(const juce::String& wildcard)
{
    juce::StringArray patterns;
    patterns.addTokens(wildcard, ";,", "\"'");
    patterns.trim();
    patterns.removeEmptyStrings();
    return patterns;
}

// Calls `visit(name, rawName, descriptorOfParent)` for every readable name of the folder whose bytes are valid UTF-8,
// and `passOver(rawName, descriptorOfParent)` for the others, while the budget of names lasts. Invalid names use up
// the budget too: a folder flooded with them costs no more than one flooded with good names. False when the budget
// ran out before the folder's end.
template <typename Visit, typename Pass_Over>
bool readNames(DIR* stream, size_t& namesLeft, Visit&& visit, Pass_Over&& passOver)
{
    const auto parent = ::dirfd(stream);
    for (;;)
    {
        const auto* entry = ::readdir(stream);
        if (entry == nullptr)
            return true;
        const char* name = entry->d_name;
        if (onlyDots(name))
            continue;
        if (namesLeft == 0)
            return false;
        --namesLeft;
        const auto length = std::strlen(name);
        if (!isValidUtf8(name, length))
        {
            passOver(name, parent);
            continue;
        }
        visit(juce::String::fromUTF8(name, static_cast<int>(length)), name, parent);
    }
}

struct Walk
{
    juce::StringArray patterns;
    int maxDepth;
    size_t namesLeft;
    juce::Array<juce::File> found;
    Walk_Skips* skips;
};

bool matchesAny(const juce::StringArray& patterns, const juce::String& name)
{
    for (const auto& pattern : patterns)
        if (name.matchesWildcard(pattern, false))
            return true;
    return false;
}

// A name the walk passes over, as the user would find it: a folder with its contents, or a file the walk looks for.
void notePassedOver(Walk& walk, const juce::String& relative, const char* rawName, int parent)
{
    if (walk.skips == nullptr)
        return;
    const auto shown = relative + readableText(rawName, std::strlen(rawName));
    if (namesFolder(parent, rawName))
        walk.skips->notUtf8.add(shown + "/");
    else
        for (const auto& pattern : walk.patterns)
            if (::fnmatch(pattern.toRawUTF8(), rawName, 0) == 0)
            {
                walk.skips->notUtf8.add(shown);
                break;
            }
}

void walkFolder(DIR* stream, const juce::String& prefix, const juce::String& relative, int depth, Walk& walk)
{
    const auto whole = readNames(
        stream, walk.namesLeft,
        [&](const juce::String& name, const char* rawName, int parent)
        {
            if (!namesFolder(parent, rawName))
            {
                if (matchesAny(walk.patterns, name))
                    walk.found.add(juce::File::createFileWithoutCheckingPath(prefix + name));
                return;
            }
            if (depth >= walk.maxDepth)
            {
                if (walk.skips != nullptr)
                    walk.skips->tooDeep.add(relative + name + "/");
                return;
            }
            // O_NOFOLLOW keeps the walk out of symlinked folders, also of a folder swapped for a link since it
            // was examined: a link could lead out of the folder or round in a circle.
            const Folder_Stream child(
                ::openat(parent, rawName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
            if (child.get() != nullptr)
                walkFolder(child.get(), prefix + name + "/", relative + name + "/", depth + 1, walk);
            else if (walk.skips != nullptr)
                walk.skips->notEntered.add(relative + name + "/");
        },
        [&](const char* rawName, int parent) { notePassedOver(walk, relative, rawName, parent); });
    if (!whole && walk.skips != nullptr)
        walk.skips->namesRanOut = true;
}
} // namespace

juce::Array<juce::File> listFolder(const juce::File& folder, Entry_Kind kind, const juce::String& wildcard,
                                   size_t maxNames)
{
    juce::Array<juce::File> found;
    const Folder_Stream stream(openFolder(folder));
    if (stream.get() == nullptr)
        return found;

    const auto patterns = splitPatterns(wildcard);
    // One pattern goes to fnmatch without regard to case, several to JUCE's matcher with regard to case: what JUCE's
    // own iterator does, so the lists show the same entries they always did.
    const auto single = patterns.size() == 1 ? patterns[0].toStdString() : std::string();
    const auto prefix = juce::File::addTrailingSeparator(folder.getFullPathName());
    auto namesLeft = maxNames;
    readNames(
        stream.get(), namesLeft,
        [&](const juce::String& name, const char* rawName, int parent)
        {
            if (namesFolder(parent, rawName) != (kind == Entry_Kind::folders))
                return;
            const bool matches = patterns.size() == 1 ? ::fnmatch(single.c_str(), rawName, FNM_CASEFOLD) == 0
                                                      : matchesAny(patterns, name);
            if (matches)
                found.add(juce::File::createFileWithoutCheckingPath(prefix + name));
        },
        [](const char*, int) {});
    return found;
}

juce::Array<juce::File> listFilesBelow(const juce::File& folder, const juce::String& wildcard, int maxDepth,
                                       size_t maxNames, Walk_Skips* skips)
{
    Walk walk{splitPatterns(wildcard), maxDepth, maxNames, {}, skips};
    const Folder_Stream stream(openFolder(folder));
    if (stream.get() != nullptr)
        walkFolder(stream.get(), juce::File::addTrailingSeparator(folder.getFullPathName()), {}, 0, walk);
    return std::move(walk.found);
}
} // namespace corvane
