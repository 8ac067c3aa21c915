'use strict';
// Runs tedious, a TDS client written independently of ours and of FreeTDS, against the
// TDS test server: logins and their errors, the database and account lists, "GO",
// statement errors, a SET in front of a statement, cancels at the three moments a
// client can cancel (before the first byte of the reply, while the server computes,
// while it sends) with the connection used again after each, and the four encryption
// settings of the server against a client that does and one that does not encrypt.
// Every type the server speaks is read as tedious reads it: the edge values of each,
// NULL, a (MAX) value of many chunks, and values cut at the text size a client sets or
// leaves at the server's default.
// Usage: node check.js PATH_TO_TDSSERVER. Starts its own servers on free loopback
// ports; prints one line per case, then "N passed, N failed"; exits non-zero on a
// failure.

const { spawn } = require('node:child_process');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { Connection, Request } = require('tedious');

const program = process.argv[2];
const here = __dirname;
const latencyMs = 400;
const cancelRuns = 5;

// The program's own statements, as it sends them.
const accountList = (table) => `select dclink,account,name\r\nFrom ${table}\r\nOrder by Account`;
const databaseList = [
  'select name from master.sys.sysdatabases',
  "Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'",
  'AND dbid > 4',
  'order by name',
].join('\r\n');
const go = (key, module) => [
  `DECLARE @Dclink INT = ${key}`,
  `      , @MODULE CHAR(2) = '${module}' `,
  '\t  , @now DATE = GETDATE();',
  '',
  'WITH CTE_allocs',
  'AS (SELECT *',
  '\tFROM   dbo._efnAllocsARAP(@MODULE, @now, 1, 0, @Dclink, NULL) )',
  '   , cte_to',
  'AS (SELECT\t CTE_allocs.iFromRecID',
  '\t\t   , SUM(CTE_allocs.fAmount) localAllocated',
  '\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated',
  '\tFROM\t CTE_allocs',
  '\tGROUP BY CTE_allocs.iFromRecID)',
  '   , cte_from',
  'AS (SELECT\t CTE_allocs.iToRecID',
  '\t\t   , SUM(CTE_allocs.fAmount) localAllocated',
  '\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated',
  '\tFROM\t CTE_allocs',
  '\tGROUP BY CTE_allocs.iToRecID)',
  'SELECT\t\t\tCAST(ISNULL(cte_to.localAllocated, 0) - ISNULL(cte_from.localAllocated, 0)'
    + ' AS NUMERIC(18, 2)) AS Trandifference',
  '\t\t\t  , cte_to.iFromRecID',
  '\t\t\t  , cte_to.localAllocated AllocatedTo',
  '\t\t\t  , cte_to.foreignAllocated ForeignAllocatedTo',
  '\t\t\t  , cte_from.localAllocated AllocatedFrom',
  '\t\t\t  , cte_from.foreignAllocated ForeignAllocatedFrom',
  '\t\t\t  , pr.cAllocs',
  'FROM\t\t\tcte_to',
  'FULL OUTER JOIN cte_from ON cte_to.iFromRecID = cte_from.iToRecID',
  'INNER JOIN\t\tdbo.PostAR pr ON pr.AutoIdx = ISNULL(cte_to.iFromRecID, cte_from.iToRecID)',
  'WHERE\t\t\tCAST(ISNULL(cte_to.localAllocated, 0) AS NUMERIC(18, 2))'
    + ' <> CAST(ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2));',
].join('\r\n');

// --- servers -------------------------------------------------------------------

const servers = [];

function startServer(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['--port', '0', '--login', 'tester:secret:acc',
      '--database', `acc:${path.join(here, 'accounts.sql')}`, ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
    const server = { child, port: 0, log: [] };
    servers.push(server);
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (match && !server.port) {
        server.port = Number(match[1]);
        resolve(server);
      }
    });
    child.stderr.on('data', (chunk) => server.log.push(...String(chunk).trim().split('\n')));
    child.on('exit', (code) => reject(new Error(`server ${args.join(' ')} exited (${code}): `
      + server.log.join(' | '))));
    child.on('error', reject);
  });
}

function stopServers() {
  return Promise.all(servers.map(({ child }) => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve();
      return;
    }
    child.once('exit', resolve);
    child.kill('SIGTERM');
  })));
}

// --- client --------------------------------------------------------------------

function connect(port, {
  user = 'tester', password = 'secret', database, encrypt = false, textsize,
} = {}) {
  return new Promise((resolve, reject) => {
    const connection = new Connection({
      server: '127.0.0.1',
      authentication: { type: 'default', options: { userName: user, password } },
      options: {
        port,
        database,
        encrypt,
        trustServerCertificate: true,
        serverName: 'localhost',   // for TLS only: no name is looked up
        connectTimeout: 10000,
        ...(textsize === undefined ? {} : { textsize }),
        cancelTimeout: 5000,
        requestTimeout: 0,
      },
    });
    const errors = [];   // the numbers of the login's ERROR tokens
    connection.on('errorMessage', (token) => errors.push(token.number));
    connection.on('error', () => {});   // a dropped connection fails its request too
    connection.connect((err) => {
      if (err)
        reject(Object.assign(err, { number: errors }));
      else
        resolve(connection);
    });
  });
}

// The rows of a batch, each an array of values.
function batch(connection, sql) {
  return new Promise((resolve, reject) => {
    const rows = [];
    const request = new Request(sql, (err) => (err ? reject(err) : resolve(rows)));
    request.on('row', (columns) => rows.push(columns.map((c) => c.value)));
    connection.execSqlBatch(request);
  });
}

// Sends a batch and cancels it when trigger says (milliseconds after sending, or 'row'
// for the first row that arrives); the time from the cancel to the request's end.
function cancelled(connection, sql, trigger) {
  return new Promise((resolve) => {
    let start;
    let rows = 0;
    const cancel = () => {
      if (start === undefined) {
        start = performance.now();
        connection.cancel();
      }
    };
    const request = new Request(sql, (err) => resolve({
      err, rows, ms: start === undefined ? NaN : performance.now() - start,
    }));
    request.on('row', () => {
      rows += 1;
      if (trigger === 'row')
        cancel();
    });
    connection.execSqlBatch(request);
    if (trigger !== 'row')
      setTimeout(cancel, trigger);
  });
}

function close(connection) {
  return new Promise((resolve) => {
    connection.on('end', resolve);
    connection.close();
  });
}

// A value as one text, whatever type tedious gave it: binary as 0x and upper-case hex,
// a date as ISO 8601 in UTC, with seven decimals of a second where the type has them.
function canonical(value) {
  if (value === null || value === undefined)
    return null;
  if (Buffer.isBuffer(value))
    return `0x${value.toString('hex').toUpperCase()}`;
  if (value instanceof Date) {
    const iso = value.toISOString();
    if (!Object.prototype.hasOwnProperty.call(value, 'nanosecondsDelta'))
      return iso;
    const below = String(Math.round(value.nanosecondsDelta * 1e7)).padStart(4, '0');
    return `${iso.slice(0, 23)}${below}Z`;
  }
  return value;
}

// Decimals beyond a double's digits: equal to 15 significant digits.
function sameNumber(got, wanted) {
  return typeof got === 'number' && (got === wanted
    || Math.abs(got - wanted) <= Math.abs(wanted) * 1e-15);
}

// The texts of the (MAX) values of the types database: over 1 MB in UTF-16.
const longText = `a${'\u{20BB7}'.repeat(262144)}z`;
const longLatin = `a${'é'.repeat(262144)}z`;

// --- checks --------------------------------------------------------------------

let passed = 0;
let failed = 0;

async function check(name, body) {
  try {
    const note = await body();
    passed += 1;
    console.log(`ok   ${name}${note ? ` (${note})` : ''}`);
  } catch (err) {
    failed += 1;
    console.log(`FAIL ${name}: ${err && err.message ? err.message : err}`);
  }
}

function expect(condition, what) {
  if (!condition)
    throw new Error(what);
}

function same(got, wanted, what) {
  const a = JSON.stringify(got);
  const b = JSON.stringify(wanted);
  expect(a === b, `${what}: got ${a}, wanted ${b}`);
}

async function expectError(promise, number, text) {
  try {
    await promise;
  } catch (err) {
    same(err.number, number, `error number of "${err.message}"`);
    expect(err.message.includes(text), `message "${err.message}" lacks "${text}"`);
    return;
  }
  throw new Error(`no error ${number}`);
}

function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const f = (ms) => ms.toFixed(1);
  return `cancel to end: min ${f(sorted[0])} ms, median ${f(sorted[sorted.length >> 1])} ms,`
    + ` max ${f(sorted[sorted.length - 1])} ms, ${sorted.length} runs`;
}

// Cancels cancelRuns times at the moment trigger gives and uses the connection after each.
async function cancelEachTime(connection, sql, trigger, wantRowsBefore) {
  const times = [];
  for (let run = 0; run < cancelRuns; run += 1) {
    const { err, rows, ms } = await cancelled(connection, sql, trigger);
    expect(err && err.code === 'ECANCEL', `run ${run}: ended with ${err ? err.message : 'no error'}`);
    expect(wantRowsBefore ? rows > 0 : rows === 0, `run ${run}: ${rows} rows before the cancel`);
    times.push(ms);
    same(await batch(connection, 'select 1'), [[1]], `run ${run}: select 1 after the cancel`);
  }
  return spread(times);
}

async function main() {
  const settings = ['not-supported', 'off', 'on', 'required'];
  const [main, slow, ...byEncryption] = await Promise.all([
    startServer(['--no-reply-cache', '--database', `big:${path.join(here, 'big.sql')}`,
      '--database', `types:${path.join(here, '..', 'tdsserver', 'types.sql')}`]),
    startServer(['--latency', String(latencyMs)]),
    ...settings.map((setting) => startServer(['--encryption', setting])),
  ]);

  const connection = await connect(main.port);
  await check('login, the SET statements the client sends after it', async () => {
    same(await batch(connection, 'select 1'), [[1]], 'select 1');
  });
  await check('a SET in front of a statement', async () => {
    same(await batch(connection, 'SET NOCOUNT ON select 1'), [[1]], 'rows');
    same(await batch(connection, "SET NOCOUNT ON; select N'Ω' AS w, -1.50 d"),
      [['Ω', -1.5]], 'rows');
  });
  await check('the database list', async () => {
    same(await batch(connection, databaseList), [['acc'], ['big'], ['types']], 'names');
  });
  await check('the account lists', async () => {
    same(await batch(connection, accountList('Client')),
      [[10, 'C010', 'Müller & Söhne'], [11, 'c011', 'Ζαχαρίου Α.Ε.'], [12, 'C012', '山田商事']],
      'customers');
    same(await batch(connection, accountList('Vendor')), [[20, 'S020', "Société d'Éclairage"]],
      'suppliers');
  });
  await check('"GO"', async () => {
    const rows = await batch(connection, go(10, 'AR'));
    same(rows.map((row) => [row[0], row[1] ?? null, row[6]]).sort((a, b) => b[0] - a[0]),
      [[25.5, 3, 'I=4;A=25.50'], [-25.5, null, '']], 'difference, key, cAllocs');
    same(await batch(connection, go(11, 'AR')), [], 'a balanced account');
  });
  await check('statement errors leave the connection usable', async () => {
    await expectError(batch(connection, 'select * from Nowhere'), 208,
      "Invalid object name 'Nowhere'.");
    await expectError(batch(connection, 'exec sp_who'), 2812,
      "Could not find stored procedure 'sp_who'.");
    await expectError(batch(connection, "update Client set name = 'x'"), 102,
      "Incorrect syntax near 'update'.");
    same(await batch(connection, 'select 1'), [[1]], 'select 1 after them');
  });
  await close(connection);

  const types = await connect(main.port, { database: 'types' });
  await check('every type, its smallest and largest values and NULL', async () => {
    const columns = ['k', 'b', 'ti', 'si', 'i', 'bi', 'r', 'f', 'm', 'sm', 'd', 'n', 'dt', 't',
      't0', 'dtm', 'sdt', 'dt2', 'dt20', 'dto', 'dto3', 'g', 'c', 'vc', 'nc', 'nvc', 'vcm',
      'nvcm', 'tx', 'ntx', 'bin', 'vb', 'vbm', 'x'];
    const rows = await batch(types, 'select * from Kinds order by k');
    const wanted = [
      [1, false, 0, -32768, -2147483648, '-9223372036854775808', -3.4028234663852886e38,
        -1.7976931348623157e308, -922337203685477.5808, -214748.3648,
        -9999999999999999999999999999.9999999999, -999.99, '0001-01-01T00:00:00.000Z',
        '1970-01-01T00:00:00.0000000Z', '1970-01-01T00:00:00.0000000Z',
        '1753-01-01T00:00:00.000Z', '1900-01-01T00:00:00.000Z',
        '0001-01-01T00:00:00.0000000Z', '0001-01-01T00:00:00.0000000Z',
        '0001-01-01T14:00:00.0000000Z', '0001-01-01T00:01:00.0000000Z',
        '00000000-0000-0000-0000-000000000000', '     ', '', '   ', '', '', '', '', '',
        '0x00000000', '0x', '0x', ''],
      [2, true, 255, 32767, 2147483647, '9223372036854775807', 3.4028234663852886e38,
        1.7976931348623157e308, 922337203685477.5807, 214748.3647,
        9999999999999999999999999999.9999999999, 999.99, '9999-12-31T00:00:00.000Z',
        '1970-01-01T23:59:59.9999999Z', '1970-01-01T23:59:59.0000000Z',
        '9999-12-31T23:59:59.997Z', '2079-06-06T23:59:00.000Z',
        '9999-12-31T23:59:59.9999999Z', '9999-12-31T23:59:59.0000000Z',
        '9999-12-31T09:59:59.9999999Z', '9999-12-31T09:59:59.9990000Z',
        'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF', 'abcde', 'Ünïcödé € 1252', 'Ωμέ',
        '山田 𠮷 太郎', 'varchar(max)', 'nvarchar(max) 𠮷', 'text ü', 'ntext 𠮷',
        '0xDEADBEEF', '0x00FF00FF00FF00FF00FF', '0x0102', '<a b="1">x</a>'],
      [3, ...Array(33).fill(null)],
      [4, true, 7, -1, 42, '-1', Math.fround(0.1), 0.30000000000000004, -1234.56, 0.0001,
        1e-10, -0.5, '2026-11-02T00:00:00.000Z', '1970-01-01T14:05:09.1234567Z',
        '1970-01-01T14:05:10.0000000Z', '2026-11-02T14:05:09.003Z',
        '2026-11-02T14:06:00.000Z', '2026-11-02T14:05:09.1234567Z',
        '2026-11-02T14:05:10.0000000Z', '2026-11-02T13:05:09.1234567Z',
        '2026-11-02T06:00:00.0010000Z', '6F9619FF-8B86-D011-B42D-00C04FC964FF', 'ab   ', 'x',
        'Ω  ', 'a', null, '', null, '', '0x01000000', '0xAB', null, '<r/>'],
    ];
    same(rows.length, wanted.length, 'rows');
    rows.forEach((row, r) => row.forEach((value, c) => {
      const got = canonical(value);
      const want = wanted[r][c];
      if (typeof want === 'number' && want !== 0)
        expect(sameNumber(got, want), `row ${r + 1} ${columns[c]}: got ${got}, wanted ${want}`);
      else
        same(got, want, `row ${r + 1} ${columns[c]}`);
    }));
  });
  await check('NOT NULL columns of the fixed-length types', async () => {
    same((await batch(types, 'select * from Fixed')).map((row) => row.map(canonical)),
      [[true, 200, -300, 70000, '5000000000', 1.5, -2.25, 12.3456, -7.0001,
        '2000-02-29T23:59:59.997Z', '2000-02-29T23:59:00.000Z']], 'values');
  });
  await check('(MAX) values of many chunks, whole at the text size the client sets', async () => {
    const [[nvcm, vcm, ntx, vbm]] = await batch(types, 'select * from Long');
    same(nvcm.length, longText.length, 'nvarchar(max) length');
    expect(nvcm === longText && ntx === longText, 'nvarchar(max) and ntext as stored');
    same(vcm, longLatin, 'varchar(max)');
    expect(vbm.equals(Buffer.from(longText, 'utf16le')), 'varbinary(max) as stored');
  });
  await close(types);

  // Without a SET TEXTSIZE from the client the server's default, 4,096 bytes, applies.
  const unset = await connect(main.port, { database: 'types', textsize: null });
  await check('long values cut at the text size: the default, then as SET', async () => {
    const cut = (bytes) => [longText.slice(0, bytes >> 1), longLatin.slice(0, bytes),
      longText.slice(0, bytes >> 1), `0x${Buffer.from(longText, 'utf16le').subarray(0, bytes)
        .toString('hex').toUpperCase()}`];
    same((await batch(unset, 'select * from Long')).map((row) => row.map(canonical)),
      [cut(4096)], 'the default');
    same((await batch(unset, 'SET TEXTSIZE 1001 select * from Long'))
      .map((row) => row.map(canonical)), [cut(1001)], 'after SET TEXTSIZE 1001');
  });
  await close(unset);

  await check('login errors', async () => {
    await expectError(connect(main.port, { password: 'wrong' }), [18456],
      "Login failed for user 'tester'.");
    await expectError(connect(main.port, { database: 'nowhere' }), [4060, 18456],
      "Login failed for user 'tester'.");
  });

  const waiting = await connect(slow.port);
  await check('cancel before the first byte of the reply', () =>
    cancelEachTime(waiting, 'select 1', 50, false));
  await close(waiting);

  const big = await connect(main.port, { database: 'big' });
  await check('cancel while the server computes', () =>
    cancelEachTime(big, 'select n from Endless', 50, false));
  await check('cancel while the reply is being sent', () =>
    cancelEachTime(big, accountList('Client'), 'row', true));
  await check('cancel of the uncached 100,000-row list, 0 to 80 ms after sending', async () => {
    for (const ms of [0, 20, 40, 60, 80]) {
      const { err, rows } = await cancelled(big, accountList('Client'), ms);
      expect((err && err.code === 'ECANCEL') || (!err && rows === 100000),
        `at ${ms} ms: ${err ? err.message : `${rows} rows`}`);
      same(await batch(big, 'select 1'), [[1]], `select 1 after the cancel at ${ms} ms`);
    }
  });
  await close(big);

  // tedious asks for no encryption (NOT_SUP) or for all of it (ON); a server that
  // requires encryption is refused by a client that will not encrypt.
  for (const [i, setting] of settings.entries()) {
    for (const encrypt of [false, true]) {
      const refused = !encrypt && (setting === 'on' || setting === 'required');
      await check(`server encryption ${setting}, client encrypt ${encrypt}`, async () => {
        let client;
        try {
          client = await connect(byEncryption[i].port, { encrypt });
        } catch (err) {
          expect(refused && err.code === 'EENCRYPT', `login failed: ${err.message}`);
          return 'refused by the client';
        }
        expect(!refused, 'connected');
        same(await batch(client, accountList('Vendor')),
          [[20, 'S020', "Société d'Éclairage"]], 'suppliers');
        await expectError(batch(client, 'select * from Nowhere'), 208, 'Nowhere');
        await close(client);
        return undefined;
      });
    }
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the check did not end within 120 s');
  process.exit(1);
}, 120000);
watchdog.unref();

main()
  .catch((err) => {
    failed += 1;
    console.log(`FAIL ${err && err.message ? err.message : err}`);
  })
  .finally(async () => {
    await stopServers();
    if (failed > 0) {
      for (const { child, log } of servers)
        console.log(`server ${child.spawnargs.slice(1).join(' ')}:\n  ${log.join('\n  ')}`);
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exitCode = failed > 0 ? 1 : 0;
  });
