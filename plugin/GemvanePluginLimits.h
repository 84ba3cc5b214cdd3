#pragma once
// What the plug-in's outside inputs may cost. The saved state comes back from
// a host's project file (shared content: anyone may send a project), and the
// host's MIDI arrives every block on the audio thread. Each bound is far above
// any real use; past it the input is refused (state) or dropped and counted
// (MIDI), never crashed on.
#include <cstddef>
#include <cstdint>

// Bytes of one saved-state block from the host (a real one lists a few paths:
// well under a kilobyte).
constexpr size_t kGemvaneMaxPluginStateBytes = 1024 * 1024;
// Entries of one state opened: the one it ticks to play, then the others in
// its order. Every entry of the block is read, listed and saved back (the
// block's size bounds them); those past this stay unopened and say so.
constexpr int32_t kGemvaneMaxPluginStateFiles = 256;
// Bytes of one `path` attribute the plug-in opens; a longer one is kept in the
// state and saved back, unopened (the system's own bound on a path).
constexpr size_t kGemvaneMaxPluginStatePathBytes = 4096;

// Bytes of one document file a state names, with a display as without: a
// larger file is refused before it is read (the composer's stored forms
// stop at the same size).
constexpr size_t kGemvaneMaxPluginDocumentFileBytes = size_t(64) << 20;
// Milliseconds from the host's call with a state during which the call opens
// its documents; the rest open after the call returns, on the message thread
// a slice at a time. Instances of one process restore one after another on
// the plug-in's one message thread, so the time counts from the host's call,
// not from the restore's start (only the making of the instance's own engine
// and window, at its first state, is not counted), and a call that waited
// long for the thread opens nothing itself: each instance returns within
// about this, plus the load then running.
constexpr int32_t kGemvaneMaxPluginRestoreMs = 300;
// Milliseconds the files of one state that do not open may take together;
// past it no further entry of that state is tried (each stays listed,
// unopened, and says why).
constexpr int32_t kGemvaneMaxPluginRestoreFailingMs = 5000;
// Milliseconds an offline render (its host says so) waits, in its first
// block after a state, for the document that plays to open: the failing
// files' time and a large document's load, with room. A real-time render
// never waits.
constexpr int32_t kGemvaneMaxOfflineOpenWaitMs = 20000;

// Bytes all the documents of one instance may hold once loaded, as the heap
// grew while each loaded (a real project holds a few documents of a few
// megabytes; one of the most voices a document may have takes about 15 MB).
// A document past it is kept in the state, unloaded, and logged.
constexpr size_t kGemvaneMaxPluginDocumentsBytes = size_t(384) << 20;

// The host's tempo the piece takes, in bpm; a faster one plays at this.
constexpr int32_t kGemvaneMaxHostTempo = 999;
// A host that gives its position without its tempo: the piece waits, silent,
// at most this long after the transport starts for the pace of its position
// (two fresh reports), so that it enters on the host's bars; a position that
// never moves plays by the tempo alone after it.
constexpr double kGemvaneHostPaceWaitMs = 250.0;
// The largest song position (either sign, in beats) the piece follows: years
// of any tempo, and a double still steps by well under a pulse there. A host
// reporting more (or no finite value) plays the piece by its tempo alone.
constexpr double kGemvaneMaxHostPositionBeats = 1e9;
// The largest numerator and denominator of a host's time signature the
// piece's bars land on; another is not taken (bars then follow the piece's meter).
constexpr int32_t kGemvaneMaxHostSignatureValue = 64;

// Host MIDI events taken in one block (effProcessEvents); the rest are dropped and counted.
constexpr int32_t kGemvaneMaxHostMidiInPerBlock = 2048;
// MIDI events handed to the host in one block; the rest are dropped and counted.
constexpr int32_t kGemvaneMaxHostMidiOutPerBlock = 2048;
