* The overdrive dialog's title and captions.
CATALOG_START "en"
CATALOG_STRING 1, "Overdrive"
CATALOG_STRING 2, "Gain"
CATALOG_STRING 3, "Wet"
CATALOG_STRING 4, "Dry"
CATALOG_END "Unknown"
