#pragma once

#include <QString>

class TformDBConnect;

namespace TestSupport {

class AccountingServer;
class ModalWatcher;

// What a person types on the "MSSQL" page of the connection dialog.
struct PageValues
{
    QString server = QStringLiteral("127.0.0.1");
    int port = 0;                   // 0: "Custom Port" left clear
    bool windowsAuthentication = false;
    QString user;
    QString password;
    QString database;
    bool trustServerCertificate = false;   // "Trust server certificate"
};

// The values that reach server's accounting database with its SQL login.
[[nodiscard]] PageValues accountingLogin(const AccountingServer &server);

void fillMssqlPage(TformDBConnect &dialog, const PageValues &values);

// The next connection dialog that runs modally gets values and "OK" is pressed.
void answerPrompt(ModalWatcher &watcher, const PageValues &values);

// Runs the event loop until it is about to wait for more events, so that the
// application's idle handlers run, then delivers what they posted.
void runUntilIdle();

} // namespace TestSupport
