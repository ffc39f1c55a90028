// Kavo_Plugin_Template, Analog Flavor and noise: the processor's side of the Analog Flavor convolution, its tone filter
// and the analogue noise: preparation, the slot request that follows "Analog Flavor", "EQ Select" and "EQ Enable", and
// the reload at the block boundary.

#include "processor/Kavo_Plugin_Template_Stages.h"

void Kavo_Plugin_Template::prepareFlavorAndNoise(double sampleRate, int maxBlock, int numInputs, int numOutputs)
{
    // The slot was requested by applyAllParameters; it is loaded here so that it plays from the first block.
    flavorConvolution->prepare(sampleRate, maxBlock, numInputs, numOutputs);
    flavorLoadedSlot = flavorConvolution->activeSlot();

    flavorFilter->prepare(sampleRate, maxBlock, juce::jmax(1, numInputs));
    updateFlavorFilter();

    noisePlayer->load(sampleRate, numInputs);

    // The make-up counts only while a response plays.
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::requestFlavorSlot()
{
    const int slot = Flavor_Convolution::slotFor(flavorNumber.load(), eqModel.load(), eqEnabled);
    if (slot >= 0)
        flavorConvolution->requestedSlot = slot;
}

void Kavo_Plugin_Template::updateFlavorFilter()
{
    const int flavor = flavorNumber.load();
    flavorFilter->setFlavor(flavor, eqModel.load(), eqEnabled);
    const auto variation = flavorVariationFor(flavor);
    flavorFilter->setVariation(variation.rowA, variation.rowB, variation.scale * conditionAmount, false);
}

void Kavo_Plugin_Template::reloadFlavorIfRequested()
{
    if (!flavorConvolution->reloadIfRequested())
        return;

    // Latency and make-up change only between bypass and a playing response; every response of a rate has the same.
    const int active = flavorConvolution->activeSlot();
    const bool changed = (active >= 1) != (flavorLoadedSlot >= 1);
    flavorLoadedSlot = active;
    if (changed)
    {
        updateLatency();
        updateMasterGain(masterGainDb);
    }
}
