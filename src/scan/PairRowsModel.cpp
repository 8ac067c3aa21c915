/*
 * Shows the rows of a session's ScanModels as one table, pair after pair, with database and module
 * put before the models' own columns. m_firstRows holds where each pair's rows begin and, last,
 * the total; lookups by row find the pair there and subtract its start. The models' signals are
 * passed on with shifted rows, and the starts are counted anew between the begin and end calls.
 */
#include "scan/PairRowsModel.h"

#include "scan/ScanModel.h"
#include "scan/ServerScanSession.h"

#include <algorithm>

namespace {

constexpr int pairColumns = 2;   // database, module

} // namespace

PairRowsModel::PairRowsModel(const ServerScanSession &session, QObject *parent)
    : TableModel(parent)
    , m_session(session)
    , m_firstRows(session.pairs().size() + 1, 0)
{
    for (int pair = 0; pair < session.pairs().size(); ++pair) {
        ScanModel *model = session.model(pair);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                &PairRowsModel::beginResetModel);
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            countRows();
            endResetModel();
        });
        // A block's rows go in where the pair's rows end, the selection kept.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this, pair](const QModelIndex &, int first, int last) {
                    // If this pair starts at row 40, its rows 5 to 9 are announced as 45 to 49;
                    // m_firstRows still has the old starts here.
                    beginInsertRows({}, m_firstRows[pair] + first, m_firstRows[pair] + last);
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
            // Counted before endInsertRows, since views may ask for rowCount as soon as it
            // signals.
            countRows();
            endInsertRows();
        });
    }
}

void PairRowsModel::countRows()
{
    // The first start stays 0 and each later one builds on the one before, so the loop has to go
    // upwards.
    for (int pair = 0; pair < m_session.pairs().size(); ++pair)
        m_firstRows[pair + 1] = m_firstRows[pair] + m_session.model(pair)->rowCount();
}

int PairRowsModel::pairOfRow(int row) const
{
    // With starts 0, 3, 3 and 8, row 3 gives pair 2: the search passes both threes, so the empty
    // pair 1 is not chosen. The row must be below the total.
    return int(std::upper_bound(m_firstRows.cbegin(), m_firstRows.cend(), row)
               - m_firstRows.cbegin())
           - 1;
}

const Account &PairRowsModel::accountOfRow(int row) const
{
    const int pair = pairOfRow(row);
    return m_session.model(pair)->accountOfRow(row - m_firstRows[pair]);
}

const ScanModel *PairRowsModel::columnsModel() const
{
    for (int pair = 0; pair < m_session.pairs().size(); ++pair) {
        // Models with at most two columns are passed over while another has more; if none has,
        // pair 0 speaks for the columns.
        if (m_session.model(pair)->columnCount() > 2)
            return m_session.model(pair);
    }
    return m_session.pairs().isEmpty() ? nullptr : m_session.model(0);
}

int PairRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_firstRows.last();
}

int PairRowsModel::columnCount(const QModelIndex &parent) const
{
    const ScanModel *columns = columnsModel();
    return parent.isValid() || !columns ? 0 : pairColumns + columns->columnCount();
}

QueryColumn PairRowsModel::column(int column) const
{
    if (column == 0)
        return {QStringLiteral("database"), ColumnType::Text};
    if (column == 1)
        return {QStringLiteral("module"), ColumnType::Text};
    // Needs at least one pair, as columnsModel is null without one; columnCount is 0 then.
    return columnsModel()->column(column - pairColumns);
}

QString PairRowsModel::pairText(int row, int column) const
{
    const ScanPair &pair = m_session.pairs().at(pairOfRow(row));
    return column == 0 ? pair.database : pair.module;
}

QVariant PairRowsModel::value(int row, int column) const
{
    if (column < pairColumns)
        return pairText(row, column);
    const int pair = pairOfRow(row);
    return m_session.model(pair)->value(row - m_firstRows[pair], column - pairColumns);
}

QVariant PairRowsModel::sortKey(int row, int column) const
{
    if (column < pairColumns)
        return pairText(row, column);
    const int pair = pairOfRow(row);
    return m_session.model(pair)->sortKey(row - m_firstRows[pair], column - pairColumns);
}

ColumnType PairRowsModel::sortKind(int column) const
{
    return column < pairColumns ? ColumnType::Text
                                : columnsModel()->sortKind(column - pairColumns);
}
