* The parameter-group list's catalogue.
CATALOG_START "en"
CATALOG_STRING 400, "Object/Parameter"
CATALOG_END "Unknown"
