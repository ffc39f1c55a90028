// Where the about picture draws the options menu's close mark, in the menu's design coordinates (scale 1).
//
// The mark has no control of its own: a release on it reaches the backdrop, which closes the menu. It must therefore
// lie clear of both shields that keep clicks on the panels from closing the menu (the about shield ends at y 380, the
// options shield at x 1180), and the editor tests click it where this says it is.
#pragma once

namespace Menu_Close_Mark
{
inline constexpr float x = 1194.0f;
inline constexpr float y = 384.0f;
inline constexpr float size = 18.0f;
} // namespace Menu_Close_Mark
