// The finished pictures of the console, by family. Art_Table.cpp says which routine draws which picture.
#pragma once

#include "Image_Art.h"

namespace Console_Art
{
using Image_Art::Fonts;
using Entry = Image_Manifest::Entry;

// Knobs and their plates (Console_Knob_Art.cpp).
void drawKnobStrip(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawKnobPlate(juce::Graphics&, const Entry&, int frame, const Fonts&);

// Keys, switches, selectors, lamps and their backdrops (Console_Control_Art.cpp).
void drawEnableButton(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawPushButton(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawBackdrop(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawSelector(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawIndicator(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawValuePlate(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawPresetBar(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawFlavor(juce::Graphics&, const Entry&, int frame, const Fonts&);

// Meters: level bars, glows, markers, needle faces and needles, drive lamps (Console_Meter_Art.cpp).
void drawMeter(juce::Graphics&, const Entry&, int frame, const Fonts&);

// The faces: background, section panels, ageing, top layer, input plates, columns and prints
// (Console_Panel_Art.cpp).
void drawBackground(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawSectionPanels(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawAged(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawTopLayer(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawInputPlate(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawPanelPrint(juce::Graphics&, const Entry&, int frame, const Fonts&);

// Preset browser, lock panel, save and delete panels, options menu and about panel (Console_Browser_Art.cpp).
void drawBrowser(juce::Graphics&, const Entry&, int frame, const Fonts&);
void drawMenu(juce::Graphics&, const Entry&, int frame, const Fonts&);
} // namespace Console_Art
