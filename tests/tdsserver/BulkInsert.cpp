/*
 * Loads rows through one prepared INSERT inside a transaction that the constructor begins. The
 * order of calls is construct, add once per row, then commit; destruction without a successful
 * commit undoes the rows. fillClients is a ready-made use of it.
 */
#include "tdsserver/BulkInsert.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tds {

// Bind, exec and prepare report SQLITE_OK, a finished INSERT reports SQLITE_DONE. Call this
// straight after the SQLite call, since the message is that of the connection's latest failure.
static void check(sqlite3 *db, int result)
{
    if (result != SQLITE_OK && result != SQLITE_DONE)
        throw std::runtime_error(std::string("BulkInsert: ") + sqlite3_errmsg(db));
}

BulkInsert::BulkInsert(sqlite3 *db, const QString &table, const QStringList &columns)
    : m_db(db)
{
    // Three columns give VALUES(?,?,?). Table and column names enter the SQL unquoted, so they
    // must be valid there as written.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QByteArray sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                               .arg(table, columns.join(u','), marks.join(u','))
                               .toUtf8();
    check(m_db, sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr));
    m_open = true;
    check(m_db, sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_insert, nullptr));
}

BulkInsert::~BulkInsert()
{
    sqlite3_finalize(m_insert);
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Pass one value per column: sqlite3_reset keeps bindings, so a shorter row would repeat the
// previous row's values.
void BulkInsert::add(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        const int index = i + 1;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            check(m_db, sqlite3_bind_null(m_insert, index));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            check(m_db, sqlite3_bind_int64(m_insert, index, v.toLongLong()));
            break;
        case QMetaType::Double:
            check(m_db, sqlite3_bind_double(m_insert, index, v.toDouble()));
            break;
        default: {
            const QString text = v.toString();
            // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
            // text, which is gone before the step below.
            check(m_db, sqlite3_bind_text16(m_insert, index, text.utf16(),
                                            int(text.size() * 2), SQLITE_TRANSIENT));
        }
        }
    }
    check(m_db, sqlite3_step(m_insert));
    sqlite3_reset(m_insert);
}

void BulkInsert::commit()
{
    check(m_db, sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr));
    // Reached only when COMMIT worked; after a failure the destructor still rolls back.
    m_open = false;
}

void fillClients(sqlite3 *db, int count)
{
    BulkInsert insert(db, QStringLiteral("Client"),
                      {QStringLiteral("dclink"), QStringLiteral("account"), QStringLiteral("name")});
    for (int i = 0; i < count; ++i) {
        // With count 3 the rows are 1 with C0000003, 2 with C0000002 and 3 with C0000001.
        insert.add({i + 1, QStringLiteral("C%1").arg(count - i, 7, 10, QChar(u'0')),
                    QStringLiteral("Customer %1 Ölmühle Αθηνά 山田").arg(i)});
    }
    insert.commit();
}

} // namespace tds
