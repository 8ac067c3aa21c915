-- DemoTrading: a second, smaller company on the demo server, for checking several
-- databases in one run. Its broken accounts are not those of DemoAccounts:
--   customers T0003, T0011, T0019, ... (key ends in 3 when counted in eights:
--   dclink % 8 = 3) and suppliers U0002, U0007, U0012, ... (dclink % 5 = 2).
--   Each has one payment allocated to an invoice that never got the matching
--   allocation back: two rows, +75.50 and -75.50, one side empty.
-- Every other account balances. 80 customers and 40 suppliers. Transactions of
-- account d have the keys d*10 + 0..3 in module AR, 50000 + d*10 + 0..3 in AP.

WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < 80)
INSERT INTO Client(dclink, account, name)
SELECT d, printf('T%04d', d), printf('Trading Customer %d', d) FROM n;

WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < 40)
INSERT INTO Vendor(dclink, account, name)
SELECT d, printf('U%04d', d), printf('Trading Supplier %d', d) FROM n;

WITH acct(module, dclink, base, broken) AS (
    SELECT 'AR', dclink, dclink * 10, dclink % 8 = 3 FROM Client
    UNION ALL
    SELECT 'AP', dclink, 50000 + dclink * 10, dclink % 5 = 2 FROM Vendor),
-- An invoice and its payment, allocated both ways.
allocs(module, dclink, fromId, toId, amount) AS (
    SELECT module, dclink, base + 1, base, 120.00 + dclink FROM acct
    UNION ALL SELECT module, dclink, base, base + 1, 120.00 + dclink FROM acct
    UNION ALL SELECT module, dclink, base + 3, base + 2, 75.50 FROM acct WHERE broken)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT module, dclink, fromId, toId, amount, 0 FROM allocs;

INSERT INTO PostAR(AutoIdx, cAllocs)
SELECT t.id, coalesce(g.entries, '')
FROM (WITH RECURSIVE k(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM k WHERE k < 3)
      SELECT dclink * 10 + k AS id FROM Client, k
      UNION ALL
      SELECT 50000 + dclink * 10 + k FROM Vendor, k) t
LEFT JOIN (SELECT iFromRecID,
                  group_concat(printf('I=%d;A=%.2f', iToRecID, fAmount), ';') AS entries
           FROM Allocs GROUP BY iFromRecID) g ON g.iFromRecID = t.id;
