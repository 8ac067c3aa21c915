#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one exception type of the data layer. message() is what a person reads
// ("Login failed for user 'sa'."); sqlState(), nativeError() and cancelled() are
// for code.
class DatabaseError : public std::exception
{
public:
    explicit DatabaseError(QString message, QString sqlState = {}, int nativeError = 0);

    // The error of a run the person stopped (SQLSTATE HY008, "operation canceled"):
    // callers tell it from a failure by cancelled() and need not show it as one.
    [[nodiscard]] static DatabaseError cancellation(QString message);
    // The error of a result whose rows would take more memory than boundBytes: the
    // reading stopped after rows rows, and they were dropped (tooLarge() is true).
    // Reads "The result is larger than this program holds: ...".
    [[nodiscard]] static DatabaseError resultTooLarge(qint64 rows, qint64 boundBytes);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QString &sqlState() const { return m_sqlState; }
    [[nodiscard]] int nativeError() const { return m_nativeError; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    [[nodiscard]] qint64 rowsRead() const { return m_rowsRead; }   // of resultTooLarge()
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_sqlState;
    int m_nativeError = 0;
    bool m_cancelled = false;
    bool m_tooLarge = false;
    qint64 m_rowsRead = 0;
    QByteArray m_what;
};
