/*
 * Turns one request into a workbook on disk: start asks for the path and hands the accounts to the
 * session, and the session's change to Finished calls write. Between the two, the path waits in
 * m_path. Progress, failure and success all leave as status text.
 */
#include "scan/FindingsExport.h"

#include "scan/FindingsSession.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/ExportFolder.h"
#include "widgets/GridText.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/WaitCursor.h"
#include "workbook/SheetText.h"

#include <QWidget>

FindingsExport::FindingsExport(const QString &connectionString, const QString &server,
                               QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_session(new FindingsSession(connectionString, server, this))
{
    connect(m_session, &FindingsSession::progressed, this,
            [this] { emit statusChanged(m_session->statusText()); });
    // Finished is passed over to write, which emits the status itself; the other states, a stop or
    // failure among them, emit the session's text and touch no file.
    connect(m_session, &Session::stateChanged, this, [this](Session::State state) {
        if (state == Session::State::Finished)
            write();
        else
            emit statusChanged(m_session->statusText());
    });
}

// The file is asked for first, so that the person can leave the report to run.
void FindingsExport::start(const QString &name,
                           const QList<FindingsReport::ListedAccount> &accounts)
{
    // Returning before the dialog keeps m_path as it is for the report under way.
    if (m_session->running())
        return;
    const QString path = SaveFileDialog::ask(
        m_window, {tr("Export findings"), {tr("Workbooks (*.xlsx)"), tr("All files (*)")},
                   QStringLiteral("xlsx"), ExportFolder::last(), name});
    if (path.isEmpty())
        return;
    ExportFolder::remember(path);
    m_path = path;
    m_session->start(accounts);
}

void FindingsExport::write()
{
    const Workbook::File &file = m_session->workbook();
    try {
        const WaitCursor wait;
        GridText::writeFile(m_path, file.bytes);
    } catch (const std::exception &error) {
        // The status goes out before the box is shown, and the return keeps the success text below
        // from following.
        emit statusChanged(m_session->statusText() + u' ' + tr("The workbook was not written."));
        ErrorBoxes::showError(m_window, tr("The workbook was not written."),
                              ErrorBoxes::messageOf(error));
        return;
    }
    QStringList written{m_session->statusText(), tr("Written to %1.").arg(m_path)};
    if (file.numbersAsText > 0)
        written.append(SheetText::numbersAsText(file.numbersAsText));
    if (file.datesAsText > 0)
        written.append(SheetText::datesAsText(file.datesAsText));
    emit statusChanged(written.join(u' '));
}
