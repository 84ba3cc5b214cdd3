* The recent-files dialog's catalogue.
CATALOG_START "en"
CATALOG_STRING 1, "Recent Used"
CATALOG_END "Unknown"
