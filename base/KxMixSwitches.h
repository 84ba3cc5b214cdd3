#pragma once

// The two process-wide switches through which the mixer steers every composer
// of the process: global harmony (the documents of a mix harmonise with each
// other) and strict (a note fixed in advance that does not fit the harmony of
// the moment becomes a rest). One store for the whole process: the composer's
// getters and the toolkit's names read and write these same two values.
// Neither is saved; the last value stored stays in force.
//
// Any thread, audio thread included: stored on the message thread, read at
// every composed note, as relaxed atomics (a change takes effect at the next
// note; nothing else is ordered by it).

// Global harmony: on at process start.
void SetGlobalHarmonyFlag(bool on);
bool GetGlobalHarmonyFlag();

// Strict: off at process start.
void SetStrictFlag(bool on);
bool GetStrictFlag();
