#include "frmMain/AccountSearch.h"

#include "data/Query.h"
#include "frmMain/AccountList.h"

#include <cstring>
#include <string_view>

namespace {

// Plain code-unit order: the order check and the halving must agree on it.
std::u16string_view units(QStringView text)
{
    return {text.utf16(), std::size_t(text.size())};
}

// The first four units of text in one word, the first in the highest bits, so
// that a word compares as the units do; units beyond the text are zero.
quint64 head(QStringView text)
{
    quint64 word = 0;
    for (qsizetype at = 0; at < 4; ++at)
        word = word << 16 | (at < text.size() ? text[at].unicode() : 0u);
    return word;
}

// Which bits of a head a prefix of this length decides.
quint64 headMask(qsizetype length)
{
    return length >= 4 ? ~quint64(0) : ~(~quint64(0) >> (16 * length));
}

// Simple case folding of each unit from position from on, as
// QString::toCaseFolded() does in the Basic Multilingual Plane, with a fast road
// for ASCII and no string of its own.
void foldFrom(QString &text, qsizetype from)
{
    QChar *unit = text.data();
    for (qsizetype at = from; at < text.size(); ++at) {
        const char16_t c = unit[at].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                unit[at] = QChar(char16_t(c + (u'a' - u'A')));
        } else if (!QChar::isSurrogate(c)) {
            unit[at] = QChar(char16_t(QChar::toCaseFolded(char32_t(c))));
        }
    }
}

bool startsWith(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size()
           && std::memcmp(text.data(), prefix.data(), size_t(prefix.size()) * 2) == 0;
}

} // namespace

AccountSearch::AccountSearch(const QList<QString> &codes, const QList<QString> &names)
{
    for (const QString &code : codes)
        m_codes.append(code);
    for (const QString &name : names)
        m_names.append(name);
    m_codes.finish();
    m_names.finish();
}

AccountSearch::AccountSearch(const Query &accounts)
{
    const int code = accounts.columnIndex(AccountList::codeColumn);
    const int name = accounts.columnIndex(AccountList::nameColumn);
    for (int row = 0; code >= 0 && name >= 0 && row < accounts.rowCount(); ++row) {
        m_codes.append(accounts.value(row, code).toString());
        m_names.append(accounts.value(row, name).toString());
    }
    m_codes.finish();
    m_names.finish();
}

int AccountSearch::find(QStringView typed) const
{
    if (typed.isEmpty())
        return -1;
    QString prefix = typed.toString();
    foldFrom(prefix, 0);
    const int row = m_codes.firstStartingWith(prefix);
    return row >= 0 ? row : m_names.firstStartingWith(prefix);
}

void AccountSearch::Column::append(const QString &value)
{
    const qsizetype from = m_text.size();
    m_text += value;
    foldFrom(m_text, from);
    m_starts.append(m_text.size());
    m_heads.append(head(QStringView(m_text).mid(from)));
}

void AccountSearch::Column::finish()
{
    m_inOrder = true;
    for (int row = 1; row < rows() && m_inOrder; ++row)
        m_inOrder = !(units(value(row)) < units(value(row - 1)));
    if (m_inOrder)
        m_heads = {};   // halving needs no heads
    m_text.squeeze();
    m_starts.squeeze();
    m_heads.squeeze();
}

int AccountSearch::Column::rows() const
{
    return int(m_starts.size() - 1);
}

QStringView AccountSearch::Column::value(int row) const
{
    return QStringView(m_text).mid(m_starts[row], m_starts[row + 1] - m_starts[row]);
}

int AccountSearch::Column::firstStartingWith(QStringView prefix) const
{
    return m_inOrder ? firstByHalving(prefix) : firstByScanning(prefix);
}

// In order, the values starting with prefix come first among those not less
// than it, and the first of them is the first in the list.
int AccountSearch::Column::firstByHalving(QStringView prefix) const
{
    int low = 0;
    int high = rows();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (units(value(middle)) < units(prefix))
            low = middle + 1;
        else
            high = middle;
    }
    return low < rows() && startsWith(value(low), prefix) ? low : -1;
}

int AccountSearch::Column::firstByScanning(QStringView prefix) const
{
    const quint64 mask = headMask(prefix.size());
    const quint64 wanted = head(prefix) & mask;
    const quint64 *heads = m_heads.constData();
    const qsizetype *starts = m_starts.constData();
    const QChar *text = m_text.constData();
    for (int row = 0; row < rows(); ++row) {
        if ((heads[row] & mask) == wanted
            && startsWith(QStringView(text + starts[row], starts[row + 1] - starts[row]),
                          prefix)) {
            return row;
        }
    }
    return -1;
}
