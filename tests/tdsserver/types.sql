-- The types database: a column of every type the test server speaks, nullable
-- (Kinds) and NOT NULL (Fixed), and rows of their smallest and largest values, NULL,
-- and a few in between. Long holds values over 1 MB, of many chunks of a (MAX) value
-- and far longer than the default text size. The tedious check and the tests of the
-- data layer and the exports read it.
CREATE TABLE Kinds(k INT NOT NULL,
    b BIT, ti TINYINT, si SMALLINT, i INT, bi BIGINT,
    r FLOAT(24), f FLOAT, m TEXT MONEY, sm SMALLMONEY,
    d TEXT DECIMAL(38, 10), n NUMERIC(5, 2),
    dt DATE, t TIME(7), t0 TIME(0), dtm DATETIME, sdt SMALLDATETIME,
    dt2 DATETIME2(7), dt20 DATETIME2(0), dto DATETIMEOFFSET(7), dto3 DATETIMEOFFSET(3),
    g UNIQUEIDENTIFIER,
    c CHAR(5), vc VARCHAR(20), nc NCHAR(3), nvc NVARCHAR(20),
    vcm [VARCHAR(MAX)], nvcm [NVARCHAR(MAX)], tx TEXT TEXT, ntx NTEXT,
    bin BINARY(4), vb VARBINARY(10), vbm [VARBINARY(MAX)], x XML);

INSERT INTO Kinds VALUES
(1, 0, 0, -32768, -2147483648, -9223372036854775808,
    -3.4028234663852886e38, -1.7976931348623157e308,
    '-922337203685477.5808', '-214748.3648',
    '-9999999999999999999999999999.9999999999', '-999.99',
    '0001-01-01', '00:00:00', '00:00:00', '1753-01-01 00:00:00', '1900-01-01 00:00',
    '0001-01-01 00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00 -14:00',
    '0001-01-01 00:00:00.000 -00:01',
    '00000000-0000-0000-0000-000000000000',
    '', '', '', '', '', '', '', '', X'', X'', X'', ''),
(2, 1, 255, 32767, 2147483647, 9223372036854775807,
    3.4028234663852886e38, 1.7976931348623157e308,
    '922337203685477.5807', '214748.3647',
    '9999999999999999999999999999.9999999999', '999.99',
    '9999-12-31', '23:59:59.9999999', '23:59:59', '9999-12-31 23:59:59.997',
    '2079-06-06 23:59', '9999-12-31 23:59:59.9999999', '9999-12-31 23:59:59',
    '9999-12-31 23:59:59.9999999 +14:00', '9999-12-31 23:59:59.999 +14:00',
    'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF',
    'abcde', 'Ünïcödé € 1252', 'Ωμέ', '山田 𠮷 太郎', 'varchar(max)', 'nvarchar(max) 𠮷',
    'text ü', 'ntext 𠮷', X'DEADBEEF', X'00FF00FF00FF00FF00FF', X'0102', '<a b="1">x</a>'),
(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL),
(4, 'true', 7, -1, 42, -1, 0.1, 0.30000000000000004, '-1234.56', '0.0001',
    '0.0000000001', '-0.5',
    '2026-11-02', '14:05:09.1234567', '14:05:09.5', '2026-11-02 14:05:09.002',
    '2026-11-02 14:05:29.999', '2026-11-02 14:05:09.1234567', '2026-11-02 14:05:09.5',
    '2026-11-02 14:05:09.1234567 +01:00', '2026-11-02T00:30:00.0005-05:30',
    '6f9619ff-8b86-d011-b42d-00c04fc964ff',
    'ab', 'x', 'Ω', 'a', NULL, '', NULL, '', X'01', X'AB', NULL, '<r/>');

CREATE TABLE Fixed(b BIT NOT NULL, ti TINYINT NOT NULL, si SMALLINT NOT NULL, i INT NOT NULL,
    bi BIGINT NOT NULL, r FLOAT(24) NOT NULL, f FLOAT NOT NULL, m MONEY NOT NULL,
    sm SMALLMONEY NOT NULL, dtm DATETIME NOT NULL, sdt SMALLDATETIME NOT NULL);
INSERT INTO Fixed VALUES
    (1, 200, -300, 70000, 5000000000, 1.5, -2.25, '12.3456', '-7.0001',
     '2000-02-29 23:59:59.998', '2000-02-29 23:59:29.998');

-- 524,290 UTF-16 code units (1,048,580 bytes): a pair of them lies across the
-- boundary of the first two chunks of 8,000 bytes.
CREATE TABLE Long(nvcm [NVARCHAR(MAX)], vcm [VARCHAR(MAX)], ntx NTEXT, vbm [VARBINARY(MAX)]);
INSERT INTO Long SELECT v, replace(v, '𠮷', 'é'), v, CAST(v AS BLOB)
    FROM (SELECT 'a' || replace(hex(zeroblob(262144)), '00', '𠮷') || 'z' AS v);
