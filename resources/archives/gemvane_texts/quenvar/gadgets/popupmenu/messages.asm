* The stock popup menu's catalogue.
CATALOG_START "en"
CATALOG_STRING 1, "Select Item"
CATALOG_END "Unknown"
