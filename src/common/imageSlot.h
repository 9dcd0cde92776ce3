#pragma once
// The image slots of a view and of the orientation worker, and the project folder's
// sub-folder of each slot it keeps.
#include <cstdint>

// Slot 0 holds no image.
enum imageSlot : std::uint8_t {
    slotNone = 0,
    slotOriginal = 1,
    slotBinMask = 2,
    slotSegmented = 3,
    slotEdited = 4,
    slotArgmax = 5,
    slotOrientation = 6,
    slotConfidence = 7,
    slotOrientConf = 8
};

constexpr int imageSlotCount = 9;

// The slots a project keeps, in the order they are saved and loaded, with their folders.
struct projectSlotFolder {
    imageSlot slot;
    const char* folder;
};
constexpr int projectSlotCount = 7;
constexpr projectSlotFolder projectSlotFolders[projectSlotCount] = {
    {slotOriginal, "Original/"}, {slotBinMask, "BinMask/"},         {slotSegmented, "Segmented/"},
    {slotEdited, "Edited/"},     {slotArgmax, "Argmax/"},           {slotOrientation, "Orientation/"},
    {slotConfidence, "Confidence/"}};
