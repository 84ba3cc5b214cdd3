#pragma once
#include <cstdint>

// What the files the mixer reads at start-up may cost. The mixer writes them
// itself, but they sit in the user's folders: a damaged or planted file must
// not make the start-up read without bound. Well above any real file.

// The auto-delete list ("brevlin_autodelete.dat"): a list of paths.
constexpr int32_t kBrevlinMaxAutoDeleteBytes = 1 << 20;
// The forced-prefix files ("mm_forceskinprefix.tmp" and its fixed-options
// twin): one short name; a longer file is deleted and its text ignored.
constexpr int32_t kBrevlinMaxSmallTextBytes = 4096;
// The wavetable file the options name (a DLS collection), read whole and
// kept while its module lives; a longer file is not loaded.
constexpr int32_t kBrevlinMaxDlsBytes = 64 << 20;
// "options.xml", kept in memory for the three options passes.
constexpr int32_t kBrevlinMaxOptionsBytes = 4 << 20;

// ---- Mixes: shared content, read from files, archives and links.
// A mix file or the compact text of a mix (embedded composer documents
// included); a mix over this is refused whole before it is read.
constexpr int32_t kBrevlinMaxMixFileBytes = 8 << 20;
// One embedded composer document (cell field 21) or sound text of a cell
// (fields 19 and 20); a longer text is refused and the cell keeps none.
constexpr int32_t kBrevlinMaxEmbeddedTextBytes = 2 << 20;
// An effect text of the mix or a track, or a rule weights text.
constexpr int32_t kBrevlinMaxFxTextBytes = 256 << 10;
// What the effect slots of one mix (the mix's and one per track) may cost,
// estimated from their texts before anything is built: units, the memory
// their units would allocate at the mixer's output format, and their share
// of real time. A slot past a bound stays without an effect (its text kept)
// and the load alert says why. A real preset has a handful of units.
constexpr int32_t kBrevlinMaxFxUnitsPerSlot = 64;
constexpr int32_t kBrevlinMaxFxUnitsPerMix = 256;
constexpr int64_t kBrevlinMaxFxSlotBytes = int64_t(128) << 20;
constexpr int64_t kBrevlinMaxFxMixBytes = int64_t(384) << 20;
constexpr int32_t kBrevlinMaxFxTimePercent = 50;
// Units the FX slot editor's scan looks at in one network text (those after
// are not offered for the unit dialog).
constexpr int32_t kBrevlinMaxFxScanUnits = 256;
// The mix path (field 2): a longer text is refused and the path kept. A
// path to load or save, a mix name and a save name over it are refused too.
constexpr int32_t kBrevlinMaxMixPathBytes = 254;
// A cell's content path (not a share text): a mix keeps no longer one, and
// the chooser offers none it could not keep.
constexpr int32_t kBrevlinMaxContentPathBytes = 255;
// A content path from a mix that the mixer will not open is still kept in its
// cell, unplayed, up to this length (a longer one cannot come from a chooser).
constexpr int32_t kBrevlinMaxKeptContentBytes = 4096;
// A mix link (prefix and Base64) or a mix file holding one: a longer input is
// refused before it is decoded. The decoded archive is then at most 3/4 of it.
constexpr int32_t kBrevlinMaxMixLinkBytes = 12 << 20;
// The member of a mix archive, by the size its entry declares (it holds the
// compact text, so no more than a mix file).
constexpr int32_t kBrevlinMaxMixMemberBytes = kBrevlinMaxMixFileBytes;
// Content paths one random filling draws from (the pool of the selected paks).
constexpr int32_t kBrevlinMaxRandomPool = 1 << 16;
// The custom message, in characters.
constexpr int32_t kBrevlinMaxMessageChars = 140;
// Root names and visualiser names are short words.
constexpr int32_t kBrevlinMaxNameBytes = 64;
// Tempo read from a mix, in beats per minute.
constexpr int32_t kBrevlinMinMixTempo = 1;
constexpr int32_t kBrevlinMaxMixTempo = 999;
// Cell lengths and length ranges in bars.
constexpr int32_t kBrevlinMaxCellBars = 100;
// Repeat base and range of a cell.
constexpr int32_t kBrevlinMaxRepeat = 1000;
// Nesting of the compact mix's JSON.
constexpr int32_t kBrevlinMixJsonDepth = 19;
// Track and cell spans of an older XML mix.
constexpr int32_t kBrevlinMaxXmlMixSpans = 4096;

// ---- Moving user mixes into the user-content pak: numbered names tried
// before the move gives up and leaves the mix where it is.
constexpr int32_t kBrevlinMaxMoveNames = 1000;
// Pitch offsets and root shifts of a cell, in semitones either way.
constexpr int32_t kBrevlinMaxSemitones = 127;
// Beats per bar of an older XML mix's time signature.
constexpr int32_t kBrevlinMaxBeatsPerBar = 64;

// ---- The engine. Events a MIDI mixdown keeps per bar of the recording (all
// tracks together) and in all; storage is reserved when the mixdown starts
// and further events are dropped and counted.
constexpr int32_t kBrevlinMidiMixdownEventsPerBar = 4096;
constexpr int64_t kBrevlinMaxMidiMixdownEvents = int64_t(1) << 22;
// Bars a mixdown records at most.
constexpr int32_t kBrevlinMaxMixdownBars = 100000;
// Sample data of one recording file: WAV and AU hold their sizes in 32-bit
// fields (and the encoder counts in a signed 32-bit value); a recording stops
// here with a valid header.
constexpr int32_t kBrevlinMaxRecordingDataBytes = 0x7FFF0000;
// The recording settings the options file gives, held to the settings
// dialogs' lists (bars, rates in Hz, channels; bit depths are 8 or 16).
constexpr int32_t kBrevlinMinRecordingBars = 1;
constexpr int32_t kBrevlinMaxRecordingBars = 1000;
constexpr int32_t kBrevlinMinRecordingRate = 8000;
constexpr int32_t kBrevlinMaxRecordingRate = 96000;
// A recordings folder from the settings: at most this many names deep and
// this long; a recording's file name at most this long (its temporary
// sibling adds ".saving-XXXXXX" within the file system's 255-byte names).
constexpr int32_t kBrevlinMaxRecordingFolderDepth = 8;
constexpr int32_t kBrevlinMaxRecordingFolderBytes = 200;
constexpr int32_t kBrevlinMaxRecordingFileNameBytes = 240;
// Melodic channels a MIDI mixdown gives parts of their own (channel 10 is
// the drums'); further parts share one (BrevlinMidiMixdown.h).
constexpr int32_t kBrevlinMidiMixdownMelodicChannels = 15;
// Live MIDI channel messages of one block that a tap track moves onto its
// composer's channel (a MIDI cable carries about 32 in a 10 ms block); later
// ones keep their own channel.
constexpr int32_t kBrevlinMaxTapRetaggedEvents = 1024;
// The samples of one mix block a waveform visualiser copies to draw (an
// audio block is at most a few thousand frames); a larger block draws its start.
constexpr int32_t kBrevlinMaxVisualiserBlockSamples = 1 << 16;

// ---- The audio cache: decoded audio of one content file, in samples
// (frames × channels; 64M is about twelve minutes of 44.1 kHz stereo).
constexpr int64_t kBrevlinMaxDecodedSamples = int64_t(1) << 26;

// ---- The options files and content paks: shared content (a pak arrives
// from the network, an options file can be planted or damaged).
// The fixed options file; a longer file is refused whole.
constexpr int32_t kBrevlinMaxFixedOptionsBytes = 1 << 20;
// Fixed text fields of the options and pak records, in bytes without the
// terminator; longer values are cut on a character boundary.
constexpr int32_t kBrevlinMaxPathField = 254;
constexpr int32_t kBrevlinMaxLongPathField = 255;
constexpr int32_t kBrevlinMaxFormatField = 29;
// "pak.xml" of one pak; a longer file makes the folder no pak.
constexpr int32_t kBrevlinMaxPakXmlBytes = 64 << 10;
// Paks listed in one scan, and content items listed per pak; the scan stops
// listing beyond them (the options file stores one kit flag per pak).
constexpr int32_t kBrevlinMaxPaks = 1024;
constexpr int32_t kBrevlinMaxPakItems = 4096;
// A pak's message catalogue file.
constexpr int32_t kBrevlinMaxPakCatalogueBytes = 1 << 20;
// A pak's tempo is taken above 10 and up to this.
constexpr int32_t kBrevlinMaxPakTempo = 999;
// The MIDI volume of the options: raised to 20, at most 127 (the gain table's last entry).
constexpr int32_t kBrevlinMinOptionsVolume = 20;
// Numbered new-mix names tried before the last one is taken.
constexpr int32_t kBrevlinMaxNewMixNames = 10000;
// A file a mix names for a text (ReadTextOrFile).
constexpr int32_t kBrevlinMaxTextFileBytes = 256 << 10;

// ---- Lyrics: made from the mix's message (other people's words) and the
// built-in word pool.
// The generated text; a line that would go past it is left out with the rest.
constexpr int32_t kBrevlinMaxLyricTextBytes = 31999;
// The word map: lines and words per line; more are dropped.
constexpr int32_t kBrevlinLyricMapLines = 50;
constexpr int32_t kBrevlinLyricMapWords = 20;
// One pool word, cut on a character boundary.
constexpr int32_t kBrevlinMaxLyricWordBytes = 100;
// Words in the pool of one generation (the rhyme pass is linear in it).
constexpr int32_t kBrevlinMaxLyricPoolWords = 4096;
// A message the painter loads as verses: only its start is read, and the
// verses beyond the count are dropped.
constexpr int32_t kBrevlinMaxLyricMessageBytes = 64 << 10;
constexpr int32_t kBrevlinMaxLyricVerses = 256;
// A content metadata file ("brevlin.xml" of a folder, "_brevlin.xml" and
// ".brevlin.xml" of an item); a longer one is ignored.
constexpr int32_t kBrevlinMaxMetaFileBytes = 64 << 10;

// ---- The content and mix lists.
// The browse folder field; a longer chosen folder is not taken.
constexpr int32_t kBrevlinMaxBrowseFolderBytes = 254;
// Mixes listed from all paks; further ones are not listed.
constexpr int32_t kBrevlinMaxListedMixes = 65536;
// Grid rows whose last chosen list entry is remembered.
constexpr int32_t kBrevlinMaxGridRows = 64;
// A content file played as a preview.
constexpr int32_t kBrevlinMaxPreviewBytes = 64 << 20;
// A content file the audio cache reads whole (decoded samples, MIDI, documents, images).
constexpr int32_t kBrevlinMaxCachedFileBytes = 64 << 20;

// ---- Saved state and mix references: the autosave file sits in the user's
// configuration folder; a reference arrives from other code or a link.
// The state text (two paths and a mode); a longer file is no state and is deleted.
constexpr int32_t kBrevlinMaxStateBytes = 64 << 10;
// A mix reference, link or share text handed over; a longer one is refused whole.
constexpr int32_t kBrevlinMaxMixReferenceBytes = kBrevlinMaxMixLinkBytes;
// Links of ours in a pasted text tried, in order, for the first that reads.
constexpr int32_t kBrevlinMaxImportLinksTried = 8;

// ---- Help viewer.
// The condition list handed to the help viewer (the viewer keeps 1000 bytes):
// a skin's help tags that would pass it are left out whole.
constexpr int32_t kBrevlinMaxHelpConditionBytes = 999;
// A page path handed to the help viewer (it keeps 255 bytes): a longer path
// is not handed over.
constexpr int32_t kBrevlinMaxHelpPagePathBytes = 254;

// ---- What the screen shows of outside text.
// Characters of an alert's message: a cell's content that fails to load may
// be a whole share text; the alert names its start and ends with "...".
constexpr int32_t kBrevlinMaxAlertMessageChars = 160;
// The content a recording refused for missing content names: at most this
// many files, each name at most this many characters (a mix's names are
// outside text), then how many more there are.
constexpr int32_t kBrevlinMaxNamedMissingFiles = 4;
constexpr int32_t kBrevlinMaxMissingFileNameChars = 40;
