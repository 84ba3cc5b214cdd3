* The fastreverb dialog's title and captions.
CATALOG_START "en"
CATALOG_STRING 1, "Reverb(fast)"
CATALOG_STRING 2, "Time"
CATALOG_STRING 3, "Depth"
CATALOG_STRING 4, "Wet"
CATALOG_STRING 5, "Dry"
CATALOG_END "Unknown"
