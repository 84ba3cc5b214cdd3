#pragma once
// The fixed lists random mixes use: the tap track's built-in content and the
// curated pairs (pak folder, file name) kept out of the random pool when the
// curated lists are switched on (`ucf`). Any thread.
#include <string>
#include <vector>

// The folder name of the rests pak, which never gives random content (exact case).
constexpr const char* kBrevlinRestsPakFolder = "ZZZ_Rests";

// Appends the tap track's 18 content paths, in their fixed order.
void FillTapTrackList(std::vector<std::string>& names);

// True when (pak folder name, item name) is a row of the curated exclusion
// table (exact byte match of both).
bool BrevlinIsKitExcluded(const char* pakFolderName, const char* itemName);

// A composer or synth document by its name: ".sylbrin" or ".gemvane" found
// anywhere in it, case ignored ("loop.SYLBRIN.wav" counts).
bool BrevlinIsDocumentItemName(const char* name);
