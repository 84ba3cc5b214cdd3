* The stock folder selector's catalogue.
CATALOG_START "en"
CATALOG_STRING 2, "Cancel"
CATALOG_STRING 5, "OK"
CATALOG_STRING 10, "Select Folder"
CATALOG_STRING 19, "My Documents"
CATALOG_STRING 20, "Documents"
CATALOG_END "Unknown"
