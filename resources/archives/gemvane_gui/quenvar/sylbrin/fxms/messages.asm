* The voice-network panel's title and captions.
CATALOG_START "en"
CATALOG_STRING 1, "Synth"
CATALOG_STRING 2, "MIDI Channel"
CATALOG_STRING 3, "Polyphony"
CATALOG_STRING 4, "Polyphony = Wavetable means the internal wavetable and internal polyphony pool are used; \n Polyphony >=1 lets you use your own poly pool and synth/fx design."
CATALOG_STRING 5, "Edit"
CATALOG_END "Unknown"
