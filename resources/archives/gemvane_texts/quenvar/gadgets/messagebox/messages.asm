* The stock alert's catalogue.
CATALOG_START "en"
CATALOG_STRING 1, "Message"
CATALOG_STRING 2, "OK"
CATALOG_STRING 3, "Cancel"
CATALOG_STRING 6, "Message"
CATALOG_END "Unknown"
