#pragma once
// The names the samples panels show for patches: for a melodic patch 0..127
// its one-based General MIDI name ("001-Acoustic Grand Piano"), for a drum key
// 27..87 its kit name ("D035-Kick Drum 2"), else "D%d" (drums) or "%d".
// Any thread.
#include <cstdint>
#include <string>

std::string NameOfPatch(int32_t patch, bool drum);
// The program number of a melodic name: its leading number minus one; 0 for
// a text without one.
int32_t ProgramOfPatchName(const char* text);
// A DLS bank as the samples panels list it: "%d" of the bank without the drum
// bit, then " (drum)" for a drum bank.
std::string NameOfBank(int32_t bank);
// Such a text back to the bank: its leading number, the drum bit with "(drum)".
int32_t BankOfName(const char* text);
