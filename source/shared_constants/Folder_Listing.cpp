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

// Calls `visit(name, isFolder, descriptorOfParent)` for every readable name of the folder whose bytes are valid UTF-8,
// while the budget of names lasts. Invalid names use up the budget too: a folder flooded with them costs no more than
// one flooded with good names.
template <typename Visit> void readNames(DIR* stream, size_t& namesLeft, Visit&& visit)
{
    const auto parent = ::dirfd(stream);
    while (namesLeft > 0)
    {
        const auto* entry = ::readdir(stream);
        if (entry == nullptr)
            return;
        const char* name = entry->d_name;
        if (onlyDots(name))
            continue;
        --namesLeft;
        const auto length = std::strlen(name);
        if (!isValidUtf8(name, length))
            continue;
        visit(juce::String::fromUTF8(name, static_cast<int>(length)), name, parent);
    }
}

struct Walk
{
    juce::StringArray patterns;
    int maxDepth;
    size_t namesLeft;
    juce::Array<juce::File> found;
};

bool matchesAny(const juce::StringArray& patterns, const juce::String& name)
{
    for (const auto& pattern : patterns)
        if (name.matchesWildcard(pattern, false))
            return true;
    return false;
}

void walkFolder(DIR* stream, const juce::String& prefix, int depth, Walk& walk)
{
    readNames(stream, walk.namesLeft,
              [&](const juce::String& name, const char* rawName, int parent)
              {
                  if (!namesFolder(parent, rawName))
                  {
                      if (matchesAny(walk.patterns, name))
                          walk.found.add(juce::File::createFileWithoutCheckingPath(prefix + name));
                      return;
                  }
                  if (depth >= walk.maxDepth)
                      return;
                  // O_NOFOLLOW keeps the walk out of symlinked folders, also of a folder swapped for a link since it
                  // was examined: a link could lead out of the folder or round in a circle.
                  const Folder_Stream child(
                      ::openat(parent, rawName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
                  if (child.get() != nullptr)
                      walkFolder(child.get(), prefix + name + "/", depth + 1, walk);
              });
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
    readNames(stream.get(), namesLeft,
              [&](const juce::String& name, const char* rawName, int parent)
              {
                  if (namesFolder(parent, rawName) != (kind == Entry_Kind::folders))
                      return;
                  const bool matches = patterns.size() == 1 ? ::fnmatch(single.c_str(), rawName, FNM_CASEFOLD) == 0
                                                            : matchesAny(patterns, name);
                  if (matches)
                      found.add(juce::File::createFileWithoutCheckingPath(prefix + name));
              });
    return found;
}

juce::Array<juce::File> listFilesBelow(const juce::File& folder, const juce::String& wildcard, int maxDepth,
                                       size_t maxNames)
{
    Walk walk{splitPatterns(wildcard), maxDepth, maxNames, {}};
    const Folder_Stream stream(openFolder(folder));
    if (stream.get() != nullptr)
        walkFolder(stream.get(), juce::File::addTrailingSeparator(folder.getFullPathName()), 0, walk);
    return std::move(walk.found);
}
} // namespace corvane
