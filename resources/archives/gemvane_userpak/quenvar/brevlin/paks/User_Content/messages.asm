* The user-content pak's catalogue: its name, its scale and no info page.
CATALOG_START "en"
CATALOG_STRING 1, "User Content"
CATALOG_STRING 2, "Your own mixes and recordings"
CATALOG_STRING 5, "Major"
CATALOG_STRING 6, "Unknown"
CATALOG_END "Unknown"
