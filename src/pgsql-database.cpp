// PostgreSQL back end: built into the full binary only.
