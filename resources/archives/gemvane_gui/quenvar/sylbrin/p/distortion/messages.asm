* The distortion dialog's title and captions.
CATALOG_START "en"
CATALOG_STRING 1, "Distortion"
CATALOG_STRING 2, "Cut X"
CATALOG_STRING 3, "Cut Y"
CATALOG_STRING 4, "Cut Max"
CATALOG_STRING 5, "Wet"
CATALOG_STRING 6, "Dry"
CATALOG_END "Unknown"
