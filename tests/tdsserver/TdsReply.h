#pragma once

#include <QByteArray>

#include <vector>

namespace tds {

// One reply's token stream and the places where it may be cut at a token
// boundary: cuts[0] ends the column metadata, cuts[i] ends row i.
struct TdsReply
{
    QByteArray tokens;
    std::vector<qsizetype> cuts;
};

} // namespace tds
