-- Payroll: a database on the demo server that is not an accounting database (no
-- customers, suppliers or allocations), which a check of the whole server skips.

DROP TABLE Client;
DROP TABLE Vendor;
DROP TABLE PostAR;
DROP TABLE Allocs;
CREATE TABLE Employee(id INTEGER PRIMARY KEY, name NVARCHAR(100));
INSERT INTO Employee(id, name) VALUES (1, 'Ada Payne'), (2, 'Ben Salter');
