* The stock item selector's catalogue.
CATALOG_START "en"
CATALOG_STRING 1, "Select Item"
CATALOG_END "Unknown"
