// Placeholder until the CSV and JSON sources land.
