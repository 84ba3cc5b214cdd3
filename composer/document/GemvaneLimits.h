#pragma once
// What one composer document may cost. Documents are shared content: anyone may send
// one, and it plays on the audio thread. Every bound lives here, far above any real
// document (the examples have four or five voices and a few rules; MIDI has 16
// channels; trigger scripts are a few lines), so that only hostile or damaged documents
// meet them. A document over a limit fails to load as a whole with a message saying
// which limit; a script over a limit is stopped with a "script stopped" message.
#include <cstddef>
#include <cstdint>

// ---- stored forms
// Bytes of any stored form read: a file, a share text, a decoded share text, a ZIP
// member.
constexpr int32_t kGemvaneMaxStoredDocumentBytes = 64 * 1024 * 1024;

// ---- document content
// Instances of one object type (voices, harmony rules, ...), and of all types together.
// Each note's harmony look-up visits every harmonising voice, but only its notes near
// the new note, so composing costs grow with the voices times the notes they sound;
// the notes-per-second limit below bounds the notes.
constexpr int32_t kGemvaneMaxInstancesPerType = 256;
constexpr int32_t kGemvaneMaxInstancesTotal = 1024;
// Values one parameter may hold (the first is the value; readers append the rest).
constexpr int32_t kGemvaneMaxValuesPerParameter = 64;
// Bytes of one value text (a script is the longest real one).
constexpr size_t kGemvaneMaxValueTextBytes = 256 * 1024;

// Sub-patterns and nodes that all the "Patterns" values of one document make together
// when it plays (a real pattern has a few sub-patterns of a few dozen nodes). Each costs
// about 100 bytes and a microsecond or two to build, and a ZIP or share text of 100 KB
// can hold tens of millions of them: a document over this fails to load.
constexpr int64_t kGemvaneMaxPatternElements = 1 << 18;

// ---- composing
// Notes one document may sound per second of music (real documents sound a few dozen;
// MIDI itself carries about 1000 notes a second per cable). Notes past it become rests,
// counted, and the tools warn.
constexpr int64_t kGemvaneMaxNotesPerSecond = 4096;

// ---- trigger scripts
// Wall-clock time one trigger run (a script text or one trigger call) may take: far
// inside one audio block of 1024 frames (23 ms at 44.1 kHz).
constexpr int32_t kGemvaneScriptTriggerDeadlineMs = 5;
// Wall-clock time of a script run outside playing (the editor's run-script command).
constexpr int32_t kGemvaneScriptCommandDeadlineMs = 1000;
// Time shared by all the scripts of one document: they earn 1/kGemvaneScriptTimeShare
// of the audio time that plays (a real-time share of about 3 %), may save up at most
// kGemvaneScriptTimeCreditMs, and start with that much. A document whose scripts run
// long in every trigger is held to that share instead of to one deadline per call.
constexpr int32_t kGemvaneScriptTimeShare = 32;
constexpr int32_t kGemvaneScriptTimeCreditMs = 25;
// Instructions one run may execute (the time limits above normally come first).
constexpr int64_t kGemvaneScriptInstructionLimit = 2000000;
// Bytes all the scripts of one document hold together, and one script engine alone.
constexpr size_t kGemvaneScriptMemoryPerDocument = 64u << 20;
constexpr size_t kGemvaneScriptMemoryPerEngine = 64u << 20;
// Largest single block a script may allocate. It bounds every string (1 MB) and every
// table (65536 array entries, 16384 hash entries), and so the C library calls the
// instruction hook cannot interrupt: sorting, string searches, table.concat and the
// virtual machine's own concatenation work on at most this much at a time.
constexpr size_t kGemvaneScriptMaxBlockBytes = 1u << 20;
// Script output kept for the editor's console: the newest lines, each cut to a length.
constexpr int32_t kGemvaneMaxScriptOutputLines = 1000;
constexpr size_t kGemvaneMaxScriptOutputLineBytes = 1024;
