* The network sharing dialog's catalogue.
CATALOG_START "en"
CATALOG_STRING 1, "Share Files On Network"
CATALOG_STRING 2, "Cancel"
CATALOG_STRING 3, "While the address above shows, other computers on your local network can see and copy your mixes, synth files, composer files, MIDI files, modules and recordings. Closing this dialog stops the sharing.\n\nTo reach them from another copy of the mixer, use its import menu. From a web browser, open the share from the browser's service-discovery bookmarks, or type the address above."
CATALOG_STRING 4, "Brevlin share address:"
CATALOG_STRING 5, "OK"
CATALOG_STRING 6, "Waiting..."
CATALOG_END "Unknown"
