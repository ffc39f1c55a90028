#include "editor/Editor_Stubs.h"

namespace corvane
{
Stub_Main_Content::Stub_Main_Content()
{
    setInterceptsMouseClicks(false, false);
}
} // namespace corvane
