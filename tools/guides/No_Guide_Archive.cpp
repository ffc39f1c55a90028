// The program that draws the guides' pictures runs before the guides exist: its guide archive is empty, so the
// options menu's guide button would open nothing there.
#include "presets/Content_Installer.h"

namespace corvane
{
Archive_Data userGuideArchive()
{
    return {};
}
} // namespace corvane
