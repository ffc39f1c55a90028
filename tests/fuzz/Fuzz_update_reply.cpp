// A reply body of the update server, as the checker's thread reads it.
#include "Fuzz_Support.h"

#include "update/Latest_Version_Checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();
    if (const auto info = corvane::parseLatestVersionReply(data, size))
    {
        (void)info->isNewerThanCurrent();
        (void)corvane::isAllowedExternalLink(info->downloadUrl);
    }
    return 0;
}
