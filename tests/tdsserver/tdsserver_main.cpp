// tdsserver: the TDS test server as a program, for the demo and manual runs.
#include "tdsserver/ServerOptions.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <stdexcept>

// Throws when the file cannot be opened; main() turns that into a message and exit code 1.
static QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

int main(int argc, char *argv[])
{
    // Signals are taken by sigwait() below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before any thread is started, because new threads inherit the mask. A thread without it
    // could receive the signal, whose default action ends the process without server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QString error;
    const auto options = tds::ServerOptions::parse(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "tdsserver: %s\nusage: tdsserver [--port N] [--latency MS] "
                             "[--no-reply-cache] [--encryption not-supported|off|on|required] "
                             "[--max-message BYTES] [--idle-timeout SECONDS] "
                             "[--login USER:PASSWORD[:DEFAULTDB]]... "
                             "[--database NAME[:SCRIPTFILE]]...\n",
                     qPrintable(error));
        // 2 stands for a bad command line; a failure while setting up or starting gives 1.
        return 2;
    }
    tds::TdsServer server;
    tds::Faults faults;
    faults.latencyMs = options->latencyMs;
    faults.reuseReplies = options->reuseReplies;
    server.setFaults(faults);
    server.setEncryption(options->encryption);
    server.setLimits(options->limits);
    // Goes to stderr, which leaves the listening line alone on stdout for a program that reads the
    // port from it.
    server.setCloseLog([](int connection, const QString &why) {
        std::fprintf(stderr, "connection %d closed: %s\n", connection, qPrintable(why));
    });
    try {
        for (const auto &login : options->logins) {
            server.addLogin(login.user, login.password,
                            login.defaultDatabase.isEmpty() ? QStringLiteral("master")
                                                            : login.defaultDatabase);
        }
        for (const auto &db : options->databases) {
            server.addDatabase(db.name,
                               db.scriptFile.isEmpty() ? QString() : readScript(db.scriptFile));
        }
        const quint16 port = server.start(options->port);
        std::printf("TDS test server listening on 127.0.0.1:%u\n", unsigned(port));
        // Into a pipe stdout is fully buffered, and main() blocks in sigwait() next, so without
        // the flush a waiting parent process would not see the port.
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tdsserver: %s\n", e.what());
        return 1;
    }
    int received = 0;
    // A signal that arrived earlier, while blocked, is still pending and ends the wait at once.
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
