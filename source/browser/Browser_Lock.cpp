/*
 * Runs the panel of seven preset-load locks. A fixed table gives each row its on and off picture
 * members and its design y, and the processor's presetLoadLocks, indexed by row, holds each lock's
 * state. layoutButtons must run after images is filled, because it sizes each row from its off
 * picture; it also sets every picture and registers the panel on every inner button. A click flips
 * the matching processor flag, redraws that row's picture and raises changed for the editor.
 */
#include "browser/Browser_Lock.h"

#include "processor/Kavo_Plugin_Template.h"

namespace
{
// Browser_Image_Set members of each row's on and off pictures, and the row's design y.
struct Lock_Row
{
    int onMember, offMember, designY;
};

// Rows are in lock order, so row i here, lockButton(i + 1) and presetLoadLocks[i] all name the
// same lock.
constexpr std::array<Lock_Row, Browser_Lock::lockRowCount> lockRows{{
    {7, 8, 61},    // "Trim"
    {9, 10, 89},   // "Preamp"
    {11, 12, 117}, // "Threshold"
    {13, 14, 145}, // "Comp Mix"
    {15, 16, 173}, // "OverSampling"
    {17, 18, 201}, // "Analog Flavor"
    {19, 20, 229}, // "MasterGain"
}};

constexpr int rowX = 18;
} // namespace

Browser_Lock::Browser_Lock(Kavo_Plugin_Template& p)
    : lockButton1(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton2(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton3(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton4(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton5(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton6(std::make_unique<On_Off_Push_Image_Button>(1)),
      lockButton7(std::make_unique<On_Off_Push_Image_Button>(1)), processor(p)
{
}

Browser_Lock::~Browser_Lock()
{
    // Unregisters the panel from every inner toggle before the toggles are destroyed, whether or
    // not layoutButtons registered it.
    for (auto* row : rows())
        row->button->removeListener(this);
}

std::array<On_Off_Push_Image_Button*, Browser_Lock::lockRowCount> Browser_Lock::rows() const
{
    return {lockButton1.get(), lockButton2.get(), lockButton3.get(), lockButton4.get(),
            lockButton5.get(), lockButton6.get(), lockButton7.get()};
}

On_Off_Push_Image_Button& Browser_Lock::lockButton(int row) const
{
    // Precondition: row is 0 to lockRowCount - 1.
    return *rows()[static_cast<size_t>(row)];
}

void Browser_Lock::addButtons()
{
    for (auto* row : rows())
        addAndMakeVisible(*row);
}

void Browser_Lock::removeButtons()
{
    for (auto* row : rows())
        removeChildComponent(row);
}

juce::Rectangle<int> Browser_Lock::rowBounds(int row, float scale, int offWidth, int offHeight)
{
    const float half = scale * 0.5f;
    const auto& r = lockRows[static_cast<size_t>(row)];
    // Position scales by the full scale, size by half of it: at scale 1.5, row 0 with a 40 x 20
    // off picture gives x 27, y 91 (91.5 truncated), width 42 and height 16 (16.5 truncated).
    return {static_cast<int>(scale * static_cast<float>(rowX)), static_cast<int>(scale * static_cast<float>(r.designY)),
            static_cast<int>(static_cast<float>(offWidth + 16) * half),
            static_cast<int>(static_cast<float>(offHeight + 2) * half)};
}

void Browser_Lock::showLockPicture(int row)
{
    const auto& r = lockRows[static_cast<size_t>(row)];
    const bool locked = processor.presetLoadLocks[static_cast<size_t>(row)];
    lockButton(row).setSingleImage(images[locked ? r.onMember : r.offMember], true);
}

void Browser_Lock::layoutButtons()
{
    for (int row = 0; row < lockRowCount; ++row)
    {
        showLockPicture(row);
        auto& button = lockButton(row);
        // Listener lists ignore a second registration.
        button.button->addListener(this);
        const auto& off = images[lockRows[static_cast<size_t>(row)].offMember];
        button.setBounds(rowBounds(row, processor.uiScale, off.getWidth(), off.getHeight()));
    }
}

void Browser_Lock::buttonClicked(juce::Button* clicked)
{
    for (int row = 0; row < lockRowCount; ++row)
    {
        if (lockButton(row).button.get() != clicked)
            continue;
        // The processor's flag decides, never the toggle's own state: the two can disagree after an options reset.
        auto& lock = processor.presetLoadLocks[static_cast<size_t>(row)];
        lock = !lock;
        showLockPicture(row);
        // changed stays true until the editor clears it, so several clicks before then count as
        // one change.
        changed = true;
        return;
    }
}
