* The amplifier dialog's title and captions.
CATALOG_START "en"
CATALOG_STRING 1, "Amp"
CATALOG_STRING 2, "XY"
CATALOG_STRING 3, "Invert phase"
CATALOG_STRING 4, "Invert Pan"
CATALOG_STRING 5, "Gain"
CATALOG_STRING 6, "Pan"
CATALOG_END "Unknown"
