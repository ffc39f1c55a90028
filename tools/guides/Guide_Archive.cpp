// The user guides' archive as the plug-in embeds it.
#include "presets/Content_Installer.h"

#include "Corvane_GuideData.h"

namespace corvane
{
Archive_Data userGuideArchive()
{
    return {CorvaneGuideData::Corvane_User_Guides_zip,
            static_cast<size_t>(CorvaneGuideData::Corvane_User_Guides_zipSize)};
}
} // namespace corvane
