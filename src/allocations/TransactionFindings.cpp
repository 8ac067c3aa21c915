/*
 * Explains each unbalanced transaction by comparing what it allocated to each counterpart with
 * what came back. The answer's rows are first turned into keys and decimal texts, and one scale is
 * found at which the amounts add up exactly; the sums and their comparisons then work at that
 * scale. Amounts that cannot be added are refused at this stage, which the later steps rely on.
 * For each transaction its rows are grouped by counterpart, the groups yield their findings, and
 * the transaction's own totals are put in front when no group is a cent or more apart.
 */
#include "allocations/TransactionFindings.h"

#include "allocations/Cents.h"
#include "allocations/PostedTransactions.h"
#include "data/DatabaseError.h"
#include "data/DecimalTotal.h"
#include "data/ValueText.h"

#include <algorithm>
#include <map>

namespace TransactionFindings {

namespace {

// Decimals kept of a FLOAT amount: far below a cent, and room enough for 20 whole
// digits and many rows in an exact total.
constexpr int floatDecimals = 12;

// One allocation row as the findings read it.
struct Row
{
    std::optional<qint64> from;
    std::optional<qint64> to;
    std::optional<QString> amount;   // the local amount as a plain decimal; none for NULL
};

// Integer and floating kinds are converted here; other kinds pass as their own text, which
// rowsOf() then tests.
QString amountText(const QVariant &value, const QueryColumn &column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return QString::number(value.toLongLong());
    case ColumnType::Float:
    case ColumnType::Real: {
        const QString text = ValueText::amount(value.toDouble());
        const qsizetype point = text.indexOf(u'.');
        // Longer fractions are written again at floatDecimals places, since a single long one
        // would raise the scale for every sum.
        if (point >= 0 && text.size() - point - 1 > floatDecimals)
            return QString::number(value.toDouble(), 'f', floatDecimals);
        return text;
    }
    default:
        break;
    }
    return value.toString();
}

int decimalsOf(const QString &plain)
{
    const qsizetype point = plain.indexOf(u'.');
    return point < 0 ? 0 : int(plain.size() - point - 1);
}

// Every row of the answer, and the scale at which all its amounts add up exactly
// (two decimals at least).
QList<Row> rowsOf(const ResultTable &allocations, int *scale)
{
    const AllocationsTables::Columns at = AllocationsTables::columnsOf(allocations);
    const auto keyAt = [&](int index, int column) {
        return PostedTransactions::key(allocations.value(index, column),
                                       allocations.columns[column]);
    };
    QList<Row> rows;
    rows.reserve(allocations.rowCount());
    *scale = 2;
    // A row without an amount is kept too, because findingsOf() picks rows by their index in this
    // list.
    for (int index = 0; index < allocations.rowCount(); ++index) {
        Row &row = rows.emplace_back(Row{keyAt(index, at.from), keyAt(index, at.to), {}});
        const QVariant amount = allocations.value(index, at.local);
        if (!amount.isNull()) {
            row.amount = amountText(amount, allocations.columns[at.local]);
            *scale = std::max(*scale, decimalsOf(*row.amount));
        }
    }
    // The scale is final only after the last row, so the test needs a second pass. Amounts 10 and
    // 10.004 give scale 3, and each must be accepted by a fresh total at that scale.
    for (const Row &row : std::as_const(rows)) {
        if (row.amount && !DecimalTotal(*scale).add(*row.amount)) {
            throw DatabaseError(
                QStringLiteral("The server sent \"%1\" in column %2, which is not an amount"
                               " that can be added up exactly; the findings were not made.")
                    .arg(*row.amount, allocations.columns[at.local].name));
        }
    }
    return rows;
}

// The exact sum of the amounts on one side; whether there was any.
class Sum
{
public:
    explicit Sum(int scale) : m_total(scale) {}

    void add(const std::optional<QString> &amount)
    {
        if (!amount)
            return;
        m_any = true;
        m_total.add(*amount);   // rowsOf() let through only amounts that add up
    }

    // Tells a side with no amounts from one whose amounts cancel out, such as 5 and -5.
    [[nodiscard]] bool any() const { return m_any; }
    [[nodiscard]] QString text() const { return m_total.text(); }

private:
    DecimalTotal m_total;
    bool m_any = false;
};

// What T and one counterpart allocated to each other.
struct Pair
{
    explicit Pair(int scale) : out(scale), back(scale) {}

    Sum out;    // from T to the counterpart
    Sum back;   // from the counterpart to T
};

QString negated(const QString &plain)
{
    return plain.startsWith(u'-') ? plain.mid(1) : u'-' + plain;
}

// |a - b|, exactly, at scale.
DecimalTotal apart(const QString &a, const QString &b, int scale)
{
    DecimalTotal difference(scale);
    difference.add(a);
    difference.add(negated(b));
    DecimalTotal magnitude(scale);
    magnitude.addMagnitude(difference.text());
    return magnitude;
}

// 10.004 and 10.006 are 0.002 apart, which is below the cent. rowsOf() keeps the scale at two or
// more, so it has room for 0.01.
bool aCentOrMoreApart(const QString &a, const QString &b, int scale)
{
    DecimalTotal cent(scale);
    cent.add(u"0.01");
    return apart(a, b, scale) >= cent;
}

QString cents(const QString &plain)
{
    return ValueText::grouped(Cents::rounded(plain));
}

// Every digit that is not a trailing zero below the cents.
QString allDigits(QString plain)
{
    // 10.0040 becomes 10.004, while 10.000 stops at 10.00.
    while (decimalsOf(plain) > 2 && plain.endsWith(u'0'))
        plain.chop(1);
    return ValueText::grouped(plain);
}

// Each direction is held against zero, not against the other: 5.00 out and 5.00 in, both without a
// counterpart, are two findings, since neither mirrors the other.
QStringList withoutCounterpart(const QString &key, const Pair &pair, int scale)
{
    const QString zero = QStringLiteral("0");
    QStringList findings;
    if (aCentOrMoreApart(pair.out.text(), zero, scale)) {
        findings.append(QStringLiteral("%1 allocated from %2 to no transaction")
                            .arg(cents(pair.out.text()), key));
    }
    if (aCentOrMoreApart(pair.back.text(), zero, scale)) {
        findings.append(QStringLiteral("%1 allocated to %2 from no transaction")
                            .arg(cents(pair.back.text()), key));
    }
    return findings;
}

// The pair's finding; empty when its two sums are less than a cent apart.
QString pairFinding(const QString &key, const QString &other, const Pair &pair, int scale)
{
    const QString out = pair.out.text();
    const QString back = pair.back.text();
    // Comes before the one-sided cases, so a lone 0.004 with nothing back is no finding.
    if (!aCentOrMoreApart(out, back, scale))
        return {};
    const QString oneSided =
        QStringLiteral("%1 allocated from %2 to %3; nothing from %3 back to %2");
    if (!pair.back.any())
        return oneSided.arg(cents(out), key, other);
    if (!pair.out.any())
        return oneSided.arg(cents(back), other, key);
    // Taken from the rounded sums so that the three figures agree as written: 10.004 and 9.986
    // show as 10.00, 9.99 and 0.01, though the exact gap of 0.018 would round to 0.02.
    const QString roundedApart =
        ValueText::grouped(apart(Cents::rounded(out), Cents::rounded(back), 2).text());
    return QStringLiteral("%1 from %2 to %3, but %4 from %3 to %2 (%5 apart)")
        .arg(cents(out), key, other, cents(back), roundedApart);
}

// Why T is listed when no pair is a cent or more apart.
QString totalsFinding(const QString &key, const Sum &fromIt, const Sum &toIt)
{
    const QString from = fromIt.text();
    const QString to = toIt.text();
    // Comparing text is enough, because Cents::rounded() gives equal cents one spelling and never
    // a negative zero.
    if (Cents::rounded(from) == Cents::rounded(to)) {
        return QStringLiteral("the totals round apart on the server: %1 from %2, %3 to it")
            .arg(allDigits(from), key, allDigits(to));
    }
    return QStringLiteral("the allocations differ only below a cent: %1 from %2, %3 to it,"
                          " which round to %4 and %5")
        .arg(allDigits(from), key, allDigits(to), cents(from), cents(to));
}

QStringList findingsOf(const AllocationsTables::Transaction &transaction,
                       const QList<Row> &rows, const QHash<qint64, int> &posted, int scale)
{
    Sum fromIt(scale);
    Sum toIt(scale);
    std::map<std::optional<qint64>, Pair> pairs;   // by counterpart, none first
    for (const int index : transaction.rows) {
        const Row &row = rows[index];
        if (row.from == transaction.key) {
            fromIt.add(row.amount);
            // The pair is made even for a NULL amount, so its counterpart is still looked up among
            // the posted rows.
            pairs.try_emplace(row.to, scale).first->second.out.add(row.amount);
        }
        // Not an else: a row from T to itself counts on both sides and so balances itself.
        if (row.to == transaction.key) {
            toIt.add(row.amount);
            pairs.try_emplace(row.from, scale).first->second.back.add(row.amount);
        }
    }
    const QString key = QString::number(transaction.key);
    QStringList findings;
    bool pairApart = false;
    for (const auto &[counterpart, pair] : pairs) {
        if (!counterpart) {
            const QStringList found = withoutCounterpart(key, pair, scale);
            pairApart = pairApart || !found.isEmpty();
            findings += found;
            continue;
        }
        const QString other = QString::number(*counterpart);
        if (const QString found = pairFinding(key, other, pair, scale); !found.isEmpty()) {
            pairApart = true;
            findings.append(found);
        }
        // Leaves pairApart alone: an unposted counterpart is reported, but the totals finding is
        // still added when no sums differ.
        if (!posted.contains(*counterpart))
            findings.append(QStringLiteral("%1 is not a posted transaction").arg(other));
    }
    if (!pairApart)
        findings.prepend(totalsFinding(key, fromIt, toIt));
    return findings;
}

} // namespace

QList<QStringList> of(const AllocationsFound &found,
                      const QList<AllocationsTables::Transaction> &transactions)
{
    int scale = 2;
    // Read once for all transactions: the scale covers each amount in the answer, whichever rows a
    // transaction picks.
    const QList<Row> rows = rowsOf(found.allocations, &scale);
    const QHash<qint64, int> posted = AllocationsTables::postedRows(found.posted);
    QList<QStringList> findings;
    findings.reserve(transactions.size());
    for (const AllocationsTables::Transaction &transaction : transactions)
        findings.append(findingsOf(transaction, rows, posted, scale));
    return findings;
}

} // namespace TransactionFindings
