-- DemoAccounts: a small accounting data set for trying the program by hand.
-- The server has already created the tables Client, Vendor, PostAR and Allocs;
-- this script only fills them.
--
-- What to pick:
--   Accounts whose key (dclink) ends in 1 have discrepancies: customers C0001,
--   C0011, C0021, ... (module AR) and suppliers S0001, S0011, ... (module AP).
--   The first customer, C0001, is the one the list shows first. "GO" lists for it:
--     * a payment allocated to an invoice that never got the matching
--       allocation back: two rows, +250.00 and -250.00, one side empty;
--     * sums of 100.00 against 99.99: two rows, +0.01 and -0.01;
--     * sums of 10.006 against 10.004, which round to 10.01 and 10.00: two rows
--       whose difference shows as 0.00.
--   The payment of the first case also allocated 30.00 to a transaction that was
--   never posted (its key has no row in PostAR), and got the 30.00 back: that
--   pair balances, and is not listed, but the allocations window names it.
--   The same account also holds balanced transactions (several allocations per
--   side among them) and sums of 10.004 against 10.001, which round to the same
--   cents: none of these are listed.
--   The last customer, C0300, keeps its books in amounts of a trillion: a payment
--   of 1,000,000,000,000.719 and 5.276 allocated to an invoice that allocated
--   1,000,000,000,005.996 back. The sums agree to below a cent, and exactly they
--   round to the same cents, but the server adds FLOAT amounts in binary and its
--   two sums round to ...5.99 and ...6.00: "GO" lists both with a difference of
--   0.00.
--   Every other account balances: "GO" shows the column titles and no rows.
--
-- 300 customers and 200 suppliers, named in accented Latin, Greek and CJK
-- scripts. Transactions of account d in module AR have the keys d*20 + 0..17,
-- in module AP 100000 + d*20 + 0..17: invoices on even keys, payments on odd ones;
-- d*20 + 19 is the transaction that was never posted.
--
-- The allocation table and PostAR get the further columns a ledger has, in the types
-- a ledger gives them, so that the allocations window shows real-looking rows: dates
-- with their times (datetime), references, descriptions of any length
-- (nvarchar(max)), debit and credit amounts as floats (as the allocated amounts
-- are), what is left outstanding as money, flags (bit) and the posted row's
-- uniqueidentifier.

ALTER TABLE Allocs ADD COLUMN AllocDate DATETIME;
ALTER TABLE Allocs ADD COLUMN Reference NVARCHAR(20);
ALTER TABLE Allocs ADD COLUMN Description [NVARCHAR(MAX)];
ALTER TABLE Allocs ADD COLUMN Reversed BIT;
ALTER TABLE PostAR ADD COLUMN TxDate DATETIME;
ALTER TABLE PostAR ADD COLUMN Reference NVARCHAR(20);
ALTER TABLE PostAR ADD COLUMN Description [NVARCHAR(MAX)];
ALTER TABLE PostAR ADD COLUMN Debit FLOAT;
ALTER TABLE PostAR ADD COLUMN Credit FLOAT;
ALTER TABLE PostAR ADD COLUMN Outstanding MONEY;
ALTER TABLE PostAR ADD COLUMN Reconciled BIT;
ALTER TABLE PostAR ADD COLUMN TxGuid UNIQUEIDENTIFIER;

WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < 300),
stem(i, s) AS (VALUES
    (0, 'Müller & Söhne'), (1, 'Ζαχαρίου Α.Ε.'), (2, '山田商事株式会社'),
    (3, 'Café Señorita S.L.'), (4, 'Παπαδόπουλος Ο.Ε.'), (5, '北京华联贸易有限公司'),
    (6, 'Łódź Meble Sp. z o.o.'), (7, 'Αθηναϊκή Εμπορική'), (8, '서울 무역 주식회사'),
    (9, 'Øresund Fisk AS'), (10, 'Κρήτης Ελαιόλαδα'), (11, '大阪物産'),
    (12, 'Nguyễn Thị Hoa'), (13, 'Čokoláda Brno s.r.o.'), (14, 'Ἀρχιπέλαγος Ναυτιλιακή'),
    (15, '台北電子股份有限公司'), (16, 'Garçon & Frères SARL'), (17, 'Fiskeby Ångbåt AB'))
INSERT INTO Client(dclink, account, name)
SELECT d, printf('C%04d', d), s || CASE WHEN d > 18 THEN printf(' %d', (d - 1) / 18 + 1)
                                   ELSE '' END
FROM n JOIN stem ON stem.i = (d - 1) % 18;

WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < 200),
stem(i, s) AS (VALUES
    (0, 'Ferretería Núñez'), (1, 'Ηλεκτρική Θεσσαλονίκης'), (2, '東京精密工業'),
    (3, 'Brauerei Königsbräu'), (4, 'Χαλκιδική Μεταφορική'), (5, '上海五金制品厂'),
    (6, 'Société Générale d''Éclairage'), (7, 'Ιωάννου & Υιοί'), (8, '부산 해운'),
    (9, 'Škoda Díly a.s.'), (10, 'Ρόδου Τουριστική'), (11, '名古屋紙業'),
    (12, 'Þórsson ehf.'), (13, 'Çelik Yapı A.Ş.'))
INSERT INTO Vendor(dclink, account, name)
SELECT d, printf('S%04d', d), s || CASE WHEN d > 14 THEN printf(' %d', (d - 1) / 14 + 1)
                                   ELSE '' END
FROM n JOIN stem ON stem.i = (d - 1) % 14;

-- One row per allocation: (module, account, from, to, local, foreign). A
-- transaction balances when what it allocates (as iFromRecID) equals what is
-- allocated to it (as iToRecID). base = the account's first key; foreign
-- amounts only on every third account (a foreign-currency account).
WITH acct(module, dclink, base, rate) AS (
    SELECT 'AR', dclink, dclink * 20, CASE WHEN dclink % 3 = 0 THEN 0.9 ELSE 0 END
    FROM Client
    UNION ALL
    SELECT 'AP', dclink, 100000 + dclink * 20, CASE WHEN dclink % 3 = 0 THEN 0.9 ELSE 0 END
    FROM Vendor),
pair(j) AS (VALUES (0), (1), (2), (3)),
-- Four invoice/payment pairs, each allocation recorded in both directions.
balanced(module, dclink, fromId, toId, amount, rate) AS (
    SELECT module, dclink, base + 2 * j + 1, base + 2 * j,
           ((dclink * 37 + j * 53) % 9000) / 100.0 + 10, rate
    FROM acct, pair
    UNION ALL
    SELECT module, dclink, base + 2 * j, base + 2 * j + 1,
           ((dclink * 37 + j * 53) % 9000) / 100.0 + 10, rate
    FROM acct, pair),
-- A payment of 100.00 allocated in two parts, recorded back as one.
split(module, dclink, fromId, toId, amount, rate) AS (
    SELECT module, dclink, base + 15, base + 14, 60.00, rate FROM acct
    UNION ALL SELECT module, dclink, base + 15, base + 14, 40.00, rate FROM acct
    UNION ALL SELECT module, dclink, base + 14, base + 15, 100.00, rate FROM acct),
-- The faulty allocations of the accounts whose key ends in 1.
faulty(module, dclink, fromId, toId, amount, rate) AS (
    SELECT module, dclink, base + 9, base + 8, 250.00, rate FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 11, base + 10, 10.004, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 10, base + 11, 10.001, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 13, base + 12, 99.99, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 12, base + 13, 100.00, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 17, base + 16, 10.006, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 16, base + 17, 10.004, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 9, base + 19, 30.00, rate
              FROM acct WHERE dclink % 10 = 1
    UNION ALL SELECT module, dclink, base + 19, base + 9, 30.00, rate
              FROM acct WHERE dclink % 10 = 1),
-- C0300's sums that only the server's binary addition tells apart.
trillion(module, dclink, fromId, toId, amount, rate) AS (
    SELECT module, dclink, base + 17, base + 16, 1000000000000.719, rate
    FROM acct WHERE module = 'AR' AND dclink = 300
    UNION ALL SELECT module, dclink, base + 17, base + 16, 5.276, rate
              FROM acct WHERE module = 'AR' AND dclink = 300
    UNION ALL SELECT module, dclink, base + 16, base + 17, 1000000000005.996, rate
              FROM acct WHERE module = 'AR' AND dclink = 300)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT module, dclink, fromId, toId, amount, round(amount * rate, 2)
FROM (SELECT * FROM balanced UNION ALL SELECT * FROM split UNION ALL SELECT * FROM faulty
      UNION ALL SELECT * FROM trillion);

-- Each allocation dated by the later of its two transactions, at a time of day of
-- its own, with a reference of its own, what it allocates, and every thirteenth one
-- reversed.
UPDATE Allocs
SET AllocDate = strftime('%Y-%m-%d %H:%M:%f', '2026-01-05 08:00',
                         printf('+%d days', max(iFromRecID, iToRecID) % 20 * 9),
                         printf('+%d.%03d seconds', rowid * 37 % 32400, rowid * 7 % 1000)),
    Reference = printf('AL%07d', rowid),
    Description = printf('%s %s to %s %s',
                         CASE WHEN iFromRecID % 2 = 0 THEN 'Invoice' ELSE 'Payment' END,
                         iFromRecID,
                         CASE WHEN iToRecID % 2 = 0 THEN 'invoice' ELSE 'payment' END,
                         iToRecID),
    Reversed = rowid % 13 = 0;

-- The posted transactions: every key of every account, with the allocations
-- recorded on it as "I=<other key>;A=<amount>" entries; an invoice is a debit,
-- a payment a credit, of the larger of what it allocates and what is allocated
-- to it; what the two sides differ by is outstanding. Invoices carry the long
-- memo their lines make up.
INSERT INTO PostAR(AutoIdx, cAllocs, TxDate, Reference, Description, Debit, Credit,
                   Outstanding, Reconciled, TxGuid)
SELECT t.id, coalesce(g.entries, ''),
       strftime('%Y-%m-%d %H:%M:%f', '2026-01-05 09:00', printf('+%d days', t.id % 20 * 9),
                printf('+%d.%03d seconds', t.id * 97 % 28800, t.id * 13 % 1000)),
       printf('%s%06d', CASE WHEN t.id % 2 = 0 THEN 'INV' ELSE 'PAY' END, t.id),
       CASE WHEN t.id % 2 = 0 THEN 'Invoice' ELSE 'Payment' END
           || CASE WHEN t.id >= 100000 THEN ' (supplier)' ELSE ' (customer)' END
           || CASE WHEN t.id % 2 = 0
                   THEN printf(': %d lines.', t.id % 7 + 2)
                        || replace(printf('%.*c', t.id % 7 + 2, '~'), '~',
                                   ' Line: goods delivered as ordered, unit price as agreed,'
                                   || ' payment due within 30 days of the invoice date.')
                   ELSE '' END,
       CASE WHEN t.id % 2 = 0 THEN round(max(coalesce(g.amount, 0), coalesce(b.amount, 0)), 2)
            ELSE 0 END,
       CASE WHEN t.id % 2 = 1 THEN round(max(coalesce(g.amount, 0), coalesce(b.amount, 0)), 2)
            ELSE 0 END,
       printf('%.2f', abs(coalesce(g.amount, 0) - coalesce(b.amount, 0))),
       t.id % 3 = 0,
       printf('%08X-%04X-%04X-%04X-%012X', t.id * 2654435761 % 4294967296, t.id % 65536,
              16384 + t.id * 7 % 4096, 32768 + t.id * 11 % 16384,
              t.id * 40503 * 65599 % 281474976710656)
FROM (WITH RECURSIVE k(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM k WHERE k < 17)
      SELECT dclink * 20 + k AS id FROM Client, k
      UNION ALL
      SELECT 100000 + dclink * 20 + k FROM Vendor, k) t
LEFT JOIN (SELECT iFromRecID, sum(fAmount) AS amount,
                  group_concat(printf('I=%d;A=%.2f', iToRecID, fAmount), ';') AS entries
           FROM Allocs GROUP BY iFromRecID) g ON g.iFromRecID = t.id
LEFT JOIN (SELECT iToRecID, sum(fAmount) AS amount FROM Allocs GROUP BY iToRecID) b
       ON b.iToRecID = t.id;
