#pragma once
// The texts of the recording settings lists and their reading back: the
// fixed tables of rates, formats and bar counts, the item texts ("%d %s" of a
// rate and "Stereo" or "Mono", "%d-bit %s" of a format, "%d" of bars) and the
// parsing of a selected item into a record. No window needed; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MM_RecordingFormat;

constexpr int32_t kBrevlinMicRates[] = {48000, 44100, 32000, 22050, 11025, 8000};
constexpr int32_t kBrevlinMixRates[] = {96000, 48000, 44100, 32000, 22050, 11025, 8000};
constexpr const char* kBrevlinRecordingFormats[] = {"16-bit WAV", "8-bit WAV", "16-bit AU", "8-bit AU"};
constexpr int32_t kBrevlinRecordingBarsMax = 1000;
constexpr int32_t kBrevlinCountInBarsMax = 3;
// Where recordings go, relative to the documents folder.
constexpr const char* kBrevlinRecordingsFolder = "quenvar/brevlin/recordings";

// "44100 Stereo", "8000 Mono".
std::string BrevlinRateItem(int32_t rate, bool stereo);
// "16-bit WAV".
std::string BrevlinFormatItem(int32_t bits, const char* primary);
// "first" to "last", one item a number (the bar count lists).
std::vector<std::string> BrevlinNumberItems(int32_t first, int32_t last);
// The number a text begins with (after blanks); 0 for none or null.
int32_t BrevlinLeadingNumber(const char* text);
// The items of the rates of a table not above the limit, each with Stereo
// then Mono (mono false: Mono only; stereoOnly: Stereo only).
std::vector<std::string> BrevlinRateItems(const int32_t* rates, size_t count, int32_t limit, bool stereo, bool mono);
// A rate item read back: rate and channels (2 when it says "Stereo", case
// ignored). False, nothing changed, for a null or empty text.
bool BrevlinReadRateItem(const char* text, int32_t* rate, int32_t* channels);
// A format item read back: bits (8 or 16), primary and sub format. False,
// nothing changed, for a null or empty text.
bool BrevlinReadFormatItem(const char* text, MM_RecordingFormat& format);
// A file-name preface: the text before its first ".".
std::string BrevlinPrefaceOf(const char* text);
// Copies text into a fixed field of that size, cut on a UTF-8 character
// boundary so that no partial character is kept.
void BrevlinCopyField(char* field, size_t size, const char* text);
