-- The invoice example's shop: three invoices of invented customers and
-- their lines. `sqlite3 out/invoice.db < examples/invoice/invoice.sql`
-- makes the database (the test does the same with the SQLite library).
CREATE TABLE Invoices (
  InvoiceID INTEGER PRIMARY KEY,
  Customer TEXT NOT NULL,
  Street TEXT,
  City TEXT,
  InvoiceDate DATE NOT NULL,
  Freight MONEY NOT NULL,
  Paid BOOLEAN NOT NULL
);
CREATE TABLE InvoiceLines (
  InvoiceID INTEGER NOT NULL REFERENCES Invoices(InvoiceID),
  Product TEXT NOT NULL,
  Quantity INTEGER NOT NULL,
  UnitPrice MONEY NOT NULL,
  Discount REAL NOT NULL
);
INSERT INTO Invoices VALUES
  (2024031, 'Alpine Provisions', 'Maria-Theresien-Straße 7', 'Innsbruck', '2024-03-04', 12.50, 1),
  (2024032, 'Brioche & Co.', '12 rue des Canuts', 'Lyon', '2024-03-06', 8.90, 0),
  (2024033, 'Bayview Grocers', '3 Harbour Road', 'Cork', '2024-03-11', 21.00, 0);
INSERT INTO InvoiceLines VALUES
  (2024031, 'Queso Cabrales', 12, 14.00, 0),
  (2024031, 'Mozzarella di Giovanni', 5, 34.80, 0.1),
  (2024032, 'Pâté chinois', 20, 19.20, 0),
  (2024032, 'Tarte au sucre', 4, 49.30, 0.05),
  (2024032, 'Gnocchi di nonna Alice', 10, 38.00, 0),
  (2024033, 'Guaraná Fantástica', 48, 4.50, 0);
