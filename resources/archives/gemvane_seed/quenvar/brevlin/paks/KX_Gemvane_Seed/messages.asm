* The seed pak's catalogue: composer documents exported as mixes land here,
* each in a cell that starts from ambient.gemvane.
CATALOG_START "en"
CATALOG_STRING 1, "Gemvane Seed"
CATALOG_STRING 2, "Composer documents shared as mixes"
CATALOG_STRING 5, "Major"
CATALOG_STRING 6, "Unknown"
CATALOG_END "Unknown"
