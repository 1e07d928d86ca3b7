-- The quick-start sample: invented customers (the same firms as
-- customers.csv), turned into customers.db by the build.
CREATE TABLE Customers (
  CustomerID TEXT PRIMARY KEY,
  CompanyName TEXT,
  ContactName TEXT,
  ContactTitle TEXT,
  Address TEXT,
  City TEXT,
  Region TEXT,
  PostalCode TEXT,
  Country TEXT,
  Phone TEXT
);

INSERT INTO Customers (CustomerID, CompanyName, ContactName, ContactTitle, Address, City, Region, PostalCode, Country, Phone) VALUES
  ('ALPIN', 'Alpine Provisions', 'Greta Huber', 'Owner', 'Bergstraße 12', 'Innsbruck', NULL, '6020', 'Austria', '0512-834 211'),
  ('BAYVW', 'Bayview Grocers', 'Thomas O''Leary', 'Purchasing Manager', '18 Harbour Road', 'Cork', NULL, 'T12 X2Y4', 'Ireland', '021 443 1187'),
  ('BRIOC', 'Brioche & Co.', 'Élise Marchand', 'Sales Representative', '4 rue des Tanneurs', 'Lyon', NULL, '69002', 'France', '04.72.18.33.90'),
  ('CANAL', 'Canal Street Deli', 'Marco Bellini', 'Owner', '77 Canal Street', 'Boston', 'MA', '02114', 'USA', '(617) 555-0142'),
  ('CEDAR', 'Cedar Hill Market', 'Hannah Lindqvist', 'Accounting Manager', 'Storgatan 5', 'Uppsala', NULL, '753 20', 'Sweden', '018-12 45 90'),
  ('COPPR', 'Copper Kettle Imports', 'Rajiv Menon', 'Marketing Manager', '210 King Street West', 'Toronto', 'ON', 'M5H 1J9', 'Canada', '(416) 555-0199'),
  ('DUNAS', 'Dunas Alimentos', 'Lucía Ferreira', 'Sales Agent', 'Rua das Flores 88', 'Porto', NULL, '4050-262', 'Portugal', '(22) 555 8123'),
  ('ELBEH', 'Elbe Handelshaus', 'Jonas Petersen', 'Order Administrator', 'Speicherstadt 3', 'Hamburg', NULL, '20457', 'Germany', '040-555 9021'),
  ('FJORD', 'Fjord Fine Foods', 'Ingrid Solberg', 'Owner', 'Bryggen 14', 'Bergen', NULL, '5003', 'Norway', '55 55 71 20'),
  ('GRANO', 'Grano d''Oro', 'Paolo Conti', 'Sales Manager', 'Via Garibaldi 21', 'Torino', NULL, '10122', 'Italy', '011-555 2371'),
  ('HACIE', 'Hacienda del Sol', 'Carmen Ruiz', 'Marketing Assistant', 'Calle Mayor 45', 'Sevilla', NULL, '41001', 'Spain', '(95) 555 32 10'),
  ('KOALA', 'Koala Corner Store', 'Liam Nguyen', 'Owner', '9 Beach Parade', 'Brisbane', 'QLD', '4000', 'Australia', '(07) 5555 1290'),
  ('LINDN', 'Linden Tree Café', 'Anna Kowalska', 'Sales Representative', 'ul. Długa 7', 'Gdańsk', NULL, '80-827', 'Poland', '(58) 555 12 40'),
  ('MAPLE', 'Maple Leaf Trading', 'Olivia Tremblay', 'Purchasing Agent', '455 Rue Sainte-Catherine', 'Montréal', 'QC', 'H3B 1A6', 'Canada', '(514) 555-0177'),
  ('NORTH', 'Northwind Outpost', 'Samuel Brooks', 'Sales Associate', '12 Market Square', 'Leeds', NULL, 'LS1 6DG', 'UK', '(0113) 555 0811'),
  ('OLIVA', 'Oliva Verde', 'Dimitris Papadakis', 'Owner', 'Odos Ermou 30', 'Athens', NULL, '105 63', 'Greece', '(21) 0555 6620'),
  ('PRAIR', 'Prairie Pantry', 'Grace Whitfield', 'Accounting Manager', '301 Main Street', 'Fargo', 'ND', '58102', 'USA', '(701) 555-0163'),
  ('RIVER', 'Riverside Provisions', 'Pieter de Vries', 'Sales Manager', 'Prinsengracht 263', 'Amsterdam', NULL, '1016 GV', 'Netherlands', '020-555 4471'),
  ('SAKUR', 'Sakura Trading', 'Yuki Tanaka', 'Marketing Manager', '2-3-1 Marunouchi', 'Tokyo', NULL, '100-0005', 'Japan', '(03) 5555-0123'),
  ('TULIP', 'Tulip & Thistle', 'Fiona MacLeod', 'Owner', '5 Royal Mile', 'Edinburgh', NULL, 'EH1 1RE', 'UK', '(0131) 555 2290');
