// Keeps the store library non-empty while its sources are globbed.
