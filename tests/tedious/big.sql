-- The big database of the tedious check: 100,000 customers, a list long enough to be
-- cancelled while it is computed or sent, and a view that never finishes computing.
WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < 100000)
INSERT INTO Client(dclink, account, name)
SELECT d, printf('A%06d', d), 'Account number ' || d FROM n;
CREATE VIEW Endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c)
    SELECT count(*) AS n FROM c;
