-- The accounts database of the tedious check: three customers and a supplier, and
-- the allocations of customer 10 (key 10): transactions 1 and 2 balance, 3 was
-- allocated to 4 without the allocation back, so "GO" shows 3 (+25.50) and 4 (-25.50).
INSERT INTO Client(dclink, account, name) VALUES
    (10, 'C010', 'Müller & Söhne'), (11, 'c011', 'Ζαχαρίου Α.Ε.'), (12, 'C012', '山田商事');
INSERT INTO Vendor(dclink, account, name) VALUES (20, 'S020', 'Société d''Éclairage');
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign) VALUES
    ('AR', 10, 1, 2, 100.0, 50.0), ('AR', 10, 2, 1, 100.0, 50.0),
    ('AR', 10, 3, 4, 25.5, 0);
INSERT INTO PostAR(AutoIdx, cAllocs) VALUES
    (1, 'I=2;A=100.00'), (2, 'I=1;A=100.00'), (3, 'I=4;A=25.50'), (4, '');
