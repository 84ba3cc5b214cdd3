* The rule editor dialog's catalogue.
CATALOG_START "en"
CATALOG_STRING 478, "Gemvane Rule Editor"
CATALOG_STRING 505, "Rule weights"
CATALOG_STRING 543, "Scale Rules"
CATALOG_STRING 626, "Rule"
CATALOG_END "Unknown"
